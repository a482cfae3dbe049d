#pragma once

#include "ui/controls/MvsLookAndFeel.h"

#include <juce_events/juce_events.h>

namespace mvs
{
// The one look-and-feel of the process, shared by every main screen: made when the first screen
// opens, the framework's default while any screen lives (pop-up menus and message boxes have no
// parent to inherit the look from), and released with the last one. A plug-in's editors share a
// process, so closing one of them must leave the others themed. Message thread.
class ProcessLookAndFeel
{
public:
    MvsLookAndFeel& get() noexcept { return holder->lookAndFeel; }

private:
    struct Holder
    {
        Holder();
        ~Holder();
        MvsLookAndFeel lookAndFeel;
    };

    juce::SharedResourcePointer<Holder> holder;
};
} // namespace mvs
