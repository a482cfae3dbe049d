#pragma once

#include "ui/controls/MvsLookAndFeel.h"

namespace mvs::test
{
// The program's look-and-feel as the desktop default for a test's lifetime, as the main
// component installs it. Only for test binaries that link the controls library.
struct ScopedThemeLookAndFeel
{
    ScopedThemeLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel); }
    ~ScopedThemeLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
    ScopedThemeLookAndFeel(const ScopedThemeLookAndFeel&) = delete;
    ScopedThemeLookAndFeel& operator=(const ScopedThemeLookAndFeel&) = delete;

    MvsLookAndFeel lookAndFeel;
};
} // namespace mvs::test
