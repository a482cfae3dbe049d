#pragma once

#include "app/ProgramScreenHost.h"
#include "devices/AudioDeviceHost.h"
#include "support/FakeAudioDevices.h"
#include "support/MessagePump.h"
#include "support/SessionFixture.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

namespace mvs::test
{
// The fake device type of the standalone tests, with devices that play: an open device calls
// its callback from a thread of its own once per buffer period (48 kHz, 256 frames), as a
// sound card would, so the processor renders and the device manager measures its load. A
// name listed in failingNames refuses to open. Added to a device manager before its first
// scan, it is the manager's only type.
class PlayingDeviceType : public FakeAudioDeviceType
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int bufferSize = 256;

    class Device : public FakeAudioDeviceType::Device, private juce::Thread
    {
    public:
        Device(FakeAudioDeviceType& owner, const juce::String& name, bool fails)
            : FakeAudioDeviceType::Device(owner, name, sampleRate, bufferSize), juce::Thread("Fake audio device"),
              failsToOpen(fails)
        {
        }
        ~Device() override { stop(); }

        juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate,
                          int buffer) override
        {
            if (failsToOpen)
                return "O dispositivo esta ocupado";
            return FakeAudioDeviceType::Device::open(inputs, outputs, rate, buffer);
        }
        void close() override
        {
            stop();
            FakeAudioDeviceType::Device::close();
        }
        void start(juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback == nullptr || !isOpen())
                return;
            stop();
            newCallback->audioDeviceAboutToStart(this);
            {
                const juce::ScopedLock sl(lock);
                callback = newCallback;
            }
            startThread();
        }
        void stop() override
        {
            stopThread(2000);
            juce::AudioIODeviceCallback* old = nullptr;
            {
                const juce::ScopedLock sl(lock);
                old = std::exchange(callback, nullptr);
            }
            if (old != nullptr)
                old->audioDeviceStopped();
        }
        bool isPlaying() override
        {
            const juce::ScopedLock sl(lock);
            return callback != nullptr;
        }

        std::atomic<int> buffersPlayed { 0 };

    private:
        void run() override
        {
            juce::AudioBuffer<float> buffer(2, bufferSize);
            const double periodMs = 1000.0 * bufferSize / sampleRate;
            auto next = juce::Time::getMillisecondCounterHiRes();
            while (!threadShouldExit())
            {
                next += periodMs;
                const auto wait = next - juce::Time::getMillisecondCounterHiRes();
                if (wait > 0)
                    juce::Thread::sleep(static_cast<int>(wait));
                buffer.clear();
                const juce::ScopedLock sl(lock);
                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext(nullptr, 0, buffer.getArrayOfWritePointers(), 2,
                                                               bufferSize, {});
                ++buffersPlayed;
            }
        }

        const bool failsToOpen;
        juce::CriticalSection lock; // guards callback between the message thread and this one
        juce::AudioIODeviceCallback* callback = nullptr;
    };

    explicit PlayingDeviceType(juce::StringArray deviceNames) : FakeAudioDeviceType(std::move(deviceNames)) {}

    // Names that refuse to open; the test may change them at any time.
    juce::StringArray failingNames;

    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        return getDeviceNames(false).contains(outputName) ? new Device(*this, outputName, failingNames.contains(outputName))
                                                          : nullptr;
    }
};

// The standalone program's device host over the real processor and settings of a session rig,
// on the playing device type and a MIDI device list of the test's own; once opened, with the
// program's screen host on it.
struct DeviceRig
{
    explicit DeviceRig(SessionRig& sessionRig, juce::StringArray outputNames = { "USB Audio CODEC", "Built-in Speakers" })
        : session(sessionRig)
    {
        host = std::make_unique<AudioDeviceHost>(*session.processor, *session.settings);
        auto ownedType = std::make_unique<PlayingDeviceType>(std::move(outputNames));
        type = ownedType.get();
        host->deviceManager.addAudioDeviceType(std::move(ownedType));
        host->midiDeviceAccess.listDevices = [this] { return midiDevices; };
        host->midiDeviceAccess.setDeviceEnabled = [this](const juce::String& id, bool on)
        { switched.add(id + (on ? "=on" : "=off")); };
    }

    ~DeviceRig()
    {
        // The device stops calling the processor before the session goes.
        screen.reset();
        host.reset();
    }

    // The screen host listens to the MIDI manager the host's open() makes.
    juce::String open()
    {
        auto error = host->open();
        screen = std::make_unique<ProgramScreenHost>(*host, *session.processor, *session.settings);
        return error;
    }

    void addMidiDevice(const juce::String& name, const juce::String& identifier)
    {
        midiDevices.add(juce::MidiDeviceInfo(name, identifier));
    }

    // The MIDI manager's poll, now.
    void pollMidi() { host->midiManager->refreshDevices(); }

    juce::String openDeviceName() const
    {
        auto* device = host->deviceManager.getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String();
    }

    // The output the user picks (as the selector and the main screen's chooser do).
    juce::String selectOutput(const juce::String& name)
    {
        auto setup = host->deviceManager.getAudioDeviceSetup();
        setup.outputDeviceName = name;
        return host->deviceManager.setAudioDeviceSetup(setup, true);
    }

    bool waitUntilPlaying()
    {
        return pumpMessagesUntil(
            [this]
            {
                auto* device = dynamic_cast<PlayingDeviceType::Device*>(host->deviceManager.getCurrentAudioDevice());
                return device != nullptr && device->buffersPlayed.load() > 2;
            });
    }

    SessionRig& session;
    std::unique_ptr<AudioDeviceHost> host;
    std::unique_ptr<ProgramScreenHost> screen; // null until open()
    PlayingDeviceType* type = nullptr;
    juce::Array<juce::MidiDeviceInfo> midiDevices;
    juce::StringArray switched;
};

// Counts the audio device changes a screen host passes on to the screens.
struct DeviceChangeCounter : ScreenHost::Listener
{
    void audioDeviceChanged() override { ++count; }
    int count = 0;
};
} // namespace mvs::test
