#include "devices/JackDeviceType.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace mvs
{
// The framework's JACK device behind a thin layer that notices its server going away: the
// framework stops a device from the JACK thread that delivers the shutdown, and only then.
class JackDeviceType::Device : public juce::AudioIODevice, private juce::AudioIODeviceCallback
{
public:
    Device(JackDeviceType& ownerType, std::unique_ptr<juce::AudioIODevice> frameworkDevice)
        : juce::AudioIODevice(frameworkDevice->getName(), frameworkDevice->getTypeName()), owner(ownerType),
          inner(std::move(frameworkDevice))
    {
        owner.liveDevices.push_back(this);
    }

    ~Device() override
    {
        owner.liveDevices.erase(std::remove(owner.liveDevices.begin(), owner.liveDevices.end(), this),
                                owner.liveDevices.end());
        if (lost.load())
        {
            // The JACK thread that stopped the framework's device may still be on its way
            // through this layer's stop handler.
            for (int waited = 0; !stopHandled.load() && waited < stopHandlerWaitMs; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            inner->close(); // its client is gone: this only marks it closed
            owner.deviceClosedAfterLoss(std::move(inner));
        }
    }

    bool isLost() const { return lost.load(); }

    // The framework's device stopped while this layer still passes its cycles on: on the
    // message thread that can only be the server's shutdown handler at work on a JACK thread
    // (every other stop and start runs on the message thread itself, from start to end). It
    // counts as lost from this moment, before any client open could follow.
    bool noticeLoss()
    {
        if (!lost.load() && target.load() != nullptr && !inner->isPlaying() && isMessageThread()
            && !lost.exchange(true))
            owner.deviceLost();
        return lost.load();
    }
    juce::AudioIODevice* frameworkDevice() const { return inner.get(); }

    juce::StringArray getOutputChannelNames() override { return inner->getOutputChannelNames(); }
    juce::StringArray getInputChannelNames() override { return inner->getInputChannelNames(); }
    juce::Array<double> getAvailableSampleRates() override { return inner->getAvailableSampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return inner->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override { return inner->getDefaultBufferSize(); }

    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                      int bufferSizeSamples) override
    {
        if (lost.load())
            return "JACK server gone";
        requestedOutputs = outputChannels;
        return inner->open(inputChannels, outputChannels, sampleRate, bufferSizeSamples);
    }

    const juce::BigInteger& getRequestedOutputs() const { return requestedOutputs; }

    void close() override
    {
        inner->close();
        target.store(nullptr);
    }
    bool isOpen() override { return !noticeLoss() && inner->isOpen(); }

    void start(juce::AudioIODeviceCallback* callback) override
    {
        if (callback == nullptr)
        {
            stop();
            return;
        }
        auto* previous = target.load();
        if (previous == callback)
            return;
        if (previous != nullptr)
        {
            callback->audioDeviceAboutToStart(this);
            target.store(callback);
            previous->audioDeviceStopped();
            return;
        }
        target.store(callback);
        inner->start(this); // calls audioDeviceAboutToStart below
        if (!inner->isPlaying())
            target.store(nullptr);
    }

    // The framework's device also stops and restarts itself when its ports change: the
    // callback it knows is this layer, which passes both on and keeps the target.
    void stop() override
    {
        inner->stop();
        target.store(nullptr);
    }

    // The framework's answer is read once: a shutdown may let go of the callback between reads.
    bool isPlaying() override
    {
        if (lost.load())
            return false;
        if (inner->isPlaying())
            return true;
        noticeLoss();
        return false;
    }
    juce::String getLastError() override { return inner->getLastError(); }
    int getCurrentBufferSizeSamples() override { return inner->getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override { return inner->getCurrentSampleRate(); }
    int getCurrentBitDepth() override { return inner->getCurrentBitDepth(); }
    juce::BigInteger getActiveOutputChannels() const override { return inner->getActiveOutputChannels(); }
    juce::BigInteger getActiveInputChannels() const override { return inner->getActiveInputChannels(); }
    // Latencies ask the server with the device's client, which is gone after a loss.
    int getOutputLatencyInSamples() override { return lost.load() ? 0 : inner->getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override { return lost.load() ? 0 : inner->getInputLatencyInSamples(); }
    int getXRunCount() const noexcept override { return inner->getXRunCount(); }

private:
    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override
    {
        if (auto* callback = target.load(std::memory_order_acquire))
            callback->audioDeviceIOCallbackWithContext(inputs, numInputs, outputs, numOutputs, numSamples, context);
    }

    void audioDeviceAboutToStart(juce::AudioIODevice*) override
    {
        if (auto* callback = target.load())
            callback->audioDeviceAboutToStart(this);
    }

    void audioDeviceStopped() override
    {
        const bool fromJackThread = !isMessageThread();
        if (fromJackThread && !lost.exchange(true))
            owner.deviceLost();
        if (auto* callback = target.load())
            callback->audioDeviceStopped();
        if (fromJackThread)
            stopHandled.store(true);
    }

    static bool isMessageThread()
    {
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        return messages != nullptr && messages->isThisTheMessageThread();
    }

    void audioDeviceError(const juce::String& message) override
    {
        if (auto* callback = target.load())
            callback->audioDeviceError(message);
    }

    JackDeviceType& owner;
    std::unique_ptr<juce::AudioIODevice> inner;
    std::atomic<juce::AudioIODeviceCallback*> target { nullptr };
    std::atomic<bool> lost { false };
    std::atomic<bool> stopHandled { false }; // the shutdown's stop has left this layer
    juce::BigInteger requestedOutputs;
};

JackDeviceType::JackDeviceType(std::unique_ptr<juce::AudioIODeviceType> frameworkType)
    : juce::AudioIODeviceType(frameworkType->getTypeName()), framework(std::move(frameworkType))
{
    framework->addListener(this);
}

JackDeviceType::~JackDeviceType()
{
    cancelPendingUpdate();
    framework->removeListener(this);
    lostDevices.clear();
    // A libjack call that never came back may still use the framework's type.
    if (worker.isBusy())
        framework.release();
}

bool JackDeviceType::wasLost(juce::AudioIODevice* device)
{
    auto* jackDevice = dynamic_cast<Device*>(device);
    return jackDevice != nullptr && jackDevice->isLost();
}

std::optional<juce::BigInteger> JackDeviceType::openedOutputs(juce::AudioIODevice* device)
{
    if (auto* jackDevice = dynamic_cast<Device*>(device))
        return jackDevice->getRequestedOutputs();
    return std::nullopt;
}

bool JackDeviceType::serverGoing()
{
    for (auto* device : liveDevices)
        device->noticeLoss();
    return lostAndOpen.load() > 0;
}

void JackDeviceType::scanForDevices()
{
    if (serverGoing())
        return; // no client may open yet: the lists stay as they were until the device is closed
    auto* type = framework.get();
    unresponsive = !worker.run([type] { type->scanForDevices(); }, answerTimeoutMs);
    scanned = !unresponsive;
    if (scanned)
        lostDevices.clear(); // the scan's client open has discarded the dead server's clients
}

juce::StringArray JackDeviceType::getDeviceNames(bool wantInputNames) const
{
    return scanned ? framework->getDeviceNames(wantInputNames) : juce::StringArray();
}

int JackDeviceType::getDefaultDeviceIndex(bool forInput) const
{
    return scanned ? framework->getDefaultDeviceIndex(forInput) : -1;
}

int JackDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    if (!scanned || device == nullptr)
        return -1;
    auto* jackDevice = dynamic_cast<Device*>(device);
    return jackDevice != nullptr ? framework->getIndexOfDevice(jackDevice->frameworkDevice(), asInput) : -1;
}

bool JackDeviceType::hasSeparateInputsAndOutputs() const { return framework->hasSeparateInputsAndOutputs(); }

juce::AudioIODevice* JackDeviceType::createDevice(const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    if (!scanned || serverGoing())
        return nullptr;

    // The framework's device opens its client when it is made.
    struct Made
    {
        std::mutex mutex;
        std::unique_ptr<juce::AudioIODevice> device;
        bool abandoned = false;
    };
    auto made = std::make_shared<Made>();
    auto* type = framework.get();
    const bool inTime = worker.run(
        [made, type, outputDeviceName, inputDeviceName] {
            std::unique_ptr<juce::AudioIODevice> device(type->createDevice(outputDeviceName, inputDeviceName));
            const std::lock_guard<std::mutex> guard(made->mutex);
            if (!made->abandoned)
                made->device = std::move(device);
        },
        answerTimeoutMs);

    std::unique_ptr<juce::AudioIODevice> device;
    {
        const std::lock_guard<std::mutex> guard(made->mutex);
        made->abandoned = !inTime;
        device = std::move(made->device);
    }
    if (!inTime)
    {
        unresponsive = true;
        scanned = false;
        return nullptr;
    }
    lostDevices.clear();
    if (device == nullptr)
        return nullptr;
    serverGone.store(false);
    return new Device(*this, std::move(device));
}

void JackDeviceType::deviceLost()
{
    serverGone.store(true);
    lostAndOpen.fetch_add(1);
    triggerAsyncUpdate();
}

void JackDeviceType::deviceClosedAfterLoss(std::unique_ptr<juce::AudioIODevice> frameworkDevice)
{
    lostDevices.push_back(std::move(frameworkDevice));
    lostAndOpen.fetch_sub(1);
}

void JackDeviceType::handleAsyncUpdate()
{
    if (onServerLost)
        onServerLost();
}

void JackDeviceType::audioDeviceListChanged() { callDeviceChangeListeners(); }
} // namespace mvs
