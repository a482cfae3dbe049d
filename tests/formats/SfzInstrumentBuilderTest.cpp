/*
 * Writes small SFZ texts and audio files into temporary folders, loads them through the real
 * parser and builder, and compares the resulting instrument, error code and warnings with fixed
 * expectations. Most tests go through loadText, which saves the text as inst.sfz and returns an
 * SfzLoad; the build code is checked before the instrument is dereferenced, because a failed build
 * leaves it null. Fixtures have to be on disk before the load. Files that must be told apart get
 * different channel counts, so a test can see which one a region picked. Warning texts are
 * compared literally, so rewording one in the builder breaks these tests.
 */
#include "formats/SfzTestSupport.h"
#include "support/AudioFixtures.h"

#include <cmath>
#include <functional>

using namespace mvs;
using namespace mvs::test;

namespace
{
// Expected values in the tests depend on this length: the sampler loop ending at frame 899 must
// fit inside it, and an offset of 5000 must lie beyond it. Being a namespace constant, it can also
// be used in lambdas that capture nothing.
constexpr int testFrames = 1000;

// Reads one frame from either storage form as a float near the range -1 to 1, so tests need not
// know which form the decoder chose.
float sampleValue(const Sample& s, int channel, int frame)
{
    // Channels lie one after the other, not interleaved: with 1000 frames, channel 1 frame 5 is at
    // index 1005. The casts come before the multiplication so that it is done in size_t, not int.
    const auto index = static_cast<size_t>(channel) * static_cast<size_t>(s.frames) + static_cast<size_t>(frame);
    return s.isFloat ? s.floatData[index] : s.int16()[index] / 32768.0f;
}

// Saves the text as inst.sfz in the given folder, so relative sample paths start there and the
// instrument is named "inst". Calling it again with the same folder loads the new text beside the
// same audio files. A budget of 0 means no memory limit.
SfzLoad loadText(const TempFolder& folder, const juce::String& text, std::int64_t budget = 0)
{
    return loadSfz(writeText(folder.child("inst.sfz"), text), budget);
}

// Matches only the start of a warning, so a detail appended after the sample name does not change
// the count.
int countStartingWith(const juce::StringArray& warnings, const juce::String& prefix)
{
    int n = 0;
    for (const auto& w : warnings)
        n += w.startsWith(prefix) ? 1 : 0;
    return n;
}
} // namespace

// Up to 16 bits the samples stay 16-bit integers, while 24 and 32 bits become floats, since 16
// bits could not hold them within the tolerances asked for.
TEST(SfzBuilder, DecodesEveryLosslessFormatIntoPlanarData)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    struct Case
    {
        juce::AudioFormat* format;
        const char* file;
        int bits;
        int channels;
        bool storedAsFloat;
        // Largest error allowed at any frame. It follows the bit depth: one 16-bit step is
        // 1/32768, and one 8-bit step is 1/128, or about 0.0078, just under the 1/100 allowed.
        float tolerance;
    };
    const Case cases[] = {
        { &wav, "w16.wav", 16, 1, false, 1.0f / 32768 },  { &wav, "w24.wav", 24, 2, true, 1.0e-6f },
        { &wav, "w32.wav", 32, 2, true, 1.0e-7f },        { &wav, "w8.wav", 8, 1, false, 1.0f / 100 },
        { &aiff, "a16.aiff", 16, 2, false, 1.0f / 32768 }, { &aiff, "a24.aif", 24, 1, true, 1.0e-6f },
        { &flac, "f16.flac", 16, 2, false, 1.0f / 32768 }, { &flac, "f24.flac", 24, 1, true, 1.0e-6f },
    };
    for (const auto& c : cases)
    {
        // A new folder for each case keeps a file from an earlier format from being picked up.
        TempFolder folder;
        ASSERT_TRUE(writeAudioFile(*c.format, folder.child(c.file), makeTestSignal(c.channels, testFrames), 48000.0, c.bits)) << c.file;
        const auto load = loadText(folder, juce::String("<region> sample=") + c.file);
        ASSERT_EQ(load.buildCode, LoadError::ok) << c.file << " " << load.warnings.joinIntoString("|");
        ASSERT_EQ(load.instrument->samples.size(), 1u);
        const auto& s = load.instrument->samples[0];
        EXPECT_EQ(s.isFloat, c.storedAsFloat) << c.file;
        EXPECT_EQ(s.channels, c.channels) << c.file;
        EXPECT_EQ(s.frames, testFrames) << c.file;
        EXPECT_EQ(s.sampleRate, 48000.0) << c.file;
        EXPECT_EQ(s.name, c.file);
        // Memory is frames times channels times bytes per value: w16.wav takes 1000 * 1 * 2 = 2000
        // bytes and w24.wav 1000 * 2 * 4 = 8000, because 24-bit audio is held in 4-byte floats.
        EXPECT_EQ(instrumentMemoryBytes(*load.instrument), std::int64_t{testFrames} * c.channels * (c.storedAsFloat ? 4 : 2));
        // Keeps only the worst error over all channels and frames, which gives one check per file
        // instead of thousands. Swapped or interleaved channels would show up here too, as the
        // signal is computed per channel.
        float worst = 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < testFrames; ++i)
                worst = std::max(worst, std::abs(sampleValue(s, ch, i) - testSignalValue(ch, i)));
        EXPECT_LE(worst, c.tolerance) << c.file;
        EXPECT_TRUE(load.warnings.isEmpty()) << load.warnings.joinIntoString("|");
    }
}

