#include "devices/JackDeviceType.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace
{
using mvs::JackDeviceType;

// The framework's JACK type as far as the layer sees it: a device whose server shutdown runs
// on a thread of its own in the framework's order, first letting go of its callback, then,
// when the test says so, telling that callback it stopped.
class ShuttingDownType : public juce::AudioIODeviceType
{
public:
    class Device : public juce::AudioIODevice
    {
    public:
        explicit Device(const juce::String& name) : juce::AudioIODevice(name, "JACK") {}

        juce::StringArray getOutputChannelNames() override { return { "out_1", "out_2" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
        juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
        int getDefaultBufferSize() override { return 256; }
        juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override
        {
            opened = true;
            return {};
        }
        void close() override
        {
            stop();
            opened = false;
        }
        bool isOpen() override { return opened; }
        void start(juce::AudioIODeviceCallback* newCallback) override
        {
            if (!opened || newCallback == callback.load())
                return;
            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart(this);
            if (auto* old = callback.exchange(newCallback))
                old->audioDeviceStopped();
        }
        void stop() override { start(nullptr); }
        bool isPlaying() override { return callback.load() != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return 256; }
        double getCurrentSampleRate() override { return 48000.0; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return 3; }
        juce::BigInteger getActiveInputChannels() const override { return {}; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

        // Starts the shutdown; returns once the callback is let go, before it hears of it.
        void beginShutdown(std::shared_future<void> tellCallback)
        {
            std::promise<void> letGo;
            auto letGoDone = letGo.get_future();
            shutdown = std::thread([this, tellCallback, letGo = std::move(letGo)]() mutable {
                auto* old = callback.exchange(nullptr);
                letGo.set_value();
                tellCallback.wait();
                if (old != nullptr)
                    old->audioDeviceStopped();
                opened = false;
            });
            letGoDone.wait();
        }
        void finishShutdown() { shutdown.join(); }

    private:
        std::atomic<bool> opened { false };
        std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
        std::thread shutdown;
    };

    ShuttingDownType() : juce::AudioIODeviceType("JACK") {}

    void scanForDevices() override { ++scans; }
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray("system");
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice*, bool asInput) const override { return asInput ? -1 : 0; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        ++creations;
        latest = new Device(outputName);
        return latest;
    }

    std::atomic<int> scans { 0 }, creations { 0 }; // the framework's client opens
    Device* latest = nullptr;
};

struct StopCounter : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const*, int, int,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override { ++stops; }
    std::atomic<int> stops { 0 };
};

// Between the framework's shutdown handler letting go of the callback and the stop reaching
// the layer, the message thread may already ask whether the device plays (the host's poll) or
// scan (the screen's output list): from that moment the device counts as lost, with its
// reason, and no client opens until it is closed.
TEST(JackDeviceType, AShutdownHalfwayThroughAlreadyCountsAsLostAndOpensNoClient)
{
    for (const bool askedFirst : { true, false })
    {
        SCOPED_TRACE(askedFirst ? "asked whether it plays" : "scanned first");
        auto* framework = new ShuttingDownType();
        JackDeviceType type { std::unique_ptr<juce::AudioIODeviceType>(framework) };
        int serverLosses = 0;
        type.onServerLost = [&] { ++serverLosses; };
        type.scanForDevices();
        std::unique_ptr<juce::AudioIODevice> device(type.createDevice("system", {}));
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->open({}, 3, 48000.0, 256), "");
        StopCounter callback;
        device->start(&callback);
        ASSERT_TRUE(device->isPlaying());
        ASSERT_EQ(framework->scans.load(), 1);

        std::promise<void> tell;
        framework->latest->beginShutdown(tell.get_future().share());
        if (askedFirst)
        {
            EXPECT_FALSE(device->isPlaying());
            EXPECT_FALSE(device->isOpen());
        }
        type.scanForDevices();
        EXPECT_TRUE(JackDeviceType::wasLost(device.get()));
        EXPECT_EQ(framework->scans.load(), 1) << "no client opens while the server is going";
        EXPECT_EQ(type.createDevice("system", {}), nullptr);
        EXPECT_EQ(framework->creations.load(), 1);
        EXPECT_TRUE(mvs::test::pumpMessagesUntil([&] { return serverLosses == 1; }));

        tell.set_value();
        framework->latest->finishShutdown();
        EXPECT_EQ(callback.stops.load(), 1) << "the stop reaches the callback once";
        EXPECT_EQ(serverLosses, 1);

        device.reset();
        type.scanForDevices();
        EXPECT_EQ(framework->scans.load(), 2) << "a closed lost device lets the next scan open its client";
    }
}
} // namespace
