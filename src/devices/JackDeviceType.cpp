#include "devices/JackDeviceType.h"

#include <mutex>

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
    }

    ~Device() override
    {
        if (lost.load())
        {
            inner->close(); // its client is gone: this only marks it closed
            owner.deviceClosedAfterLoss(std::move(inner));
        }
    }

    bool isLost() const { return lost.load(); }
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

    void close() override { inner->close(); }
    bool isOpen() override { return !lost.load() && inner->isOpen(); }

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

    bool isPlaying() override { return !lost.load() && inner->isPlaying(); }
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
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        const bool fromJackThread = messages == nullptr || !messages->isThisTheMessageThread();
        if (fromJackThread && !lost.exchange(true))
            owner.deviceLost();
        if (auto* callback = target.load())
            callback->audioDeviceStopped();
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

void JackDeviceType::scanForDevices()
{
    if (lostAndOpen.load() > 0)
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
    if (!scanned || lostAndOpen.load() > 0)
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
    return device != nullptr ? new Device(*this, std::move(device)) : nullptr;
}

void JackDeviceType::deviceLost()
{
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
