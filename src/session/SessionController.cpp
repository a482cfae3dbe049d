/*
 * Keeps the current setup: the instrument file in each layer, the current preset, and the baseline
 * the setup is compared with to tell whether it was modified. Loads asked for by file, by stepping
 * or by a preset meet in requestLoad, which fills the slot and starts the loader; onLoadFinished
 * then passes the instrument to the engine. A generation number per layer decides whether a result
 * still counts. Presets set the parameters first and the layers after. The pads follow the
 * "pads_on" parameter through work posted to the message thread.
 */
#include "session/SessionController.h"

#include "engine/Instrument.h"
#include "files/AppSettings.h"
#include "files/PathUtils.h"
#include "formats/LoadPipeline.h"
#include "engine/PadFile.h"
#include "session/InstrumentFileSearch.h"
#include "session/PlayerProcessor.h"
#include "session/PresetExchange.h"
#include "storage/LibraryManager.h"
#include "storage/PresetManager.h"

#include <cmath>
#include <set>
#include <unordered_set>

namespace mvs
{
const char* const SessionController::fileNotFoundText =
    "Arquivo n\xc3\xa3o encontrado. Ele pode ter sido movido ou removido.";

namespace
{
// Brings a position into 0..count-1, negative ones included. In C++ the remainder keeps the sign,
// so for position -1 and count 5 the first step gives -1, adding 5 gives 4, and the last remainder
// leaves 4. The count must be above 0; the callers check for an empty list beforehand.
int wrapIndex(std::int64_t position, std::int64_t count)
{
    return static_cast<int>(((position % count) + count) % count);
}

bool namesAFile(const FileReference& file)
{
    return file.path.isNotEmpty() || file.bookmark.isNotEmpty();
}
} // namespace

SessionController::SessionController(PlayerProcessor& processorToUse, PresetManager& presetFolder,
                                     AppSettings& settingsStore)
    : processor(processorToUse),
      presets(presetFolder),
      settings(settingsStore),
      midiLearn(processorToUse, processorToUse.controllerQueue, settingsStore),
      padLibrary(settingsStore),
      loader(),
      auditionPlayer(processorToUse.engine, loader, [this](const FileReference& file) { return findAuditionFile(file); },
                     juce::String::fromUTF8(fileNotFoundText)),
      aliveToken(std::make_shared<bool>(true))
{
    // Set before the callbacks and the listener below are registered, because the load and
    // "pads_on" callbacks take their copy from it.
    aliveWeak = aliveToken;
    auditionPlayer.onChanged = [this]
    {
        if (onAuditionChanged)
            onAuditionChanged();
    };

    padLibrary.onPadReady = [this](int key, std::shared_ptr<const PadFile> pad) { onPadLoaded(key, std::move(pad)); };

    if (auto* padsVolume = processor.params.padsVolume)
        setParameterPlain(padsVolume, static_cast<float>(settings.get(settingsKeys::padsVolume)));

    lastPadKey = settings.get(settingsKeys::padsLastKey);

    // Only later changes of "pads_on" act; its state now is left as it is.
    if (auto* padsOn = processor.params.padsOn)
        padsOn->addListener(this);

    // The first baseline is the setup as it stands here, after the saved pad volume has gone into
    // its parameter, so isModified has something to compare with before any preset is applied.
    baseline = captureCurrentPreset();

    processor.onSessionRestored = [this](const Preset& restored) { applyPreset(restored, juce::File()); };
    midiLearn.onProgramChange = [this](int program, int) { selectPresetByIndex(program, false); };
    midiLearn.registerAction("action_preset_next", [this] { stepPreset(1); });
    midiLearn.registerAction("action_preset_prev", [this] { stepPreset(-1); });
}

SessionController::~SessionController()
{
    // Posted "pads_on" work and load results check this first (the audition has a token of its own).
    aliveToken.reset();
    auditionPlayer.onChanged = nullptr;

    // These callbacks hold a bare this and do not check the token, so they are taken back here
    // while the object is still whole.
    processor.onSessionRestored = nullptr;
    midiLearn.onProgramChange = nullptr;
    midiLearn.registerAction("action_preset_next", {});
    midiLearn.registerAction("action_preset_prev", {});

    if (auto* padsOn = processor.params.padsOn)
        padsOn->removeListener(this);

    padLibrary.onPadReady = nullptr;
    padLibrary.onError = nullptr;

    loader.cancelAll();
    // The engine's layers, the audition and the stores are left as they are.
}

//==============================================================================
// Loading into a layer

void SessionController::loadInstrument(int layer, const FileReference& file, int presetIndex, const juce::String& name)
{
    // For a SoundFont 2 file, requestLoad picks the instrument by bank and program, so the pair is
    // read from the library's list at presetIndex. When the file is not listed or the index lies
    // outside the list, both stay 0.
    int bank = 0;
    int program = 0;
    if (detectInstrumentFormat(file) == InstrumentFormat::soundFont2)
    {
        std::vector<InstrumentInfo> list;
        if (findLibraryInstruments(file, list) && presetIndex >= 0
            && static_cast<std::size_t>(presetIndex) < list.size())
        {
            bank = list[static_cast<std::size_t>(presetIndex)].bank;
            program = list[static_cast<std::size_t>(presetIndex)].program;
        }
    }
    requestLoad(layer, file, presetIndex, bank, program, name);
}

void SessionController::loadInstrument(const juce::File& file, const juce::String& name)
{
    loadInstrument(0, FileReference(file), 0, name);
}

// Finds the library's instrument list for a file by equal bookmark or equal path. Empty bookmarks
// or paths never count as equal, otherwise two references that both lack one would match. The
// first matching entry decides, even when it has no instruments, which gives false. On false, out
// is not written.
bool SessionController::findLibraryInstruments(const FileReference& file, std::vector<InstrumentInfo>& out) const
{
    if (library == nullptr || library->entries.empty())
        return false;
    for (const auto& entry : library->entries)
    {
        const bool sameBookmark = file.bookmark.isNotEmpty() && file.bookmark == entry.file.bookmark;
        const bool samePath = file.path.isNotEmpty() && file.path == entry.file.path;
        if (!sameBookmark && !samePath)
            continue;
        if (entry.instruments.empty())
            return false;
        out = entry.instruments;
        return true;
    }
    return false;
}

juce::String SessionController::resolveInstrumentFile(const FileReference& file) const
{
    // A stored path that still leads to a file is returned unchanged. requestLoad relies on that:
    // a different path tells it the file was found elsewhere.
    if (file.path.isNotEmpty() && isRegularFile(fileFromStoredPath(file.path)))
        return file.path;
    if (file.fileName.isEmpty())
        return {};

    // The folders of the layers' present files come first, then the saved search directories, then
    // the library's folders. While a preset is applied, layers already handled have their new
    // paths in layerSlots, so a folder found for layer 0 is among the candidates for layer 1.
    std::vector<juce::File> folders;
    for (const auto& slot : layerSlots)
        InstrumentFileSearch::addParentFolder(folders, slot.file.path);
    for (const auto& folder : settings.getSearchDirectories())
        InstrumentFileSearch::addFolder(folders, folder);
    if (library != nullptr)
        for (const auto& entry : library->entries)
            InstrumentFileSearch::addParentFolder(folders, entry.file.path);

    const auto found = InstrumentFileSearch::findByName(folders, file.fileName);
    return found == juce::File() ? juce::String() : found.getFullPathName();
}

void SessionController::requestLoad(int layer, const FileReference& file, int presetIndex, int bank, int program,
                                    const juce::String& name)
{
    if (layer < 0 || layer >= numLayers)
        return;

    // The new slot is built aside and stored in one go by setLayerSlot. Until then layerSlots
    // holds the layer's previous file, whose folder still takes part in the search.
    LayerSlot slot;
    slot.state = LayerSlot::State::loading;
    slot.file = file;
    slot.presetIndex = presetIndex;
    slot.bank = bank;
    slot.program = program;
    slot.instrumentName = name;
    FileReference toRequest = file;

    bool found = false;
    // The search by name is for references without a bookmark. One that uses a bookmark must exist
    // as it is, or the layer goes to the error state.
    if (!file.usesBookmark())
    {
        const auto path = resolveInstrumentFile(file);
        const auto resolved = fileFromStoredPath(path);
        if (path.isNotEmpty() && isRegularFile(resolved))
        {
            found = true;
            if (path != file.path)
            {
                // Found elsewhere by name: the layer now names the new place, and that folder
                // is searched first next time (written by the next settings save).
                slot.file.path = path;
                settings.addSearchDirectory(resolved.getParentDirectory());
                toRequest = slot.file;
            }
        }
    }
    else
    {
        found = file.existsAsFile();
    }

    if (!found)
    {
        // A load still under way for this layer must not overwrite the error later.
        supersedeRequests(layer, true);
        slot.state = LayerSlot::State::error;
        slot.message = juce::String::fromUTF8(fileNotFoundText) + " (" + file.fileName + ")";
        // The layer's previous instrument is taken away too, so the layer does not go on sounding
        // something other than the file its slot names.
        handOverLayerInstrument(layer, nullptr);
        setLayerSlot(layer, slot);
        return;
    }

    // For formats other than SoundFont 2, and for files the library does not list, the index asked
    // for goes to the loader unchanged.
    int requestIndex = presetIndex;
    if (detectInstrumentFormat(toRequest) == InstrumentFormat::soundFont2)
    {
        std::vector<InstrumentInfo> list;
        if (findLibraryInstruments(toRequest, list))
        {
            const auto count = static_cast<int>(list.size());
            // Bank and program come before the stored position, because the position may no longer
            // fit the list. With a stored index of 3 for bank 0, program 24, and that pair now
            // listed with index 5, 5 is loaded. Without a match the stored index is used if it
            // lies inside the list, otherwise 0.
            int index = -1;
            for (const auto& info : list)
            {
                if (info.bank == bank && info.program == program)
                {
                    index = info.index;
                    break;
                }
            }
            if (index < 0)
                index = (presetIndex >= 0 && presetIndex < count) ? presetIndex : 0;
            // A matched index comes from the entry itself and need not be a position in this list.
            // If it lies beyond the end, the slot keeps the requested values and the loader still
            // receives the index.
            if (index < count)
            {
                const auto& chosen = list[static_cast<std::size_t>(index)];
                slot.presetIndex = index;
                slot.bank = chosen.bank;
                slot.program = chosen.program;
                if (name.isEmpty())
                    slot.instrumentName = chosen.name;
            }
            requestIndex = index;
        }
    }

    // Stored before the load starts, since onLoadFinished begins from the stored slot and must
    // find the newly requested file there, not the previous one.
    setLayerSlot(layer, slot);

    // The loader is not asked to cancel, because a new request for the layer follows at once. The
    // raised number is enough to have an older result ignored.
    const auto generation = supersedeRequests(layer, false);
    LoadRequest request;
    request.layer = layer;
    request.file = toRequest;
    request.presetIndex = requestIndex;
    request.name = slot.instrumentName;
    loader.load(request,
                [weak = aliveWeak, this, layer, generation](const LoadResult& result)
                {
                    // A result posted before a newer request (or a withdrawal) of the layer
                    // may still arrive: only the newest request owns the slot.
                    if (weak.expired() || requestGenerations[static_cast<std::size_t>(layer)] != generation)
                        return;
                    onLoadFinished(layer, result);
                });
}

void SessionController::onLoadFinished(int layer, const LoadResult& result)
{
    // A cancelled load leaves the slot and the engine as they are: whoever withdrew it has settled
    // what the layer shows.
    if (result.code == LoadError::cancelled || layer < 0 || layer >= numLayers)
        return;

    // Starts from a copy of the slot, so the file reference stays the one requested. On success
    // the name, index, bank and program are replaced by those of the instrument really loaded.
    auto slot = layerSlots[static_cast<std::size_t>(layer)];
    slot.warnings = result.warnings;
    if (result.code == LoadError::ok && result.instrument != nullptr)
    {
        const auto& instrument = *result.instrument;
        slot.state = LayerSlot::State::loaded;
        slot.instrumentName = instrument.name;
        slot.presetIndex = instrument.presetIndex;
        slot.bank = instrument.bank;
        slot.program = instrument.program;
        // Warnings do not turn a load into an error: with two of them the state is still loaded
        // and the message reads "2 aviso(s) ao carregar".
        slot.message = result.warnings.isEmpty()
                           ? juce::String()
                           : juce::String(result.warnings.size()) + " aviso(s) ao carregar";
        handOverLayerInstrument(layer, result.instrument);
        // A result without a path, as a bookmark alone may give, is not entered among the recent
        // files. The save that follows also writes the search directory requestLoad may have
        // added.
        if (result.file.path.isNotEmpty())
        {
            const auto recent = fileFromStoredPath(result.file.path);
            if (recent != juce::File())
                settings.addRecentFile(recent);
        }
        settings.save(); // a failure here is not reported: the layer is loaded regardless
    }
    else
    {
        slot.state = LayerSlot::State::error;
        slot.message = result.userMessage();
        handOverLayerInstrument(layer, nullptr);
    }
    setLayerSlot(layer, slot);
}

void SessionController::setLayerSlot(int layer, const LayerSlot& slot)
{
    if (layer < 0 || layer >= numLayers)
        return;
    // The slot is written before the message goes out. sendChangeMessage delivers later and merges
    // messages still waiting, so several slot changes in a row may reach a listener as one; it
    // should read the slots and not count the calls.
    layerSlots[static_cast<std::size_t>(layer)] = slot;
    sendChangeMessage();
}

void SessionController::clearLayer(int layer)
{
    if (layer < 0 || layer >= numLayers)
        return;
    // Comes before the layer is emptied: a load still under way would otherwise put its instrument
    // back into the cleared layer.
    supersedeRequests(layer, true);
    handOverLayerInstrument(layer, nullptr);
    setLayerSlot(layer, LayerSlot());
}

void SessionController::handOverLayerInstrument(int layer, std::shared_ptr<Instrument> instrument)
{
    // The identity is taken first because the move on the next line leaves the pointer empty. Both
    // calls belong together, so that the recorded identity and the engine's instrument do not
    // drift apart; a null instrument clears both.
    processor.layerIdentities.set(layer, instrument.get());
    processor.engine.setLayerInstrument(layer, std::move(instrument));
}

std::uint64_t SessionController::supersedeRequests(int layer, bool cancelInLoader)
{
    // The index is used without a range check; the callers, requestLoad and clearLayer, have
    // already made one. The number grows even when the loader is not told to cancel, and that
    // alone makes every earlier callback of this layer stale.
    const auto generation = ++requestGenerations[static_cast<std::size_t>(layer)];
    if (cancelInLoader)
        loader.cancelLayer(layer);
    return generation;
}

void SessionController::stepInstrument(int layer, int direction, std::function<void()> onEmptyLayer)
{
    if (layer < 0 || layer >= numLayers)
        return;
    // A copy, not a reference: loadInstrument receives slot.file by reference and writes the same
    // layer's slot on the way, which would change the argument under its hands.
    const auto slot = layerSlots[static_cast<std::size_t>(layer)];
    if (slot.file.path.isEmpty() && slot.file.bookmark.isEmpty())
    {
        if (onEmptyLayer)
            onEmptyLayer();
        return;
    }

    std::vector<InstrumentInfo> list;
    if (!findLibraryInstruments(slot.file, list))
    {
        // Probing has to look into the file itself, so it is done just for files without a list in
        // the library. If it fails, the list stays empty and the step goes on to another file.
        InstrumentProbe probe;
        if (probeInstrument(slot.file, probe) == LoadError::ok)
            list = probe.instruments;
    }

    if (list.size() >= 2)
    {
        // Steps inside the file and wraps at both ends. With three instruments and index 2, a step
        // of 1 gives 3, which wraps to 0; from index 0 a step of -1 gives 2. With fewer than two
        // instruments there is nowhere to go, so the library's next file is tried.
        const auto position = wrapIndex(static_cast<std::int64_t>(slot.presetIndex) + direction,
                                        static_cast<std::int64_t>(list.size()));
        const auto name = list[static_cast<std::size_t>(position)].name;
        loadInstrument(layer, slot.file, position, name);
        return;
    }
    stepThroughLibrary(layer, direction);
}

// Moves to the next usable library file in the same folder and loads its first instrument. The
// current file must match in both path and bookmark to give the starting position and folder.
// False means that the library is empty or no entry qualifies.
bool SessionController::stepThroughLibrary(int layer, int direction)
{
    if (library == nullptr || library->entries.empty())
        return false;
    const auto& slotFile = layerSlots[static_cast<std::size_t>(layer)].file;
    const auto& entries = library->entries;
    const auto count = static_cast<std::int64_t>(entries.size());

    std::int64_t position = -1;
    juce::String folder;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].file.path == slotFile.path && entries[i].file.bookmark == slotFile.bookmark)
        {
            position = static_cast<std::int64_t>(i);
            folder = entries[i].folder;
        }
    }

    // At most one full round, so the loop ends even if nothing fits. The position itself runs on
    // unwrapped: with four entries, from 3 a step of 1 gives 4, which is read as entry 0. The last
    // attempt returns to the starting entry, so a file alone in its folder gets its own first
    // instrument loaded.
    for (std::int64_t attempt = 0; attempt < count; ++attempt)
    {
        position += direction;
        const auto& entry = entries[static_cast<std::size_t>(wrapIndex(position, count))];
        if (entry.missing || entry.instruments.empty() || entry.folder != folder)
            continue;
        const auto file = entry.file;
        const auto first = entry.instruments.front();
        loadInstrument(layer, file, first.index, first.name);
        return true;
    }
    return false;
}

