#pragma once

#include "files/FileAccess.h"
#include "session/MidiLearn.h"
#include "ui/controls/MidiLearnHost.h"

#include "support/ComponentRig.h"
#include "support/MessagePump.h"
#include "support/ScopedThemeLookAndFeel.h"
#include "support/SessionFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace mvs::test
{
// Runs every message posted so far (the queue is first in, first out).
inline void drainMessages()
{
    bool reached = false;
    juce::MessageManager::callAsync([&reached] { reached = true; });
    pumpMessagesUntil([&reached] { return reached; });
}

// Clicks a button as a user would, through JUCE's own (posted) click path.
inline void clickButton(juce::Button& button)
{
    button.triggerClick();
    drainMessages();
}

// The first button below `parent` (at any depth) that shows this text.
inline juce::Button* findButtonByText(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = findButtonByText(*child, text))
            return found;
    }
    return nullptr;
}

// Every component of type T below `parent`, at any depth, in child order.
template <typename T>
std::vector<T*> findAll(juce::Component& parent)
{
    std::vector<T*> found;
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<T*>(child))
            found.push_back(match);
        const auto below = findAll<T>(*child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// The real session objects, the program's look-and-feel, and a parent that answers for MIDI
// learn as the main component does, so controls under test find it.
struct ScreenRig
{
    class Host : public juce::Component, public MidiLearnHost
    {
    public:
        explicit Host(SessionController& c) : controller(c) {}
        MidiLearn* getMidiLearn() override { return &controller.midiLearn; }

    private:
        SessionController& controller;
    };

    ScopedThemeLookAndFeel lookAndFeel;
    SessionRig session;
    Host host { session.session() };

    SessionController& controller() { return session.session(); }
    PlayerProcessor& processor() { return *session.processor; }

    // Puts a component under the host at the given size.
    void show(juce::Component& component, int width, int height)
    {
        host.setBounds(0, 0, std::max(width, 1), std::max(height, 1));
        host.addAndMakeVisible(component);
        component.setBounds(0, 0, width, height);
    }

    // A parameter change as a host or MIDI learn makes it, then the engine's copy, as the next
    // audio block would take it.
    void setPlain(juce::RangedAudioParameter* parameter, float plainValue)
    {
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
        processor().syncParametersToEngine();
    }

    // Renders blocks with a chord held (on every layer that has an instrument), so meters
    // show a level, then lets the meters' timers take it.
    void soundChord(int blocks = 20)
    {
        juce::MidiBuffer midi;
        for (const int note : { 48, 60, 64, 67 })
            midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(120)), 0);
        session.render(blocks, midi);
        pumpMessagesFor(120);
    }

    // Loads a one-preset SoundFont with the given preset name into a layer and waits for it.
    bool loadLayer(int layer, const juce::String& presetName, const juce::String& fileName = "Piano.sf2")
    {
        const auto file = writeSoundFont(session.child(fileName), { presetName.toStdString() });
        controller().loadInstrument(layer, FileReference(file), 0, presetName);
        if (!session.waitForLayer(layer, LayerSlot::State::loaded))
            return false;
        drainMessages(); // the change message reaches the views
        return true;
    }
};

// Answers the folder chooser on request instead of showing one, so tests decide when and what.
class TestFileAccess : public FileAccess
{
public:
    void pickSoundFiles(FilesCallback callback) override { fileCallbacks.push_back(std::move(callback)); }
    void pickFolder(FolderCallback callback) override { folderCallbacks.push_back(std::move(callback)); }
    bool supportsFolders() const override { return true; }
    juce::String displayPath(const juce::String& path) const override { return path; }
    juce::String storageNote() const override { return {}; }

    // Answers the oldest open folder chooser; false when none is open.
    bool answerFolder(const juce::File& folder)
    {
        if (folderCallbacks.empty())
            return false;
        auto callback = std::move(folderCallbacks.front());
        folderCallbacks.erase(folderCallbacks.begin());
        callback(folder, {});
        return true;
    }

    std::vector<FilesCallback> fileCallbacks;
    std::vector<FolderCallback> folderCallbacks;
};

} // namespace mvs::test
