// The standalone program's entry point: the framework's message loop around the application.
#include "app/PlayerApplication.h"

START_JUCE_APPLICATION(mvs::PlayerApplication)
