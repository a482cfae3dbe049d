#include "plugin/PluginProcessor.h"

#include "files/AppSettings.h"
#include "files/FileAccess.h"
#include "plugin/PluginEditor.h"
#include "plugin/QuietLog.h"
#include "session/PresetExchange.h"
#include "session/ProcessorState.h"
#include "session/SessionController.h"
#include "session/SessionObjects.h"
#include "session/StoredTranspose.h"
#include "storage/LibraryManager.h"
#include "storage/PresetManager.h"
#include "ui/controls/EmbeddedResources.h"

#include <cmath>
#include <vector>

namespace mvs
{
namespace
{
// Rescans made by the screen announce nothing; the host's program names follow within this.
constexpr int programPollMs = 500;

bool onMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }
} // namespace

PluginProcessor::PluginProcessor()
    : MessageThreadHold(true), aliveToken(std::make_shared<bool>(true)), aliveWeak(aliveToken)
{
    // The framework's own texts (buttons, device names) in the program's language; the table is
    // process-wide, and each new instance installs an equal one.
    resources::installTranslations();
   #if !JUCE_DEBUG
    QuietLog::installUnlessLogging();
   #endif
    auto objects = SessionObjects::build(*this, getAppDataFolder());
    settings = std::move(objects.settings);
    presets = std::move(objects.presets);
    session = std::move(objects.session);
    fileAccess = std::move(objects.fileAccess);
    library = std::move(objects.library);
    applyStoredSettings();

    refreshPrograms();
    session->addChangeListener(this);
    startTimer(programPollMs);
    release();
}

PluginProcessor::~PluginProcessor()
{
    // Let go by the hold base, after the player's processor and its engine are gone.
    hold();
    stopTimer();
    aliveToken.reset();
    if (session != nullptr)
        session->removeChangeListener(this);
    if (library != nullptr)
        library->save();
    session.reset();
    library.reset();
    fileAccess.reset();
    presets.reset();
    settings.reset();
}

void PluginProcessor::applyStoredSettings()
{
    // Read, never written back: only the settings panel stores the curve.
    engine.velocityCurve.store(static_cast<std::int32_t>(settings->get(settingsKeys::velocityCurve)));

    // The remembered transposition is applied once per instance, here; an editor opened later
    // must not overwrite what the host restored since.
    if (applyStoredTranspose(*this, *settings))
        syncParametersToEngine();
}

//==============================================================================
// Editor

juce::AudioProcessorEditor* PluginProcessor::createEditor() { return new PluginEditor(*this); }
bool PluginProcessor::hasEditor() const { return true; }

//==============================================================================
// Programs

int PluginProcessor::getNumPrograms() { return PluginProgramList::numPrograms; }

int PluginProcessor::getCurrentProgram()
{
    if (const auto change = pending.newest())
        return change->program;
    return programs.currentProgram();
}

const juce::String PluginProcessor::getProgramName(int index) { return programs.name(index); }

int PluginProcessor::currentPresetIndex() const
{
    if (const auto change = pending.newest())
        return change->presetIndex;
    return programs.currentPreset();
}

void PluginProcessor::setCurrentProgram(int index)
{
    if (session == nullptr)
        return;
    const bool direct = onMessageThread();
    // Obeys "midi.programChange" like a MIDI Program Change.
    if (!(direct ? session->isProgramChangeEnabled() : programChangeEnabled.load()))
        return;
    // The stored preset that is current already changes nothing (a host re-selecting the program
    // of a restored session must not reload it over the user's values). A session that is no
    // stored preset takes any of them, the first one included. Past the stored ones: nothing.
    const auto preset = programs.preset(index);
    if (preset == nullptr || index == currentPresetIndex())
        return;

    PendingSessionChanges::Change change;
    change.session = *preset;
    change.presetFile = programs.file(index);
    change.presetIndex = index;
    change.program = index;
    if (direct)
    {
        ++hostWriteGeneration;
        applyPresetToParameters(*preset, *this);
        pending.supersedeAll();
        carryOut(change);
        return;
    }
    // Off the message thread the framework's client would hold each announcement back until the
    // host's next block and then replay it over any value the host has set meanwhile; so the
    // values are written silently here and announced from the message thread, as they are then.
    change.writeGeneration = ++hostWriteGeneration;
    const auto& parameters = getParameters();
    std::vector<float> before;
    before.reserve(static_cast<size_t>(parameters.size()));
    for (const auto* parameter : parameters)
        before.push_back(parameter->getValue());
    applyPresetToParameters(*preset, *this, ParameterWrite::silent);
    change.silentlyWritten.assign(static_cast<size_t>(parameters.size()), std::nanf(""));
    for (int i = 0; i < parameters.size(); ++i)
        if (const auto value = parameters[i]->getValue(); value != before[static_cast<size_t>(i)])
            change.silentlyWritten[static_cast<size_t>(i)] = value;
    post(std::move(change));
}

