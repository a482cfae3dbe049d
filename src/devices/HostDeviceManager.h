#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace mvs
{
class JackDeviceType;

// The framework's device manager with the program's own JACK type (JackDeviceType) in place
// of the framework's: a device whose JACK server went away is closed as soon as the message
// thread gets to it, and then onAudioServerLost is called.
//
// Message thread.
class HostDeviceManager : public juce::AudioDeviceManager
{
public:
    HostDeviceManager() = default;

    std::function<void()> onAudioServerLost;

    // The JACK type once the types exist (the first scan), else null.
    JackDeviceType* getJackType() const noexcept { return jackType; }

protected:
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override;

private:
    void serverLost();

    JackDeviceType* jackType = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HostDeviceManager)
};
} // namespace mvs
