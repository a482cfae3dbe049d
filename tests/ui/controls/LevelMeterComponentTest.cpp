/*
 * Drives a level meter with hand-set levels and checks the numbers it keeps and the pixels it
 * paints. Data runs from an array of atomic levels, through tick, which reads it and moves the
 * display and peak levels, to litSegments and peakSegment, which decide the picture. Most tests
 * call tick by hand and pump no messages, so the meter's own timer adds no ticks and every count
 * is exact. The session test does the opposite and lets the timer do the work. A meter keeps
 * reading the array after construction, so each test declares the levels, or the rig that owns
 * them, before the meter.
 */
#include "ui/controls/LevelMeterComponent.h"
#include "ui/controls/Theme.h"

#include "support/AllocationCounter.h"
#include "support/ComponentRig.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mvs
{
namespace
{
using test::colourDistance;

// The levels the audio thread would publish, driven by the test.
struct Levels
{
    // Atomics, because the meter takes the same array type that the engine's meters expose. Index
    // 0 is left and index 1 is right.
    std::atomic<float> values[2] { 0.0f, 0.0f };
    void set(float left, float right)
    {
        // Two separate stores, not one atomic step. That is enough here, since set and tick run
        // one after the other on the test's thread.
        values[0].store(left);
        values[1].store(right);
    }
};

// Turns decibels into linear gain: -20 dB gives 0.1 and -6 dB gives about 0.501.
float dBFS(float dB) { return std::pow(10.0f, dB / 20.0f); }

TEST(LevelMeterComponent, MapsLevelsOntoSixtyDecibels)
{
    // The scale is 1 + dB / 60, held between 0 and 1. So -6 dB gives 1 - 6/60 = 0.9 and -30 dB
    // gives 0.5. A gain of 2.0 is about +6 dB and stops at 1. Zero and negative gains have no
    // logarithm and must come out as 0, not as NaN or minus infinity.
    const std::pair<float, float> table[] = { { 1.0f, 1.0f },         { 2.0f, 1.0f },  { dBFS(-30.0f), 0.5f },
                                              { dBFS(-6.0f), 0.9f },  { dBFS(-60.0f), 0.0f },
                                              { dBFS(-80.0f), 0.0f }, { 0.0f, 0.0f },  { -0.5f, 0.0f } };
    for (const auto& [level, normalised] : table)
        EXPECT_NEAR(LevelMeterComponent::normalise(level), normalised, 1e-5f) << level;
}

TEST(LevelMeterComponent, FullScaleLightsEverySegmentAndMinus30Half)
{
    // The odd count matters: half of 21 is 10.5, which lround takes up to 11, so a meter that
    // truncated would fail here with 10.
    for (int segments : { 18, 20, 21, 22 })
    {
        Levels levels;
        LevelMeterComponent meter(levels.values, 1, segments);
        // Set after the meter is built, so the test also shows that tick reads the live array and
        // not a value taken at construction.
        levels.set(1.0f, 0.0f);
        EXPECT_TRUE(meter.tick());
        EXPECT_EQ(meter.litSegments(0), segments);
        // Segments are numbered from 0 at the bottom, so the top one is segments - 1. A peak
        // segment of -1 means there is none.
        EXPECT_EQ(meter.peakSegment(0), segments - 1);

        Levels half;
        LevelMeterComponent halfMeter(half.values, 1, segments);
        half.set(dBFS(-30.0f), 0.0f);
        halfMeter.tick();
        EXPECT_EQ(halfMeter.litSegments(0), (int) std::lround(segments * 0.5f)) << segments;
    }
}

TEST(LevelMeterComponent, FallsByFifteenPercentAndHoldsThePeakThirtyTicks)
{
    Levels levels;
    LevelMeterComponent meter(levels.values, 1, 20);
    levels.set(1.0f, 0.0f);
    meter.tick();
    levels.set(0.0f, 0.0f);

    // With silent input each tick keeps 85 % of the display level: 1.0, 0.85, 0.7225 and so on.
    // The peak must not move during these 30 ticks.
    float expectedDisplay = 1.0f;
    for (int tick = 1; tick <= 30; ++tick)
    {
        meter.tick();
        expectedDisplay *= 0.85f;
        EXPECT_NEAR(meter.getDisplayLevel(0), expectedDisplay, 1e-5f) << tick;
        EXPECT_FLOAT_EQ(meter.getPeakLevel(0), 1.0f) << tick; // held
    }
    float expectedPeak = 1.0f;
    int ticks = 30;
    // The loop ends only because the meter snaps a small peak to exactly 0. Multiplying by 0.95
    // alone would stay above 0 for far longer than the test allows.
    while (meter.getPeakLevel(0) > 0.0f)
    {
        meter.tick();
        ++ticks;
        expectedPeak *= 0.95f;
        // Half a segment of 20 is 0.025. The peak first drops below it after 72 sinking ticks, as
        // 71.9 is rounded up, so the loop should end at tick 102.
        if (expectedPeak < 0.5f / 20.0f)
            expectedPeak = 0.0f;
        ASSERT_NEAR(meter.getPeakLevel(0), expectedPeak, 1e-5f) << ticks;
        // Turns a peak that never reaches 0 into a failure instead of an endless loop.
        ASSERT_LT(ticks, 200);
    }
    // The peak sank from the 31st tick on, by 5 % a tick, until below half a segment.
    EXPECT_EQ(ticks, 30 + (int) std::ceil(std::log(0.025) / std::log(0.95)));
    EXPECT_EQ(meter.peakSegment(0), -1);
}

TEST(LevelMeterComponent, NewPeakRestartsTheHold)
{
    Levels levels;
    LevelMeterComponent meter(levels.values, 1, 20);
    levels.set(dBFS(-12.0f), 0.0f);
    meter.tick();
    levels.set(0.0f, 0.0f);
    // Uses up 25 of the 30 hold ticks of the first peak, 0.8, and leaves it still held.
    for (int i = 0; i < 25; ++i)
        meter.tick();
    // 0.9 is above the held 0.8, so it becomes the new peak. If the old hold ran on, the peak
    // would start to sink after 5 more ticks and the check below would fail.
    levels.set(dBFS(-6.0f), 0.0f);
    meter.tick();
    levels.set(0.0f, 0.0f);
    for (int i = 0; i < 30; ++i)
        meter.tick();
    EXPECT_NEAR(meter.getPeakLevel(0), 0.9f, 1e-5f);
    // The 31st tick after the new peak is the first that sinks it: 0.9 * 0.95 = 0.855.
    meter.tick();
    EXPECT_NEAR(meter.getPeakLevel(0), 0.9f * 0.95f, 1e-5f);
}

TEST(LevelMeterComponent, RepaintsOnlyWhenThePictureChanges)
{
    Levels levels;
    LevelMeterComponent meter(levels.values, 2, 22);
    // Silence from the start: nothing to draw, ever.
    for (int i = 0; i < 50; ++i)
        ASSERT_FALSE(meter.tick());

    // -20 dB is 0.667 of the scale, and 0.667 * 22 = 14.7 rounds to 15 lit segments.
    levels.set(dBFS(-20.0f), dBFS(-20.0f));
    EXPECT_TRUE(meter.tick());
    // A steady level changes nothing.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(meter.tick());
    // A change smaller than a segment changes nothing either.
    levels.set(dBFS(-20.3f), dBFS(-20.0f));
    // -20.3 dB gives 0.6617 * 22 = 14.6, which still rounds to 15, and the peak is still held at
    // its old place.
    EXPECT_FALSE(meter.tick());

    // After the input stops: a repaint for every change of the lit count or of the peak
    // segment, and none once both have settled.
    levels.set(0.0f, 0.0f);
    // These four integers stand for the whole picture. The return value of tick must be true
    // exactly when one of them changes, though the levels behind them move on almost every tick.
    auto picture = [&] { return std::array { meter.litSegments(0), meter.peakSegment(0), meter.litSegments(1), meter.peakSegment(1) }; };
    int repaints = 0, ticks = 0;
    auto last = picture();
    // 400 ticks are far more than needed: after its hold, the peak sinks from 0.667 to below half
    // a segment (0.0227) in about 66 ticks.
    while (ticks < 400)
    {
        const bool repaint = meter.tick();
        ++ticks;
        EXPECT_EQ(repaint, picture() != last) << ticks;
        repaints += repaint ? 1 : 0;
        last = picture();
    }
    // Keeps the comparison in the loop from passing on a meter whose picture never moved.
    EXPECT_GT(repaints, 5);
    EXPECT_EQ(meter.litSegments(0), 0);
    EXPECT_EQ(meter.peakSegment(0), -1);
    EXPECT_FALSE(meter.tick());
}

TEST(LevelMeterComponent, ChannelsAndSegmentsAreClamped)
{
    Levels levels;
    levels.set(1.0f, dBFS(-30.0f));
    // Each pair is the channel count asked for and the count expected, which is held to 1 or 2. A
    // 3 must not pass, since the array has only two levels to read.
    const std::pair<int, int> table[] = { { -3, 1 }, { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 2 } };
    for (const auto& [asked, channels] : table)
        EXPECT_EQ(LevelMeterComponent(levels.values, asked, 20).getChannels(), channels) << asked;
    EXPECT_EQ(LevelMeterComponent(levels.values, 1, 0).getSegments(), 1);

    // Mono reads only the first level, even when given a stereo pair.
    LevelMeterComponent mono(levels.values, 1, 20);
    mono.tick();
    EXPECT_FLOAT_EQ(mono.getDisplayLevel(0), 1.0f);
    // Asking a mono meter for channel 1 is allowed and gives 0, although the array holds -30 dB
    // there.
    EXPECT_FLOAT_EQ(mono.getDisplayLevel(1), 0.0f);
    LevelMeterComponent stereo(levels.values, 2, 20);
    stereo.tick();
    EXPECT_FLOAT_EQ(stereo.getDisplayLevel(0), 1.0f);
    EXPECT_NEAR(stereo.getDisplayLevel(1), 0.5f, 1e-5f);

    // Negative or zero input: an empty meter, painted without fault.
    levels.set(-1.0f, 0.0f);
    // Both levels map to 0, the state a new meter starts in, so its first tick has nothing to
    // redraw.
    LevelMeterComponent empty(levels.values, 2, 20);
    EXPECT_FALSE(empty.tick());
    empty.setSize(28, 200);
    EXPECT_FALSE(test::paintComponent(empty).isNull());
    // Zero segments become one, so the layout never divides the height by zero.
    LevelMeterComponent noSegments(levels.values, 1, 0);
    noSegments.setSize(10, 100);
    EXPECT_FALSE(test::paintComponent(noSegments).isNull());
}

// Centre of segment s of column c, as the meter lays them out.
juce::Point<int> segmentCentre(const LevelMeterComponent& meter, int c, int s)
{
    // Repeats the meter's layout by hand. Columns are 2 px apart, and each segment is inset by 1.5
    // px at the sides and 1.5 px shorter than its pitch L. At 28 x 300 with 2 channels and 22
    // segments, t is 13 and L is 13.45, so the centre of column 0, segment 0 is (6, 291) and that
    // of segment 21 is (6, 8). A change to the layout in paint must be made here too.
    const float w = (float) meter.getWidth(), h = (float) meter.getHeight();
    const int channels = meter.getChannels(), segments = meter.getSegments();
    const float t = (w - 2.0f * (float) (channels - 1)) / (float) channels;
    const float L = (h - 4.0f) / (float) segments;
    const float x = (float) c * (t + 2.0f) + 1.5f + (t - 3.0f) / 2.0f;
    const float y = (float) (segments - 1 - s) * L + 2.5f + juce::jmax(L - 1.5f, 1.0f) / 2.0f;
    return { (int) x, (int) y };
}

juce::Colour bandColour(int s, int segments)
{
    // The lower edge of the segment picks the band. With 22 segments, 0 to 15 are green, 16 to 19
    // yellow, and 20 and 21 red.
    const float position = (float) s / (float) segments;
    return position > 0.9f ? theme::red : (position > 0.72f ? theme::yellow : theme::brightGreen);
}

TEST(LevelMeterComponent, PaintsLitUnlitAndPeakSegmentsInTheirBands)
{
    Levels levels;
    LevelMeterComponent meter(levels.values, 2, 22);
    meter.setSize(28, 300);
    levels.set(1.0f, dBFS(-3.0f));
    meter.tick();
    levels.set(dBFS(-30.0f), 0.0f);
    // 24 ticks fit between two limits. They bring the right channel from 0.95 to about 0.019,
    // which rounds to no lit segment, and they stay under the 30 ticks of the peak hold. The left
    // channel stops at its input, 0.5, which is 11 of 22.
    for (int i = 0; i < 24; ++i)
        meter.tick(); // left falls to half, right to nothing; both peaks still held
    ASSERT_EQ(meter.peakSegment(0), 21);
    ASSERT_EQ(meter.litSegments(0), 11);
    ASSERT_EQ(meter.litSegments(1), 0);

    const auto image = test::paintComponent(meter);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 22; ++s)
        {
            // The peak segment is lit on its own, above the gap left by the falling bar.
            const bool lit = s < meter.litSegments(c) || s == meter.peakSegment(c);
            const auto colour = bandColour(s, 22);
            // An unlit segment still shows its band, as a tint of about 12 % (0x1F of 255) over
            // the dark fill.
            const auto expected = lit ? colour : theme::fillDark.overlaidWith(colour.withAlpha((juce::uint8) 0x1F));
            const auto p = segmentCentre(meter, c, s);
            EXPECT_LE(colourDistance(image.getPixelAt(p.x, p.y), expected), 3) << c << " " << s;
        }
    // Between two segments the meter's background shows.
    const auto gap = segmentCentre(meter, 0, 3);
    const float L = 296.0f / 22.0f;
    // Segment 3 ends at y = 256.6 and segment 2 begins at 258.1, so row 257 lies wholly in the
    // gap.
    EXPECT_LE(colourDistance(image.getPixelAt(gap.x, (int) ((22 - 1 - 3) * L + 2.5f + L - 0.9f)), theme::fillDark), 40);
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha() < 255, true); // rounded corner
    // x = 14 is in the 2 px gap between the columns and y = 1 is above the top segment, so only
    // the background can show.
    EXPECT_EQ(image.getPixelAt(14, 1), theme::fillDark);
}

