/*
 * Declares a component made of a fader, a level meter and two buttons held by value, with a
 * private timer callback for periodic work. The processor is held by reference, so it must outlive
 * the strip. The clip state and the header area can be read from outside through const getters but
 * not set.
 */
#pragma once

#include "ui/controls/Fader.h"
#include "ui/controls/IconButton.h"
#include "ui/controls/LevelMeterComponent.h"
#include "ui/screen/master/ClipWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace mvs
{
class PlayerProcessor;

// The narrow master of the compact landscape screen: volume, meter, LIMITER, the EQ button and
// a CLIP pill, lit as in MasterComponent. Message thread.
class MasterStripComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int timerPeriodMs = 100;
    static constexpr int meterSegments = 20;

    explicit MasterStripComponent(PlayerProcessor& processor);
    ~MasterStripComponent() override;

    std::function<void()> onOpenDetail;

    bool isClipShown() const noexcept { return clipShown; }
    const juce::Rectangle<int>& getHeaderArea() const noexcept { return headerArea; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;

    PlayerProcessor& processor;
    Fader volumeFader;
    LevelMeterComponent meter;
    IconButton eqButton;
    juce::TextButton limiterButton { "LIMITER" };
    // Declared after limiterButton so that it is destroyed first: the attachment has to detach
    // from a button that still exists.
    std::unique_ptr<juce::ButtonParameterAttachment> limiterAttachment;
    juce::Rectangle<int> headerArea;
    bool clipShown = false;
    ClipWatch clipWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MasterStripComponent)
};
} // namespace mvs
