#pragma once

#include "engine/PadFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace mvs
{
class AppSettings;

// Pitch class 0 (C) .. 11 (B) named in a file name ("Pad G#.wav" -> 8), or -1. A note name
// must stand alone: delimited by the name's ends, spaces, '-' or '_' ("Am Pad" names nothing).
int padPitchClassFromName(const juce::String& fileName);

// The "Pads" folder beside the running program or plug-in binary, else
// <shared application data>/Marvessa/Pads; an empty File when neither is a directory.
juce::File defaultPadsFolder();
// The same choice for given locations (binary file, shared application-data folder).
juce::File defaultPadsFolderFor(const juce::File& binaryFile, const juce::File& sharedDataFolder);

// Which recording plays the pad of each of the twelve keys, and their decoding on the thread
// "MVS Pad Loader". Everything public runs on the message thread unless said otherwise;
// results come back there as posted calls that die with the library.
class PadLibrary : public juce::Thread
{
public:
    static constexpr int numKeys = 12;
    static constexpr int chunkFrames = 65536;
    static constexpr int maximumFrames = 28'800'000; // ten minutes at 48 kHz
    static constexpr int minimumFrames = 1000;       // a playable recording has more
    static constexpr int stopTimeoutMs = 4000;

    // Reads "pads.folder" and "pads.map" (falling back to defaultFolder on first run) and
    // starts the thread. The settings store must outlive the library.
    explicit PadLibrary(AppSettings& settings, const juce::File& defaultFolder = defaultPadsFolder());
    ~PadLibrary() override;

    std::function<void()> onFolderChanged;
    std::function<void(int key, std::shared_ptr<const PadFile> pad)> onPadReady;
    std::function<void(int key, const juce::String& message)> onError;

    // Delivers the cached recording at once, or queues the key for decoding (only the newest
    // request is kept), or reports that the key has no file. Keys outside 0..11 are ignored.
    // A key whose decode is already queued or under way is not queued again: that decode's
    // answer is delivered.
    void requestKey(int key);

    // The pads were stopped: no answer to an earlier request is delivered any more (a decode
    // under way finishes and is dropped).
    void withdrawRequests();

    // Decodes the thread has taken, and finished and posted, for tests and diagnostics (any thread).
    int decodesStarted() const noexcept { return startedDecodes.load(std::memory_order_acquire); }
    int decodesFinished() const noexcept { return finishedDecodes.load(std::memory_order_acquire); }

    // Chooses the pads folder and assigns its recordings to keys by their names; saves.
    void setFolder(const juce::File& newFolder);

    juce::String fileForKey(int key) const;
    juce::String getFolder() const { return folder; }

    std::shared_ptr<const PadFile> cachedPad(int key) const;
    // Empties the cache of every key but this one (the key the pad player was last given).
    void keepOnlyCachedKey(int key);

    void loadSettings();
    void saveSettings();

    // Loader thread (callable from a test thread too). None for unreadable, too short or
    // unallocatable files, or when the thread is asked to exit (checked between chunks).
    std::shared_ptr<PadFile> decodePadFile(const juce::File& file);

private:
    void run() override;
    void handleDecoded(int key, std::shared_ptr<const PadFile> recording, const juce::String& path,
                       std::uint64_t generation);

    AppSettings& settings;
    juce::AudioFormatManager formatManager;
    juce::File defaultFolder;
    juce::String folder; // as stored: possibly empty or not a directory
    std::array<juce::String, numKeys> files;
    std::array<std::shared_ptr<const PadFile>, numKeys> cache;

    // Guards the request handed to the thread (-1: none); the path travels with the key so
    // the thread never reads `files`, which the message thread may change.
    std::mutex lock;
    int requestedKey = -1;
    juce::String requestedPath;
    std::uint64_t requestedGeneration = 0;

    // Message thread: bumped by every request and withdrawal; a decode answered under an older
    // generation was superseded or withdrawn and is dropped, neither delivered nor cached.
    std::uint64_t latestGeneration = 0;
    // Message thread: the request last queued and not answered yet (key -1: none).
    int outstandingKey = -1;
    juce::String outstandingPath;

    std::atomic<int> startedDecodes { 0 }, finishedDecodes { 0 };

    // Liveness of this object for posted calls; written only at construction and destruction.
    std::shared_ptr<PadLibrary*> aliveToken;
    std::weak_ptr<PadLibrary*> weakSelf;
};
} // namespace mvs
