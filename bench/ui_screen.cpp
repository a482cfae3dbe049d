// What the layer rows, mixer strips and master views cost the message thread while ten layers
// sound: their timers (250 ms rows and strips, 100 ms master, 33 ms meters) and the repaints
// they cause, in windows on the display (run under Xvfb or a desktop). Each figure is the
// message thread's CPU time per second of wall time, in percent of one core, read against a
// baseline measured in the same run: the same windows without the views. The goal for rows,
// strips and master together is under 2 % of a core.
//
// BM_PaintAllocations counts the heap allocations of one paint of each view with JUCE's
// software renderer (the views' own code builds no texts, paths or fonts there; what is left
// is JUCE's rasteriser and text layout).
#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "storage/PresetManager.h"
#include "support/SyntheticInstrument.h"
#include "ui/controls/MvsLookAndFeel.h"
#include "ui/screen/layers/LayerComponent.h"
#include "ui/screen/layers/MixerStripComponent.h"
#include "ui/screen/master/MasterComponent.h"
#include "ui/screen/master/MasterStripComponent.h"

#include "BenchRunner.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <new>
#include <thread>

namespace
{
// Heap allocations on the thread that enabled counting.
thread_local bool countAllocations = false;
thread_local std::int64_t allocationCount = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (countAllocations)
        ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1.0e-9;
}

void initialiseJuce()
{
    static const bool tolerant = (mvs::bench::tolerateXErrors(), true);
    juce::ignoreUnused(tolerant);
}

std::shared_ptr<mvs::Instrument> sineInstrument() { return mvs::test::makeLoopedSine(48000, 100.0, 9000.0, rate); }

// The session with ten sounding layers and an audio thread paced like a real device: one
// 512-sample block every 10.7 ms; every 300 ms the chord is struck again at another velocity,
// so the meters keep moving.
struct Session
{
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("mvs-bench-screen-" + juce::Uuid().toString());
    mvs::PlayerProcessor processor;
    mvs::AppSettings settings { folder.getChildFile("settings.json") };
    mvs::PresetManager presets { folder.getChildFile("Presets") };
    std::unique_ptr<mvs::SessionController> controller;
    std::atomic<bool> running { true };
    std::thread audio;

    Session()
    {
        folder.createDirectory();
        processor.prepareToPlay(rate, block);
        controller = std::make_unique<mvs::SessionController>(processor, presets, settings);
        controller->setLayerCount(10);
        auto instrument = sineInstrument();
        for (int layer = 0; layer < 10; ++layer)
        {
            processor.engine.setLayerInstrument(layer, instrument);
            // A few layers with effects, so FX lights have something to show.
            if (layer % 3 == 0)
                processor.params.layers[static_cast<size_t>(layer)].reverb->setValueNotifyingHost(0.3f);
        }
        audio = std::thread([this] { play(); });
    }

    ~Session()
    {
        running = false;
        audio.join();
        controller.reset();
        folder.deleteRecursively();
    }

    void play()
    {
        juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> buffer(2, block);
        const auto period = std::chrono::microseconds(static_cast<int>(1.0e6 * block / rate));
        auto next = std::chrono::steady_clock::now();
        int blocks = 0;
        while (running)
        {
            juce::MidiBuffer midi;
            if (blocks % 28 == 0)
            {
                const auto velocity = static_cast<juce::uint8>(40 + (blocks / 28) * 37 % 87);
                for (int note : { 48, 55, 60, 64, 67 })
                {
                    midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, velocity), 1);
                }
            }
            buffer.clear();
            processor.processBlock(buffer, midi);
            ++blocks;
            next += period;
            std::this_thread::sleep_until(next);
        }
    }
};

// A window on the display holding the views.
struct Window : juce::Component
{
    explicit Window(int w, int h)
    {
        setOpaque(true);
        setSize(w, h);
        addToDesktop(0);
        setVisible(true);
    }
    ~Window() override { removeFromDesktop(); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF090C10)); }
};

