/*
 * Turns column counts and a bank size into pixel rectangles, and arrow presses into view
 * positions. compute first settles whether the groups are paged, fit as they are or must scroll,
 * and takes the arrow strips off the viewport before any fader width is worked out. Pages then
 * become slots one viewport wide; otherwise all groups form one row. Both routes centre with
 * neededWidth and write rectangles with placeGroups, so those two must agree on margins and gaps.
 * scrollTarget works from the positions and widths passed to it, and no state is kept between
 * calls.
 */
#include "ui/controls/FaderBankLayout.h"

#include <algorithm>
#include <numeric>

namespace mvs
{
namespace
{
// Panels side by side from x: each holds its columns fw wide after a 10-pixel margin, with 8
// pixels between panels. Columns start at columnTop and are columnHeight high.
int placeGroups(std::vector<FaderBankLayout::Group>& out, const std::vector<int>& groupColumns,
                const std::vector<int>& indices, int x, int fw, int height, int columnTop, int columnHeight)
{
    // The indices address both vectors, so out must already have an entry for every group.
    for (const int g : indices)
    {
        const int columns = groupColumns[static_cast<size_t>(g)];
        auto& group = out[static_cast<size_t>(g)];
        // The 20 is the margin on both sides: three columns of 58 give a panel of 194, and the
        // next one starts 202 further on.
        group.panel = { x, 0, columns * fw + 20, height };
        group.columns.clear();
        for (int c = 0; c < columns; ++c)
            group.columns.push_back({ x + 10 + c * fw, columnTop, fw, columnHeight });
        x += group.panel.getWidth() + 8;
    }
    return x;
}

// Sums what placeGroups will occupy, without a gap after the last panel. Groups of 2 and 3 columns
// at 58 need 136 + 194 + 8 = 338.
int neededWidth(const std::vector<int>& groupColumns, const std::vector<int>& indices, int fw)
{
    int needed = 0;
    for (const int g : indices)
        needed += groupColumns[static_cast<size_t>(g)] * fw + 20;
    return needed + 8 * std::max(static_cast<int>(indices.size()) - 1, 0);
}
} // namespace

// Fills pages greedily in group order. With columns 4, 3, 5 and a limit of 8, the first two share
// a page (7) and the third would make 12, so it opens another. A group above the limit gets a page
// of its own.
std::vector<std::vector<int>> FaderBankLayout::formPages(const std::vector<int>& groupColumns, int maxFadersPerPage,
                                                         int maxGroupsPerPage)
{
    std::vector<std::vector<int>> pages;
    int pageColumns = 0;
    for (int g = 0; g < static_cast<int>(groupColumns.size()); ++g)
    {
        // A group without columns still counts as one towards the page limit.
        const int columns = std::max(groupColumns[static_cast<size_t>(g)], 1);
        const bool tooManyColumns = maxFadersPerPage > 0 && pageColumns + columns > maxFadersPerPage;
        const bool tooManyGroups = maxGroupsPerPage > 0 && !pages.empty()
                                   && static_cast<int>(pages.back().size()) + 1 > maxGroupsPerPage;
        // A group is never split, and every page takes at least one group.
        if (pages.empty() || (!pages.back().empty() && (tooManyColumns || tooManyGroups)))
        {
            pages.emplace_back();
            pageColumns = 0;
        }
        pages.back().push_back(g);
        pageColumns += columns;
    }
    return pages;
}

FaderBankLayout FaderBankLayout::compute(const Input& in)
{
    FaderBankLayout out;
    const int w = in.width, h = in.height;
    out.viewport = { 0, 0, std::max(w, 0), std::max(h, 0) };
    const int groupCount = static_cast<int>(in.groupColumns.size());
    const int n = std::accumulate(in.groupColumns.begin(), in.groupColumns.end(), 0);
    // The fader width is divided by n further down, so a bank without columns has to leave here.
    if (groupCount == 0 || w < 1 || h < 1 || n == 0)
        return out;

    out.laidOut = true;
    out.groups.resize(static_cast<size_t>(groupCount));
    // Each panel adds 20 of margin and 8 of gap, less the gap after the last: 48 for two groups.
    const int gaps = 28 * groupCount - 8;
    out.paged = (in.maxFadersPerPage > 0 && n > in.maxFadersPerPage)
                || (in.maxGroupsPerPage > 0 && groupCount > in.maxGroupsPerPage);
    out.fits = !out.paged && n * minFaderWidth + gaps <= w;

    if (!out.fits)
    {
        // The left strip is served first and the right one takes what remains, so the viewport
        // width cannot go negative: a width of 50 gives 34, 16 and 0.
        const int prevStrip = std::min(w, arrowStrip);
        const int nextStrip = std::min(w - prevStrip, arrowStrip);
        out.prevButton = { (prevStrip - arrowWidth) / 2, (h - arrowHeight) / 2, arrowWidth, arrowHeight };
        out.nextButton = { w - nextStrip + (nextStrip - arrowWidth) / 2, (h - arrowHeight) / 2, arrowWidth, arrowHeight };
        out.viewport = { prevStrip, 0, w - prevStrip - nextStrip, h };
    }
    const int vw = out.viewport.getWidth();

    if (out.paged)
    {
        const int pw = vw;
        out.pageWidth = pw;
        const auto pages = formPages(in.groupColumns, in.maxFadersPerPage, in.maxGroupsPerPage);
        out.pages = static_cast<int>(pages.size());
        int perPage = in.maxFadersPerPage;
        // With only a group limit set, the fullest page decides the divisor, so all pages share
        // one fader width.
        if (perPage <= 0)
        {
            perPage = 1;
            for (const auto& page : pages)
            {
                int columns = 0;
                for (const int g : page)
                    columns += std::max(in.groupColumns[static_cast<size_t>(g)], 1);
                perPage = std::max(perPage, columns);
            }
        }
        const int fw = std::clamp((pw - 76) / perPage, 1, maxPagedFaderWidth);
        out.faderWidth = fw;
        out.contentWidth = std::max(out.pages, 1) * pw;
        for (int p = 0; p < out.pages; ++p)
        {
            const auto& page = pages[static_cast<size_t>(p)];
            // Centres the page's groups in its own slot; groups wider than the slot start at its
            // left edge.
            const int x = p * pw + std::max((pw - neededWidth(in.groupColumns, page, fw)) / 2, 0);
            placeGroups(out.groups, in.groupColumns, page, x, fw, h, 28, std::max(h - 52, 0));
        }
        return out;
    }

    // Five columns in two groups at 600 wide give (600 - 48) / 5 = 110, capped to 96. The row then
    // needs 528 and starts at x = 36.
    const int fw = out.fits ? std::clamp((vw - gaps) / n, minFaderWidth, maxFaderWidth) : minFaderWidth;
    out.faderWidth = fw;
    out.contentWidth = std::max(vw, fw * n + gaps);
    std::vector<int> all(static_cast<size_t>(groupCount));
    std::iota(all.begin(), all.end(), 0);
    const int x = std::max((out.contentWidth - neededWidth(in.groupColumns, all, fw)) / 2, 0);
    placeGroups(out.groups, in.groupColumns, all, x, fw, h, 30, std::max(h - 56, 0));
    return out;
}

int FaderBankLayout::scrollTarget(int direction, int viewX, int viewWidth, int contentWidth, int pageWidth,
                                  const std::vector<juce::Rectangle<int>>& panels)
{
    if (pageWidth > 0)
    {
        const int pages = std::max(contentWidth / pageWidth, 1);
        // Rounds to the nearest page, so a view resting between two pages still has a definite
        // start.
        const int current = (viewX + pageWidth / 2) / pageWidth;
        // The remainder of a negative number is negative in C++, hence the added page count: from
        // page 0 of 3, going back gives (-1 + 3) % 3 = 2.
        const int target = ((current + direction) % pages + pages) % pages;
        return target * pageWidth;
    }

    int target = viewX;
    if (direction > 0)
    {
        // Relies on panels running left to right: the first match is the nearest one ahead.
        for (const auto& panel : panels)
            if (panel.getX() > viewX + 4)
            {
                target = panel.getX();
                break;
            }
    }
    else
    {
        // Has no break on purpose: the last match is the nearest panel behind. With panels at 0,
        // 202 and 404 and the view at 404, the target is 202.
        for (const auto& panel : panels)
            if (panel.getX() < viewX - 4)
                target = panel.getX();
    }
    return std::clamp(target, 0, std::max(contentWidth - viewWidth, 0));
}
} // namespace mvs
