/*
 * Maps key numbers to note names, tests whether a path names an existing file, and searches round
 * the twelve keys for one that the caller's test accepts.
 */
#include "ui/screen/pads/PadKeys.h"

#include <array>

namespace mvs
{
const juce::String& PadKeys::name(int key) noexcept
{
    static const std::array<juce::String, numKeys> names { "C", "C#", "D", "D#", "E", "F",
                                                           "F#", "G", "G#", "A", "A#", "B" };
    return names[static_cast<size_t>(juce::jlimit(0, numKeys - 1, key))];
}

bool PadKeys::isPlayable(const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile();
}

int PadKeys::step(int current, int delta, const std::function<bool(int key)>& playable)
{
    const int direction = delta < 0 ? -1 : 1;
    for (int n = 1; n <= numKeys; ++n)
    {
        // Adding numKeys keeps the remainder from going negative: one step down from 0 gives -1,
        // then 11. Without a current key the search visits 0 to 11, or 11 to 0.
        const int candidate = current >= 0 ? ((current + n * direction) % numKeys + numKeys) % numKeys
                                           : (direction > 0 ? n - 1 : numKeys - n);
        if (playable(candidate))
            return candidate;
    }
    return -1;
}
} // namespace mvs
