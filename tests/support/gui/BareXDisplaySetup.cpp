#include "support/BareXDisplay.h"

// Linked into every test program that runs on a display of its own. It runs before main, and so
// before JUCE opens the display: the windows of these tests (focus, pointer events, message
// boxes, popup menus) need the window-manager atoms to exist.
namespace
{
[[maybe_unused]] const bool windowManagerAtomsCreated = mvs::test::createWindowManagerAtoms();
}
