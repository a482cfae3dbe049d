/*
 * Installs the shared look as JUCE's default and, on destruction, withdraws it unless another has
 * replaced it.
 */
#include "ui/controls/ProcessLookAndFeel.h"

namespace mvs
{
ProcessLookAndFeel::Holder::Holder() { juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel); }

ProcessLookAndFeel::Holder::~Holder()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
} // namespace mvs