std::int64_t SessionController::loadedSampleBytes() const
{
    // Counts by address, because layers, audition and cache can share one instrument. An
    // instrument used in two layers and also held by the cache adds its bytes once: insert reports
    // true the first time and false after that.
    std::unordered_set<const Instrument*> counted;
    std::int64_t total = 0;
    const auto add = [&](const std::shared_ptr<Instrument>& instrument)
    {
        if (instrument != nullptr && counted.insert(instrument.get()).second)
            total += instrumentMemoryBytes(*instrument);
    };
    for (int layer = 0; layer < numLayers; ++layer)
        add(processor.engine.getLayerInstrument(layer));
    add(processor.engine.getAuditionInstrument());
    for (const auto& entry : loader.getCache().allEntries())
        add(entry.instrument);
    return total;
}

//==============================================================================
// "pads_on"

void SessionController::parameterValueChanged(int, float newValue)
{
    // The normalised value is read as a switch. Going from 0.2 to 0.7 posts one message; going on
    // to 0.9 posts none, since the value stored by the exchange is already true.
    const bool on = newValue >= 0.5f;
    // One post per crossing of 0.5, whichever thread sees it.
    if (padsOnSeen.exchange(on) == on)
        return;
    // A parameter callback may come from another thread than the message thread, so the work is
    // posted. The state travels with the message instead of being read again later, and the weak
    // token covers a controller destroyed before the message is delivered.
    juce::MessageManager::callAsync(
        [weak = aliveWeak, this, on]
        {
            if (weak.expired())
                return;
            applyPadsOn(on);
        });
}

