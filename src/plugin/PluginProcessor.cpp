#include "plugin/PluginProcessor.h"

#include "files/AppSettings.h"
#include "files/BookmarkResolver.h"
#include "files/DesktopFileAccess.h"
#include "files/DocumentBookmarkResolver.h"
#include "plugin/PluginEditor.h"
#include "session/SessionController.h"
#include "storage/LibraryManager.h"
#include "storage/PresetManager.h"
#include "ui/controls/EmbeddedResources.h"

#include <cmath>

namespace mvs
{
namespace
{
const juce::String settingVelocityCurve { "midi.velocityCurve" };
const juce::String settingTranspose { "transpose" };
constexpr int maxVelocityCurve = 3;
constexpr int maxTranspose = 12;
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
    settings = std::make_unique<AppSettings>(getAppDataFolder().getChildFile("settings.json"));
    presets = std::make_unique<PresetManager>(PresetManager::defaultFolder());
    session = std::make_unique<SessionController>(*this, *presets, *settings);
    setBookmarkResolver(std::make_unique<DocumentBookmarkResolver>());
    fileAccess = std::make_unique<DesktopFileAccess>();
    library = std::make_unique<LibraryManager>(LibraryManager::defaultLibraryFile());
    library->load();
    library->refresh();
    session->library = library.get();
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
    const auto curve = juce::jlimit(0.0, static_cast<double>(maxVelocityCurve),
                                    std::trunc(settings->getNumber(settingVelocityCurve, 0.0)));
    engine.velocityCurve.store(static_cast<std::int32_t>(curve));

    // The remembered transposition is applied once per instance, here; an editor opened later
    // must not overwrite what the host restored since.
    if (auto* transpose = params.transpose)
    {
        const auto semitones = juce::jlimit(-static_cast<double>(maxTranspose), static_cast<double>(maxTranspose),
                                            std::round(settings->getNumber(settingTranspose, 0.0)));
        transpose->setValueNotifyingHost(transpose->convertTo0to1(static_cast<float>(semitones)));
        syncParametersToEngine();
    }
}

//==============================================================================
// Editor

juce::AudioProcessorEditor* PluginProcessor::createEditor() { return new PluginEditor(*this); }
bool PluginProcessor::hasEditor() const { return true; }

//==============================================================================
// Programs

int PluginProcessor::getNumPrograms() { return PluginProgramList::numPrograms; }

int PluginProcessor::getCurrentProgram() { return programs.currentProgram(); }

const juce::String PluginProcessor::getProgramName(int index) { return programs.name(index); }

void PluginProcessor::setCurrentProgram(int index)
{
    // No comparison with the current program here: a session that is no stored preset must
    // still be able to select the first one. The session skips a preset that is already current.
    if (session == nullptr || restores.isWaiting())
        return;
    if (onMessageThread())
    {
        changeProgram(index);
        return;
    }
    postToMessageThread([index](PluginProcessor& processor) { processor.changeProgram(index); });
}

void PluginProcessor::changeProgram(int index)
{
    // A restore posted after this change was asked for replaces the whole session anyway.
    if (restores.isWaiting())
        return;
    // Obeys "midi.programChange" like a MIDI Program Change; out-of-range and current presets do nothing.
    if (session->selectPresetByIndex(index, false))
        refreshPrograms();
}

void PluginProcessor::refreshPrograms()
{
    if (presets == nullptr || session == nullptr)
        return;
    if (programs.update(*presets, session->currentPresetFile))
        updateHostDisplay(ChangeDetails().withProgramChanged(true));
}

void PluginProcessor::changeListenerCallback(juce::ChangeBroadcaster*) { refreshPrograms(); }

void PluginProcessor::timerCallback() { refreshPrograms(); }

//==============================================================================
// State

void PluginProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    if (restores.copyNewest(destData))
        return;
    PlayerProcessor::getStateInformation(destData);
}

void PluginProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    if (onMessageThread())
    {
        restores.supersedeAll();
        restoreNow(data, sizeInBytes);
        return;
    }
    const auto ticket = restores.add(data, static_cast<size_t>(sizeInBytes));
    if (!postToMessageThread([ticket](PluginProcessor& processor) { processor.deliverRestore(ticket); }))
        restores.withdraw(ticket);
}

void PluginProcessor::deliverRestore(const PendingStateRestores::Ticket& ticket)
{
    if (restores.isNewest(ticket))
        restoreNow(ticket.bytes->getData(), static_cast<int>(ticket.bytes->getSize()));
    restores.finish(ticket);
}

void PluginProcessor::restoreNow(const void* data, int sizeInBytes)
{
    PlayerProcessor::setStateInformation(data, sizeInBytes);
    refreshPrograms();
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
