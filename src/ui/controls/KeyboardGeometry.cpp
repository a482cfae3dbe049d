/*
 * Lays out a range of piano keys as rectangles and answers which key lies at a point and how hard
 * it is struck there. The functions share no state: highestNoteForRange chooses where a range
 * ends, computeKeyRects turns the range into rectangles, and the hit test and the velocity work on
 * those.
 */
#include "ui/controls/KeyboardGeometry.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace mvs
{
namespace
{
int pitchClass(int note) noexcept
{
    // The C++ remainder keeps the sign of a negative note: -1 gives -1, which the added 12 turns
    // into 11.
    return ((note % 12) + 12) % 12;
}

// Where a black key starts, in white-key widths after the white key below it begins.
float blackKeyOffset(int note) noexcept
{
    switch (pitchClass(note))
    {
        case 1: return 0.60f;
        case 3: return 0.72f;
        case 6: return 0.58f;
        case 8: return 0.66f;
        case 10: return 0.74f;
        default: return 0.0f;
    }
}
} // namespace

bool isBlackKey(int note) noexcept
{
    switch (pitchClass(note))
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

std::vector<KeyRect> computeKeyRects(int lowNote, int highNote, float width, float height)
{
    int whiteCount = 0;
    for (int note = lowNote; note <= highNote; ++note)
        if (!isBlackKey(note))
            ++whiteCount;

    std::vector<KeyRect> keys;
    // Written as negated comparisons so that a NaN size also gives an empty layout.
    if (whiteCount == 0 || !(width > 0.0f) || !(height > 0.0f))
        return keys;

    const float whiteWidth = width / static_cast<float>(whiteCount);
    const float blackWidth = 0.62f * whiteWidth;
    const float blackHeight = 0.62f * height;
    keys.reserve(static_cast<size_t>(highNote - lowNote + 1));

    int whiteIndex = 0;
    for (int note = lowNote; note <= highNote; ++note)
    {
        if (!isBlackKey(note))
        {
            keys.push_back({ note, false, static_cast<float>(whiteIndex) * whiteWidth, 0.0f, whiteWidth, height });
            ++whiteIndex;
            continue;
        }
        // A black key past the right end is left out rather than moved beside its neighbour.
        const float x = (static_cast<float>(whiteIndex - 1) + blackKeyOffset(note)) * whiteWidth;
        // For 60..71 at width 168 a white key is 24 wide: note 61 starts at 0.60 * 24 = 14.4 and
        // ends at 29.28, across the white boundary at 24.
        if (x + blackWidth > width)
            continue;
        // A black key that opens the range has no white key before it, so its x is negative and is
        // moved to 0.
        keys.push_back({ note, true, std::max(x, 0.0f), 0.0f, blackWidth, blackHeight });
    }
    return keys;
}

int keyAtPosition(const std::vector<KeyRect>& keys, float x, float y)
{
    for (const auto& key : keys)
        if (key.black && key.contains(x, y))
            return key.note;
    for (const auto& key : keys)
        if (!key.black && key.contains(x, y))
            return key.note;
    return -1;
}

int velocityForPosition(const KeyRect& key, float y)
{
    // A key without height counts as struck at the bottom. Halfway down, 87 * 0.5 rounds to 44 and
    // gives 84.
    const float t = key.height > 0.0f ? std::clamp((y - key.y) / key.height, 0.0f, 1.0f) : 1.0f;
    return std::clamp(40 + static_cast<int>(std::lround(87.0f * t)), 1, 127);
}

int highestNoteForRange(int lowestNote, int wantedWhiteKeys)
{
    int whites = 0;
    for (int note = std::max(lowestNote, 0); note <= 127; ++note)
    {
        if (isBlackKey(note))
            continue;
        // Starting at 60 with 7 wanted, the eighth white key is 72, so the range ends at 71; with
        // 1 wanted it ends at 61, a black key.
        if (whites == wantedWhiteKeys)
            return std::clamp(note - 1, lowestNote, 127);
        ++whites;
    }
    return 127;
}
} // namespace mvs