// Lossy codecs change the individual values and may shift or pad the signal, so length and
// loudness are compared within a tolerance instead of frame by frame.
TEST(SfzBuilder, DecodesLossyOggAndMp3AsFloat)
{
    TempFolder folder;
    const int frames = 44100;
    juce::OggVorbisAudioFormat ogg;
    ASSERT_TRUE(writeAudioFile(ogg, folder.child("o.ogg"), makeTestSignal(2, frames), 44100.0, 16, {}, 4));

    const auto wavSource = folder.child("src.wav");
    ASSERT_TRUE(writeTestWav(wavSource, frames, 1));
    juce::ChildProcess lame;
    juce::StringArray command { "lame", "--quiet", "-b", "128" };
    command.add(wavSource.getFullPathName());
    command.add(folder.child("m.mp3").getFullPathName());
    // The order matters: waiting makes sense only after a successful start, and the exit code is
    // final only once the process has ended. A missing program, a run over 60 seconds or a
    // non-zero exit code all count as having no MP3.
    const bool haveMp3 = lame.start(command)
                         && lame.waitForProcessToFinish(60000) && lame.getExitCode() == 0;
    // ADD_FAILURE marks the test as failed but does not leave it, so the Ogg half still runs and
    // reports its own result.
    if (!haveMp3)
        ADD_FAILURE() << "lame is needed for the MP3 fixture (scripts/install-deps.sh --with-tests)";

    // The MP3 region is left out when the file could not be made; otherwise its missing sample
    // would add a second, misleading failure.
    const auto load = loadText(folder, juce::String("<region> sample=o.ogg key=60\n") + (haveMp3 ? "<region> sample=m.mp3 key=61" : ""));
    ASSERT_EQ(load.buildCode, LoadError::ok) << load.warnings.joinIntoString("|");
    ASSERT_EQ(load.instrument->samples.size(), haveMp3 ? 2u : 1u);
    for (const auto& s : load.instrument->samples)
    {
        EXPECT_TRUE(s.isFloat) << s.name;
        // Encoders work in blocks and can add silence at the ends, so the decoded length may
        // differ from 44100 by up to 4096 frames.
        EXPECT_NEAR(s.frames, frames, 4096) << s.name;
        double energy = 0.0;
        for (int i = 0; i < s.frames; ++i)
            energy += sampleValue(s, 0, i) * sampleValue(s, 0, i);
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354, so results from
        // roughly 0.304 to 0.404 pass. A scaling error or mostly silent output would fall outside.
        EXPECT_NEAR(std::sqrt(energy / s.frames), 0.5 / std::sqrt(2.0), 0.05) << s.name; // RMS of the 0.5 sine
    }
    // Samples are numbered in the order the regions first use them, so index 0 is the stereo Ogg
    // file whether or not the MP3 was made.
    EXPECT_EQ(load.instrument->samples[0].channels, 2);
}

// A file that exists but cannot be decoded costs only its own region: the build still succeeds as
// long as one other region has a usable sample. The warnings follow the order of the regions.
TEST(SfzBuilder, FormatsThatCannotBeDecodedAreReported)
{
    MVS_REQUIRE_TESTDATA();
    TempFolder folder;
    writeText(folder.child("garbage.wav"), "this is not audio at all, just words and more words");
    writeText(folder.child("song.wma"), juce::String::repeatedString("0&\xb2u\x8e", 100)); // an ASF-like header
    const auto wavpack = testDataDir().getChildFile("sfz-collection/kick.wv");
    // The WavPack file is real audio, so its rejection shows that the format is unsupported and
    // not that the content is broken.
    ASSERT_TRUE(wavpack.copyFileTo(folder.child("kick.wv")));
    ASSERT_TRUE(writeTestWav(folder.child("good.wav"), testFrames));

    const auto load = loadText(folder, "<region> sample=garbage.wav\n<region> sample=song.wma\n<region> sample=kick.wv\n"
                                       "<region> sample=good.wav");
    ASSERT_EQ(load.buildCode, LoadError::ok);
    EXPECT_EQ(load.instrument->regions.size(), 1u);
    EXPECT_EQ(load.warnings, juce::StringArray({ "Sample invalido ou formato nao suportado: garbage.wav",
                                                 "Sample invalido ou formato nao suportado: song.wma",
                                                 "Sample invalido ou formato nao suportado: kick.wv" }));
}

// Values stored in the audio file fill in what the SFZ text leaves out, and an opcode in the text
// wins over them.
TEST(SfzBuilder, FileMetadataGivesRootKeyAndLoop)
{
    TempFolder folder;
    // The WAV loop end names the last frame played, while Region::loopEnd is one past it, so 899
    // is expected as 900 below.
    ASSERT_TRUE(writeTestWav(folder.child("smpl.wav"), testFrames, 1, 16, wavSamplerMetadata(64, 100, 899)));
    juce::AiffAudioFormat aiff;
    // The AIFF loop end is already a position one past the loop, so 700 stays 700. Adding one here
    // as for WAV would make the loop a frame too long.
    ASSERT_TRUE(writeAudioFile(aiff, folder.child("inst.aiff"), makeTestSignal(1, testFrames), 44100.0, 16,
                               aiffInstrumentMetadata(50, 200, 700)));
    const auto load = loadText(folder, "<region> sample=smpl.wav\n"
                                       "<region> sample=smpl.wav loop_mode=no_loop\n"
                                       "<region> sample=smpl.wav key=40\n"
                                       "<region> sample=smpl.wav loop_mode=loop_sustain loop_start=10 loopend=20\n"
                                       "<region> sample=inst.aiff\n");
    ASSERT_EQ(load.buildCode, LoadError::ok);
    // Five regions name only two files, so two samples are expected; root key and loop belong to
    // the region, not to the shared sample.
    ASSERT_EQ(load.instrument->samples.size(), 2u);
    const auto& r = load.instrument->regions;
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].rootKey, 64);
    EXPECT_EQ(r[0].loopMode, LoopMode::continuous);
    EXPECT_EQ(r[0].loopStart, 100);
    EXPECT_EQ(r[0].loopEnd, 900);
    // An explicit no_loop switches off the loop stored in the file.
    EXPECT_EQ(r[1].loopMode, LoopMode::none);
    // key=40 also sets the root key and so replaces the 64 from the file.
    EXPECT_EQ(r[2].rootKey, 40);
    EXPECT_EQ(r[3].loopMode, LoopMode::sustain);
    EXPECT_EQ(r[3].loopStart, 10);
    // The loop end opcode is inclusive as well: loopend=20 becomes 21.
    EXPECT_EQ(r[3].loopEnd, 21);
    EXPECT_EQ(r[4].rootKey, 50);
    EXPECT_EQ(r[4].loopMode, LoopMode::continuous);
    EXPECT_EQ(r[4].loopStart, 200);
    EXPECT_EQ(r[4].loopEnd, 700);
}

