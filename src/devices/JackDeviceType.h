#pragma once

#include "devices/JackWorker.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mvs
{
// The JACK device type of the standalone program: the framework's own JACK type, with its
// devices wrapped so that a server going away or hanging can never take the program with it.
//
// - A server that stops (in order or killed) calls its clients' shutdown handler; the
//   framework's device then keeps port handles whose port-update may still be queued for the
//   message thread. The first libjack client open after a shutdown discards every client of
//   the dead server, after which those handles abort inside libjack. So from the shutdown
//   until the device is closed nothing here opens a JACK client, and a device whose server
//   went away is kept (closed, silent) until the next client open has let go of its client;
//   deleting it then, in the same message-thread step, cancels its queued update.
// - Scans and device creations (the framework's client opens) run on a thread of their own
//   (JackWorker); a libjack that does not answer within answerTimeoutMs leaves the type
//   without devices, and the message thread never waits on it again until that call is back.
//
// Message thread, except the shutdown notice, which comes from a JACK thread.
class JackDeviceType : public juce::AudioIODeviceType,
                       private juce::AudioIODeviceType::Listener,
                       private juce::AsyncUpdater
{
public:
    static constexpr int answerTimeoutMs = 3000;

    explicit JackDeviceType(std::unique_ptr<juce::AudioIODeviceType> frameworkType);
    ~JackDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    // Called on the message thread soon after the server of an open device of this type went
    // away; the device itself reports isOpen() false from then on.
    std::function<void()> onServerLost;

    // True for a device of this type whose server went away.
    static bool wasLost(juce::AudioIODevice* device);

    // The outputs a device of this type was last opened with; empty for other devices. JACK
    // shows a new connection only from a later cycle on (on a loaded server the framework may
    // count none, or not all, for a while), so this is what was asked for, not what JACK
    // reports connected.
    static std::optional<juce::BigInteger> openedOutputs(juce::AudioIODevice* device);

    // True from a server loss until this type makes a device again: the framework may replace
    // the lost device (with none) before the loss reaches the device manager.
    bool hasLostItsServer() const { return serverGone.load(); }

    // True while libjack did not answer the last question within answerTimeoutMs.
    bool isUnresponsive() const { return unresponsive; }

private:
    class Device;

    void handleAsyncUpdate() override;
    void audioDeviceListChanged() override;

    static constexpr int stopHandlerWaitMs = 2000;

    bool serverGoing(); // true while no client may open
    void deviceLost();
    void deviceClosedAfterLoss(std::unique_ptr<juce::AudioIODevice> frameworkDevice);

    std::unique_ptr<juce::AudioIODeviceType> framework;
    JackWorker worker;
    bool scanned = false;
    bool unresponsive = false;
    std::atomic<bool> serverGone { false };
    std::atomic<int> lostAndOpen { 0 }; // lost devices the device manager still holds
    std::vector<std::unique_ptr<juce::AudioIODevice>> lostDevices;
    std::vector<Device*> liveDevices; // this type's devices, made and deleted on the message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(JackDeviceType)
};
} // namespace mvs
