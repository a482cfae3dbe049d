#include "ui/controls/AllocationFreeShapes.h"

#include <array>
#include <cmath>

namespace mvs
{
namespace
{
constexpr int maxCells = 4;

// Coverage of cell (i, j) of a corner square split into k x k cells by the quarter circle
// that rounds it; i and j count from the corner's outer edges. Scale-free, so one table per
// k serves every radius.
struct CornerCoverage
{
    std::array<std::array<std::array<float, maxCells>, maxCells>, maxCells + 1> table {};

    CornerCoverage()
    {
        constexpr int samples = 16;
        for (int k = 1; k <= maxCells; ++k)
            for (int i = 0; i < k; ++i)
                for (int j = 0; j < k; ++j)
                {
                    int inside = 0;
                    for (int sy = 0; sy < samples; ++sy)
                        for (int sx = 0; sx < samples; ++sx)
                        {
                            // Position in the corner square (0..1), origin at the outer corner;
                            // the circle's centre is at (1, 1).
                            const double px = (i + (sx + 0.5) / samples) / k;
                            const double py = (j + (sy + 0.5) / samples) / k;
                            if ((1.0 - px) * (1.0 - px) + (1.0 - py) * (1.0 - py) <= 1.0)
                                ++inside;
                        }
                    table[static_cast<size_t>(k)][static_cast<size_t>(i)][static_cast<size_t>(j)] =
                        static_cast<float>(inside) / static_cast<float>(samples * samples);
                }
    }
};

const CornerCoverage& cornerCoverage()
{
    static const CornerCoverage coverage;
    return coverage;
}
} // namespace

void fillRoundedRectangleWithoutAllocating(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize,
                                           juce::Colour colour)
{
    if (r.isEmpty())
        return;
    const float radius = juce::jmin(cornerSize, r.getWidth() / 2.0f, r.getHeight() / 2.0f);
    g.setColour(colour);
    if (radius <= 0.0f)
    {
        g.fillRect(r);
        return;
    }

    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // Straight parts: two overlapping bands, full height and full width. Where an edge of
    // one falls inside the other the other covers it, so no seam shows off the pixel grid.
    g.fillRect(juce::Rectangle<float>(x + radius, y, w - 2.0f * radius, h));
    g.fillRect(juce::Rectangle<float>(x, y + radius, w, h - 2.0f * radius));

    const int k = juce::jlimit(1, maxCells, static_cast<int>(std::ceil(radius)));
    const float cell = radius / static_cast<float>(k);
    const auto& table = cornerCoverage().table[static_cast<size_t>(k)];
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
        {
            const float coverage = table[static_cast<size_t>(i)][static_cast<size_t>(j)];
            if (coverage <= 0.0f)
                continue;
            g.setColour(colour.withMultipliedAlpha(coverage));
            const float di = static_cast<float>(i) * cell;
            const float dj = static_cast<float>(j) * cell;
            g.fillRect(juce::Rectangle<float>(x + di, y + dj, cell, cell));                       // top left
            g.fillRect(juce::Rectangle<float>(x + w - di - cell, y + dj, cell, cell));            // top right
            g.fillRect(juce::Rectangle<float>(x + di, y + h - dj - cell, cell, cell));            // bottom left
            g.fillRect(juce::Rectangle<float>(x + w - di - cell, y + h - dj - cell, cell, cell)); // bottom right
        }
}
} // namespace mvs