// Each row loads one region with the given opcodes and checks the fields they produce. Together
// the rows fix defaults, unit conversion, clamping, precedence between opcodes and the handling of
// numbers that make no sense.
TEST(SfzBuilder, OpcodesBecomeRegionFields)
{
    struct Case
    {
        const char* opcodes;
        std::function<void(const Region&)> check;
    };
    // Builds a checker with a tolerance of 0.01, for values that come out of a logarithm. With
    // amplitude=50 and volume=-6 the gain is 20 * log10(0.5) - 6, about -12.02 dB.
    const auto near = [](float expected) { return [expected](float v) { EXPECT_NEAR(v, expected, 0.01f); }; };
    const Case cases[] = {
        { "", [](const Region& r) {
              // An empty opcode list shows the defaults: the full key and velocity range, root key
              // 60 and the whole sample. The end is exclusive, so it equals the frame count.
              EXPECT_EQ(r.loKey, 0); EXPECT_EQ(r.hiKey, 127); EXPECT_EQ(r.loVel, 0); EXPECT_EQ(r.hiVel, 127);
              EXPECT_EQ(r.rootKey, 60); EXPECT_EQ(r.keytrack, 100); EXPECT_EQ(r.tune, 0.0f); EXPECT_EQ(r.volumeDb, 0.0f);
              EXPECT_EQ(r.start, 0); EXPECT_EQ(r.end, testFrames); EXPECT_EQ(r.loopMode, LoopMode::none);
              EXPECT_EQ(r.cutoff, 20000.0f); EXPECT_EQ(r.ampVelTrack, 100.0f);
              EXPECT_EQ(r.ampEnv.attack, 0.0f); EXPECT_EQ(r.ampEnv.decay, 0.0f); EXPECT_EQ(r.ampEnv.sustain, 1.0f);
              EXPECT_EQ(r.ampEnv.release, 0.001f); EXPECT_EQ(r.ampEnv.decayMode, 1); EXPECT_EQ(r.filterEnv.decayMode, 1);
              EXPECT_EQ(r.group, 0u); EXPECT_EQ(r.offBy, 0u); } },
        { "key=c4", [](const Region& r) { EXPECT_EQ(r.loKey, 60); EXPECT_EQ(r.hiKey, 60); EXPECT_EQ(r.rootKey, 60); } },
        { "key=c4 lokey=48", [](const Region& r) { EXPECT_EQ(r.loKey, 48); EXPECT_EQ(r.hiKey, 60); EXPECT_EQ(r.rootKey, 60); } },
        { "lokey=a0 hikey=200 pitch_keycenter=d#3", [](const Region& r) { EXPECT_EQ(r.loKey, 21); EXPECT_EQ(r.hiKey, 127); EXPECT_EQ(r.rootKey, 51); } },
        { "key=zz pitch_keycenter=sample", [](const Region& r) { EXPECT_EQ(r.loKey, 0); EXPECT_EQ(r.hiKey, 127); EXPECT_EQ(r.rootKey, 60); } },
        { "lovel=-5 hivel=300", [](const Region& r) { EXPECT_EQ(r.loVel, 0); EXPECT_EQ(r.hiVel, 127); } },
        { "lovel=90 hivel=20", [](const Region& r) { EXPECT_EQ(r.loVel, 20); EXPECT_EQ(r.hiVel, 90); } },
        { "pitch_keytrack=5000", [](const Region& r) { EXPECT_EQ(r.keytrack, 1200); } },
        { "tune=-15.5 transpose=2", [](const Region& r) { EXPECT_FLOAT_EQ(r.tune, 184.5f); } },
        { "amplitude=50 volume=-6", [=](const Region& r) { near(-12.02f)(r.volumeDb); } },
        { "amplitude=0 volume=-6", [](const Region& r) { EXPECT_FLOAT_EQ(r.volumeDb, -150.0f); } },
        { "volume=100", [](const Region& r) { EXPECT_EQ(r.volumeDb, 48.0f); } },
        { "pan=-50", [](const Region& r) { EXPECT_FLOAT_EQ(r.pan, -0.5f); } },
        { "pan=250", [](const Region& r) { EXPECT_EQ(r.pan, 1.0f); } },
        { "amp_veltrack=-300", [](const Region& r) { EXPECT_EQ(r.ampVelTrack, -100.0f); } },
        { "cutoff=5 resonance=99", [](const Region& r) { EXPECT_EQ(r.cutoff, 20.0f); EXPECT_EQ(r.resonanceDb, 40.0f); } },
        { "fil_type=lpf_2p cutoff=800 resonance=3", [](const Region& r) { EXPECT_EQ(r.cutoff, 800.0f); EXPECT_EQ(r.resonanceDb, 3.0f); } },
        { "ampeg_delay=0.1 ampeg_attack=-2 ampeg_hold=0.2 ampeg_decay=0.3 ampeg_sustain=50 ampeg_release=1.5", [](const Region& r) {
              // Negative times become 0, so attack=-2 gives an immediate attack. Sustain is
              // written in percent and stored as a fraction: 50 becomes 0.5.
              EXPECT_FLOAT_EQ(r.ampEnv.delay, 0.1f); EXPECT_EQ(r.ampEnv.attack, 0.0f); EXPECT_FLOAT_EQ(r.ampEnv.hold, 0.2f);
              EXPECT_FLOAT_EQ(r.ampEnv.decay, 0.3f); EXPECT_FLOAT_EQ(r.ampEnv.sustain, 0.5f); EXPECT_FLOAT_EQ(r.ampEnv.release, 1.5f); } },
        { "ampeg_sustain=150 fileg_sustain=-5 fileg_attack=0.25 fileg_depth=-20000", [](const Region& r) {
              // Sustain is clamped to 0 to 100 percent before it is stored, so 150 gives 1 and -5
              // gives 0, for both envelopes.
              EXPECT_EQ(r.ampEnv.sustain, 1.0f); EXPECT_EQ(r.filterEnv.sustain, 0.0f); EXPECT_FLOAT_EQ(r.filterEnv.attack, 0.25f);
              // Release was not given, so it keeps its short default of 0.001 instead of 0. The
              // depth of -20000 is clamped to -12000.
              EXPECT_EQ(r.filterEnv.release, 0.001f); EXPECT_EQ(r.filterEnvDepth, -12000.0f); } },
        { "offset=100 end=499", [](const Region& r) { EXPECT_EQ(r.start, 100); EXPECT_EQ(r.end, 500); } },
        { "offset=5000", [](const Region& r) { EXPECT_EQ(r.start, testFrames - 1); EXPECT_EQ(r.end, testFrames); } },
        { "offset=-7 end=-5", [](const Region& r) { EXPECT_EQ(r.start, 0); EXPECT_EQ(r.end, testFrames); } },
        { "offset=300 end=10", [](const Region& r) { EXPECT_EQ(r.start, 300); EXPECT_EQ(r.end, 301); } },
        { "end=0", [](const Region& r) { EXPECT_EQ(r.end, 1 + 0); } },
        { "loop_mode=loop_continuous", [](const Region& r) {
              // Without loop points in the text or the file, a looping region repeats the whole
              // sample.
              EXPECT_EQ(r.loopMode, LoopMode::continuous); EXPECT_EQ(r.loopStart, 0); EXPECT_EQ(r.loopEnd, testFrames); } },
        { "loopmode=loop_sustain loopstart=10 loopend=19", [](const Region& r) {
              // The spellings without an underscore work too, and the inclusive loopend=19 becomes
              // 20.
              EXPECT_EQ(r.loopMode, LoopMode::sustain); EXPECT_EQ(r.loopStart, 10); EXPECT_EQ(r.loopEnd, 20); } },
        { "loop_mode=loop_continuous loopmode=no_loop loop_start=20 loopstart=30 loop_end=99 loopend=50", [](const Region& r) {
              // When both spellings are present the one with the underscore wins, even though the
              // other comes later here: the start stays 20, not 30, and loop_end=99 gives 100.
              EXPECT_EQ(r.loopMode, LoopMode::continuous); EXPECT_EQ(r.loopStart, 20); EXPECT_EQ(r.loopEnd, 100); } },
        { "loop_mode=loop_continuous loop_start=20", [](const Region& r) { EXPECT_EQ(r.loopStart, 20); EXPECT_EQ(r.loopEnd, testFrames); } },
        { "loop_mode=one_shot loop_start=20 loop_end=40", [](const Region& r) {
              // one_shot does not loop, so the loop points in the text are dropped and both fields
              // stay 0.
              EXPECT_EQ(r.loopMode, LoopMode::none); EXPECT_EQ(r.loopStart, 0); EXPECT_EQ(r.loopEnd, 0); } },
        { "group=3 off_by=2", [](const Region& r) { EXPECT_EQ(r.group, 3u); EXPECT_EQ(r.offBy, 2u); } },
        { "group=010101 offby=7", [](const Region& r) { EXPECT_EQ(r.group, 10101u); EXPECT_EQ(r.offBy, 7u); } },
        { "key=99999999999999999999 volume=1e999 tune=-1e999 pan=nan ampeg_release=1e300 offset=99999999999999999999999",
          [](const Region& r) {
              // A number too large to represent is ignored and leaves the default, so the key
              // range stays 0 to 127 and volume and tune stay 0.
              EXPECT_EQ(r.loKey, 0); EXPECT_EQ(r.hiKey, 127); EXPECT_EQ(r.volumeDb, 0.0f); EXPECT_EQ(r.tune, 0.0f);
              // Not-a-number is ignored as well. The release must remain finite although 1e300
              // does not fit a float, and the huge offset is clamped to the last frame, 999, so
              // that one frame is left to play.
              EXPECT_EQ(r.pan, 0.0f); EXPECT_TRUE(std::isfinite(r.ampEnv.release)); EXPECT_EQ(r.start, testFrames - 1); } },
    };
    TempFolder folder;
    ASSERT_TRUE(writeTestWav(folder.child("s.wav"), testFrames));
    for (const auto& c : cases)
    {
        // The opcodes follow the sample on the region's own line, and every case reuses the same
        // WAV file.
        const auto load = loadText(folder, juce::String("<region> sample=s.wav ") + c.opcodes);
        ASSERT_EQ(load.buildCode, LoadError::ok) << c.opcodes;
        ASSERT_EQ(load.instrument->regions.size(), 1u) << c.opcodes;
        // The checks sit in lambdas that do not know their row, so this trace adds the opcodes to
        // their failure messages. It has to be set before the check runs.
        SCOPED_TRACE(c.opcodes);
        c.check(load.instrument->regions[0]);
    }
}

