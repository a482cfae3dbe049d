#pragma once

namespace mvs::test
{
// Displays a player meets, from a small netbook to a 4K monitor and tablets held upright,
// each with a 40-pixel task bar at the bottom, and what the standalone window opens at on
// them: its logical size and the global scale. The window test checks the fit against this
// table; the screen tests lay the main screen out at these sizes.
struct DisplaySize
{
    int width, height;             // the display
    int screenWidth, screenHeight; // the window's logical size when it opens there
    float scale;                   // the framework's global scale then
};

inline constexpr int taskBarHeight = 40;

inline constexpr DisplaySize displaySizes[] = {
    { 640, 480, 734, 452, 0.85f },     { 800, 600, 922, 593, 0.85f },      { 1024, 600, 1185, 593, 0.85f },
    { 1024, 768, 1185, 791, 0.85f },   { 1280, 720, 1487, 734, 0.85f },    { 1280, 800, 1487, 828, 0.85f },
    { 1366, 768, 1536, 765, 0.87890625f }, { 1440, 900, 1536, 867, 0.92708331f }, { 1600, 900, 1536, 804, 1.0f },
    { 1920, 1080, 1536, 984, 1.0f },   { 2560, 1440, 1536, 1024, 1.0f },   { 3840, 2160, 1536, 1024, 1.0f },
    { 700, 1000, 804, 1064, 0.85f },   { 768, 1024, 884, 1092, 0.85f },    { 800, 1280, 922, 1393, 0.85f },
    { 1080, 1920, 1251, 2146, 0.85f },
};
} // namespace mvs::test