void SessionController::applyPadsOn(bool on)
{
    auto& pads = processor.engine.getPadPlayer();
    // Switching on leaves a pad that is already set alone. If there is none, the last chosen key
    // is requested, which may repeat a request setPadsKey has just made for the same key.
    // Switching off withdraws requests before removing the pad.
    if (!on)
    {
        padLibrary.withdrawRequests(); // a decode finishing later must not start them again
        pads.setPad(nullptr, -1);
    }
    else if (pads.currentKey.load() < 0)
        padLibrary.requestKey(lastPadKey);
    sendChangeMessage();
}

//==============================================================================
// Audition

std::optional<FileReference> SessionController::findAuditionFile(const FileReference& file) const
{
    // Follows the same rule as requestLoad: a bookmark must lead to an existing file, a path may
    // be replaced by one found by name. The caller's reference is not changed; the new path goes
    // into the returned copy.
    if (file.usesBookmark())
        return file.existsAsFile() ? std::optional<FileReference>(file) : std::nullopt;
    const auto path = resolveInstrumentFile(file);
    if (path.isEmpty() || !isRegularFile(fileFromStoredPath(path)))
        return std::nullopt;
    auto found = file;
    found.path = path; // no search directory is added for an audition
    return found;
}

void SessionController::audition(const FileReference& file, int presetIndex, const juce::String& name,
                                 bool playPhraseWhenLoaded)
{
    auditionPlayer.audition(file, presetIndex, name, playPhraseWhenLoaded);
}

