#pragma once

#include <vector>

namespace mvs
{
// One key of the on-screen keyboard's laid-out range, in key-area coordinates (the strip
// between the two octave buttons).
struct KeyRect
{
    int note = 0;
    bool black = false;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool contains(float px, float py) const noexcept
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

// C#, D#, F#, G#, A# (pitch class of any note number, negative ones included).
bool isBlackKey(int note) noexcept;

// The keys lowNote..highNote filling width x height: white keys share the width, black keys
// are 0.62 of a white key in both directions and sit at a per-pitch offset; a black key that
// would reach past the right end is left out. Empty when the range holds no white key or the
// area is empty.
std::vector<KeyRect> computeKeyRects(int lowNote, int highNote, float width, float height);

// The note under (x, y); black keys win because they lie on top. -1 when no key is hit.
int keyAtPosition(const std::vector<KeyRect>& keys, float x, float y);

// 40 at the key's top edge rising linearly to 127 at its bottom edge.
int velocityForPosition(const KeyRect& key, float y);

// The highest note shown when the range starts at lowestNote and wantedWhiteKeys white keys
// fit: the note just before the first white key past that count (a trailing black key is
// included), within lowestNote..127.
int highestNoteForRange(int lowestNote, int wantedWhiteKeys);
} // namespace mvs
