#include "support/BareXDisplay.h"

// Runs before main, and so before JUCE opens the display: these tests open windows (focus,
// message boxes, popup menus), which need the window-manager atoms to exist.
namespace
{
[[maybe_unused]] const bool windowManagerAtomsCreated = mvs::test::createWindowManagerAtoms();
}