void SessionController::stopAudition() { auditionPlayer.stop(); }

void SessionController::playAuditionPhrase() { auditionPlayer.playPhrase(); }

void SessionController::replayAudition() { auditionPlayer.replay(); }

//==============================================================================
// Presets

void SessionController::applyPreset(const Preset& preset, const juce::File& presetFile)
{
    // The order matters: adoptPresetSetup ends by capturing the baseline, which reads the
    // parameters back from the processor. With the parameters set afterwards, the baseline would
    // hold the old values and the fresh preset would count as modified.
    applyPresetToParameters(preset, processor);
    adoptPresetSetup(preset, presetFile);
}

void SessionController::adoptPresetSetup(const Preset& preset, const juce::File& presetFile)
{
    // The layers' "enabled" switches come from the preset itself.
    layerCount = juce::jlimit(1, numLayers, static_cast<int>(preset.layerCount));

    // Every layer, also those beyond the count: a missing file shows as an error at once.
    for (int layer = 0; layer < numLayers; ++layer)
    {
        const auto& record = preset.layers[static_cast<std::size_t>(layer)];
        // A record without a file clears its layer, so nothing of the previous preset is left
        // behind in it.
        if (!namesAFile(record.file))
            clearLayer(layer);
        else
            requestLoad(layer, record.file, record.presetIndex, record.bank, record.program, record.instrumentName);
    }

    // Name, description and layer count are all part of what captureCurrentPreset returns, so they
    // are set before the baseline is taken. A preset without a name goes by "Sem nome" from here
    // on.
    currentPresetName = preset.name.isEmpty() ? juce::String("Sem nome") : preset.name;
    currentDescription = preset.description;
    currentPresetFile = presetFile;
    // Taken while the loads are under way, so the slots still hold the requested names.
    baseline = captureCurrentPreset();
    sendChangeMessage();
}