// The shift is note_offset plus 12 per octave_offset, applied to keys the text gives and then
// clamped to 0 to 127.
TEST(SfzBuilder, NoteAndOctaveOffsetsMoveEveryKeyTheFileGives)
{
    struct Case
    {
        const char* control;
        const char* region;
        int loKey, hiKey, rootKey;
    };
    // In the first row c4 is 60, and 60 + 2 + 12 = 74. With octave_offset=2, key 110 would be 134
    // and is clamped to 127. With note_offset=-30, lokey 10 stops at 0 while hikey goes from 50 to
    // 20 and the root from 40 to 10.
    const Case cases[] = {
        { "note_offset=2 octave_offset=1", "sample=s.wav key=c4", 74, 74, 74 },
        { "note_offset=-12", "sample=s.wav lokey=c4 hikey=72 pitch_keycenter=f#4", 48, 60, 54 },
        { "note_offset=5", "sample=s.wav key=60 lokey=50", 55, 65, 65 },
        { "octave_offset=2", "sample=s.wav key=110", 127, 127, 127 },
        { "note_offset=-30", "sample=s.wav lokey=10 hikey=50 key=40", 0, 20, 10 },
        // What the file does not give stays: the whole keyboard, the default root, the
        // sample's own root key.
        { "note_offset=20", "sample=s.wav", 0, 127, 60 },
        { "note_offset=20", "sample=s.wav key=zz lokey=a0", 41, 127, 60 },
        { "note_offset=20", "sample=root64.wav lokey=10 hikey=20", 30, 40, 64 },
        { "note_offset=20", "sample=root64.wav key=10 pitch_keycenter=sample", 30, 30, 30 },
    };
    TempFolder folder;
    ASSERT_TRUE(writeTestWav(folder.child("s.wav"), testFrames));
    // Stores root key 64 in the file. It must stay 64 under an offset, because the offset moves
    // only keys written in the SFZ text.
    ASSERT_TRUE(writeTestWav(folder.child("root64.wav"), testFrames, 1, 16, wavSamplerMetadata(64, 0, 10)));
    for (const auto& c : cases)
    {
        // The <global> header stands between <control> and <region>, so the offset has to survive
        // a change of header to reach the region.
        const auto text = juce::String("<control> ") + c.control + "\n<global> volume=-1\n<region> " + c.region;
        const auto load = loadText(folder, text);
        ASSERT_EQ(load.buildCode, LoadError::ok) << text;
        ASSERT_EQ(load.instrument->regions.size(), 1u) << text;
        const auto& r = load.instrument->regions[0];
        EXPECT_EQ(r.loKey, c.loKey) << text;
        EXPECT_EQ(r.hiKey, c.hiKey) << text;
        EXPECT_EQ(r.rootKey, c.rootKey) << text;
    }
}

