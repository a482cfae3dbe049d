/*
 * Turns parameter values into the short texts that hosts and controls show. The functions keep no
 * state; two helpers do the number work, one cutting a value to a whole number, the other printing
 * fixed decimals. The release text hands over to the time text above its minimum.
 */
#include "session/ParameterTexts.h"

#include <cmath>

namespace mvs
{
namespace
{
// Truncates towards zero; the clamp keeps a hostile value from overflowing the cast.
juce::int64 integerPart(double value)
{
    // NaN would pass through the clamp below, and casting it to an integer is undefined.
    if (!std::isfinite(value))
        return 0;
    return static_cast<juce::int64>(std::trunc(juce::jlimit(-1.0e15, 1.0e15, value)));
}

juce::String fixed(double value, int decimals)
{
    return juce::String(value, decimals);
}
} // namespace

juce::String decibelText(float value, int)
{
    if (value <= -59.99f)
        return "-inf dB";
    return fixed(value, 1) + " dB";
}

juce::String panText(float value, int)
{
    const double magnitude = std::abs(static_cast<double>(value));
    if (magnitude < 0.5)
        return "C";
    // The sign comes from value because magnitude has lost it: -37.9 gives "L37".
    return (value < 0.0f ? "L" : "R") + juce::String(integerPart(magnitude));
}

juce::String percentText(float value, int)
{
    return juce::String(integerPart(value)) + " %";
}

juce::String releaseText(float seconds, int maximumLength)
{
    if (seconds <= 0.01001f)
        return "AUTO";
    return timeText(seconds, maximumLength);
}

juce::String timeText(float seconds, int)
{
    // Truncation keeps 0.9996 at "999 ms", so "1000 ms" never appears.
    if (seconds < 1.0f)
        return juce::String(integerPart(static_cast<double>(seconds) * 1000.0)) + " ms";
    return fixed(seconds, 2) + " s";
}

juce::String frequencyText(float hz, int)
{
    if (hz >= 1000.0f)
        return fixed(static_cast<double>(hz) / 1000.0, 2) + " kHz";
    return juce::String(integerPart(hz)) + " Hz";
}

juce::String rateText(float hz, int)
{
    return fixed(hz, hz < 1.0f ? 2 : 1) + " Hz";
}

juce::String midiChannelText(int channel, int)
{
    if (channel == 0)
        return "Todos";
    return juce::String(channel);
}

juce::String delayTimeText(float milliseconds, int)
{
    // Rounded before the truncating helper: 379.6 gives 380, not 379.
    return juce::String(integerPart(std::round(static_cast<double>(milliseconds)))) + " ms";
}

juce::String delayTailText(float milliseconds, int)
{
    return fixed(static_cast<double>(milliseconds) / 1000.0, 1) + " s";
}
} // namespace mvs
