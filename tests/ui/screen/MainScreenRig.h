#pragma once

#include "ScreenRig.h"
#include "ScreenTestSupport.h"
#include "app/ProgramScreenHost.h"
#include "devices/AudioDeviceHost.h"
#include "plugin/PluginScreenHost.h"
#include "storage/LibraryManager.h"
#include "support/FakeAudioDevices.h"
#include "ui/screen/MainComponent.h"

#include <memory>

namespace mvs::test
{
// The main screen on the real session objects: on the plug-in's screen host, or on the
// program's over a device host opened on a fake device type whose output names the test
// chooses.
struct MainScreenRig
{
    SessionRig session;
    TestFileAccess files;
    FakeAudioDeviceType* fakeDevices = nullptr; // owned by the host's device manager
    std::unique_ptr<AudioDeviceHost> host;
    std::unique_ptr<MainComponent> main;

    struct WithHost
    {
        juce::StringArray outputNames { "Built-in Speakers" };
    };

    MainScreenRig() { build(); }
    explicit MainScreenRig(WithHost options)
    {
        host = std::make_unique<AudioDeviceHost>(*session.processor, *session.settings);
        auto type = std::make_unique<FakeAudioDeviceType>(options.outputNames);
        fakeDevices = type.get();
        host->deviceManager.addAudioDeviceType(std::move(type));
        host->open();
        build();
    }

    ~MainScreenRig()
    {
        main.reset();
        host.reset();
    }

    MainScreenRig(const MainScreenRig&) = delete;
    MainScreenRig& operator=(const MainScreenRig&) = delete;

    // One screen per session at a time, as in the program and in a plug-in's single editor.
    void build()
    {
        main.reset();
        main = std::make_unique<MainComponent>(session.session(), makeScreenHost(), *session.library, files);
    }

    std::unique_ptr<ScreenHost> makeScreenHost()
    {
        if (host != nullptr)
            return std::make_unique<ProgramScreenHost>(*host, *session.processor, *session.settings);
        return std::make_unique<PluginScreenHost>(session.session());
    }

    SessionController& controller() { return session.session(); }
    PlayerProcessor& processor() { return *session.processor; }
    MainComponent& screen() { return *main; }

    void resize(int w, int h)
    {
        main->setSize(w, h);
        drainMessages();
    }

    // One 500 ms tick of the screen's poll, without waiting for it.
    void tick() { main->timerCallback(); }

    // Where a child sits in the main component's coordinates.
    juce::Rectangle<int> boundsInScreen(juce::Component& child)
    {
        return main->getLocalArea(child.getParentComponent(), child.getBounds());
    }

    juce::File storePreset(const juce::String& name)
    {
        Preset preset;
        preset.name = name;
        return session.presets->save(preset);
    }
};
} // namespace mvs::test
