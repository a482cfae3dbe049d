#include "support/BareXDisplay.h"

// Runs before main, and so before JUCE opens the display: the windows of these tests
// (pointer events, popup menus) need the window-manager atoms to exist.
namespace
{
[[maybe_unused]] const bool windowManagerAtomsCreated = mvs::test::createWindowManagerAtoms();
}
