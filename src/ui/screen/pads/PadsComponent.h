#pragma once

#include "ui/controls/LongPressDetector.h"
#include "ui/screen/pads/PadKeys.h"
#include "ui/screen/pads/PadsLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace mvs
{
class FileAccess;
class SessionController;

// The content of the "PADS" overlay: the pads folder (chosen, or the included one), the
// twelve keys (a key without a recording cannot be chosen), "PARAR", the pads volume and the
// state. The key that plays is the one the engine took, polled every 250 ms, since it changes
// only some time after a click. Message thread.
class PadsComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int timerPeriodMs = 250;

    // defaultFolder names the included pads (a folder that may not exist); tests give their own.
    PadsComponent(SessionController& controller, FileAccess& fileAccess,
                  std::function<juce::File()> defaultFolder = {});
    ~PadsComponent() override;

    // Texts and button states again from the pads library and the engine.
    void refresh();

    const juce::String& getFolderText() const noexcept { return folderText; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    bool isIncludedButtonShown() const noexcept { return includedButton.isVisible(); }
    juce::TextButton& getKeyButton(int key) noexcept { return *keyButtons[static_cast<size_t>(juce::jlimit(0, 11, key))]; }

    void resized() override;
    void paintOverChildren(juce::Graphics& g) override;

private:
    void timerCallback() override;
    void chooseFolder();
    void useIncludedPads();
    void pressKey(int key);
    void stop();
    void volumeChangedByUser();
    bool keyPlayable(int key) const;
    juce::File includedFolder() const;

    SessionController& controller;
    FileAccess& fileAccess;
    std::function<juce::File()> defaultFolder;

    juce::Label hint, folderLine, volumeCaption, statusLine;
    juce::TextButton chooseButton { juce::String::fromUTF8("Escolher pasta...") };
    juce::TextButton includedButton { juce::String::fromUTF8("Pads inclu\xc3\xad" "dos") };
    juce::TextButton stopButton { "PARAR" };
    std::array<std::unique_ptr<juce::TextButton>, PadKeys::numKeys> keyButtons;
    juce::Slider volumeSlider;
    juce::RangedAudioParameter* volumeParameter = nullptr;
    std::unique_ptr<juce::SliderParameterAttachment> volumeAttachment;
    LongPressDetector volumeLongPress;
    juce::RangedAudioParameter* onParameter = nullptr;
    LongPressDetector stopLongPress;
    int lastSeenKey = -1;

    // A change of the slider by the user (drag, wheel, double click) is stored as it happens
    // and saved once the gesture ends; changes arriving from the parameter are not stored.
    bool volumeGesture = false;
    bool volumeUnsaved = false;

    juce::String folderText, statusText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PadsComponent)
};
} // namespace mvs