// Builds a preset from two sources: capturePreset supplies what the processor holds, and the
// controller's own fields and layer slots are laid over it. Saving, comparing and randomising all
// start from this result, so a field left out here would be missing from all three.
Preset SessionController::captureCurrentPreset() const
{
    auto preset = capturePreset(processor);
    preset.name = currentPresetName;
    preset.description = currentDescription;
    preset.layerCount = layerCount;
    for (int layer = 0; layer < numLayers; ++layer)
    {
        const auto& slot = layerSlots[static_cast<std::size_t>(layer)];
        auto& record = preset.layers[static_cast<std::size_t>(layer)];
        // An empty slot is written with fixed values, so leftovers in its record cannot make two
        // equal setups differ. Slots in the loading or error state keep their file, so a preset
        // saved while a file is missing still names it.
        if (slot.state == LayerSlot::State::empty)
        {
            record.file = FileReference();
            record.presetIndex = 0;
            record.bank = 0;
            record.program = 0;
            record.instrumentName = {};
        }
        else
        {
            record.file = slot.file;
            record.presetIndex = slot.presetIndex;
            record.bank = slot.bank;
            record.program = slot.program;
            record.instrumentName = slot.instrumentName;
        }
    }
    return preset;
}

bool SessionController::isModified() const
{
    // Compares the whole preset, so a value changed and then set back exactly counts as unmodified
    // again.
    return captureCurrentPreset() != baseline;
}

