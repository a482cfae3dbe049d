#pragma once

#include "ui/controls/Fader.h"
#include "ui/controls/IconButton.h"
#include "ui/controls/LongPressDetector.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace mvs
{
class SessionController;

// The pads strip of the main screen: "PADS", the key being played between the previous and
// next key buttons, the pads volume and play/stop; narrow and tall, or wide and short with the
// fader lying across. A click on its background
// opens the "PADS" overlay, and so do the arrows when no key has a recording. The owner
// copies the engine's current key into it (setShownKey). Message thread.
class PadStripComponent : public juce::Component
{
public:
    explicit PadStripComponent(SessionController& controller);
    ~PadStripComponent() override;

    // The main screen opens the "PADS" overlay; empty: nothing happens.
    std::function<void()> onOpen;

    // The key shown (-1 none); starts at -2 so the owner's first comparison always differs.
    int shownKey = -2;
    // Stores the key and repaints when it differs from the one shown; returns whether it did.
    bool setShownKey(int key);

    // The next key with a recording in the direction of delta, or onOpen when there is none.
    void stepKey(int delta);

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    SessionController& controller;
    Fader volumeFader;
    IconButton playButton;
    std::unique_ptr<juce::ButtonParameterAttachment> onAttachment;
    juce::RangedAudioParameter* onParameter = nullptr;
    LongPressDetector playLongPress;
    IconButton previousKeyButton;
    IconButton nextKeyButton;
    juce::Rectangle<int> keyArea; // where the key's name is painted

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PadStripComponent)
};
} // namespace mvs
