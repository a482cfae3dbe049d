#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mvs
{
// A vertical performance wheel: the pitch wheel (kind 0) springs back to its centre when
// released, the modulation wheel (kind 1) stays where it is left. Every change made by the
// user reaches the owner as a MIDI value (0..16383, or 0..127) through onValueChange; the
// owner turns it into engine events and mirrors the engine's positions with setValue(v, false).
// Message thread only.
class WheelComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int pitchWheel = 0;
    static constexpr int modWheel = 1;
    static constexpr int springBackMs = 16;

    WheelComponent(int kind, const juce::String& label);
    ~WheelComponent() override;

    // Limits newValue to 0..1; a change below 0.0001 is ignored. With notify set the owner's
    // callback gets the new MIDI value.
    void setValue(float newValue, bool notify);

    // While the user holds the wheel or the pitch wheel glides home, the owner should not
    // mirror the engine's (older) position into it.
    bool isBeingMoved() const noexcept { return dragging || isTimerRunning(); }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    std::function<void(int)> onValueChange;
    const int kind;
    const juce::String label;
    float value = 0.0f;         // 0 bottom .. 1 top
    float dragStartValue = 0.0f;
    bool dragging = false;

    // Every 16 ms after the pitch wheel is let go: one step of the glide home.
    void timerCallback() override;

private:
    int midiValue() const noexcept;

    int dragSource = -1; // the pointer that moves the wheel; other fingers are ignored

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WheelComponent)
};
} // namespace mvs
