/*
 * Checks how PadLibrary::decodePadFile turns audio files into pads of planar 16-bit data. Each
 * test puts a file into a temporary folder, either a generated signal or something deliberately
 * broken, passes it to DecodeFixture::decode and compares the pad with values worked out from the
 * source. A null pad means the file was refused. The cases run from sample conversion and channel
 * choice to length limits, a header that overstates its data, an exit request and an MP3 made by
 * an external encoder.
 */
#include "files/AppSettings.h"
#include "formats/PadLibrary.h"

#include "PadAudioFiles.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mvs
{
namespace
{
using test::TempFolder;

constexpr int frames = 3000;

// The decoder runs on the test thread here; the library's own thread stays idle.
struct DecodeFixture
{
    // Declaration order matters here: the settings file lives in the temporary folder and the
    // library refers to the settings, so each member needs the one before it. Destruction runs the
    // other way, with the folder going last.
    TempFolder temp;
    AppSettings settings { temp.child("settings.json") };
    PadLibrary library { settings, juce::File() };

    std::shared_ptr<PadFile> decode(const juce::File& file) { return library.decodePadFile(file); }
};

std::int16_t at(const PadFile& pad, int channel, int frame)
{
    // Planar layout puts whole channels one after another. In a pad of 3000 frames, frame 5 of
    // channel 1 is element 1 * 3000 + 5 = 3005. The casts keep the product out of int arithmetic.
    return pad.sample.int16Data[(size_t) channel * (size_t) pad.sample.frames + (size_t) frame];
}

// The channel number shifts the phase by one radian, so swapped or mixed channels would miss the
// expected values. A peak of 0.5 stays clear of clipping.
double sineValue(int channel, int i) { return 0.5 * std::sin(0.01 * i + channel); }
} // namespace

TEST(PadDecode, EveryFormatGivesPlanar16BitData)
{
    struct Case
    {
        const char* fileName;
        int formatIndex; // 0 WAV, 1 AIFF, 2 FLAC, 3 Ogg Vorbis
        int bits;
        int channels;
        double rate;
        int tolerance; // in 16-bit steps; lossy codecs get more
    };
    // One 8-bit step is 256 steps at 16 bits, which is why p8.wav is allowed 260. The 24- and
    // 32-bit sources lose only low bits and stay within 1.
    const Case cases[] = {
        { "p16.wav", 0, 16, 2, 48000.0, 1 },   { "p24.wav", 0, 24, 1, 44100.0, 1 },
        { "p32.wav", 0, 32, 2, 96000.0, 1 },   { "p8.wav", 0, 8, 1, 22050.0, 260 },
        { "p16.aiff", 1, 16, 2, 44100.0, 1 },  { "p24.aif", 1, 24, 1, 48000.0, 1 },
        { "p16.flac", 2, 16, 1, 48000.0, 1 },  { "p24.flac", 2, 24, 2, 44100.0, 1 },
        { "p.ogg", 3, 32, 2, 44100.0, 1500 },
    };
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    juce::AudioFormat* formats[] = { &wav, &aiff, &flac, &ogg };

    DecodeFixture fx;
    for (const auto& c : cases)
    {
        const auto file = fx.temp.child(c.fileName);
        ASSERT_TRUE(test::writeGeneratedAudio(*formats[c.formatIndex], file, c.channels, c.rate, c.bits, frames,
                                         sineValue, false, c.formatIndex == 3 ? 8 : 0))
            << c.fileName;
        const auto pad = fx.decode(file);
        ASSERT_NE(pad, nullptr) << c.fileName;
        EXPECT_EQ(pad->sample.channels, c.channels) << c.fileName;
        EXPECT_EQ(pad->sample.frames, frames) << c.fileName;
        EXPECT_FALSE(pad->sample.isFloat);
        EXPECT_EQ(pad->sample.int16Data.size(), (size_t) c.channels * frames);
        EXPECT_EQ(pad->sampleRate, c.rate) << c.fileName;
        EXPECT_EQ(pad->sample.sampleRate, 44100.0);
        EXPECT_EQ(pad->path, file.getFullPathName());
        EXPECT_EQ(pad->name, file.getFileNameWithoutExtension());

        // Keeps the largest error over both loops, so a bad file gives one failure instead of
        // hundreds. Looking at each seventh frame still covers 429 points per channel.
        int worst = 0;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < frames; i += 7)
            {
                const int expected = (int) std::lround(sineValue(ch, i) * 32767.0);
                worst = std::max(worst, std::abs(at(*pad, ch, i) - expected));
            }
        EXPECT_LE(worst, c.tolerance) << c.fileName;
    }
}

