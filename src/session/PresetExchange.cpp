/*
 * Moves settings both ways between preset records and the processor's parameters. Applying sends
 * each field through one writer that fits it to the parameter's range and either notifies the host
 * or stays silent; capturing reads the same fields back. Applying a whole preset ends with a sync
 * to the engine, while the single-layer and master functions leave that to their caller.
 * Instruments go one way only: they are captured into a preset, never applied from it here.
 */
#include "session/PresetExchange.h"

#include "files/PathUtils.h"
#include "session/PlayerProcessor.h"

#include <algorithm>

namespace mvs
{
namespace
{
// Fits a plain value to the parameter's range (clamp, step, integer rounding) and writes it.
void writePlain(juce::RangedAudioParameter* parameter, float value, ParameterWrite how)
{
    // Both setters expect 0 to 1, so the plain value is converted first. Writing it unconverted
    // would push most settings to the end of their range.
    const auto normalised = parameter->convertTo0to1(value);
    // This path stores the value without calling the host or the parameter's listeners. The call
    // goes through the base class, where setValue is public; the concrete parameter classes
    // declare theirs private.
    if (how == ParameterWrite::silent)
        static_cast<juce::AudioProcessorParameter*>(parameter)->setValue(normalised);
    else
        parameter->setValueNotifyingHost(normalised);
}

void writeSwitch(juce::AudioParameterBool* parameter, bool on, ParameterWrite how)
{
    writePlain(parameter, on ? 1.0f : 0.0f, how);
}

// An absolute local path as stored by either platform: "/home/...", "\\server\..." or "C:...".
bool isAbsoluteLocalPath(const juce::String& path)
{
    // The length is tested before the second character is read. A relative path such as
    // "sounds/piano.sf2" matches none of the three forms.
    return path.startsWithChar('/') || path.startsWithChar('\\') || (path.length() > 1 && path[1] == ':');
}
} // namespace

// Shared by capturePreset, which passes the engine's instrument, and by the state code, which
// passes one holding identity fields only. It must therefore read nothing beyond those fields.
void captureLayerInstrument(const Instrument& instrument, LayerPreset& out)
{
    out.file = instrument.file;
    // The source path is a fallback, used only when the reference has neither path nor bookmark. A
    // reference with just a bookmark is kept as it is, and a source path that is not absolute is
    // not stored.
    if (out.file.path.isEmpty() && out.file.bookmark.isEmpty() && instrument.sourcePath.isNotEmpty()
        && isAbsoluteLocalPath(instrument.sourcePath))
    {
        // Starts from an empty reference so that no leftover field describes a different file from
        // the path set next.
        out.file = FileReference();
        out.file.path = instrument.sourcePath;
        out.file.fileName = fileNamePart(instrument.sourcePath);
    }
    out.presetIndex = instrument.presetIndex;
    out.bank = instrument.bank;
    out.program = instrument.program;
    out.instrumentName = instrument.name;
}

void applyLayerPresetToParameters(const LayerPreset& r, int layerIndex, PlayerProcessor& processor, ParameterWrite how)
{
    // An index outside the layers is ignored without a write, so the array access below stays in
    // bounds.
    if (layerIndex < 0 || layerIndex >= ParameterHandles::numLayers)
        return;
    const auto& p = processor.params.layers[static_cast<size_t>(layerIndex)];
    writePlain(p.volume, r.volumeDb, how);
    writePlain(p.pan, r.pan, how);
    // The record holds a float but the parameter is an integer, so 2.6 is written as 3.
    writePlain(p.tune, r.tune, how);
    writePlain(p.reverb, r.reverb, how);
    writePlain(p.delay, r.delay, how);
    writePlain(p.cutoff, r.cutoffHz, how);
    writePlain(p.release, r.releaseSec, how);
    writePlain(p.chorus, r.chorus, how);
    writePlain(p.autopan, r.autoPan, how);
    writePlain(p.autopanRate, r.autoPanRate, how);
    writePlain(p.tremolo, r.tremolo, how);
    writePlain(p.tremoloRate, r.tremoloRate, how);
    writePlain(p.vibe, r.vibe, how);
    writePlain(p.vibeRate, r.vibeRate, how);
    writePlain(p.comp, r.comp, how);
    writePlain(p.low, r.lowDb, how);
    writePlain(p.mid, r.midDb, how);
    writePlain(p.high, r.highDb, how);
    writeSwitch(p.enabled, r.enabled, how);
    writeSwitch(p.solo, r.solo, how);
    writeSwitch(p.mute, r.mute, how);
    // Limited as an integer before the conversion: 17 becomes 16 and -1 becomes 0, which stands
    // for every channel.
    writePlain(p.midiChannel, static_cast<float>(std::clamp(r.midiChannel, 0, 16)), how);
}

// Transpose and the two pad parameters are not touched here, so they keep their values when a
// preset is applied.
void applyMasterPresetToParameters(const MasterPreset& m, PlayerProcessor& processor, ParameterWrite how)
{
    const auto& p = processor.params;
    writePlain(p.masterVolume, m.volumeDb, how);
    writePlain(p.masterLow, m.lowDb, how);
    writePlain(p.masterMid, m.midDb, how);
    writePlain(p.masterHigh, m.highDb, how);
    writePlain(p.masterReverb, m.reverb, how);
    writePlain(p.masterDelay, m.delay, how);
    writePlain(p.masterDelayTime, m.delayTime, how);
    writePlain(p.masterDelayTail, m.delayTail, how);
    writePlain(p.masterChorus, m.chorus, how);
    writeSwitch(p.masterLimiter, m.limiter, how);
}

void applyPresetToParameters(const Preset& preset, PlayerProcessor& processor, ParameterWrite how)
{
    for (int i = 0; i < Preset::numLayers; ++i)
        applyLayerPresetToParameters(preset.layers[static_cast<size_t>(i)], i, processor, how);
    applyMasterPresetToParameters(preset.master, processor, how);
    // Comes after all the writes, so the caller can read the new values from the engine's records
    // at once instead of waiting for the next audio block. It runs for silent writes too.
    processor.syncParametersToEngine();
}

// The field-by-field reverse of the two apply functions. A setting added to one side must be added
// to the other, or it is lost between saving and loading.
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
    // A layer without an instrument keeps the default instrument fields that captureParameters
    // left in its record.
    for (int i = 0; i < Preset::numLayers; ++i)
        // Held while it is read: only the message thread replaces the engine's references.
        if (const auto instrument = processor.engine.getLayerInstrument(i))
            captureLayerInstrument(*instrument, preset.layers[static_cast<size_t>(i)]);
    return preset;
}
} // namespace mvs
