#pragma once

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace mvs::test
{
// Test displays are a bare Xvfb with no window manager, so nobody has created the atoms a
// window manager would (WM_STATE, WM_PROTOCOLS ...). JUCE looks those up without creating
// them and then passes atom 0 to X when it builds or queries a window; outside a standalone
// app it installs no X error handler, so Xlib ends the process on the first such request.
// Creating the atoms before JUCE opens the display makes a window behave as it does on a
// desktop. The connection that created them stays open for the life of the process: Xvfb
// resets, and forgets its atoms, whenever its last client disconnects. It uses the same
// libX11 that JUCE loads at run time, so test binaries need no X link.
inline bool createWindowManagerAtoms()
{
    const char* displayName = std::getenv("DISPLAY");
    if (displayName == nullptr || *displayName == 0)
        return false;
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return false;

    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay>(::dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom>(::dlsym(x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return false;

    // Held in a static, so the connection kept open on purpose is no leak to LeakSanitizer.
    static void* display = nullptr;
    if (display == nullptr)
        display = openDisplay(displayName);
    if (display == nullptr)
        return false;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                              "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN" })
        internAtom(display, name, 0);
    return true; // each XInternAtom waited for its reply, so the atoms exist now
}
} // namespace mvs::test