juce::String SessionController::currentDisplayName() const
{
    return captureCurrentPreset().displayName();
}

void SessionController::newInitPreset()
{
    Preset init;
    init.name = "Init";
    applyPreset(init, juce::File());
}

bool SessionController::loadPresetByName(const juce::File& presetFile)
{
    Preset preset;
    if (!presets.load(presetFile, preset))
        return false;
    applyPreset(preset, presetFile);
    return true;
}

bool SessionController::stepPreset(int direction)
{
    const auto& entries = presets.entries();
    if (entries.empty())
        return false;
    // When the current file is not in the list, the start is chosen so that the first step lands
    // on an end. Forwards, -1 + 1 gives entry 0. Backwards, 0 - 1 gives -1, which wraps to the
    // last entry, 4 in a list of five.
    std::int64_t index = presets.indexOf(currentPresetFile);
    if (index == -1)
        index = direction <= 0 ? 0 : -1;
    const auto target = wrapIndex(index + direction, static_cast<std::int64_t>(entries.size()));
    const auto file = entries[static_cast<std::size_t>(target)].file;
    if (file == juce::File())
        return false;
    return loadPresetByName(file);
}

bool SessionController::selectPresetByIndex(int index, bool force)
{
    // MIDI program changes pass force as false and so obey the setting; a forced call goes past
    // it.
    if (!force && !isProgramChangeEnabled())
        return false;
    const auto& entries = presets.entries();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return false;
    const auto file = entries[static_cast<std::size_t>(index)].file;
    // Choosing the preset that is already current does nothing and returns false, so a repeated
    // program change does not throw away unsaved edits.
    if (currentPresetFile != juce::File() && pathsEqual(file.getFullPathName(), currentPresetFile.getFullPathName()))
        return false;
    return loadPresetByName(file);
}

