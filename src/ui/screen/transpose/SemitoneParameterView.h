#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace mvs
{
// A component that edits and shows a whole-semitone parameter of the processor (the global
// transposition, a layer's tuning). The value shown is always read from the parameter, so
// changes from anywhere (host, state restore, another widget) show too.
//
// Threads: everything runs on the message thread except parameterValueChanged, which the host
// or the audio thread may call; it only schedules a repaint, and several notifications before
// it runs give one repaint.
class SemitoneParameterView : public juce::Component,
                              public juce::AudioProcessorParameter::Listener,
                              public juce::AsyncUpdater
{
public:
    ~SemitoneParameterView() override;

    // Stops listening to the parameter attached before (if any), then attaches and listens to
    // this one (null detaches). The processor owns its parameters and outlives the screen.
    void setParameter(juce::RangedAudioParameter* newParameter);
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

    // The parameter's plain value rounded to whole semitones; 0 without a parameter.
    int currentSemitones() const;

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

protected:
    // Writes the value, limited to the parameter's range, as one host gesture. False (and
    // nothing written) without a parameter.
    bool writeSemitones(int semitones);
    // Derived destructors call this first, so no notification reaches a half-destroyed view.
    void detachParameter();

    void handleAsyncUpdate() override;

private:
    juce::RangedAudioParameter* parameter = nullptr;
};
} // namespace mvs
