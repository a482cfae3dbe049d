// Paint cost of the controls that repaint most: the level meter (every 33 ms while a level
// moves, up to 21 on screen) and the header, at the main screen's sizes. Each meter figure is
// read against BM_MeterBaselineRoundedRects, the same segments drawn with JUCE's own rounded
// rectangles, measured in the same run; allocs_per_paint counts operator new calls.
#include "ui/controls/HeaderComponent.h"
#include "ui/controls/LevelMeterComponent.h"
#include "ui/controls/Theme.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local long allocations = 0;

// The benchmarks' main holds the framework (support/BenchRunner.h).
void initialiseJuce()
{
    jassert(juce::MessageManager::getInstanceWithoutCreating() != nullptr);
}

struct MeterSize
{
    const char* name;
    int channels, segments, width, height;
};
const MeterSize meterSizes[] = {
    { "layer_row", 1, 18, 12, 180 },
    { "mixer_strip", 1, 20, 14, 420 },
    { "master", 2, 22, 28, 640 },
};

// Levels that keep every segment busy: both columns half lit with a held peak above.
void setLevels(std::atomic<float>* levels)
{
    levels[0].store(0.9f);
    levels[1].store(0.2f);
}

void BM_LevelMeterPaint(benchmark::State& state)
{
    initialiseJuce();
    const auto& size = meterSizes[state.range(0)];
    std::atomic<float> levels[2];
    setLevels(levels);
    mvs::LevelMeterComponent meter(levels, size.channels, size.segments);
    meter.setSize(size.width, size.height);
    meter.tick();
    levels[0].store(0.03f);
    for (int i = 0; i < 6; ++i)
        meter.tick();

    juce::Image image(juce::Image::ARGB, size.width, size.height, true);
    juce::Graphics g(image);
    meter.paint(g);
    const long before = allocations;
    for (auto _ : state)
    {
        meter.paint(g);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_paint"] = static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
    state.SetLabel(size.name);
}
BENCHMARK(BM_LevelMeterPaint)->DenseRange(0, 2);

// The same picture drawn the plain way: Graphics::fillRoundedRectangle for the background and
// every segment (a path and an edge table each).
void BM_MeterBaselineRoundedRects(benchmark::State& state)
{
    initialiseJuce();
    const auto& size = meterSizes[state.range(0)];
    juce::Image image(juce::Image::ARGB, size.width, size.height, true);
    juce::Graphics g(image);
    const float w = (float) size.width, h = (float) size.height;
    const float t = (w - 2.0f * (float) (size.channels - 1)) / (float) size.channels;
    const float L = (h - 4.0f) / (float) size.segments;
    const long before = allocations;
    for (auto _ : state)
    {
        g.setColour(mvs::theme::fillDark);
        g.fillRoundedRectangle(0.0f, 0.0f, w, h, 3.0f);
        for (int c = 0; c < size.channels; ++c)
            for (int s = 0; s < size.segments; ++s)
            {
                g.setColour(s < size.segments / 2 ? mvs::theme::brightGreen : mvs::theme::brightGreen.withAlpha((juce::uint8) 0x1F));
                g.fillRoundedRectangle((float) c * (t + 2.0f) + 1.5f, (float) (size.segments - 1 - s) * L + 2.5f, t - 3.0f,
                                       juce::jmax(L - 1.5f, 1.0f), 1.0f);
            }
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_paint"] = static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
    state.SetLabel(size.name);
}
BENCHMARK(BM_MeterBaselineRoundedRects)->DenseRange(0, 2);

struct HeaderSize
{
    const char* name;
    int width, height;
    bool compact;
};
const HeaderSize headerSizes[] = {
    { "standalone_1536x100", 1536, 100, false },
    { "plugin_1280x100", 1280, 100, false },
    { "compact_1024x60", 1024, 60, true },
};

// A repaint of the header as the screen asks for it (its picture is already drawn).
void BM_HeaderPaint(benchmark::State& state)
{
    initialiseJuce();
    const auto& size = headerSizes[state.range(0)];
    mvs::HeaderComponent header;
    header.compact = size.compact;
    header.setSize(size.width, size.height);
    juce::Image image(juce::Image::RGB, size.width, size.height, false);
    juce::Graphics g(image);
    header.paint(g);
    const long before = allocations;
    for (auto _ : state)
    {
        header.paint(g);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_paint"] = static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
    state.SetLabel(size.name);
}
BENCHMARK(BM_HeaderPaint)->DenseRange(0, 2);

// The header's first paint after a resize or a change of form: the whole picture drawn.
void BM_HeaderRedraw(benchmark::State& state)
{
    initialiseJuce();
    const auto& size = headerSizes[state.range(0)];
    mvs::HeaderComponent header;
    header.compact = size.compact;
    juce::Image image(juce::Image::RGB, size.width, size.height, false);
    juce::Graphics g(image);
    int i = 0;
    const long before = allocations;
    for (auto _ : state)
    {
        header.setSize(size.width - (++i & 1), size.height); // a new size redraws the picture
        header.paint(g);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_paint"] = static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
    state.SetLabel(size.name);
}
BENCHMARK(BM_HeaderRedraw)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
} // namespace

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
