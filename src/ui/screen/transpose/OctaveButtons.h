#pragma once

#include "ui/screen/transpose/SemitoneParameterView.h"
#include "ui/screen/transpose/TransposeLayout.h"

namespace mvs
{
// "+8va" and "-8va" around a display of the value in octaves (or semitones when it is not a
// whole number of octaves), titled "OITAVA". The layer detail panel attaches it to a layer's
// tuning parameter.
class OctaveButtons : public SemitoneParameterView
{
public:
    OctaveButtons();
    ~OctaveButtons() override;

    // Adds step semitones to the current value, limited to the parameter's range; the display
    // follows through the parameter's notification. Nothing without a parameter.
    void stepBy(int step);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The number shown and its caption: whole octaves as octaves ("+2", "OITAVAS"), anything
    // else in semitones ("+17", "SEMITONS"), and "0" over "NO TOM".
    static juce::String formatValue(int semitones);
    static juce::String captionFor(int semitones);

private:
    juce::TextButton upButton { "+8va" };
    juce::TextButton downButton { "-8va" };
    juce::Rectangle<int> displayArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OctaveButtons)
};
} // namespace mvs
