#pragma once

#include "engine/Instrument.h"

#include <juce_core/juce_core.h>

namespace mvs
{
// One decoded pad recording. Built on the pad loader thread, immutable once delivered, then
// shared (std::shared_ptr<const PadFile>) by the library's cache, the session and the pad player.
struct PadFile
{
    juce::String name; // file name without its extension
    juce::String path; // full path as listed
    // 16-bit planar data (isFloat false), 1 or 2 channels. Its own sampleRate stays 44100:
    // playback uses the field below.
    Sample sample;
    double sampleRate = 44100.0; // the file's rate in Hz

    // "Warm Eb.wav" -> "Warm Eb"; a leading dot is part of the name (".wav" stays ".wav").
    static juce::String nameFromPath(const juce::String& path);
};
} // namespace mvs
