#include "engine/PadPlayer.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace mvs
{
namespace
{
constexpr double outputRate = 48000.0;
constexpr int blockSize = 480;

using Generator = std::function<double(int channel, int frame, int frames)>;

std::shared_ptr<PadFile> makePad(int frames, double rate, int channels, const Generator& value)
{
    auto pad = std::make_shared<PadFile>();
    pad->name = "pad";
    pad->sampleRate = rate;
    pad->sample.allocate(false, channels, frames);
    pad->sample.sampleRate = 44100.0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            pad->sample.int16Data[(size_t) c * frames + i] =
                (std::int16_t) std::lround(std::clamp(value(c, i, frames), -1.0, 32767.0 / 32768.0) * 32768.0);
    return pad;
}

// A stereo pad holding constant levels (exact in 16 bits: multiples of 1/32768).
std::shared_ptr<PadFile> constantPad(double left, double right, int frames = 48000 * 4)
{
    return makePad(frames, outputRate, 2, [=](int c, int, int) { return c == 0 ? left : right; });
}

struct Rendered
{
    std::vector<float> left, right;
};

// Renders `seconds` of pads output in fixed blocks, as the engine's sub-blocks would.
Rendered render(PadPlayer& player, double seconds, int block = blockSize)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto total = (size_t) std::llround(seconds * outputRate);
    Rendered out { std::vector<float>(total, 0.0f), std::vector<float>(total, 0.0f) };
    for (size_t start = 0; start < total; start += (size_t) block)
    {
        const int n = (int) std::min<size_t>((size_t) block, total - start);
        player.process(out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}

size_t at(double seconds) { return (size_t) std::llround(seconds * outputRate); }

struct Player
{
    PadPlayer player;
    std::vector<std::shared_ptr<const PadFile>> retired;

    explicit Player(float volumeDb = 0.0f)
    {
        player.volume = volumeDb;
        player.setRetiredSink([this](std::shared_ptr<const PadFile> p) { retired.push_back(std::move(p)); });
        player.prepare(outputRate);
    }
};
} // namespace

TEST(PadPlayer, FadesInAndCrossfadesOverTwoSeconds)
{
    Player p;
    const auto a = constantPad(0.5, 0.0);
    const auto b = constantPad(0.0, 0.5);
    EXPECT_EQ(p.player.currentKey.load(), -1);

    p.player.setPad(a, 3);
    auto out = render(p.player, 3.0);
    EXPECT_EQ(p.player.currentKey.load(), 3);
    EXPECT_TRUE(p.player.playing.load());
    const std::pair<double, float> fadeIn[] = { { 0.0, 0.0f }, { 0.5, 0.125f }, { 1.0, 0.25f }, { 1.5, 0.375f },
                                                { 2.0, 0.5f }, { 2.9, 0.5f } };
    for (const auto& [t, level] : fadeIn)
    {
        EXPECT_NEAR(out.left[at(t)], level, 1e-3) << t;
        EXPECT_EQ(out.right[at(t)], 0.0f) << t;
    }

    p.player.setPad(b, 5);
    ASSERT_EQ(p.retired.size(), 1u);
    EXPECT_EQ(p.retired[0], a);
    out = render(p.player, 3.0);
    EXPECT_EQ(p.player.currentKey.load(), 5);
    for (const double t : { 0.0, 0.5, 1.0, 1.5, 2.0, 2.5 })
    {
        const float outGain = (float) std::max(0.0, 1.0 - t / 2.0);
        const float inGain = (float) std::min(1.0, t / 2.0);
        EXPECT_NEAR(out.left[at(t)], 0.5f * outGain, 1e-3) << t;
        EXPECT_NEAR(out.right[at(t)], 0.5f * inGain, 1e-3) << t;
    }

    // No recording fades everything out and leaves no key.
    p.player.setPad(nullptr, -1);
    out = render(p.player, 2.5);
    EXPECT_EQ(p.player.currentKey.load(), -1);
    EXPECT_NEAR(out.right[at(1.0)], 0.25f, 1e-3);
    EXPECT_EQ(out.right[at(2.1)], 0.0f);
    EXPECT_FALSE(p.player.playing.load());
    EXPECT_EQ(p.retired.size(), 2u);
    EXPECT_EQ(p.player.getCurrent(), nullptr);
}

TEST(PadPlayer, FourthRecordingCutsTheQuietestSlot)
{
    Player p;
    const auto a = constantPad(0.1, 0.0);
    const auto b = constantPad(0.2, 0.0);
    const auto c = constantPad(0.4, 0.0);
    const auto d = constantPad(0.05, 0.0);

    p.player.setPad(a, 0);
    render(p.player, 2.5); // a at full level
    p.player.setPad(b, 1);
    render(p.player, 0.5); // a 0.75 falling, b 0.25 rising
    p.player.setPad(c, 2);
    render(p.player, 0.1); // a 0.70, b 0.20, c 0.05
    p.player.setPad(d, 3); // every slot is taken: c, the quietest, goes at once
    const auto out = render(p.player, 0.1);

    for (const double t : { 0.0, 0.05, 0.09 })
    {
        const double step = t / 2.0;
        const double expected = 0.1 * (0.70 - step) + 0.2 * (0.20 - step) + 0.05 * step;
        EXPECT_NEAR(out.left[at(t)], expected, 2e-3) << t; // c would add 0.4 * (0.05 - step)
    }
    EXPECT_EQ(p.player.currentKey.load(), 3);
}

TEST(PadPlayer, SixtySecondRecordingLoopsEvery58AndAHalfSeconds)
{
    // Each value names its position: a ramp over the whole recording.
    constexpr int frames = 48000 * 60;
    const auto pad = makePad(frames, 48000.0, 1, [](int, int i, int n) { return -0.9 + 1.8 * i / n; });
    const auto value = [&](double seconds)
    { return pad->sample.int16Data[(size_t) std::llround(seconds * 48000.0)] / 32768.0f; };

    Player p;
    p.player.setPad(pad, 7);
    const auto out = render(p.player, 125.0);

    struct Case
    {
        double outputTime;
        double recordingTime;
    };
    const Case plain[] = {
        { 10.0, 10.0 }, { 58.0, 58.0 },   // first pass
        { 60.0, 1.5 },  { 61.0, 2.5 },    // re-entered 1.5 s in
        { 100.0, 41.5 }, { 116.5, 58.0 }, // second pass, 58.5 s later
        { 118.5, 1.5 }, { 120.0, 3.0 },   // third pass
    };
    for (const auto& c : plain)
    {
        EXPECT_NEAR(out.left[at(c.outputTime)], value(c.recordingTime), 1e-6) << c.outputTime;
        EXPECT_EQ(out.left[at(c.outputTime)], out.right[at(c.outputTime)]); // mono on both sides
    }

    // Over the last 1.5 s the beginning fades in while the end fades out.
    for (const double w : { 0.25, 0.5, 0.75 })
    {
        const double t = 58.5 + 1.5 * w;
        const double expected = w * value(1.5 * w) + (1.0 - w) * value(t);
        EXPECT_NEAR(out.left[at(t)], expected, 1e-4) << t;
        EXPECT_NEAR(out.left[at(t + 58.5)], expected, 1e-4) << t + 58.5;
    }
}

TEST(PadPlayer, LoopSeamHasNoClick)
{
    // A ramp from -0.5 to +0.5 plus a tone: start and end differ by a whole unit, so any
    // seam without a matching crossfade steps far beyond what the tone itself moves.
    struct Case
    {
        double seconds;
        double rate;
    };
    const Case cases[] = { { 10.0, 48000.0 }, { 2.0, 48000.0 }, { 2.0, 44100.0 },
                           { 1.0, 96000.0 },  { 0.03, 48000.0 }, { 0.5, 22050.0 } };
    for (const auto& c : cases)
    {
        const int frames = (int) std::lround(c.seconds * c.rate);
        const auto pad = makePad(frames, c.rate, 2,
                                 [&](int ch, int i, int n)
                                 { return -0.5 + (double) i / n + 0.2 * std::sin(2.0 * M_PI * 110.0 * i / c.rate + ch); });
        Player p;
        p.player.setPad(pad, 0);
        // Past the fade-in, then at least two and a half loops.
        const double loopSeconds = (frames - std::min(std::trunc(c.rate * 1.5), (double) (frames / 2))) / c.rate;
        const auto out = render(p.player, 2.0 + 2.5 * loopSeconds + 0.5);

        const double toneStep = 0.2 * 2.0 * M_PI * 110.0 / outputRate;
        double worst = 0.0;
        for (size_t i = at(2.0) + 1; i < out.left.size(); ++i)
            worst = std::max({ worst, (double) std::abs(out.left[i] - out.left[i - 1]),
                               (double) std::abs(out.right[i] - out.right[i - 1]) });
        EXPECT_LT(worst, toneStep * 1.5 + 4.0 / (frames / 2.0)) << c.seconds << " s at " << c.rate;
    }
}

TEST(PadPlayer, PlaysAtTheRecordingsOwnRate)
{
    // 441 Hz recorded at 44.1 kHz stays 441 Hz on a 48 kHz output.
    const auto pad = makePad(44100 * 8, 44100.0, 1, [](int, int i, int) { return 0.5 * std::sin(2.0 * M_PI * 441.0 * i / 44100.0); });
    Player p;
    p.player.setPad(pad, 0);
    const auto out = render(p.player, 3.1);
    int crossings = 0;
    for (size_t i = at(2.0) + 1; i <= at(3.0); ++i)
        if ((out.left[i - 1] < 0.0f) != (out.left[i] < 0.0f))
            ++crossings;
    EXPECT_NEAR(crossings, 882, 2);
}

TEST(PadPlayer, VolumeRampsOverOneBlockAndSilencesAtMinus40)
{
    struct Case
    {
        float volumeDb;
        float target; // gain after the ramp
    };
    const Case cases[] = { { -20.0f, 0.1f }, { 6.0f, 1.9952623f }, { -39.0f, 0.011220185f },
                           { -40.0f, 0.0f }, { -60.0f, 0.0f } };
    for (const auto& c : cases)
    {
        Player p;
        p.player.setPad(constantPad(0.5, 0.25), 1);
        render(p.player, 2.1);
        p.player.volume = c.volumeDb;
        const auto ramp = render(p.player, blockSize / outputRate);
        for (const int i : { 0, blockSize / 2, blockSize - 1 })
        {
            const float g = 1.0f + (float) i * (c.target - 1.0f) / blockSize;
            EXPECT_NEAR(ramp.left[(size_t) i], 0.5f * g, 1e-5) << c.volumeDb << " dB, sample " << i;
            EXPECT_NEAR(ramp.right[(size_t) i], 0.25f * g, 1e-5) << c.volumeDb << " dB, sample " << i;
        }
        const auto after = render(p.player, 0.05);
        EXPECT_NEAR(after.left.back(), 0.5f * c.target, 1e-5) << c.volumeDb;
        if (c.target == 0.0f)
        {
            EXPECT_EQ(*std::max_element(after.left.begin(), after.left.end()), 0.0f) << c.volumeDb;
        }
        EXPECT_TRUE(p.player.playing.load()) << c.volumeDb;
    }
}

TEST(PadPlayer, SilentPadsKeepRunning)
{
    const auto pad = makePad(48000 * 20, 48000.0, 1, [](int, int i, int n) { return -0.9 + 1.8 * i / n; });
    Player p(-60.0f);
    p.player.setPad(pad, 2);
    render(p.player, 5.0); // silent, yet fading in and advancing
    p.player.volume = 0.0f;
    const auto out = render(p.player, 1.0);
    const auto index = at(5.5);
    EXPECT_NEAR(out.left[at(0.5)], pad->sample.int16Data[index] / 32768.0f, 1e-6);
}

TEST(PadPlayer, ShortRecordingIsNotPlayedButTakesTheKey)
{
    Player p;
    p.player.setPad(constantPad(0.5, 0.5), 4);
    render(p.player, 2.5);
    p.player.setPad(constantPad(0.3, 0.3, 1000), 9);
    const auto out = render(p.player, 2.5);
    EXPECT_EQ(p.player.currentKey.load(), 9);
    EXPECT_NEAR(out.left[at(1.0)], 0.25f, 1e-3); // the old one fades out, nothing fades in
    EXPECT_EQ(out.left[at(2.2)], 0.0f);
    EXPECT_FALSE(p.player.playing.load());

    p.player.setPad(constantPad(0.3, 0.3, 1001), 10);
    render(p.player, 0.1);
    EXPECT_TRUE(p.player.playing.load());
}

// An audio restart (a device reopened or switched) prepares the player again while the
// session still shows the key: the pad of that key goes on, faded in again, at the new rate.
TEST(PadPlayer, PrepareKeepsTheCurrentPadPlayingAndDropsTheOneFadingOut)
{
    Player p;
    p.player.setPad(constantPad(0.5, 0.5), 6);
    render(p.player, 3.0); // fully faded in
    p.player.prepare(outputRate);
    EXPECT_TRUE(p.player.playing.load());
    auto out = render(p.player, 2.5);
    EXPECT_LT(out.left[at(0.1)], 0.1f) << "fades in again";
    EXPECT_NEAR(out.left[at(2.2)], 0.5f, 1e-3);
    EXPECT_EQ(p.player.currentKey.load(), 6);
    EXPECT_TRUE(p.player.playing.load());

    // Mid-crossfade: the new key's pad stays, the old one is gone after the restart.
    p.player.setPad(constantPad(0.25, 0.25), 7);
    render(p.player, 1.0);
    p.player.prepare(outputRate);
    out = render(p.player, 2.5);
    EXPECT_NEAR(out.left[at(2.2)], 0.25f, 1e-3);
    EXPECT_EQ(p.player.currentKey.load(), 7);

    // Faded out (no key): nothing comes back.
    p.player.setPad(nullptr, -1);
    render(p.player, 2.5);
    p.player.prepare(outputRate);
    EXPECT_FALSE(p.player.playing.load());
    out = render(p.player, 1.0);
    EXPECT_EQ(*std::max_element(out.left.begin(), out.left.end()), 0.0f);
}

TEST(PadPlayer, WithoutASinkDisplacedRecordingsOutliveTheirSlots)
{
    PadPlayer player;
    player.volume = 0.0f;
    player.prepare(outputRate);
    std::weak_ptr<const PadFile> first;
    {
        auto a = constantPad(0.5, 0.5);
        first = a;
        player.setPad(std::move(a), 0);
    }
    render(player, 1.0);
    player.setPad(constantPad(0.2, 0.2), 1);
    render(player, 2.5); // the audio side has let go of the first recording by now
    EXPECT_FALSE(first.expired()) << "the audio thread dropped the last reference";
    player.setPad(constantPad(0.1, 0.1), 2); // a later hand-over frees it, on this thread
    EXPECT_TRUE(first.expired());
}

TEST(PadPlayerConcurrency, SwitchingPadsNeverAllocatesOrFreesOnTheAudioThread)
{
    std::atomic<std::thread::id> audioThread;
    std::atomic<int> freedOnAudioThread { 0 };
    const auto makeTracked = [&](double level)
    {
        auto* raw = new PadFile(*constantPad(level, level, 20000));
        return std::shared_ptr<const PadFile>(raw, [&](const PadFile* p)
                                              {
                                                  if (std::this_thread::get_id() == audioThread.load())
                                                      ++freedOnAudioThread;
                                                  delete p;
                                              });
    };

    PadPlayer player;
    player.prepare(outputRate);
    // The owner's pool: keeps each displaced recording until nothing else holds it.
    std::vector<std::shared_ptr<const PadFile>> pool;
    player.setRetiredSink([&](std::shared_ptr<const PadFile> p) { pool.push_back(std::move(p)); });

    std::atomic<bool> stop { false };
    std::atomic<int> blocksRendered { 0 };
    std::atomic<std::int64_t> audioAllocations { -1 };
    std::thread audio(
        [&]
        {
            audioThread = std::this_thread::get_id();
            const juce::ScopedNoDenormals noDenormals;
            std::vector<float> left(64), right(64);
            test::AllocationCounter counter;
            for (int block = 0; !stop.load(); ++block)
            {
                player.volume = (block / 1000) % 2 == 0 ? -6.0f : -50.0f;
                player.process(left.data(), right.data(), 64);
                blocksRendered.store(block + 1);
            }
            audioAllocations = counter.allocations();
        });

    // A switch every 700 blocks (0.93 s of audio) or more, so fades finish and slots empty or get
    // cut; every fifth period adds a burst of switches as fast as they go.
    const auto freeUnused = [&]
    {
        pool.erase(std::remove_if(pool.begin(), pool.end(), [](const auto& p) { return p.use_count() <= 1; }),
                   pool.end());
    };
    // Waits until the audio side has rendered `blocks` more blocks from now.
    const auto waitForBlocks = [&](int blocks)
    {
        const int mark = blocksRendered.load();
        while (blocksRendered.load() < mark + blocks)
        {
            freeUnused();
            std::this_thread::yield();
        }
    };
    constexpr int periods = 40;
    int switches = 0;
    for (int period = 0; period < periods; ++period)
    {
        waitForBlocks(700);
        for (int n = 0; n < (period % 5 == 4 ? 20 : 1); ++n, ++switches)
            player.setPad(makeTracked(0.1 + 0.05 * (switches % 12)), switches % 12);
        freeUnused();
    }
    player.setPad(nullptr, -1);
    waitForBlocks(4 * 700); // every slot has faded out
    stop = true;
    audio.join();
    freeUnused();

    EXPECT_EQ(audioAllocations.load(), 0);
    EXPECT_EQ(freedOnAudioThread.load(), 0);
    EXPECT_FALSE(player.playing.load());
    EXPECT_TRUE(pool.empty()); // every displaced recording was let go of by the audio side
}
} // namespace mvs
