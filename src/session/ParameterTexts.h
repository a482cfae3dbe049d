#pragma once

#include <juce_core/juce_core.h>

namespace mvs
{
// Value texts shown by hosts and controls. Each takes the plain value and the host's maximum
// length, which is ignored. Decimals use a point; "integer part" truncates towards zero.

// "-inf dB" at or below -59.99, else one decimal and " dB".
juce::String decibelText(float value, int maximumLength);
// "C" near the centre, else "L50" / "R100".
juce::String panText(float value, int maximumLength);
// "35 %".
juce::String percentText(float value, int maximumLength);
// "AUTO" at the minimum (the instrument's own release applies), else timeText.
juce::String releaseText(float seconds, int maximumLength);
// "250 ms" below one second, else "1.50 s".
juce::String timeText(float seconds, int maximumLength);
// "632 Hz" below 1 kHz, else "20.00 kHz".
juce::String frequencyText(float hz, int maximumLength);
// "0.05 Hz" below 1 Hz, else "5.0 Hz".
juce::String rateText(float hz, int maximumLength);
// "Todos" for 0 (every channel), else the channel number.
juce::String midiChannelText(int channel, int maximumLength);
// "380 ms".
juce::String delayTimeText(float milliseconds, int maximumLength);
// "2.5 s".
juce::String delayTailText(float milliseconds, int maximumLength);
} // namespace mvs
