/*
 * Reports a press position once the press has lasted long enough, or at once for a right click. A
 * running timer is the whole record of a pending hold, so a release or a long enough drag cancels
 * it by stopping the timer.
 */
#include "ui/controls/LongPressDetector.h"

#include <cmath>

namespace mvs
{
LongPressDetector::LongPressDetector(std::function<void(juce::Point<int>)> callback) : onLongPress(std::move(callback))
{
}

LongPressDetector::~LongPressDetector()
{
    stopTimer();
    onLongPress = nullptr;
}

juce::Point<int> LongPressDetector::screenPositionOf(const juce::MouseEvent& e)
{
    // Integer position in the receiving component, then up through its parents to the desktop.
    const auto local = e.getPosition();
    if (e.eventComponent == nullptr)
        return e.getScreenPosition();
    return e.eventComponent->localPointToGlobal(local);
}

void LongPressDetector::mouseDown(const juce::MouseEvent& e)
{
    // Kept in desktop coordinates, so travel is measured correctly even if the control moves under
    // the pointer.
    pressPosition = screenPositionOf(e);
    if (e.mods.isRightButtonDown())
    {
        stopTimer();
        fire();
        return;
    }
    startTimer(holdMilliseconds);
}

void LongPressDetector::mouseDrag(const juce::MouseEvent& e)
{
    if (!isTimerRunning())
        return;
    const auto delta = screenPositionOf(e) - pressPosition;
    // Truncation makes the limit slightly wider than 8: a move of (6, 6) is 8.49 and still holds,
    // while (6, 7) is 9.22 and cancels.
    const auto distance = static_cast<int>(std::hypot(static_cast<double>(delta.x), static_cast<double>(delta.y)));
    if (distance > maximumTravel)
        stopTimer();
}

void LongPressDetector::mouseUp(const juce::MouseEvent&) { stopTimer(); }

void LongPressDetector::timerCallback()
{
    stopTimer(); // once per press
    fire();
}

void LongPressDetector::fire()
{
    if (onLongPress)
        onLongPress(pressPosition);
}
} // namespace mvs
