#pragma once

#include "files/FileReference.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace mvs
{
class AudioEngine;
class InstrumentLoader;
struct LoadResult;

// Trying an instrument before it goes into a layer: loads it through the session's loader under
// its own request index, hands it to the engine's audition layer and plays a short phrase there.
// Only this class writes its state; the session controller owns it and shows the state to the
// screens under its own names.
//
// Threads: message thread only. Delayed phrase notes and load results hold a weak reference to
// aliveToken, never a bare `this`.
class SessionAudition
{
public:
    static constexpr int requestIndex = 10; // the loader request index, after the ten layers

    enum class State : std::int32_t
    {
        idle = 0,
        loading = 1,
        playing = 2,
        error = 3
    };

    // One entry of the phrase.
    struct PhraseNote
    {
        int delayMs;
        int note;
        bool on;
    };
    static constexpr std::array<PhraseNote, 8> phrase { {
        { 0, 60, true },
        { 160, 64, true },
        { 320, 67, true },
        { 480, 72, true },
        { 1500, 60, false },
        { 1500, 64, false },
        { 1500, 67, false },
        { 1500, 72, false },
    } };

    // Where a named file is to be loaded from, or nothing when it is nowhere to be found.
    using FileFinder = std::function<std::optional<FileReference>(const FileReference&)>;

    // notFoundText: the status of an audition whose file findFile does not find.
    SessionAudition(AudioEngine& engine, InstrumentLoader& loader, FileFinder findFile, juce::String notFoundText);
    ~SessionAudition();

    SessionAudition(const SessionAudition&) = delete;
    SessionAudition& operator=(const SessionAudition&) = delete;

    void audition(const FileReference& file, int presetIndex, const juce::String& name, bool playPhraseWhenLoaded);
    void stop();
    void playPhrase();
    void replay();

    // Called after every change of state or status.
    std::function<void()> onChanged;

    State state = State::idle;
    juce::String status;
    std::int32_t generation = 0; // of the phrase: a newer phrase or a stop silences older notes
    FileReference file;
    std::int32_t presetIndex = -1;

private:
    void setState(State newState, const juce::String& text);
    void onLoaded(const LoadResult& result, bool playPhraseWhenLoaded);
    void playNote(std::int32_t phraseGeneration, int note, bool on);
    // A newer decision: the result of an older load is ignored when it arrives, and the loader
    // drops it when asked to.
    std::uint64_t supersedeLoads(bool cancelInLoader);

    AudioEngine& engine;
    InstrumentLoader& loader;
    FileFinder findFile;
    const juce::String notFoundText;
    std::uint64_t loadGeneration = 0;

    std::shared_ptr<bool> aliveToken;
    // Made once from aliveToken; copied (never written) by delayed calls.
    std::weak_ptr<bool> aliveWeak;
};
} // namespace mvs
