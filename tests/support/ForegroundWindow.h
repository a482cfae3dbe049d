#pragma once

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mvs::test
{
// Gives a component that is on the desktop the X input focus and waits until the process counts
// as the foreground one. JUCE closes a popup menu within 50 ms when its process is not in the
// foreground, and a bare test display (no window manager) focuses no window by itself: without
// this a menu test passes only when it answers the menu before the menu's first check.
inline bool takeForeground(juce::Component& window, int timeoutMs = 10000)
{
    return pumpMessagesUntil(
        [&] {
            if (juce::Process::isForegroundProcess())
                return true;
            if (auto* peer = window.getPeer(); peer != nullptr && window.isShowing())
                peer->grabFocus();
            return false;
        },
        timeoutMs);
}
} // namespace mvs::test