bool SessionController::saveCurrentPreset(const juce::String& name, const juce::String& description,
                                          FileWriteResult* outcome)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return false;
    // The name and description go into the captured copy first. The controller's own fields and
    // the baseline follow after the file has been written, so a failed save leaves the current
    // preset and its modified state as they were.
    auto captured = captureCurrentPreset();
    captured.name = trimmed;
    captured.description = description;
    const auto written = presets.save(captured, outcome);
    if (written == juce::File())
        return false;
    currentPresetName = trimmed;
    currentDescription = description;
    currentPresetFile = written;
    baseline = captured;
    sendChangeMessage();
    return true;
}

bool SessionController::renamePreset(const juce::File& presetFile, const juce::String& newName)
{
    // Decided while both paths still describe the state before the rename. When another preset is
    // renamed, nothing in the current setup changes and no message is sent.
    const bool isCurrent = currentPresetFile != juce::File()
                           && pathsEqual(presetFile.getFullPathName(), currentPresetFile.getFullPathName());
    // The rename writes exactly this file; it has to be known before the old one is gone.
    const auto target = presets.fileFor(newName);
    if (!presets.rename(presetFile, newName))
        return false;
    if (isCurrent)
    {
        currentPresetName = newName.trim();
        currentPresetFile = target;
        // Only the stored name changed: what differed from the file before still differs.
        baseline.name = currentPresetName;
        sendChangeMessage();
    }
    return true;
}

void SessionController::markSaved(const Preset& preset, const juce::File& file)
{
    // Takes the given preset as the new baseline without capturing the setup again. Where the two
    // differ, isModified goes on reporting a change.
    currentPresetFile = file;
    baseline = preset;
    sendChangeMessage();
}

// Gathers the instruments a random preset may draw from. Library entries come first because their
// lists are already known; the layers' files and the recent files follow and have to be probed. A
// path already taken is not offered twice.
std::vector<InstrumentCandidate> SessionController::collectRandomCandidates() const
{
    std::vector<InstrumentCandidate> candidates;
    std::set<juce::String> taken; // exact path comparison

    if (library != nullptr)
    {
        for (const auto& entry : library->entries)
        {
            if (entry.missing || taken.count(entry.file.path) != 0)
                continue;
            taken.insert(entry.file.path);
            int added = 0;
            for (const auto& info : entry.instruments)
            {
                // The count is compared before it is raised, so exactly maxCandidatesPerFile
                // instruments get in: with a limit of 3 the values 0, 1 and 2 pass and 3 ends the
                // loop. This keeps one large file from crowding out the others.
                if (added++ >= maxCandidatesPerFile)
                    break;
                candidates.push_back({ entry.file, info.index, info.bank, info.program, info.name });
            }
        }
    }

    const auto offer = [&](const juce::String& path)
    {
        if (path.isEmpty() || taken.count(path) != 0)
            return;
        const auto file = fileFromStoredPath(path);
        if (!isRegularFile(file))
            return;
        // Marked before the probe, so a file that cannot be read is not probed a second time when
        // it appears both in a layer and among the recent files.
        taken.insert(path);
        FileReference reference;
        reference.path = path;
        reference.fileName = fileNamePart(path);
        InstrumentProbe probe;
        if (probeInstrument(reference, probe) != LoadError::ok)
            return;
        int added = 0;
        for (const auto& info : probe.instruments)
        {
            if (added++ >= maxCandidatesPerFile)
                break;
            candidates.push_back({ reference, info.index, info.bank, info.program, info.name });
        }
    };
    for (const auto& slot : layerSlots)
        offer(slot.file.path);
    for (const auto& path : settings.getRecentFiles())
        offer(path);
    return candidates;
}