struct Views
{
    explicit Views(Session& s)
    {
        for (int layer = 0; layer < 10; ++layer)
        {
            rows.push_back(std::make_unique<mvs::LayerComponent>(layer, *s.controller));
            strips.push_back(std::make_unique<mvs::MixerStripComponent>(layer, *s.controller));
            rowWindow.addAndMakeVisible(*rows.back());
            rows.back()->setBounds(layer * 150, 0, 150, 560);
            rows.back()->setLayoutMode(1);
            stripWindow.addAndMakeVisible(*strips.back());
            strips.back()->setBounds(layer * 100, 0, 100, 420);
        }
        master = std::make_unique<mvs::MasterComponent>(s.processor);
        rowWindow.addAndMakeVisible(*master);
        master->setBounds(1500, 0, 240, 560);
        overlayMaster = std::make_unique<mvs::MasterComponent>(s.processor); // hidden, as on the main screen
        overlayMaster->layoutVariant = mvs::MasterLayout::detail;
        overlayMaster->setSize(952, 580);
        masterStrip = std::make_unique<mvs::MasterStripComponent>(s.processor);
        stripWindow.addAndMakeVisible(*masterStrip);
        masterStrip->setBounds(1000, 0, 100, 420);
    }

    Window rowWindow { 1740, 560 };
    Window stripWindow { 1100, 420 };
    std::vector<std::unique_ptr<mvs::LayerComponent>> rows;
    std::vector<std::unique_ptr<mvs::MixerStripComponent>> strips;
    std::unique_ptr<mvs::MasterComponent> master, overlayMaster;
    std::unique_ptr<mvs::MasterStripComponent> masterStrip;
};

struct LookAndFeel
{
    LookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel(&lnf); }
    ~LookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
    mvs::MvsLookAndFeel lnf;
};

// Runs the real dispatch loop (blocking in the display's poll, as the program does) through the
// given phases in turn: each phase runs its set-up, lets the loop settle for a second, then
// measures the message thread's CPU time over `seconds`. Returns each phase's share of one
// core, in percent.
std::vector<double> messageThreadLoads(std::vector<std::function<void()>> setUps, int seconds)
{
    struct Run
    {
        std::vector<std::function<void()>> setUps;
        int seconds = 0;
        std::vector<double> loads;
        size_t phase = 0;
        double cpuStart = 0.0, wallStart = 0.0;

        void startPhase()
        {
            if (phase == setUps.size())
            {
                juce::MessageManager::getInstance()->stopDispatchLoop();
                return;
            }
            setUps[phase]();
            juce::Timer::callAfterDelay(1000, [this] { startMeasuring(); });
        }
        void startMeasuring()
        {
            cpuStart = threadCpuSeconds();
            wallStart = juce::Time::getMillisecondCounterHiRes();
            juce::Timer::callAfterDelay(seconds * 1000, [this] { endPhase(); });
        }
        void endPhase()
        {
            const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
            loads.push_back(100.0 * (threadCpuSeconds() - cpuStart) / std::max(wall, 1.0e-3));
            ++phase;
            startPhase();
        }
    } run { std::move(setUps), seconds };
    juce::MessageManager::callAsync([&run] { run.startPhase(); });
    juce::MessageManager::getInstance()->runDispatchLoop();
    return run.loads;
}

