#include "session/PresetExchange.h"

#include "files/PathUtils.h"
#include "session/PlayerProcessor.h"

#include <algorithm>

namespace mvs
{
namespace
{
// Fits a plain value to the parameter's range (clamp, step, integer rounding) and writes it.
void writePlain(juce::RangedAudioParameter* parameter, float value)
{
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void writeSwitch(juce::AudioParameterBool* parameter, bool on)
{
    writePlain(parameter, on ? 1.0f : 0.0f);
}

// An absolute local path as stored by either platform: "/home/...", "\\server\..." or "C:...".
bool isAbsoluteLocalPath(const juce::String& path)
{
    return path.startsWithChar('/') || path.startsWithChar('\\') || (path.length() > 1 && path[1] == ':');
}
} // namespace

void captureLayerInstrument(const Instrument& instrument, LayerPreset& out)
{
    out.file = instrument.file;
    if (out.file.path.isEmpty() && out.file.bookmark.isEmpty() && instrument.sourcePath.isNotEmpty()
        && isAbsoluteLocalPath(instrument.sourcePath))
    {
        out.file = FileReference();
        out.file.path = instrument.sourcePath;
        out.file.fileName = fileNamePart(instrument.sourcePath);
    }
    out.presetIndex = instrument.presetIndex;
    out.bank = instrument.bank;
    out.program = instrument.program;
    out.instrumentName = instrument.name;
}

void applyLayerPresetToParameters(const LayerPreset& r, int layerIndex, PlayerProcessor& processor)
{
    if (layerIndex < 0 || layerIndex >= ParameterHandles::numLayers)
        return;
    const auto& p = processor.params.layers[static_cast<size_t>(layerIndex)];
    writePlain(p.volume, r.volumeDb);
    writePlain(p.pan, r.pan);
    writePlain(p.tune, r.tune);
    writePlain(p.reverb, r.reverb);
    writePlain(p.delay, r.delay);
    writePlain(p.cutoff, r.cutoffHz);
    writePlain(p.release, r.releaseSec);
    writePlain(p.chorus, r.chorus);
    writePlain(p.autopan, r.autoPan);
    writePlain(p.autopanRate, r.autoPanRate);
    writePlain(p.tremolo, r.tremolo);
    writePlain(p.tremoloRate, r.tremoloRate);
    writePlain(p.vibe, r.vibe);
    writePlain(p.vibeRate, r.vibeRate);
    writePlain(p.comp, r.comp);
    writePlain(p.low, r.lowDb);
    writePlain(p.mid, r.midDb);
    writePlain(p.high, r.highDb);
    writeSwitch(p.enabled, r.enabled);
    writeSwitch(p.solo, r.solo);
    writeSwitch(p.mute, r.mute);
    writePlain(p.midiChannel, static_cast<float>(std::clamp(r.midiChannel, 0, 16)));
}

void applyMasterPresetToParameters(const MasterPreset& m, PlayerProcessor& processor)
{
    const auto& p = processor.params;
    writePlain(p.masterVolume, m.volumeDb);
    writePlain(p.masterLow, m.lowDb);
    writePlain(p.masterMid, m.midDb);
    writePlain(p.masterHigh, m.highDb);
    writePlain(p.masterReverb, m.reverb);
    writePlain(p.masterDelay, m.delay);
    writePlain(p.masterDelayTime, m.delayTime);
    writePlain(p.masterDelayTail, m.delayTail);
    writePlain(p.masterChorus, m.chorus);
    writeSwitch(p.masterLimiter, m.limiter);
}

void applyPresetToParameters(const Preset& preset, PlayerProcessor& processor)
{
    for (int i = 0; i < Preset::numLayers; ++i)
        applyLayerPresetToParameters(preset.layers[static_cast<size_t>(i)], i, processor);
    applyMasterPresetToParameters(preset.master, processor);
    processor.syncParametersToEngine();
}

Preset captureParameters(const PlayerProcessor& processor)
{
    Preset preset;
    for (int i = 0; i < Preset::numLayers; ++i)
    {
        const auto& p = processor.params.layers[static_cast<size_t>(i)];
        auto& r = preset.layers[static_cast<size_t>(i)];
        r.volumeDb = p.volume->get();
        r.pan = p.pan->get();
        r.tune = static_cast<float>(p.tune->get());
        r.reverb = p.reverb->get();
        r.delay = p.delay->get();
        r.cutoffHz = p.cutoff->get();
        r.releaseSec = p.release->get();
        r.chorus = p.chorus->get();
        r.autoPan = p.autopan->get();
        r.autoPanRate = p.autopanRate->get();
        r.tremolo = p.tremolo->get();
        r.tremoloRate = p.tremoloRate->get();
        r.vibe = p.vibe->get();
        r.vibeRate = p.vibeRate->get();
        r.comp = p.comp->get();
        r.lowDb = p.low->get();
        r.midDb = p.mid->get();
        r.highDb = p.high->get();
        r.enabled = p.enabled->get();
        r.solo = p.solo->get();
        r.mute = p.mute->get();
        r.midiChannel = p.midiChannel->get();
    }

    const auto& p = processor.params;
    auto& m = preset.master;
    m.volumeDb = p.masterVolume->get();
    m.lowDb = p.masterLow->get();
    m.midDb = p.masterMid->get();
    m.highDb = p.masterHigh->get();
    m.reverb = p.masterReverb->get();
    m.delay = p.masterDelay->get();
    m.delayTime = p.masterDelayTime->get();
    m.delayTail = p.masterDelayTail->get();
    m.chorus = p.masterChorus->get();
    m.limiter = p.masterLimiter->get();
    return preset;
}

Preset capturePreset(const PlayerProcessor& processor)
{
    auto preset = captureParameters(processor);
    for (int i = 0; i < Preset::numLayers; ++i)
        // Held while it is read: only the message thread replaces the engine's references.
        if (const auto instrument = processor.engine.getLayerInstrument(i))
            captureLayerInstrument(*instrument, preset.layers[static_cast<size_t>(i)]);
    return preset;
}
} // namespace mvs
