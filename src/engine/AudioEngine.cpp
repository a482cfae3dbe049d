#include "engine/AudioEngine.h"

#include "engine/VelocityCurves.h"

#include <algorithm>

namespace mvs
{
bool AudioEngine::post(EventKind kind, int number, int value, int pitchWheel, bool auditionOnly) noexcept
{
    Event e;
    e.kind = kind;
    e.number = static_cast<std::uint8_t>(number);
    e.value = static_cast<std::uint8_t>(value);
    e.pitchWheel = static_cast<std::uint16_t>(pitchWheel);
    e.anyChannel = true;
    e.auditionOnly = auditionOnly;
    return eventFifo.push(e);
}

bool AudioEngine::postNoteOn(int note, int velocity) noexcept
{
    return post(EventKind::NoteOn, std::clamp(note, 0, 127), std::clamp(velocity, 1, 127), 8192, false);
}

bool AudioEngine::postNoteOff(int note) noexcept
{
    return post(EventKind::NoteOff, std::clamp(note, 0, 127), 0, 8192, false);
}

bool AudioEngine::postPitchWheel(int value) noexcept
{
    return post(EventKind::PitchWheel, 0, 0, std::clamp(value, 0, 16383), false);
}

bool AudioEngine::postModWheel(int value) noexcept
{
    return post(EventKind::Controller, 1, std::clamp(value, 0, 127), 8192, false);
}

bool AudioEngine::postAllNotesOff() noexcept
{
    return post(EventKind::AllNotesOff, 0, 0, 8192, false);
}

bool AudioEngine::postAuditionNoteOn(int note) noexcept
{
    return post(EventKind::NoteOn, std::clamp(note, 0, 127), 96, 8192, true);
}

bool AudioEngine::postAuditionNoteOff(int note) noexcept
{
    return post(EventKind::NoteOff, std::clamp(note, 0, 127), 0, 8192, true);
}

int AudioEngine::collectEvents(const juce::MidiBuffer& midi, int numSamples) noexcept
{
    blockVelocityCurve = velocityCurve.load();
    blockEventCount = 0;

    Event queued;
    while (eventFifo.pop(queued))
        queueBlockEvent(queued, 0);

    const int lastSample = std::max(0, numSamples - 1);
    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 1)
            continue;
        // A message cut short reads its missing data bytes as 0.
        const std::uint8_t status = metadata.data[0];
        const std::uint8_t d1 = metadata.numBytes > 1 ? metadata.data[1] : 0;
        const std::uint8_t d2 = metadata.numBytes > 2 ? metadata.data[2] : 0;

        Event e;
        e.channel = static_cast<std::uint8_t>((status & 0x0F) + 1);
        switch (status & 0xF0)
        {
            case 0x90:
                e.kind = d2 != 0 ? EventKind::NoteOn : EventKind::NoteOff;
                e.number = d1;
                e.value = d2;
                break;
            case 0x80:
                e.kind = EventKind::NoteOff;
                e.number = d1;
                e.value = d2;
                break;
            case 0xE0:
                e.kind = EventKind::PitchWheel;
                e.pitchWheel = static_cast<std::uint16_t>((d2 & 0x7F) * 128 + (d1 & 0x7F));
                break;
            case 0xB0:
                e.kind = EventKind::Controller;
                e.number = d1;
                e.value = d2;
                break;
            default:
                continue; // aftertouch, program change, pressure, system: handled elsewhere or not at all
        }
        queueBlockEvent(e, std::clamp(metadata.samplePosition, 0, lastSample));
    }
    return blockEventCount;
}

void AudioEngine::clearHeldNotes() noexcept
{
    for (auto& held : heldNotes)
        held = 0;
}

void AudioEngine::queueBlockEvent(Event event, int sampleOffset) noexcept
{
    switch (event.kind)
    {
        case EventKind::NoteOn:
            if (event.value > 0)
            {
                event.value = applyVelocityCurve(blockVelocityCurve, event.value);
                const int played = std::min<int>(event.number, 127);
                heldNotes[static_cast<size_t>(played)] = 1;
                int t = transpose.load() + played;
                if (t >= 0)
                {
                    t = std::min(t, 127);
                    noteTransposeMemory[static_cast<size_t>(played)] = static_cast<std::int8_t>(t - played);
                }
                else
                {
                    t = 0;
                    noteTransposeMemory[static_cast<size_t>(played)] = static_cast<std::int8_t>(-played);
                }
                event.number = static_cast<std::uint8_t>(t);
                break;
            }
            [[fallthrough]];
        case EventKind::NoteOff:
        {
            const int played = std::min<int>(event.number, 127);
            heldNotes[static_cast<size_t>(played)] = 0;
            event.number = static_cast<std::uint8_t>(
                std::clamp(played + noteTransposeMemory[static_cast<size_t>(played)], 0, 127));
            break;
        }
        case EventKind::PitchWheel:
            pitchWheelValue = event.pitchWheel;
            break;
        case EventKind::Controller:
            if (event.number == 120 || event.number == 123)
                clearHeldNotes();
            else if (event.number == 1)
                modWheelValue = event.value;
            break;
        case EventKind::AllNotesOff:
            clearHeldNotes();
            break;
    }

    if (blockEventCount >= maxBlockEvents)
        return;
    blockEvents[static_cast<size_t>(blockEventCount)] = { event, sampleOffset };
    ++blockEventCount;
}
} // namespace mvs
