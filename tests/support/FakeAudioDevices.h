#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace mvs::test
{
// An audio device type whose device names the test chooses, for what no machine here has
// (a USB interface, a list that changes). Added to a device manager before its first scan
// (AudioDeviceManager::addAudioDeviceType), it is the manager's only type. Its devices open
// with any channels and start at once; they run no audio thread, so nothing calls back.
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    class Device : public juce::AudioIODevice
    {
    public:
        Device(FakeAudioDeviceType& ownerType, const juce::String& name, double sampleRate, int bufferSize)
            : juce::AudioIODevice(name, "Fake"), owner(ownerType), rate(sampleRate), buffer(bufferSize)
        {
        }
        ~Device() override
        {
            close();
            if (owner.latest == this)
                owner.latest = nullptr;
        }

        juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { rate }; }
        juce::Array<int> getAvailableBufferSizes() override { return { buffer }; }
        int getDefaultBufferSize() override { return buffer; }
        juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
        {
            requested = outputs;
            requested.setRange(2, requested.getHighestBit() + 1, false);
            active = owner.outputsLate ? juce::BigInteger() : requested;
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
            if (newCallback != nullptr && callback == nullptr)
                newCallback->audioDeviceAboutToStart(this);
            callback = newCallback;
        }
        void stop() override
        {
            if (auto* old = std::exchange(callback, nullptr))
                old->audioDeviceStopped();
        }
        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return buffer; }
        double getCurrentSampleRate() override { return rate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return active; }
        juce::BigInteger getActiveInputChannels() const override { return {}; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        friend class FakeAudioDeviceType;
        FakeAudioDeviceType& owner;
        double rate;
        int buffer;
        bool opened = false;
        juce::BigInteger requested, active;
        juce::AudioIODeviceCallback* callback = nullptr;
    };

    explicit FakeAudioDeviceType(juce::StringArray deviceNames) : juce::AudioIODeviceType("Fake"), names(std::move(deviceNames)) {}

    // What the next scan finds; the test may change it at any time.
    juce::StringArray names;

    // Devices open with no active outputs, as JACK reports a connection only from its next
    // cycle on; reportOutputs() then reports the opened ones, as JACK's port callback does.
    bool outputsLate = false;
    void reportOutputs()
    {
        if (latest == nullptr)
            return;
        latest->active = latest->requested;
        callDeviceChangeListeners();
    }

    void scanForDevices() override { scanned = names; }
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : scanned;
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : scanned.indexOf(device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        if (!scanned.contains(outputName))
            return nullptr;
        latest = new Device(*this, outputName, 48000.0, 256);
        return latest;
    }

private:
    juce::StringArray scanned;
    Device* latest = nullptr; // the device made last, while it exists
};
} // namespace mvs::test