// The layout of a public piano mapping: the main file sets note_offset and includes a layer
// whose <region> headers each take their sample and key from an included file through a
// macro, on the header's line or on the next one.
TEST(SfzBuilder, RegionsThatIncludeTheirSampleAndKeyPlayOnTheOffsetKeys)
{
    TempFolder folder;
    // $EXT is defined here but used two includes deeper, so macros must carry into included files.
    // The folder name contains a space, which the path value has to keep.
    writeText(folder.child("Piano.sfz"), "#define $EXT wav\n<control>\ndefault_path=Piano Samples/\nlabel_cc7=Vol\n"
                                         "set_cc7=100\nnote_offset=20\n\n<global>\nampeg_release=0.5\n"
                                         "#include \"Data/layer.txt\"\n");
    // This text is expanded again at each include, with whatever value $NUM has at that moment; a
    // cached expansion would give all regions the same sample.
    writeText(folder.child("Data/sample.txt"), "sample=$NUM.$EXT\nkey=$NUM\n");
    juce::String layer = "<group> lovel=1\n";
    for (int n = 1; n <= 88; ++n)
    {
        // Two digits, so that 1 becomes "01" and matches both the WAV file name and the key value,
        // which is then read as the number 1.
        const auto num = juce::String(n).paddedLeft('0', 2);
        ASSERT_TRUE(writeTestWav(folder.child("Piano Samples/" + num + ".wav"), 64));
        // Odd numbers put the macro and the include on the header's line, even ones on lines of
        // their own, so both layouts are tested in one file.
        if (n % 2 == 1)
            layer << "<region> #define $NUM " << num << " #include \"Data/sample.txt\"\n";
        else
            layer << "<region>\n#define $NUM " << num << "\n#include \"Data/sample.txt\"\n";
    }
    // layer.txt lies in Data but includes "Data/sample.txt", so that path has to be resolved from
    // the main file's folder.
    writeText(folder.child("Data/layer.txt"), layer);

    const auto load = loadSfz(folder.child("Piano.sfz"));
    ASSERT_EQ(load.buildCode, LoadError::ok) << load.warnings.joinIntoString("|");
    EXPECT_TRUE(load.warnings.isEmpty()) << load.warnings.joinIntoString("|");
    const auto& instrument = *load.instrument;
    ASSERT_EQ(instrument.regions.size(), 88u);
    EXPECT_EQ(instrument.samples.size(), 88u);
    for (const auto& r : instrument.regions)
    {
        const auto& sample = instrument.samples[static_cast<size_t>(r.sampleIndex)];
        // getIntValue reads the leading digits of the name and stops at the dot, so the expected
        // key comes from the sample the region really uses. A region paired with the wrong file
        // would fail.
        const int key = sample.name.getIntValue() + 20; // 01.wav on A0 (21) ... 88.wav on C8 (108)
        EXPECT_EQ(r.loKey, key) << sample.name;
        EXPECT_EQ(r.hiKey, key) << sample.name;
        EXPECT_EQ(r.rootKey, key) << sample.name;
        EXPECT_EQ(r.loVel, 1);
        // The release comes from <global> in the main file and the velocity from <group> in the
        // layer, so both levels must reach regions built from nested includes.
        EXPECT_FLOAT_EQ(r.ampEnv.release, 0.5f);
    }
}

TEST(SfzBuilder, SamplesAreDecodedOnceAndSharedByRegions)
{
    TempFolder folder;
    ASSERT_TRUE(writeTestWav(folder.child("a.wav"), testFrames));
    ASSERT_TRUE(writeTestWav(folder.child("b.wav"), testFrames, 2));
    const auto load = loadText(folder, "<region> sample=a.wav key=60\n<region> sample=b.wav key=61\n"
                                       "<region> sample=a.wav key=62\n<region> sample=b.wav end=-1\n");
    ASSERT_EQ(load.buildCode, LoadError::ok);
    ASSERT_EQ(load.instrument->samples.size(), 2u);
    const auto& r = load.instrument->regions;
    // Four regions are written, but end=-1 drops the last one. This value is special: another
    // negative end, such as -5 in the opcode table, keeps the whole sample.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].sampleIndex, 0);
    EXPECT_EQ(r[1].sampleIndex, 1);
    EXPECT_EQ(r[2].sampleIndex, 0);
    EXPECT_EQ(load.instrument->name, "inst");
    EXPECT_EQ(load.instrument->sourcePath, folder.child("inst.sfz").getFullPathName());
    EXPECT_EQ(load.instrument->file, FileReference(folder.child("inst.sfz")));
}

// When end=-1 removes the only region, the load ends with noSamples and a null instrument, even
// though the audio file exists. That differs from sampleMissing, which is for files that were not
// found or could not be read.
TEST(SfzBuilder, DroppedRegionKeepsItsSampleButAloneGivesNoSamples)
{
    TempFolder folder;
    ASSERT_TRUE(writeTestWav(folder.child("a.wav"), testFrames));
    const auto load = loadText(folder, "<region> sample=a.wav end=-1");
    EXPECT_EQ(load.buildCode, LoadError::noSamples);
    EXPECT_EQ(load.instrument, nullptr);
}

