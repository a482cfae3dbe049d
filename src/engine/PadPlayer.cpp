#include "engine/PadPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace mvs
{
float PadPlayer::gainForVolume(float db) noexcept
{
    return db > silenceDb ? std::pow(10.0f, db / 20.0f) : 0.0f;
}

void PadPlayer::setRetiredSink(RetiredSink sink)
{
    retiredSink = std::move(sink);
}

void PadPlayer::retire(std::shared_ptr<const PadFile> pad)
{
    if (retiredSink)
    {
        retiredSink(std::move(pad));
        return;
    }
    retained.erase(std::remove_if(retained.begin(), retained.end(),
                                  [](const auto& p) { return p.use_count() <= 1; }),
                   retained.end());
    retained.push_back(std::move(pad));
}

void PadPlayer::setPad(std::shared_ptr<const PadFile> pad, int key)
{
    if (current != nullptr)
        retire(current);
    current = pad;

    // The previous pending reference dies here, on the message thread; `current` or the
    // retired sink still holds the recording it named.
    const juce::SpinLock::ScopedLockType sl(lock);
    pending = std::move(pad);
    pendingKey = key;
    hasPending = true;
}

void PadPlayer::prepare(double outputSampleRate)
{
    sampleRate = outputSampleRate > 0.0 ? outputSampleRate : 44100.0;
    // The pad of the current key goes on where it was, faded in again: an audio restart (a
    // device reopened or switched) must not silence a pad the screen still shows playing.
    // Recordings that were fading out are dropped.
    const float step = (float) (1.0 / std::max(fadeSeconds * sampleRate, 1.0));
    bool kept = false;
    for (auto& slot : slots)
    {
        if (slot.pad != nullptr && slot.targetGain > 0.0f && !kept)
        {
            slot = Slot { std::move(slot.pad), slot.position, 0.0f, step, slot.targetGain };
            kept = true;
        }
        else
        {
            slot = Slot {};
        }
    }
    currentGain = gainForVolume(volume.load(std::memory_order_relaxed));
    playing.store(kept, std::memory_order_relaxed);
}

void PadPlayer::collectPending() noexcept
{
    if (!lock.tryEnter())
        return;

    if (!hasPending)
    {
        lock.exit();
        return;
    }

    const float step = (float) (1.0 / std::max(fadeSeconds * sampleRate, 1.0));
    for (auto& slot : slots)
    {
        if (slot.pad != nullptr)
        {
            slot.targetGain = 0.0f;
            slot.fadeStep = -step;
        }
    }

    const bool hadPending = pending != nullptr;
    if (hadPending && pending->sample.frames > minimumFrames)
    {
        Slot* target = nullptr;
        for (auto& slot : slots)
        {
            if (slot.pad == nullptr)
            {
                target = &slot;
                break;
            }
        }
        if (target == nullptr)
        {
            target = &slots[0];
            for (auto& slot : slots)
                if (slot.gain < target->gain)
                    target = &slot;
        }
        // Moved, so the reference count of the new recording does not change here; the one
        // cut (if any) is still held by the retired sink.
        *target = Slot { std::move(pending), 0.0, 0.0f, step, 1.0f };
    }

    currentKey.store(hadPending ? pendingKey : -1, std::memory_order_relaxed);
    // A recording too short to play is dropped here; `current` still holds it.
    pending.reset();
    hasPending = false;
    lock.exit();
}

void PadPlayer::process(float* left, float* right, int numSamples) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    collectPending();
    if (numSamples <= 0)
        return;

    const float target = gainForVolume(volume.load(std::memory_order_relaxed));
    const float gainStep = (target - currentGain) / (float) numSamples;

    bool anySounding = false;
    for (auto& slot : slots)
        if (slot.pad != nullptr && renderSlot(slot, left, right, numSamples, currentGain, gainStep))
            anySounding = true;

    currentGain = target;
    playing.store(anySounding, std::memory_order_relaxed);
}

bool PadPlayer::renderSlot(Slot& slot, float* left, float* right, int n, float startGain, float gainStep) noexcept
{
    const PadFile& recording = *slot.pad;
    const Sample& sample = recording.sample;
    const std::int64_t frames = sample.frames;
    const std::int16_t* dataL = sample.int16();
    if (frames <= minimumFrames || dataL == nullptr || sample.channels < 1)
    {
        slot = Slot {};
        return false;
    }
    const std::int16_t* dataR = sample.channels >= 2 ? dataL + frames : dataL;

    const double rate = recording.sampleRate;
    const bool rateUsable = rate > 0.0 && std::isfinite(rate);
    const double ratio = rateUsable ? rate / sampleRate : 1.0;

    // One and a half seconds of the recording, but never more than half of it: the loop then
    // re-enters at `crossfade`, which lies inside the part that was faded in, with no jump.
    const double wanted = rateUsable ? std::trunc(rate * crossfadeSeconds) : 1.0;
    const std::int64_t crossfade = (std::int64_t) std::clamp(wanted, 1.0, (double) (frames / 2));
    const std::int64_t loopLength = std::max<std::int64_t>(frames - crossfade, 1);
    const double crossfadeD = (double) crossfade;
    const double loopLengthD = (double) loopLength;
    const double framesD = (double) frames;

    auto readAt = [&](double position, float& outL, float& outR) noexcept
    {
        std::int64_t j = (std::int64_t) position;
        j = std::clamp<std::int64_t>(j, 0, frames - 1);
        const float f = (float) (position - (double) j);
        const std::int64_t j2 = j + 1 == frames ? 0 : j + 1;
        outL = ((float) dataL[j] + ((float) dataL[j2] - (float) dataL[j]) * f) * (1.0f / 32768.0f);
        outR = ((float) dataR[j] + ((float) dataR[j2] - (float) dataR[j]) * f) * (1.0f / 32768.0f);
    };

    for (int i = 0; i < n; ++i)
    {
        if (slot.fadeStep != 0.0f)
        {
            slot.gain += slot.fadeStep;
            if ((slot.fadeStep > 0.0f && slot.gain >= slot.targetGain)
                || (slot.fadeStep < 0.0f && slot.gain <= slot.targetGain))
            {
                slot.gain = slot.targetGain;
                slot.fadeStep = 0.0f;
            }
        }

        if (slot.gain <= 0.0f && slot.targetGain <= 0.0f)
        {
            slot = Slot {};
            return false;
        }

        float sL, sR;
        readAt(slot.position, sL, sR);

        if (slot.position >= loopLengthD)
        {
            const double u = slot.position - loopLengthD;
            const float w = (float) std::clamp(u / crossfadeD, 0.0, 1.0);
            float hL, hR;
            readAt(u, hL, hR);
            sL = w * hL + (1.0f - w) * sL;
            sR = w * hR + (1.0f - w) * sR;
        }

        const float g = (startGain + (float) i * gainStep) * slot.gain;
        left[i] += g * sL;
        right[i] += g * sR;

        slot.position += ratio;
        if (slot.position >= framesD)
        {
            slot.position -= loopLengthD;
            // Only a nonsensical rate steps past a whole loop in one sample.
            if (slot.position >= framesD)
                slot.position = crossfadeD + std::fmod(slot.position - crossfadeD, loopLengthD);
        }
    }
    return true;
}
} // namespace mvs
