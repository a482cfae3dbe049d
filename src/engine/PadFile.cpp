/*
 * Cuts the file name at its last dot, so "Pad.v2.wav" gives "Pad.v2".
 */
#include "engine/PadFile.h"

#include "files/PathUtils.h"

namespace mvs
{
juce::String PadFile::nameFromPath(const juce::String& path)
{
    const auto fileName = fileNamePart(path);
    const int dot = fileName.lastIndexOfChar('.');
    return dot > 0 ? fileName.substring(0, dot) : fileName;
}
} // namespace mvs