void PluginProcessor::refreshPrograms()
{
    if (presets == nullptr || session == nullptr)
        return;
    programChangeEnabled.store(session->isProgramChangeEnabled());
    if (programs.update(*presets, session->currentPresetFile))
        updateHostDisplay(ChangeDetails().withProgramChanged(true));
}

void PluginProcessor::changeListenerCallback(juce::ChangeBroadcaster*) { refreshPrograms(); }

void PluginProcessor::timerCallback() { refreshPrograms(); }

//==============================================================================
// Session changes from the host

void PluginProcessor::post(PendingSessionChanges::Change change)
{
    const auto ticket = pending.add(std::move(change));
    if (!postToMessageThread([ticket](PluginProcessor& processor) { processor.deliver(ticket); }))
        pending.withdraw(ticket);
}

void PluginProcessor::deliver(const PendingSessionChanges::Ticket& ticket)
{
    if (pending.isNewest(ticket))
    {
        const auto& parameters = getParameters();
        const auto& written = ticket.change->silentlyWritten;
        // Announced only while no host thread has begun writing another change, and only a
        // value still as the change wrote it: one the host has set since is its own. (No lock
        // is held over the announcement: it calls into the host, which may be waiting in a
        // call of its own.)
        if (written.size() == static_cast<size_t>(parameters.size()))
            for (int i = 0; i < parameters.size(); ++i)
                if (hostWriteGeneration.load() == ticket.change->writeGeneration)
                    if (const auto value = parameters[i]->getValue(); value == written[static_cast<size_t>(i)])
                        parameters[i]->sendValueChangedMessageToListeners(value);
        carryOut(*ticket.change);
    }
    // The programs are brought up to date before the change stops answering for the session.
    pending.finish(ticket);
}

void PluginProcessor::carryOut(const PendingSessionChanges::Change& change)
{
    session->adoptPresetSetup(change.session, change.presetFile);
    refreshPrograms();
}

//==============================================================================
// State

void PluginProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    Preset setup;
    juce::File presetFile;
    if (const auto change = pending.newest())
    {
        // The parameters as they are now; the instruments of the setup about to be loaded.
        setup = captureParameters(*this);
        for (size_t layer = 0; layer < setup.layers.size(); ++layer)
        {
            const auto& from = change->session.layers[layer];
            auto& to = setup.layers[layer];
            to.file = from.file;
            to.presetIndex = from.presetIndex;
            to.bank = from.bank;
            to.program = from.program;
            to.instrumentName = from.instrumentName;
        }
        presetFile = change->presetFile;
    }
    else
    {
        setup = captureSession();
        presetFile = programs.currentPresetFile();
        if (onMessageThread() && session != nullptr && presets != nullptr)
            presetFile = presets->indexOf(session->currentPresetFile) >= 0 ? session->currentPresetFile : juce::File();
    }
    auto tree = ProcessorState::makeTree(*this, setup);
    if (presetFile != juce::File())
        tree.setProperty(juce::Identifier(ProcessorState::presetFileKey), presetFile.getFullPathName(), nullptr);
    ProcessorState::write(tree, destData);
}

void PluginProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Nothing changes unless the bytes are a whole "MVSState" tree.
    const auto state = ProcessorState::read(data, sizeInBytes);
    if (!state.isValid() || session == nullptr)
        return;
    const bool direct = onMessageThread();
    // A silent program change still to be announced must not announce over these values.
    ++hostWriteGeneration;
    ProcessorState::applyParameters(state, *this);
    Preset restored;
    if (!ProcessorState::sessionToRestore(state, restored))
    {
        // Only parameters: the layers, the layer count and the current preset stay.
        syncParametersToEngine();
        return;
    }
    // The session's values are applied like a preset's, after the stored parameters.
    applyPresetToParameters(restored, *this);

    // The program the state was saved with, when it is still stored.
    const auto index = programs.indexOf(ProcessorState::presetFileOf(state));
    PendingSessionChanges::Change change;
    if (index >= 0)
    {
        change.presetFile = programs.file(index);
        restored.name = programs.name(index);
        if (const auto stored = programs.preset(index))
            restored.description = stored->description;
    }
    change.session = std::move(restored);
    change.presetIndex = index;
    change.program = PluginProgramList::programFor(index, programs.storedPresets());
    if (direct)
    {
        pending.supersedeAll();
        carryOut(change);
        return;
    }
    post(std::move(change));
}

//==============================================================================

template <typename Work>
bool PluginProcessor::postToMessageThread(Work work)
{
    return juce::MessageManager::callAsync(
        [alive = aliveWeak, self = this, work = std::move(work)]
        {
            // Destruction runs on the message thread or holds it, so a live token stays live
            // for the whole call.
            if (alive.lock() != nullptr)
                work(*self);
        });
}
} // namespace mvs

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new mvs::PluginProcessor(); }
