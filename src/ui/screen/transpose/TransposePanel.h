#pragma once

#include "ui/screen/transpose/SemitoneParameterView.h"
#include "ui/screen/transpose/TransposeLayout.h"

namespace mvs
{
// The content of the transpose overlay: "-" and "+" a semitone at a time around a big display
// of the transposition, and "ZERAR" back to the original key. Attached by the owner to the
// processor's global "transpose" parameter.
class TransposePanel : public SemitoneParameterView
{
public:
    TransposePanel();
    ~TransposePanel() override;

    // Writes the value (limited to the parameter's range) and repaints; nothing without a parameter.
    void setSemitones(int semitones);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // "+3", "0", "-5".
    static juce::String formatSemitones(int semitones);

private:
    juce::TextButton minusButton { "-" };
    juce::TextButton plusButton { "+" };
    juce::TextButton resetButton { "ZERAR" };
    juce::Label noteLabel;
    juce::Rectangle<int> displayArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TransposePanel)
};
} // namespace mvs