TEST(PadDecode, IntegerDataKeepsItsTop16Bits)
{
    // Left-aligned 32-bit values as the reader delivers them for a 24-bit file.
    const int values[] = { 0x12345600, 0x7FFFFF00, -0x12345600, (int) 0x80000000, 0x0000FF00, -0x100 };
    constexpr int n = (int) std::size(values);
    DecodeFixture fx;
    const auto file = fx.temp.child("p24.wav");
    // The few values repeat over 2000 frames because a recording below 1000 frames would be
    // refused before its data could be checked.
    ASSERT_TRUE(test::writeGeneratedWav(file, 1, 48000.0, 24, 2000, [&](int, int i) { return (double) values[i % n]; }, true));
    const auto pad = fx.decode(file);
    ASSERT_NE(pad, nullptr);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(at(*pad, 0, i), (std::int16_t) (values[i] >> 16)) << std::hex << values[i];
}

TEST(PadDecode, FloatDataIsScaledRoundedAndClipped)
{
    // Values are multiplied by 32767, rounded, then limited to the 16-bit range. So 0.5 gives
    // 16383.5 and becomes 16384, and -1.0 gives -32767. The value -32768 is reached just by
    // clipping, as with -1.5.
    const std::pair<double, int> cases[] = {
        { 0.0, 0 },     { 0.5, 16384 },   { -0.25, -8192 }, { 1.0, 32767 }, { -1.0, -32767 },
        { 1.5, 32767 }, { -1.5, -32768 }, { 1000.0, 32767 }, { 1.0 / 32767.0, 1 },
    };
    constexpr int n = (int) std::size(cases);
    DecodeFixture fx;
    const auto file = fx.temp.child("float.wav");
    ASSERT_TRUE(test::writeGeneratedWav(file, 1, 48000.0, 32, 2000, [&](int, int i) { return cases[i % n].first; }));
    const auto pad = fx.decode(file);
    ASSERT_NE(pad, nullptr);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(at(*pad, 0, i), cases[i].second) << cases[i].first;
}

TEST(PadDecode, KeepsTheFirstTwoChannels)
{
    DecodeFixture fx;
    const auto file = fx.temp.child("six.wav");
    // Each channel holds its own constant: 0.1 * 32767 is about 3277 and 0.2 * 32767 about 6553.
    // Folding the other four channels into the pair would move both numbers.
    ASSERT_TRUE(test::writeGeneratedWav(file, 6, 48000.0, 16, 2000, [](int ch, int) { return (ch + 1) * 0.1; }));
    const auto pad = fx.decode(file);
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->sample.channels, 2);
    EXPECT_NEAR(at(*pad, 0, 1000), 3277, 1);
    EXPECT_NEAR(at(*pad, 1, 1000), 6553, 1);
}

TEST(PadDecode, RefusesWhatCannotPlay)
{
    DecodeFixture fx;
    const auto garbage = fx.temp.child("garbage.wav");
    garbage.replaceWithText("RIFF but nothing after it");
    const auto tooShort = fx.temp.child("short.wav");
    // One frame below the shortest length that decodes; the limit.wav case further down sits
    // exactly on it.
    ASSERT_TRUE(test::writeGeneratedWav(tooShort, 1, 48000.0, 16, 999, sineValue));
    const auto folder = fx.temp.child("folder.wav");
    folder.createDirectory();

    for (const auto& file : { garbage, tooShort, folder, fx.temp.child("missing.wav"), juce::File() })
        EXPECT_EQ(fx.decode(file), nullptr) << file.getFullPathName();

    // Exactly 1000 frames decode; delivery is what refuses them.
    const auto limit = fx.temp.child("limit.wav");
    ASSERT_TRUE(test::writeGeneratedWav(limit, 1, 48000.0, 16, 1000, sineValue));
    const auto pad = fx.decode(limit);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->sample.frames, 1000);
}