// The first five missing files are named and the rest are summed up in one line: 7 - 5 = 2. This
// keeps a badly broken instrument from filling the warning list.
TEST(SfzBuilder, MissingSamplesWarnFiveTimesThenCount)
{
    TempFolder folder;
    juce::String text;
    for (int i = 1; i <= 7; ++i)
        text << "<region> sample=missing" << i << ".wav\n";
    const auto allMissing = loadText(folder, text);
    EXPECT_EQ(allMissing.buildCode, LoadError::sampleMissing);
    EXPECT_EQ(allMissing.warnings,
              juce::StringArray({ "Sample nao encontrado: missing1.wav", "Sample nao encontrado: missing2.wav",
                                  "Sample nao encontrado: missing3.wav", "Sample nao encontrado: missing4.wav",
                                  "Sample nao encontrado: missing5.wav", "2 outros samples nao encontrados." }));

    ASSERT_TRUE(writeTestWav(folder.child("here.wav"), testFrames));
    const auto someFound = loadText(folder, text + "<region> sample=here.wav");
    EXPECT_EQ(someFound.buildCode, LoadError::ok);
    // One usable region turns the result into ok, but the five names and the summary line are
    // still reported.
    EXPECT_EQ(someFound.warnings.size(), 6);
}

// A region that needs an unsupported feature is dropped or reduced to its default state, and each
// kind of warning appears once, quoting the first value met.
TEST(SfzBuilder, UnsupportedFeaturesDropRegionsAndWarnOnce)
{
    struct Case
    {
        const char* regions; // every line gets its own <region> with sample=s.wav
        int regionsKept;
        LoadError code;
        juce::StringArray warnings;
    };
    // Trigger names are case sensitive, so "Attack" is dropped while "attack" stays. In the
    // controller row, locc7=100 passes and locc7=101 fails with a default of 100 for CC 7. In the
    // last row only the trigger is reported: a region dropped for its trigger adds no round-robin
    // warning.
    const Case cases[] = {
        { "trigger=release\ntrigger=release_key", 0, LoadError::noSamples,
          { "Regioes 'trigger=release' nao sao suportadas e foram ignoradas." } },
        { "trigger=attack\ntrigger=first\ntrigger=legato\ntrigger=Attack", 3, LoadError::ok,
          { "Regioes 'trigger=Attack' nao sao suportadas e foram ignoradas." } },
        { "seq_position=1\nseq_position=2\nseq_position=3", 1, LoadError::ok,
          { "Round-robin (seq_position) nao suportado: apenas a primeira variacao e usada." } },
        { "hirand=0.25\nlorand=0.25 hirand=0.5\nlorand=0.5 hirand=0.75\nlorand=0.75", 1, LoadError::ok,
          { "Camadas aleatorias (lorand/hirand) nao suportadas: apenas uma camada e usada." } },
        { "sw_last=36 sw_default=c2\nsw_last=38 sw_default=c2\nsw_last=foo sw_default=bar\nsw_last=36", 2, LoadError::ok,
          { "Keyswitches nao suportados: apenas a articulacao padrao (sw_default) e usada." } },
        { "locc7=100\nlocc7=101\nhicc11=126\nhicc64=0\nlocc1=0 hicc1=127\nlocc10=64 hicc10=64", 4, LoadError::ok,
          { "Regioes condicionadas a controladores (locc/hicc) usam o estado padrao dos CCs." } },
        { "fil_type=hpf_2p cutoff=500\nfil_type=bpf_2p", 2, LoadError::ok,
          { "Tipo de filtro 'hpf_2p' nao suportado (apenas low-pass)." } },
        { "trigger=release seq_position=2", 0, LoadError::noSamples,
          { "Regioes 'trigger=release' nao sao suportadas e foram ignoradas." } },
    };
    TempFolder folder;
    ASSERT_TRUE(writeTestWav(folder.child("s.wav"), testFrames));
    for (const auto& c : cases)
    {
        // Splits the case into lines and gives each its own region header, so the kept count can
        // be compared with the number of lines.
        juce::StringArray lines;
        lines.addLines(c.regions);
        juce::String text;
        for (const auto& line : lines)
            text << "<region> sample=s.wav " << line << "\n";
        const auto load = loadText(folder, text);
        EXPECT_EQ(load.buildCode, c.code) << c.regions;
        // A load without any region left has no instrument, so null is counted as zero regions
        // here instead of being dereferenced.
        EXPECT_EQ(load.instrument != nullptr ? static_cast<int>(load.instrument->regions.size()) : 0, c.regionsKept) << c.regions;
        // Compares the whole list in order, so a repeated or additional warning fails the case
        // too.
        EXPECT_EQ(load.warnings, c.warnings) << c.regions;
    }
}

// The region still plays, but its cutoff and resonance are ignored. Using them would turn a
// high-pass at 500 Hz into a low-pass at 500 Hz and remove the very part of the sound it should
// keep.
TEST(SfzBuilder, FilterTypeOtherThanLowPassKeepsDefaults)
{
    TempFolder folder;
    ASSERT_TRUE(writeTestWav(folder.child("s.wav"), testFrames));
    const auto load = loadText(folder, "<region> sample=s.wav fil_type=hpf_2p cutoff=500 resonance=6");
    ASSERT_EQ(load.buildCode, LoadError::ok);
    EXPECT_EQ(load.instrument->regions[0].cutoff, 20000.0f);
    EXPECT_EQ(load.instrument->regions[0].resonanceDb, 0.0f);
}

// Names starting with an asterisk are generators, not files, so the result is noSamples and not
// sampleMissing. The third region has no sample at all and is left out without a warning.
TEST(SfzBuilder, BuiltInGeneratorsWarnOnceWithTheFirstName)
{
    TempFolder folder;
    const auto load = loadText(folder, "<region> sample=*sine\n<region> sample=*saw\n<region> lokey=1");
    EXPECT_EQ(load.buildCode, LoadError::noSamples);
    EXPECT_EQ(load.warnings, juce::StringArray("Geradores internos (*sine) nao sao suportados."));
}