TEST(LevelMeterComponent, PaintAllocatesNothing)
{
    // Without the hooks the count would stay 0 and the test would pass without proving anything.
    ASSERT_TRUE(test::AllocationCounter::hooksInstalled());
    Levels levels;
    LevelMeterComponent meter(levels.values, 2, 22);
    meter.setSize(28, 400);
    levels.set(0.9f, dBFS(-12.0f));
    meter.tick();
    juce::Image image(juce::Image::ARGB, 28, 400, true);
    juce::Graphics g(image);
    meter.paint(g); // first use builds the corner tables
    // Starts after the image, the graphics context and the first paint, so that only the repeated
    // ticks and paints are counted.
    test::AllocationCounter counter;
    for (int i = 0; i < 20; ++i)
    {
        meter.tick();
        meter.paint(g);
    }
    EXPECT_EQ(counter.allocations(), 0);
}

TEST(LevelMeterComponent, ShowsTheEngineLevelsOfARealSession)
{
    test::SessionRig rig;
    const auto file = test::writeSoundFont(rig.child("fonts/Piano.sf2"), { "Grand" });
    // Loading finishes later, so the test waits for the loaded state before it plays a note.
    rig.session().loadInstrument(0, FileReference(file), 0, "Grand");
    ASSERT_TRUE(rig.waitForLayer(0, LayerSlot::State::loaded));

    auto& engine = rig.processor->engine;
    LevelMeterComponent layerMeter(engine.getLayer(0).meter, 1, 18);
    LevelMeterComponent masterMeter(engine.getMasterBus().meter, 2, 22);
    // No note has sounded yet, so there is nothing to draw. This is also the last tick made by
    // hand: segments lit further down can only come from the timer.
    EXPECT_FALSE(layerMeter.tick());

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 127), 0);
    ASSERT_GT(rig.render(8, midi), 0.01f);
    // The timer polls on its own.
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return layerMeter.litSegments(0) > 0 && masterMeter.litSegments(1) > 0; }, 3000));
    // The tolerance of 0.02 is a little over 1 dB on the 60 dB scale.
    EXPECT_NEAR(layerMeter.getDisplayLevel(0), LevelMeterComponent::normalise(engine.getLayer(0).meter.getLevel(0)), 0.02f);
}

