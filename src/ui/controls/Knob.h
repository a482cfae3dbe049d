#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace mvs
{
// A captioned handle on one processor parameter. Panels own knobs and hand them to a fader
// bank in titled groups; the bank shows each as a fader with the knob's caption. A knob is
// never put on screen itself. Re-attaching a knob (another layer's parameter) keeps its
// caption; the bank follows at its next attachAll. Message thread only.
class Knob : public juce::Component
{
public:
    explicit Knob(const juce::String& caption);
    ~Knob() override;

    // Replaces any earlier attachment; the caption stays.
    void attach(juce::RangedAudioParameter& parameter);

    const juce::String caption;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::Slider slider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment; // destroyed before the slider

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};
} // namespace mvs
