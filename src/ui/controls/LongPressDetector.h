#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mvs
{
// Turns a right click, or a press held still for 600 ms, on the control it watches into one
// callback with the press position in screen (desktop) coordinates. Registered by its owner
// as a mouse listener of the control (and removed before it is destroyed); it consumes no
// events, so the control behaves as usual. Message thread.
class LongPressDetector : public juce::MouseListener, private juce::Timer
{
public:
    static constexpr int holdMilliseconds = 600;
    // A press moved further than this (integer distance, truncated) is a drag, not a hold.
    static constexpr int maximumTravel = 8;

    explicit LongPressDetector(std::function<void(juce::Point<int>)> callback);
    ~LongPressDetector() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // True while a left press is held and the hold has not fired or been cancelled.
    bool isArmed() const { return isTimerRunning(); }

    std::function<void(juce::Point<int>)> onLongPress;
    juce::Point<int> pressPosition; // screen coordinates of the last press

private:
    void timerCallback() override;
    void fire();
    static juce::Point<int> screenPositionOf(const juce::MouseEvent& e);
};
} // namespace mvs