// Eight regions reach four files by different spellings: backslashes, other case, "..", an
// absolute path, default_path and an include. They must be merged by the file found, not by the
// text written.
TEST(SfzBuilder, SampleLookupUsesDefaultPathBaseFolderAndCase)
{
    TempFolder folder;
    ASSERT_TRUE(writeTestWav(folder.child("Samples/Piano/Piano_C4.WAV"), testFrames));
    ASSERT_TRUE(writeTestWav(folder.child("Samples/base.wav"), testFrames));
    ASSERT_TRUE(writeTestWav(folder.child("samples2/x.wav"), testFrames));
    ASSERT_TRUE(writeTestWav(folder.child("top.wav"), testFrames));
    // The path starts at the included file's folder: Programs/../samples2/x.wav.
    writeText(folder.child("Programs/sub.sfz"), "<region> sample=..\\samples2\\x.wav key=70\n");
    // default_path applies only to regions after it. top.wav is not in Samples/Piano, so the
    // search has to fall back to the folder of the SFZ file.
    const auto load = loadText(folder,
                               "<region> sample=Samples/Piano/piano_c4.wav key=60\n"
                               "<region> sample=Samples\\base.wav key=61\n"
                               "<control> default_path=Samples\\Piano\\\n"
                               "<region> sample=PIANO_C4.wav key=62\n"
                               "<region> sample=top.wav key=63\n"
                               "<region> sample=Samples/Piano/../base.wav key=64\n"
                               "<region> sample=" + folder.child("top.wav").getFullPathName() + " key=65\n"
                               "<region> sample=samples/base.wav key=66\n"
                               "#include \"Programs/sub.sfz\"\n");
    ASSERT_EQ(load.buildCode, LoadError::ok) << load.warnings.joinIntoString("|");
    EXPECT_TRUE(load.warnings.isEmpty()) << load.warnings.joinIntoString("|");
    ASSERT_EQ(load.instrument->regions.size(), 8u);
    ASSERT_EQ(load.instrument->samples.size(), 4u);
    const int expectedSample[] = { 0, 1, 0, 2, 1, 2, 1, 3 }; // "samples/base.wav" is Samples/base.wav
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(load.instrument->regions[i].sampleIndex, expectedSample[i]) << i;
    // The name is the spelling on disk, not the "piano_c4.wav" that the first region asks for.
    EXPECT_EQ(load.instrument->samples[0].name, "Piano_C4.WAV");
}

// Files written on a system that ignores case name "REGIONS\Dummy.wav" for Regions/dummy.wav:
// every folder of the path is matched ignoring case, the exact name first at each step.
TEST(SfzBuilder, SamplePathsMatchIgnoringCaseInEveryFolder)
{
    // Needs a file system that tells case apart, as the fixture holds both dummy.wav and
    // DUMMY.wav, and both Kit and KIT. One of each pair is stereo, which identifies it later.
    TempFolder folder;
    ASSERT_TRUE(writeTestWav(folder.child("Regions/Sub/dummy.wav"), testFrames));
    ASSERT_TRUE(writeTestWav(folder.child("Regions/Sub/DUMMY.wav"), testFrames, 2));
    ASSERT_TRUE(writeTestWav(folder.child("Kit/snare.wav"), testFrames));
    ASSERT_TRUE(writeTestWav(folder.child("KIT/snare.wav"), testFrames, 2));
    const auto load = loadText(folder,
                               "<region> sample=REGIONS\\SUB\\Dummy.wav key=60\n" // no exact match at any step
                               "<region> sample=Regions/Sub/DUMMY.wav key=61\n"      // exact
                               "<region> sample=KIT/snare.wav key=62\n"              // the exact folder first
                               "<region> sample=Kit/snare.wav key=63\n"
                               "<region> sample=REGIONS/./Sub/../Sub/dUmMy.WAV key=64\n"
                               "<control> default_path=rEgIoNs/sub/\n"
                               "<region> sample=Dummy.Wav key=65\n"
                               "<region> sample=Regions/Nope/dummy.wav key=66\n");
    ASSERT_EQ(load.buildCode, LoadError::ok) << load.warnings.joinIntoString("|");
    // A folder that matches in no spelling ends the search: Regions/Nope is not skipped in favour
    // of a dummy.wav elsewhere, and the warning repeats the path as written.
    EXPECT_EQ(load.warnings, juce::StringArray("Sample nao encontrado: Regions/Nope/dummy.wav"));
    ASSERT_EQ(load.instrument->regions.size(), 6u);
    const auto& regions = load.instrument->regions;
    const auto channelsOf = [&](size_t region) {
        return load.instrument->samples[static_cast<size_t>(regions[region].sampleIndex)].channels;
    };
    // Regions 0, 4 and 5 find one of the two dummies (whichever the folder lists first).
    EXPECT_EQ(regions[0].sampleIndex, regions[4].sampleIndex);
    EXPECT_EQ(regions[0].sampleIndex, regions[5].sampleIndex);
    // The exact name DUMMY.wav must win over dummy.wav; one channel here would mean the search
    // took the first match that ignores case.
    EXPECT_EQ(channelsOf(1), 2);
    EXPECT_EQ(channelsOf(2), 2);
    // Kit and KIT must not be confused when the exact folder exists: the mono file belongs to Kit,
    // the stereo one to KIT.
    EXPECT_EQ(channelsOf(3), 1);
}

// Real instruments write sample paths relative to the main file, also inside included files;
// a sample beside the including file still comes first.
TEST(SfzBuilder, SampleNotBesideItsIncludedFileIsFoundFromTheMainFolder)
{
    // a.wav exists only under the main folder, while b.wav exists there in mono and beside the
    // included file in stereo. c.wav tests the same fallback together with a default_path set
    // inside the included file.
    TempFolder folder;
    ASSERT_TRUE(writeTestWav(folder.child("Samples/a.wav"), testFrames));
    ASSERT_TRUE(writeTestWav(folder.child("Samples/b.wav"), testFrames));
    ASSERT_TRUE(writeTestWav(folder.child("Programs/Samples/b.wav"), testFrames, 2));
    ASSERT_TRUE(writeTestWav(folder.child("Samples/Piano/c.wav"), testFrames));
    writeText(folder.child("Programs/piano.sfz"), "<region> sample=Samples/a.wav key=60\n"
                                                   "<region> sample=Samples/b.wav key=61\n"
                                                   "<region> sample=samples\\A.WAV key=62\n"
                                                   "<control> default_path=Samples/Piano/\n"
                                                   "<region> sample=c.wav key=63\n"
                                                   "<region> sample=missing.wav key=64\n");
    const auto load = loadText(folder, "#include \"Programs/piano.sfz\"\n");
    ASSERT_EQ(load.buildCode, LoadError::ok) << load.warnings.joinIntoString("|");
    EXPECT_EQ(load.warnings, juce::StringArray("Sample nao encontrado: missing.wav"));
    ASSERT_EQ(load.instrument->regions.size(), 4u);
    const auto& samples = load.instrument->samples;
    const auto& regions = load.instrument->regions;
    // Three samples for four regions: a.wav is shared, and of the two b.wav files only the one
    // beside the included file is loaded.
    EXPECT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[static_cast<size_t>(regions[1].sampleIndex)].channels, 2); // Programs/Samples/b.wav
    // "samples\\A.WAV" leads to the same file as "Samples/a.wav", so both regions must share one
    // sample even when found through the fallback.
    EXPECT_EQ(regions[0].sampleIndex, regions[2].sampleIndex);
}

