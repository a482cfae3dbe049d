#pragma once

#include "files/FileReference.h"
#include "files/FileWriteResult.h"
#include "formats/InstrumentLoader.h"
#include "formats/LoadRecords.h"
#include "formats/PadLibrary.h"
#include "session/LayerSlot.h"
#include "session/MidiLearn.h"
#include "session/SessionAudition.h"
#include "storage/Preset.h"
#include "storage/RandomPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mvs
{
class AppSettings;
class LibraryManager;
class PlayerProcessor;
class PresetManager;
struct Instrument;
struct PadFile;

// The one entry point through which the user interface, the plug-in shell and MIDI change
// what plays: loading into layers (finding moved files), stepping instruments, the audition
// (carried out by its SessionAudition), presets (apply, capture, step, program change, save),
// the layer count and the pads.
//
// Threads: everything runs on the message thread except parameterValueChanged, which any
// thread may call and which only exchanges an atomic and posts. Posted and delayed calls hold
// a weak reference to aliveToken (the audition's to its own), never a bare `this`. The public
// data members are read by the screens; only the controller (the audition's, its audition)
// writes them.
class SessionController : public juce::ChangeBroadcaster, public juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int numLayers = 10;
    // The loader request index of the audition.
    static constexpr int auditionLayerIndex = SessionAudition::requestIndex;
    static constexpr int maxCandidatesPerFile = 8;

    using AuditionState = SessionAudition::State;
    using PhraseNote = SessionAudition::PhraseNote;
    static constexpr const auto& auditionPhrase = SessionAudition::phrase;

    static const char* const fileNotFoundText; // "Arquivo não encontrado. ..." (UTF-8)

    SessionController(PlayerProcessor& processor, PresetManager& presets, AppSettings& settings);
    ~SessionController() override;

    SessionController(const SessionController&) = delete;
    SessionController& operator=(const SessionController&) = delete;

    // Loading into a layer.
    void loadInstrument(int layer, const FileReference& file, int presetIndex, const juce::String& name);
    void loadInstrument(const juce::File& file, const juce::String& name); // into layer 0, preset 0
    void stepInstrument(int layer, int direction, std::function<void()> onEmptyLayer);
    // Sample bytes of the instruments in use: the layers', the audition's and the loader cache's.
    std::int64_t loadedSampleBytes() const;

    // Audition.
    void audition(const FileReference& file, int presetIndex, const juce::String& name,
                  bool playPhraseWhenLoaded = true);
    void stopAudition();
    void playAuditionPhrase();
    void replayAudition();

    // Presets.
    void applyPreset(const Preset& preset, const juce::File& presetFile);
    // The part of applyPreset that is not parameter values: the layer count, the layers'
    // instruments, the name, description and file. For a host's restore or program change,
    // whose parameter values were put in place on the host's thread (and may have been set
    // again since): none of them is written here.
    void adoptPresetSetup(const Preset& preset, const juce::File& presetFile);
    Preset captureCurrentPreset() const;
    bool isModified() const;
    juce::String currentDisplayName() const;
    void newInitPreset();
    bool loadPresetByName(const juce::File& presetFile);
    bool stepPreset(int direction);
    bool selectPresetByIndex(int index, bool force);
    // Stores the sound under the name. A failed write changes nothing in the session (name and
    // description stay); outcome, when given, receives its cause.
    bool saveCurrentPreset(const juce::String& name, const juce::String& description,
                           FileWriteResult* outcome = nullptr);
    // Renames a stored preset through the preset folder. When it is the current preset the
    // session follows it to its new file and name, so it still counts as stored and unchanged.
    bool renamePreset(const juce::File& presetFile, const juce::String& newName);
    void markSaved(const Preset& preset, const juce::File& file);
    void randomise(const RandomPresetOptions& options, juce::Random random);

    // Program change.
    bool isProgramChangeEnabled() const;
    void setProgramChangeEnabled(bool enabled);

    // Layers and pads.
    void setLayerCount(int count);
    void setPadsVolume(float db);
    void setPadsKey(int key);
    int currentPadKey() const;
    void onPadLoaded(int key, std::shared_ptr<const PadFile> pad);

    // Any thread: follows "pads_on".
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}

    std::function<void()> onAuditionChanged;

    PlayerProcessor& processor;
    PresetManager& presets;
    AppSettings& settings;
    LibraryManager* library = nullptr; // not owned; set by the owner, null skips every library lookup

    MidiLearn midiLearn;
    PadLibrary padLibrary;
    int lastPadKey = 0;
    std::atomic<bool> padsOnSeen { false };
    int layerCount = Preset::defaultLayerCount;
    InstrumentLoader loader;
    std::array<LayerSlot, numLayers> layerSlots {};

private:
    SessionAudition auditionPlayer; // before the names below, which read it

public:
    // The audition's state as the screens read it; only the audition writes it.
    const AuditionState& auditionState = auditionPlayer.state;
    const juce::String& auditionStatus = auditionPlayer.status;
    const std::int32_t& auditionGeneration = auditionPlayer.generation;
    const FileReference& auditionFile = auditionPlayer.file;
    const std::int32_t& auditionPresetIndex = auditionPlayer.presetIndex;

    std::shared_ptr<bool> aliveToken;

    juce::File currentPresetFile;
    juce::String currentPresetName { "Init" };
    juce::String currentDescription;
    Preset baseline;

private:
    void requestLoad(int layer, const FileReference& file, int presetIndex, int bank, int program,
                     const juce::String& name);
    juce::String resolveInstrumentFile(const FileReference& file) const;
    bool findLibraryInstruments(const FileReference& file, std::vector<InstrumentInfo>& out) const;
    void onLoadFinished(int layer, const LoadResult& result);
    void setLayerSlot(int layer, const LayerSlot& slot);
    void clearLayer(int layer);

    // Every layer hand-over goes through here so the host-thread identity snapshot follows it.
    void handOverLayerInstrument(int layer, std::shared_ptr<Instrument> instrument);
    // A newer decision for the layer: results of older requests are ignored when they arrive and
    // the loader drops whatever of them it still holds.
    std::uint64_t supersedeRequests(int layer, bool cancelInLoader);

    // Where the audition loads a named file from: as a layer would find it, but without adding
    // a search directory; nothing when it is nowhere.
    std::optional<FileReference> findAuditionFile(const FileReference& file) const;

    void applyPadsOn(bool on);
    void setParameterPlain(juce::RangedAudioParameter* parameter, float plainValue);
    std::vector<InstrumentCandidate> collectRandomCandidates() const;
    bool stepThroughLibrary(int layer, int direction);

    // Per layer: the generation of the newest request the session wants.
    std::array<std::uint64_t, numLayers> requestGenerations {};
    // Made once from aliveToken; copied (never written) by posts from any thread.
    std::weak_ptr<bool> aliveWeak;
};
} // namespace mvs
