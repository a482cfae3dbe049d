// The standalone host under load.
//
// BM_MidiRoute: the MIDI thread's routine per message (a fixed channel and the input-channel
// filter, then the player's collector), read against BM_MidiCollectorOnly, the collector's own
// queueing of the same message in the same run ("vs_collector").
//
// BM_JackGig: a real JACK server (dummy driver, 48 kHz, 256-sample periods, paced like a sound
// card) plays the real processor through the device host for MVS_BENCH_SECONDS (default
// 60) with a gig load: four layers of 40 voices each with reverb, delay and chorus sends, the
// master limiter on. Reported: "xruns" (the device manager's count, the goal is 0: the server's
// own, "xruns_server", plus the callbacks that overran their period, "xruns_overrun"; the
// server runs without real-time priority here, so a busy machine makes it miss cycles whatever
// the callback costs), the callback's share of each period
// ("cpu_mean_percent", "cpu_max_percent", the device manager's figure sampled every 100 ms) and
// "vs_idle", the mean share over that of BM_JackIdle (the same host with no note, 10 s).
#include "BenchRunner.h"
#include "devices/AudioDeviceHost.h"
#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"
#include "support/JackDummyServer.h"
#include "support/SyntheticInstrument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr double rate = 48000.0;
double idleCpuShare = 0.0;

// A settings folder of its own, removed afterwards.
struct TempFolder
{
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("mvs-bench-" + juce::Uuid().toString());
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File child(const juce::String& name) const { return folder.getChildFile(name); }
};

void initialiseJuce()
{
    // The benchmark runner holds the framework for the whole run; the benchmark's thread is the
    // message thread, and nothing here needs the loop pumped.
    jassert(juce::MessageManager::getInstanceWithoutCreating() != nullptr);
}

juce::MidiMessage stamped(juce::MidiMessage message)
{
    message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
    return message;
}

// A one-second looping sine, so held notes sound for the whole run.
std::shared_ptr<mvs::Instrument> loopedSine()
{
    auto instrument = mvs::test::makeLoopedSine(static_cast<int>(rate), rate / 220.0, 8000.0, rate);
    instrument->regions[0].ampEnv.release = 1.0f;
    return instrument;
}

void setPlain(juce::RangedAudioParameter* parameter, float value)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

struct MidiRig
{
    TempFolder folder;
    mvs::PlayerProcessor processor;
    mvs::AppSettings settings { folder.child("settings.json") };
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<mvs::MidiManager> manager;
    juce::MidiBuffer drained;

    MidiRig()
    {
        player.getMidiMessageCollector().reset(rate);
        mvs::MidiManager::DeviceAccess access;
        access.listDevices = [] { return juce::Array<juce::MidiDeviceInfo> { juce::MidiDeviceInfo("Teclado", "kbd") }; };
        access.setDeviceEnabled = [](const juce::String&, bool) {};
        manager = std::make_unique<mvs::MidiManager>(deviceManager, player, processor, settings, access);
        manager->setDeviceChannel("kbd", 3);
        manager->setInputChannel(3);
    }

    // Empties the collector now and then, as the audio thread does every block.
    void drainEvery(int& count)
    {
        if (++count % 64 != 0)
            return;
        drained.clear();
        player.getMidiMessageCollector().removeNextBlockOfMessages(drained, 256);
    }
};

double collectorSecondsPerMessage = 0.0;

void BM_MidiCollectorOnly(benchmark::State& state)
{
    initialiseJuce();
    MidiRig rig;
    const auto note = stamped(juce::MidiMessage::noteOn(3, 60, (juce::uint8) 100));
    int count = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        rig.player.handleIncomingMidiMessage(nullptr, note);
        rig.drainEvery(count);
    }
    collectorSecondsPerMessage = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                                 / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_MidiCollectorOnly);

void BM_MidiRoute(benchmark::State& state)
{
    initialiseJuce();
    MidiRig rig;
    const juce::String keyboard("kbd");
    const auto note = stamped(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100));
    int count = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        rig.manager->routeIncomingMessage(&keyboard, note);
        rig.drainEvery(count);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                           / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    if (collectorSecondsPerMessage > 0.0)
        state.counters["vs_collector"] = seconds / collectorSecondsPerMessage;
}
BENCHMARK(BM_MidiRoute);