TEST(PadDecode, HeaderPromisingMoreThanTheFileHoldsIsClamped)
{
    DecodeFixture fx;
    const auto file = fx.temp.child("lying.wav");
    // The header announces 100,000,000 frames but 5000 are present. A stereo 16-bit frame takes 4
    // bytes, so the 16 extra frames accepted below amount to 64 bytes.
    ASSERT_TRUE(test::writeRawWav(file, 2, 48000, 16, 100'000'000, 5000));
    const auto pad = fx.decode(file);
    ASSERT_NE(pad, nullptr);
    EXPECT_GE(pad->sample.frames, 5000);
    EXPECT_LE(pad->sample.frames, 5000 + 16); // at most the header's bytes beyond the data

    const auto tiny = fx.temp.child("tiny.wav");
    // The minimum length applies to the frames really present: 10 are too few, whatever the header
    // promises.
    ASSERT_TRUE(test::writeRawWav(tiny, 2, 48000, 16, 100'000'000, 10));
    EXPECT_EQ(fx.decode(tiny), nullptr);
}

TEST(PadDecode, LengthIsCappedAtTenMinutesAt48k)
{
    DecodeFixture fx;
    const auto file = fx.temp.child("long.wav");
    ASSERT_TRUE(test::writeRawWav(file, 1, 48000, 8, PadLibrary::maximumFrames + 5000,
                                  PadLibrary::maximumFrames + 5000));
    const auto pad = fx.decode(file);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->sample.frames, PadLibrary::maximumFrames);
    // Reads the last frame kept, which shows that the buffer is filled right up to the cap.
    EXPECT_EQ(at(*pad, 0, PadLibrary::maximumFrames - 1), 0); // 8-bit silence is 0x80
}

TEST(PadDecode, StopsBetweenChunksWhenAskedToExit)
{
    DecodeFixture fx;
    const auto file = fx.temp.child("long.wav");
    ASSERT_TRUE(test::writeRawWav(file, 1, 48000, 16, 48000 * 30, 48000 * 30));
    ASSERT_NE(fx.decode(file), nullptr);
    // The same file has just decoded, so the null result below can come only from the exit flag.
    // The flag belongs to the library's thread object, but decoding obeys it on the test thread
    // too.
    fx.library.signalThreadShouldExit();
    EXPECT_EQ(fx.decode(file), nullptr);
}

TEST(PadDecode, Mp3ThroughLame)
{
    const juce::File lame("/usr/bin/lame");
    if (!lame.existsAsFile())
        GTEST_SKIP() << "lame is not installed";
    DecodeFixture fx;
    const auto wav = fx.temp.child("source.wav");
    ASSERT_TRUE(test::writeGeneratedWav(wav, 2, 44100.0, 16, 44100, sineValue));
    const auto mp3 = fx.temp.child("Pad A.mp3");
    juce::ChildProcess process;
    ASSERT_TRUE(process.start(juce::StringArray { lame.getFullPathName(), "--quiet", "-b", "192",
                                                  wav.getFullPathName(), mp3.getFullPathName() }));
    // The exit code means something only once the process has ended, so the wait has to come
    // first.
    ASSERT_TRUE(process.waitForProcessToFinish(30000));
    ASSERT_EQ(process.getExitCode(), 0u);

    const auto pad = fx.decode(mp3);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->sample.channels, 2);
    EXPECT_EQ(pad->sampleRate, 44100.0);
    EXPECT_GE(pad->sample.frames, 44100);
    // The encoder's delay shifts the signal, so compare levels rather than samples.
    double energy = 0.0;
    // A sine with a peak of 0.5 has an RMS level of 0.5 / sqrt(2), about 0.354, wherever it
    // starts. The tolerance of 0.05 leaves room for silence added by the encoder and for coding
    // loss.
    for (int i = 0; i < pad->sample.frames; ++i)
        energy += std::pow(at(*pad, 0, i) / 32768.0, 2);
    EXPECT_NEAR(std::sqrt(energy / pad->sample.frames), 0.5 / std::sqrt(2.0), 0.05);
}
} // namespace mvs
