/*
 * Runs the audio side of the player: each float block first copies the parameters into the
 * engine's records, then renders, then passes control and program changes to a queue. The copy
 * also runs at construction and before the engine prepares, so the engine never starts from
 * records older than the parameters. The remaining overrides give the host fixed answers about
 * tail, programs, editor and bus layouts.
 */
#include "session/PlayerProcessor.h"

#include "storage/Preset.h"

#include <algorithm>

namespace mvs
{
namespace
{
constexpr int maxTranspose = 12;

float plain(const juce::AudioParameterFloat* p) noexcept { return p->get(); }
float wholeAsFloat(const juce::AudioParameterInt* p) noexcept { return static_cast<float>(p->get()); }
bool isOn(const juce::AudioParameterBool* p) noexcept { return p->get(); }

// A missing data byte (a truncated message) counts as 0.
std::uint8_t dataByte(const juce::MidiMessageMetadata& m, int index) noexcept
{
    return index < m.numBytes ? m.data[index] : std::uint8_t { 0 };
}
} // namespace

PlayerProcessor::PlayerProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    // The handles must be filled before the first sync, which dereferences every layer and master
    // pointer without a null check.
    params = createAndAddParameters(*this);
    syncParametersToEngine();
}

PlayerProcessor::~PlayerProcessor() = default;

const juce::String PlayerProcessor::getName() const { return "Marvessa Player"; }

void PlayerProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The master bus decides its limiter switch from the records while it prepares, so they
    // must hold the parameters as they are now, not as the last block saw them.
    syncParametersToEngine();
    engine.prepare(sampleRate, maximumExpectedSamplesPerBlock);

    // Evaluated here only: switching the limiter later changes the report at the next prepare.
    const int latency = engine.getLatencySamples();
    if (latency != getLatencySamples())
        setLatencySamples(latency);
}

void PlayerProcessor::releaseResources() { engine.reset(); }

void PlayerProcessor::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    // Double-precision blocks get silence only: no sync, no rendering, and their MIDI does not
    // reach the controller queue.
    buffer.clear();
}

void PlayerProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    // Values are taken once per block, so a parameter moved while the engine renders is picked up
    // by the next block's sync.
    syncParametersToEngine();
    engine.render(buffer, midi);
    // Reads the same buffer after the engine has had it, so messages that render removed or
    // changed would be queued in that altered form, or not at all.
    queueControllerMessages(midi);
}

void PlayerProcessor::queueControllerMessages(const juce::MidiBuffer& midi) noexcept
{
    // Walks the raw bytes in place. Building a MidiMessage for each event could allocate for long
    // messages, which the audio thread must not do.
    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 1 || metadata.data == nullptr)
            continue;
        const auto status = metadata.data[0];
        // The low four bits hold the channel as 0 to 15; the queue carries 1 to 16.
        const auto channel = static_cast<std::uint8_t>((status & 0x0F) + 1);
        switch (status & 0xF0)
        {
            // Control change, kind 0. Bytes B2 07 64 become { 0, 7, 3, 100 }: kind, controller
            // number, channel, value.
            case 0xB0:
                pushControllerMessage({ 0, dataByte(metadata, 1), channel, dataByte(metadata, 2) });
                break;
            // Program change, kind 1. It has a single data byte, so the value field is a fixed 0.
            case 0xC0:
                pushControllerMessage({ 1, dataByte(metadata, 1), channel, 0 });
                break;
            default:
                break;
        }
    }
}

bool PlayerProcessor::pushControllerMessage(const ControllerMessage& message) noexcept
{
    // The result matters to direct callers only; queueControllerMessages ignores it, so a full
    // queue loses the message without holding up the block.
    return controllerQueue.push(message);
}

void PlayerProcessor::syncParametersToEngine() noexcept
{
    // Values are copied one at a time, not as a snapshot: a change arriving during the loop may
    // show in later fields and not in earlier ones until the next sync. A new layer parameter
    // needs its own line here, or the engine never sees it.
    for (int i = 0; i < ParameterHandles::numLayers; ++i)
    {
        const auto& p = params.layers[static_cast<size_t>(i)];
        auto& s = engine.layerSettings[static_cast<size_t>(i)];
        s.volume = plain(p.volume);
        s.pan = plain(p.pan);
        s.tune = wholeAsFloat(p.tune);
        s.reverb = plain(p.reverb);
        s.delay = plain(p.delay);
        s.cutoff = plain(p.cutoff);
        s.release = plain(p.release);
        s.chorus = plain(p.chorus);
        s.autopan = plain(p.autopan);
        s.autopanRate = plain(p.autopanRate);
        s.tremolo = plain(p.tremolo);
        s.tremoloRate = plain(p.tremoloRate);
        s.vibe = plain(p.vibe);
        s.vibeRate = plain(p.vibeRate);
        s.comp = plain(p.comp);
        s.low = plain(p.low);
        s.mid = plain(p.mid);
        s.high = plain(p.high);
        s.enabled = isOn(p.enabled);
        s.solo = isOn(p.solo);
        s.mute = isOn(p.mute);
        s.midiChannel = p.midiChannel->get();
    }

    // Relaxed order is enough because the volume stands alone: no other data is published through
    // it.
    engine.getPadPlayer().volume.store(plain(params.padsVolume), std::memory_order_relaxed);

    auto& m = engine.masterSettings;
    m.volume = plain(params.masterVolume);
    m.low = plain(params.masterLow);
    m.mid = plain(params.masterMid);
    m.high = plain(params.masterHigh);
    m.reverb = plain(params.masterReverb);
    m.delay = plain(params.masterDelay);
    m.delayTime = plain(params.masterDelayTime);
    m.delayTail = plain(params.masterDelayTail);
    m.chorus = plain(params.masterChorus);
    m.limiter = isOn(params.masterLimiter);

    // "pads_on" is not copied: the session controller starts and stops the pads itself.
    engine.transpose = std::clamp(params.transpose->get(), -maxTranspose, maxTranspose);
}

// A constant, whatever the delay and reverb parameters are set to.
double PlayerProcessor::getTailLengthSeconds() const { return 10.0; }
bool PlayerProcessor::acceptsMidi() const { return true; }
bool PlayerProcessor::producesMidi() const { return false; }
// The plug-in processor supplies its own editor.
juce::AudioProcessorEditor* PlayerProcessor::createEditor() { return nullptr; }
bool PlayerProcessor::hasEditor() const { return false; }
// One unnamed program, because some hosts cope badly with a count of zero.
int PlayerProcessor::getNumPrograms() { return 1; }
int PlayerProcessor::getCurrentProgram() { return 0; }
void PlayerProcessor::setCurrentProgram(int) {}
const juce::String PlayerProcessor::getProgramName(int) { return {}; }
void PlayerProcessor::changeProgramName(int, const juce::String&) {}

// The saved state ("MVSState") is written and restored in PlayerProcessorState.cpp.

bool PlayerProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    // Only the main output is checked. A disabled output matches neither set and is refused.
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono();
}
} // namespace mvs