TEST(LevelMeterComponent, MetersForAPerson)
{
    struct Spec
    {
        int channels, segments, width, height;
        float left, right;
        int fallTicks;
    };
    // The fall counts of 6 and 14 are below the 30 ticks of the hold, so those meters show a
    // lowered bar with its peak still standing above it.
    const Spec meters[] = { { 1, 18, 12, 180, 1.0f, 0.0f, 0 },          { 1, 18, 12, 180, dBFS(-12.0f), 0, 0 },
                            { 1, 20, 14, 220, dBFS(-3.0f), 0.0f, 6 },  { 2, 22, 28, 300, dBFS(-1.0f), dBFS(-4.0f), 0 },
                            { 2, 22, 28, 300, 1.0f, dBFS(-2.0f), 14 }, { 2, 22, 22, 300, 0.0f, 0.0f, 0 } };
    juce::Image sheet(juce::Image::ARGB, 260, 330, true);
    juce::Graphics g(sheet);
    g.fillAll(theme::panel);
    int x = 14;
    for (const auto& spec : meters)
    {
        Levels levels;
        LevelMeterComponent meter(levels.values, spec.channels, spec.segments);
        meter.setSize(spec.width, spec.height);
        levels.set(spec.left, spec.right);
        meter.tick();
        if (spec.fallTicks > 0)
        {
            levels.set(dBFS(-24.0f), dBFS(-30.0f));
            for (int i = 0; i < spec.fallTicks; ++i)
                meter.tick();
        }
        // Restores the origin at the end of each pass. Without it the offsets would add up and
        // push later meters off the sheet.
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(x, 315 - spec.height);
        meter.paintEntireComponent(g, true);
        // The meters land at x = 14, 50, 86, 124, 176 and 228. The first and last are the
        // rectangles checked below, so a new or resized entry in the table means changing those
        // too.
        x += spec.width + 24;
    }
    test::writePng(sheet, "level-meters");
    // Full scale lights the bottom and the top segment; silence lights nothing.
    const juce::Rectangle<int> full { 14, 315 - 180, 12, 180 }, silent { 228, 315 - 300, 22, 300 };
    // Trimming 160 of 180 rows leaves the bottom 20, about two segments of 9.8 px each.
    EXPECT_GT(test::countPixels(sheet, full.withTrimmedTop(160), theme::green, 40), 20);
    EXPECT_GT(test::countPixels(sheet, full.withHeight(12), theme::red, 40), 10);
    EXPECT_EQ(test::countPixels(sheet, silent, theme::green, 40), 0);
    EXPECT_EQ(test::countPixels(sheet, silent, theme::red, 40), 0);
}
} // namespace
} // namespace mvs
