#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace mvs
{
// The arithmetic of a fader bank, kept apart from its components: where the arrows, the
// viewport, the group panels and every column go for a bank size, and where the arrows
// scroll to. Whole pixels throughout.
struct FaderBankLayout
{
    static constexpr int minFaderWidth = 58;
    static constexpr int maxFaderWidth = 96;
    static constexpr int maxPagedFaderWidth = 170;
    static constexpr int arrowStrip = 34;
    static constexpr int arrowWidth = 34;
    static constexpr int arrowHeight = 44;

    // What is laid out: each group's column count (its knobs, plus one for its extra
    // component) and the owner's page limits (0 = none).
    struct Input
    {
        std::vector<int> groupColumns;
        int maxFadersPerPage = 0;
        int maxGroupsPerPage = 0;
        int width = 0;
        int height = 0;
    };

    struct Group
    {
        juce::Rectangle<int> panel;                // in content coordinates
        std::vector<juce::Rectangle<int>> columns; // the knobs' faders, then the extra
    };

    bool laidOut = false; // false: no groups, no columns or no size; the viewport takes it all
    bool paged = false;
    bool fits = false;    // every column visible at once: no arrows
    juce::Rectangle<int> viewport;
    juce::Rectangle<int> prevButton, nextButton; // empty when the arrows are hidden
    int contentWidth = 0;
    int pageWidth = 0; // 0 when not paged
    int pages = 0;
    int faderWidth = 0;
    std::vector<Group> groups;

    static FaderBankLayout compute(const Input& input);

    // Pages formed from whole groups in order, each listing its group indices.
    static std::vector<std::vector<int>> formPages(const std::vector<int>& groupColumns, int maxFadersPerPage,
                                                   int maxGroupsPerPage);

    // Where an arrow moves the view: pages wrap around; group by group otherwise, to the next
    // panel edge more than 4 pixels away, kept within the content.
    static int scrollTarget(int direction, int viewX, int viewWidth, int contentWidth, int pageWidth,
                            const std::vector<juce::Rectangle<int>>& panels);

    // Whether each arrow can act at a view position.
    static bool canScrollBack(int viewX, int pageWidth) { return pageWidth > 0 || viewX > 0; }
    static bool canScrollOn(int viewX, int viewWidth, int contentWidth, int pageWidth)
    {
        return pageWidth > 0 || viewX < std::max(contentWidth - viewWidth, 0);
    }
};
} // namespace mvs
