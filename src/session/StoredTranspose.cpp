/*
 * Carries one stored setting into the processor's live parameter; the settings are only read.
 */
#include "session/StoredTranspose.h"

#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"

namespace mvs
{
bool applyStoredTranspose(PlayerProcessor& processor, const AppSettings& settings)
{
    auto* transpose = processor.params.transpose;
    if (transpose == nullptr)
        return false;
    const auto semitones = settings.get(settingsKeys::transpose);
    // The host-facing setter takes a 0 to 1 value, so the parameter's own range converts the
    // semitones.
    transpose->setValueNotifyingHost(transpose->convertTo0to1(static_cast<float>(semitones)));
    return true;
}
} // namespace mvs