void SessionController::randomise(const RandomPresetOptions& options, juce::Random random)
{
    // The candidates are collected and the preset drawn before anything is applied, as both depend
    // on the present layers. The generator comes in by value, so the caller's own copy does not
    // advance.
    const auto candidates = collectRandomCandidates();
    auto drawn = randomisePreset(captureCurrentPreset(), candidates, options, random);
    // Named before it is applied, so that "Random" is part of the baseline and the name does not
    // count as a change.
    drawn.name = "Random";
    applyPreset(drawn, juce::File());
    currentPresetFile = juce::File();
    sendChangeMessage();
}

//==============================================================================
// Program change, layer count, pads

bool SessionController::isProgramChangeEnabled() const
{
    return settings.get(settingsKeys::programChange);
}

void SessionController::setProgramChangeEnabled(bool enabled)
{
    settings.set(settingsKeys::programChange, enabled);
    settings.save();
}

void SessionController::setLayerCount(int count)
{
    const auto n = juce::jlimit(1, numLayers, count);
    if (n == layerCount)
        return;
    if (n < layerCount)
    {
        // Going from 4 layers to 2 clears and switches off layers 2 and 3, counted from 0. Their
        // files are forgotten: raising the count again switches the layers on but loads nothing
        // into them.
        for (int layer = n; layer < layerCount; ++layer)
        {
            clearLayer(layer);
            if (auto* enabled = processor.params.layers[static_cast<std::size_t>(layer)].enabled)
                enabled->setValueNotifyingHost(0.0f);
        }
    }
    else
    {
        for (int layer = layerCount; layer < n; ++layer)
            if (auto* enabled = processor.params.layers[static_cast<std::size_t>(layer)].enabled)
                enabled->setValueNotifyingHost(1.0f);
    }
    layerCount = n;
    sendChangeMessage();
}

void SessionController::setParameterPlain(juce::RangedAudioParameter* parameter, float plainValue)
{
    // NaN is turned away before the conversion, as clamping by comparison would not catch it. A
    // missing parameter is ignored.
    if (parameter == nullptr || std::isnan(plainValue))
        return;
    // convertTo0to1 clamps and snaps to a legal value first.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

void SessionController::setPadsVolume(float db)
{
    if (auto* padsVolume = processor.params.padsVolume)
        setParameterPlain(padsVolume, db);
    // The parameter acts on the current session; the stored value is what the constructor puts
    // into the parameter next time.
    settings.set(settingsKeys::padsVolume, static_cast<double>(db));
    settings.save();
}

void SessionController::setPadsKey(int key)
{
    auto* padsOn = processor.params.padsOn;
    // A key outside 0..numKeys-1, such as -1, means no pad. The parameter is written just when it
    // is on, so the host gets no notice without a change; the applyPadsOn that follows finds the
    // pad already removed and does no harm by removing it again.
    if (key < 0 || key >= PadLibrary::numKeys)
    {
        padLibrary.withdrawRequests(); // a decode finishing later must not start them again
        processor.engine.getPadPlayer().setPad(nullptr, -1);
        if (padsOn != nullptr && padsOn->get())
            padsOn->setValueNotifyingHost(0.0f);
        return; // lastPadKey and the settings keep the last chosen key
    }
    // The key is stored before "pads_on" is raised, because raising it posts applyPadsOn, which
    // requests lastPadKey if no pad is set by then. In the other order the previous key could be
    // requested.
    lastPadKey = key;
    settings.set(settingsKeys::padsLastKey, key);
    settings.save();
    padLibrary.requestKey(key);
    if (padsOn != nullptr && !padsOn->get())
        padsOn->setValueNotifyingHost(1.0f);
}

int SessionController::currentPadKey() const
{
    return processor.engine.getPadPlayer().currentKey.load();
}

void SessionController::onPadLoaded(int key, std::shared_ptr<const PadFile> pad)
{
    // The player receives the new pad before the cache is reduced to this key, so the change of
    // pad comes first and the other keys' pads are let go after it.
    processor.engine.getPadPlayer().setPad(std::move(pad), key);
    padLibrary.keepOnlyCachedKey(key);
}
} // namespace mvs
