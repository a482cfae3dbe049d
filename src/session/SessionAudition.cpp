/*
 * Plays one instrument on trial, from finding its file to sounding a short phrase on the engine's
 * audition layer. audition looks the file up and asks the loader for it; onLoaded then hands the
 * instrument to the engine and may start the phrase. Two counters keep late callbacks out:
 * loadGeneration marks the newest load, generation the newest phrase. Whatever replaces or ends an
 * audition raises them before going on, so older results and notes find a different number and do
 * nothing.
 */
#include "session/SessionAudition.h"

#include "engine/AudioEngine.h"
#include "engine/Instrument.h"
#include "formats/InstrumentLoader.h"
#include "formats/LoadRecords.h"

#include <juce_events/juce_events.h>

namespace mvs
{
SessionAudition::SessionAudition(AudioEngine& engineToUse, InstrumentLoader& loaderToUse, FileFinder finder,
                                 juce::String textWhenNotFound)
    : engine(engineToUse),
      loader(loaderToUse),
      findFile(std::move(finder)),
      notFoundText(std::move(textWhenNotFound)),
      aliveToken(std::make_shared<bool>(true)),
      aliveWeak(aliveToken)
{
}

SessionAudition::~SessionAudition()
{
    // Delayed phrase notes and load results check this first. The engine's audition layer is
    // left as it is.
    aliveToken.reset();
}

void SessionAudition::setState(State newState, const juce::String& text)
{
    // Both fields are written before the callback, so a listener that reads them from onChanged
    // sees the new state together with its text.
    state = newState;
    status = text;
    if (onChanged)
        onChanged();
}

void SessionAudition::audition(const FileReference& fileToHear, int presetToHear, const juce::String& name,
                               bool playPhraseWhenLoaded)
{
    // Raised before the file is even looked for: delayed notes of the previous phrase must stay
    // silent while the next instrument loads.
    ++generation;
    engine.postAllNotesOff();
    file = fileToHear;
    presetIndex = presetToHear;

    const auto found = findFile ? findFile(fileToHear) : std::optional<FileReference>();
    if (!found)
    {
        // No new request follows on this path, so the loader itself is told to drop the old one.
        supersedeLoads(true);
        setState(State::error, notFoundText);
        return;
    }

    setState(State::loading, "Carregando " + name + "...");

    // The loader is not asked to cancel here, as a new request for the same index follows
    // directly. The number returned is captured by the callback and compared when the result
    // arrives.
    const auto load = supersedeLoads(false);
    LoadRequest request;
    request.layer = requestIndex;
    request.file = *found;
    request.presetIndex = presetToHear;
    request.name = name;
    loader.load(request,
                [weak = aliveWeak, this, load, playPhraseWhenLoaded](const LoadResult& result)
                {
                    // The weak token is tested first because loadGeneration is a member and may be
                    // read only while the object exists.
                    if (weak.expired() || loadGeneration != load)
                        return;
                    onLoaded(result, playPhraseWhenLoaded);
                });
}

void SessionAudition::onLoaded(const LoadResult& result, bool playPhraseWhenLoaded)
{
    if (result.code == LoadError::cancelled)
        return;
    if (result.code == LoadError::ok && result.instrument != nullptr)
    {
        // The state has to be playing before playPhrase runs: its first note has no delay, and
        // playNote refuses notes in any other state.
        const auto name = result.instrument->name;
        engine.setAuditionInstrument(result.instrument);
        setState(State::playing, name);
        if (playPhraseWhenLoaded)
            playPhrase();
        return;
    }
    engine.setAuditionInstrument(nullptr);
    setState(State::error, result.userMessage());
}

void SessionAudition::stop()
{
    if (state == State::idle)
        return;
    ++generation;
    engine.postAllNotesOff();
    // A load still under way for the audition is withdrawn: its result must not start it again.
    supersedeLoads(true);
    engine.setAuditionInstrument(nullptr);
    file = FileReference();
    presetIndex = -1;
    state = State::idle;
    status = {};
    if (onChanged)
        onChanged();
}

void SessionAudition::playPhrase()
{
    // Each delayed note carries this number. After a replay at 300 ms the old notes due at 320 and
    // 480 ms still fire their timers, but playNote finds a newer generation and drops them.
    const auto phraseGeneration = ++generation;
    engine.postAllNotesOff();
    for (const auto& entry : phrase)
    {
        if (entry.delayMs == 0)
        {
            playNote(phraseGeneration, entry.note, entry.on);
            continue;
        }
        juce::Timer::callAfterDelay(entry.delayMs,
                                    [weak = aliveWeak, this, phraseGeneration, note = entry.note, on = entry.on]
                                    {
                                        if (weak.expired())
                                            return;
                                        playNote(phraseGeneration, note, on);
                                    });
    }
}

void SessionAudition::playNote(std::int32_t phraseGeneration, int note, bool on)
{
    if (generation != phraseGeneration || state != State::playing)
        return;
    const auto clamped = juce::jlimit(0, 127, note);
    if (on)
        engine.postAuditionNoteOn(clamped);
    else
        engine.postAuditionNoteOff(clamped);
}

void SessionAudition::replay()
{
    if (state == State::playing)
        playPhrase();
}

std::uint64_t SessionAudition::supersedeLoads(bool cancelInLoader)
{
    const auto load = ++loadGeneration;
    if (cancelInLoader)
        loader.cancelLayer(requestIndex);
    return load;
}
} // namespace mvs
