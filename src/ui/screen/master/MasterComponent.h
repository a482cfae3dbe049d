#pragma once

#include "ui/controls/Fader.h"
#include "ui/controls/FaderBank.h"
#include "ui/controls/IconButton.h"
#include "ui/controls/Knob.h"
#include "ui/controls/LevelMeterComponent.h"
#include "ui/screen/master/ClipWatch.h"
#include "ui/screen/master/MasterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace mvs
{
class PlayerProcessor;

// The master bus's section: volume, the stereo output meter, LIMITER, the EQ button and CLIP
// on the main screen (variants 0 and 1); in the "MASTER" overlay (variant 3) the equaliser,
// reverb and delay as a bank of faders beside LIMITER and the meter. A 100 ms timer lights
// CLIP when the bus clipped since its previous tick and the EQ button while the equaliser or
// the returns differ from their defaults. Message thread.
class MasterComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int timerPeriodMs = 100;
    static constexpr int meterSegments = 22;
    static constexpr int numKnobs = 7;

    explicit MasterComponent(PlayerProcessor& processor);
    ~MasterComponent() override;

    // The main screen opens the "MASTER" overlay; empty: the EQ button does nothing.
    std::function<void()> onOpenDetail;

    // Set by the owner before it lays the component out: MasterLayout::mainScreen,
    // mainScreenNarrow or detail; compact lowers the title band and narrows variant 0.
    int layoutVariant = MasterLayout::mainScreen;
    bool compact = false;

    bool isClipShown() const noexcept { return clipShown; }
    FaderBank& getFaderBank() noexcept { return faderBank; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    juce::Rectangle<int> clipArea() const;

    PlayerProcessor& processor;
    Fader volumeFader;
    std::array<std::unique_ptr<Knob>, numKnobs> knobs;
    LevelMeterComponent meter;
    juce::TextButton limiterButton { "LIMITER" };
    IconButton eqButton;
    FaderBank faderBank;
    std::unique_ptr<juce::ButtonParameterAttachment> limiterAttachment;
    bool clipShown = false;
    ClipWatch clipWatch;
    MasterLayout masterLayout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MasterComponent)
};

} // namespace mvs
