/*
 * Swaps the wrapped JACK type in as the device list is built, so its loss notice comes back here
 * and the dead device is closed before the owner hears of it.
 */
#include "devices/HostDeviceManager.h"

#include "devices/JackDeviceType.h"

namespace mvs
{
void HostDeviceManager::createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes(types);
    for (int i = 0; i < types.size(); ++i)
    {
        if (types[i]->getTypeName() != "JACK")
            continue;
        std::unique_ptr<juce::AudioIODeviceType> framework(types.removeAndReturn(i));
        auto jack = std::make_unique<JackDeviceType>(std::move(framework));
        jackType = jack.get();
        jackType->onServerLost = [this] { serverLost(); };
        // Same index, so the framework's type order holds; the array now owns the object jackType
        // points to.
        types.insert(i, jack.release());
        break;
    }
}

void HostDeviceManager::serverLost()
{
    // The notice arrives asynchronously, so the current device may already be another one, which
    // must stay open.
    if (JackDeviceType::wasLost(getCurrentAudioDevice()))
        closeAudioDevice();
    if (onAudioServerLost)
        onAudioServerLost();
}
} // namespace mvs