// The dispatch loop stops for good once asked to, so everything is measured in one run: first
// the two windows empty (the baseline), then holding every view as the main screen does (all
// ten rows, ten strips, the master, the master strip and the hidden overlay master exist and
// tick), showing the rows and the master, then showing the strips and the master strip, then
// showing both sets at once (no screen does; the worst case).
void BM_RowsStripsAndMasterTimers(benchmark::State& state)
{
    initialiseJuce();
    LookAndFeel lnf;
    Session session;
    std::unique_ptr<Window> rowWindow, stripWindow;
    std::unique_ptr<Views> views;
    const int seconds = mvs::bench::fixedRunSeconds(static_cast<int>(state.range(0)));
    const auto show = [&views](bool rows, bool strips)
    {
        for (auto& row : views->rows)
            row->setVisible(rows);
        views->master->setVisible(rows);
        for (auto& strip : views->strips)
            strip->setVisible(strips);
        views->masterStrip->setVisible(strips);
    };
    std::vector<double> loads;
    for (auto _ : state)
    {
        loads = messageThreadLoads({ [&]
                                     {
                                         rowWindow = std::make_unique<Window>(1740, 560);
                                         stripWindow = std::make_unique<Window>(1100, 420);
                                     },
                                     [&]
                                     {
                                         rowWindow.reset();
                                         stripWindow.reset();
                                         views = std::make_unique<Views>(session);
                                         show(true, false);
                                     },
                                     [&] { show(false, true); },
                                     [&] { show(true, true); } },
                                   seconds);
        state.SetIterationTime(4.0 * (seconds + 1.0));
    }
    views.reset();
    if (loads.size() == 4)
    {
        state.counters["baseline_pct"] = loads[0];
        state.counters["rows_shown_pct"] = loads[1] - loads[0];
        state.counters["strips_shown_pct"] = loads[2] - loads[0];
        state.counters["both_shown_pct"] = loads[3] - loads[0];
    }
}

// One paint of a view with the software renderer: the whole view (a status change), or only
// under its meter (what every meter tick repaints, 30 times a second while a layer sounds).
template <typename View>
void paintAllocations(benchmark::State& state, View& view, juce::Rectangle<int> meterArea)
{
    const bool underMeterOnly = state.range(0) != 0;
    juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    {
        juce::Graphics g(image);
        view.paintEntireComponent(g, false); // first paint: glyph and typeface caches fill
    }
    std::int64_t allocations = 0, paints = 0;
    for (auto _ : state)
    {
        juce::Graphics g(image);
        if (underMeterOnly)
            g.reduceClipRegion(meterArea);
        countAllocations = true;
        allocationCount = 0;
        view.paint(g);
        countAllocations = false;
        allocations += allocationCount;
        ++paints;
    }
    state.counters["allocs_per_paint"] = static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(paints, 1));
}

juce::Rectangle<int> meterOf(juce::Component& view)
{
    auto* meter = view.findChildWithID("meter");
    return meter != nullptr ? meter->getBounds() : juce::Rectangle<int> {};
}

void BM_PaintAllocations_LayerRow(benchmark::State& state)
{
    initialiseJuce();
    LookAndFeel lnf;
    Session session;
    mvs::LayerComponent row(0, *session.controller);
    row.setSize(240, 560);
    paintAllocations(state, row, meterOf(row));
}

void BM_PaintAllocations_MixerStrip(benchmark::State& state)
{
    initialiseJuce();
    LookAndFeel lnf;
    Session session;
    mvs::MixerStripComponent strip(0, *session.controller);
    strip.setSize(100, 420);
    paintAllocations(state, strip, meterOf(strip));
}

void BM_PaintAllocations_Master(benchmark::State& state)
{
    initialiseJuce();
    LookAndFeel lnf;
    Session session;
    mvs::MasterComponent master(session.processor);
    master.setSize(240, 560);
    paintAllocations(state, master, meterOf(master));
}

void BM_PaintAllocations_MasterStrip(benchmark::State& state)
{
    initialiseJuce();
    LookAndFeel lnf;
    Session session;
    mvs::MasterStripComponent strip(session.processor);
    strip.setSize(100, 420);
    paintAllocations(state, strip, meterOf(strip));
}
} // namespace

BENCHMARK(BM_RowsStripsAndMasterTimers)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PaintAllocations_LayerRow)->ArgName("underMeterOnly")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintAllocations_MixerStrip)->ArgName("underMeterOnly")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintAllocations_Master)->ArgName("underMeterOnly")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintAllocations_MasterStrip)->ArgName("underMeterOnly")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