// Runs the lookup through a FolderTreeResolver, with references relative to a root folder instead
// of ordinary file paths.
TEST(SfzBuilder, SamplesInsideADocumentTree)
{
    TempFolder folder;
    ASSERT_TRUE(writeTestWav(folder.child("lib/Samples/a.wav"), testFrames));
    ASSERT_TRUE(writeTestWav(folder.child("lib/b.wav"), testFrames, 2));
    ASSERT_TRUE(writeTestWav(folder.child("lib/progs/c.wav"), testFrames));
    writeText(folder.child("lib/progs/p.sfz"), "<region> sample=c.wav\n<region> sample=..\\..\\..\\b.wav");
    // default_path has no slash at its end here, yet a.wav must be found inside Samples. b.wav is
    // not there and is found beside main.sfz instead.
    writeText(folder.child("lib/main.sfz"), "<control> default_path=Samples\n<region> sample=a.wav\n<region> sample=b.wav\n"
                                            "<region> sample=..\\b.wav\n#include \"progs/p.sfz\"");
    // The resolver has to be in place before the load. It is declared after the folder and so is
    // destroyed before it.
    ScopedResolver resolver(std::make_unique<FolderTreeResolver>(folder.child("lib")));
    const auto load = loadSfz(FolderTreeResolver::reference("main.sfz"));
    ASSERT_EQ(load.parseCode, LoadError::ok);
    ASSERT_EQ(load.buildCode, LoadError::ok) << load.warnings.joinIntoString("|");
    // "..\\b.wav" is found through default_path (Samples/../b.wav); the other climbs above the root.
    EXPECT_EQ(load.warnings, juce::StringArray("Sample nao encontrado: ..\\..\\..\\b.wav"));
    ASSERT_EQ(load.instrument->regions.size(), 4u);
    // Four regions use three files, because "b.wav" and "..\\b.wav" lead to the same one. The
    // order of first use puts the stereo b.wav at index 1.
    EXPECT_EQ(load.instrument->samples.size(), 3u);
    EXPECT_EQ(load.instrument->samples[1].channels, 2);
    EXPECT_EQ(load.instrument->name, "main");
    // There is no file system path to show, so the source path is the reference inside the tree
    // with a "doc:" prefix.
    EXPECT_EQ(load.instrument->sourcePath, "doc:main.sfz");
}

// The budget covers decoded audio, and passing it fails the load instead of leaving out samples.
TEST(SfzBuilder, MemoryBudgetEndsTheBuild)
{
    TempFolder folder;
    // Two mono 16-bit samples of 30000 frames need 60000 bytes each.
    ASSERT_TRUE(writeTestWav(folder.child("a.wav"), 30000));
    ASSERT_TRUE(writeTestWav(folder.child("b.wav"), 30000));
    // a.wav is used twice but counted once, so the total is 60000 + 60000 = 120000 bytes. Counting
    // per region would give 180000 and fail the second check.
    const juce::String text = "<region> sample=a.wav\n<region> sample=a.wav\n<region> sample=b.wav";
    EXPECT_EQ(loadText(folder, text, 100000).buildCode, LoadError::tooLarge);
    // A total equal to the budget is still accepted, so the limit is inclusive.
    EXPECT_EQ(loadText(folder, text, 120000).buildCode, LoadError::ok);
    EXPECT_EQ(loadText(folder, text, 0).buildCode, LoadError::ok); // no budget
}

// Unlike missing files, read failures are not cut off after five: all seven regions get their own
// warning.
TEST(SfzBuilder, ReadFailuresAreWarnedEveryTime)
{
    TempFolder folder;
    // A WAV whose data chunk promises far more than the file holds.
    ASSERT_TRUE(writeTestWav(folder.child("short.wav"), testFrames));
    {
        juce::MemoryBlock bytes;
        folder.child("short.wav").loadFileAsData(bytes);
        auto* p = static_cast<std::uint8_t*>(bytes.getData());
        // The chunks start after the 12-byte RIFF header. The loop condition leaves room for the
        // 4-byte chunk name and the 4-byte size behind it, so the write below stays inside the
        // block.
        for (size_t i = 12; i + 8 <= bytes.getSize(); ++i)
            if (std::memcmp(p + i, "data", 4) == 0)
            {
                const std::uint32_t huge = 0x7ffffff0u;
                // Overwrites only the size field after the chunk name; the audio itself stays as
                // it was. The bytes are copied in the machine's own order, which matches WAV on
                // little-endian systems.
                std::memcpy(p + i + 4, &huge, 4);
                break;
            }
        folder.child("short.wav").replaceWithData(bytes.getData(), bytes.getSize());
    }
    juce::String text;
    for (int i = 0; i < 7; ++i)
        text << "<region> sample=short.wav\n";
    const auto load = loadText(folder, text);
    // No region is left, and a file that exists but fails to read gives the same code as one that
    // was not found.
    EXPECT_EQ(load.buildCode, LoadError::sampleMissing);
    EXPECT_EQ(countStartingWith(load.warnings, "Falha ao ler o sample: short.wav"), 7);
    // Read failures also count towards the missing total, so the summary still reports 7 - 5 = 2
    // others, although every failure was already listed above it.
    EXPECT_EQ(load.warnings[load.warnings.size() - 1], "2 outros samples nao encontrados.");
}
