#pragma once

#include "files/AppSettings.h"
#include "session/MidiLearn.h"
#include "session/PlayerProcessor.h"
#include "support/MessagePump.h"
#include "support/TestPaths.h"
#include "ui/controls/MidiLearnHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mvs::test
{
// The component that answers for MIDI learn, as the main component does.
class LearnHostComponent : public juce::Component, public MidiLearnHost
{
public:
    MidiLearn* getMidiLearn() override { return learn; }
    MidiLearn* learn = nullptr;
};

// The real MIDI learn on the real processor's parameters, with its settings file in a fresh
// folder, and a host component that controls are put into.
struct MidiLearnRig
{
    TempFolder folder;
    PlayerProcessor processor;
    AppSettings settings { folder.child("settings.json") };
    MidiLearn learn { processor, processor.controllerQueue, settings };
    LearnHostComponent host;
    int notifications = 0;

    MidiLearnRig()
    {
        host.learn = &learn;
        host.setSize(400, 300);
        learn.onMappingsChanged = [this] { ++notifications; };
    }
    ~MidiLearnRig() { learn.onMappingsChanged = nullptr; }

    juce::File settingsFile() const { return folder.child("settings.json"); }
    juce::String storedMap() const
    {
        AppSettings reread(settingsFile());
        return reread.getValue("midi.ccMap", "").toString();
    }

    // The one popup menu shown now, or null.
    static juce::Component* openMenuWindow()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent(i); c != nullptr && c->getName() == "menu" && c->isVisible())
                return c;
        return nullptr;
    }

    static bool waitForMenu() { return pumpMessagesUntil([] { return openMenuWindow() != nullptr; }, 5000); }

    // Answers the open menu with the keyboard: the n-th enabled item from the top.
    static void chooseNthEnabledItem(int n)
    {
        auto* menu = openMenuWindow();
        if (menu == nullptr)
            return;
        for (int i = 0; i < n; ++i)
            menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
        menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    }
};
} // namespace mvs::test
