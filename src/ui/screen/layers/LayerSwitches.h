#pragma once

#include "engine/AudioEngine.h"
#include "ui/controls/IconButton.h"
#include "ui/controls/LongPressDetector.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace mvs
{
class PlayerProcessor;

// The buttons a layer row and a mixer strip share: power, solo and mute attached to the layer's
// switches (each opening the MIDI-learn menu on a right click or long press), and FX, lit while
// the engine's settings record of the layer shows an effect. The owner adds them, places them
// and fills onClick of FX. Message thread.
class LayerSwitches
{
public:
    struct Tooltips
    {
        juce::String power, solo, mute;
    };

    // `owner` is the component whose MIDI-learn menu opens (it must outlive the switches).
    LayerSwitches(juce::Component& owner, PlayerProcessor& processor, int layerIndex, const Tooltips& tooltips);
    ~LayerSwitches();

    void addTo(juce::Component& parent);

    // Whether the layer is on (the power switch, or on without such a parameter).
    bool layerEnabled() const;
    // FX follows the record, set without notification and only when it changes (250 ms poll).
    void pollEffects();

    // Called when the layer's switch or mute changed, from here or from anywhere else.
    std::function<void()> onEnabledChanged;
    std::function<void()> onMuteChanged;

    IconButton powerButton;
    juce::TextButton soloButton { "S" };
    juce::TextButton muteButton { "M" };
    IconButton fxButton;
    juce::RangedAudioParameter* enabledParameter = nullptr;
    juce::RangedAudioParameter* soloParameter = nullptr;
    juce::RangedAudioParameter* muteParameter = nullptr;

private:
    const AudioEngine::LayerSettings& settings;
    std::unique_ptr<juce::ButtonParameterAttachment> powerAttachment, soloAttachment, muteAttachment;
    LongPressDetector powerLongPress, soloLongPress, muteLongPress;
    bool shownEnabled = true;
    bool shownMute = false;

    JUCE_DECLARE_NON_COPYABLE(LayerSwitches)
};
} // namespace mvs