void runJack(benchmark::State& state, int seconds, bool gig)
{
    initialiseJuce();
    mvs::test::JackDummyServer jack(48000, 256);
    if (!jack.isRunning())
    {
        state.SkipWithError(("no JACK server: " + jack.log()).c_str());
        return;
    }
    mvs::test::ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack.name());
    TempFolder folder;
    mvs::PlayerProcessor processor;
    mvs::AppSettings settings(folder.child("settings.json"));

    const auto instrument = loopedSine();
    for (int l = 0; l < 4 && gig; ++l)
    {
        processor.engine.setLayerInstrument(l, instrument);
        const auto& p = processor.params.layers[static_cast<size_t>(l)];
        setPlain(p.volume, -18.0f);
        setPlain(p.reverb, 30.0f);
        setPlain(p.delay, 20.0f);
        setPlain(p.chorus, 25.0f);
    }
    setPlain(processor.params.masterChorus, 30.0f);
    if (processor.params.masterLimiter != nullptr)
        processor.params.masterLimiter->setValueNotifyingHost(1.0f);

    mvs::AudioDeviceHost host(processor, settings);
    host.midiDeviceAccess.listDevices = [] { return juce::Array<juce::MidiDeviceInfo>(); };
    host.midiDeviceAccess.setDeviceEnabled = [](const juce::String&, bool) {};
    if (const auto error = host.open(); error.isNotEmpty() || !host.getStatus().isPlaying)
    {
        state.SkipWithError(("device did not open: " + error).toRawUTF8());
        return;
    }
    if (gig)
        for (int n = 0; n < 40; ++n)
            host.midiManager->routeIncomingMessage(nullptr, stamped(juce::MidiMessage::noteOn(1, 36 + n, (juce::uint8) 100)));
    juce::Thread::sleep(500); // attacks settled, effects running
    const auto serverXruns = [&host] {
        auto* device = host.deviceManager.getCurrentAudioDevice();
        return device != nullptr ? std::max(0, device->getXRunCount()) : 0;
    };
    const int xrunsBefore = host.getStatus().xruns;
    const int serverXrunsBefore = serverXruns();

    int voices = 0;
    for (int l = 0; l < mvs::AudioEngine::numLayers; ++l)
        voices += processor.engine.getLayer(l).activeVoices.load();

    double cpuSum = 0.0, cpuMax = 0.0;
    int samples = 0;
    for (auto _ : state)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            juce::Thread::sleep(100);
            const double cpu = host.getStatus().cpu;
            cpuSum += cpu;
            cpuMax = std::max(cpuMax, cpu);
            ++samples;
        }
    }
    const auto status = host.getStatus();
    const double meanShare = samples > 0 ? cpuSum / samples : 0.0;
    state.counters["xruns"] = status.xruns - xrunsBefore;
    // Of those, the server's own (a cycle the server could not schedule in time) ...
    state.counters["xruns_server"] = serverXruns() - serverXrunsBefore;
    // ... and the callbacks that took longer than their period.
    state.counters["xruns_overrun"] = (status.xruns - xrunsBefore) - (serverXruns() - serverXrunsBefore);
    state.counters["cpu_mean_percent"] = 100.0 * meanShare;
    state.counters["cpu_max_percent"] = 100.0 * cpuMax;
    state.counters["voices"] = voices;
    state.counters["seconds"] = seconds;
    if (!gig)
        idleCpuShare = meanShare;
    else if (idleCpuShare > 0.0)
        state.counters["vs_idle"] = meanShare / idleCpuShare;
}

int jackSeconds()
{
    return mvs::bench::fixedRunSeconds(60);
}

void BM_JackIdle(benchmark::State& state) { runJack(state, std::min(10, jackSeconds()), false); }
BENCHMARK(BM_JackIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_JackGig(benchmark::State& state) { runJack(state, jackSeconds(), true); }
BENCHMARK(BM_JackGig)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace
