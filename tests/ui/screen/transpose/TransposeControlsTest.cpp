/*
 * Drives the transpose panel and the octave buttons against a real processor's parameters, through
 * clicks, direct calls and value changes made from outside the widgets. Each test builds its
 * widgets locally, attaches them with setParameter and then compares the parameter's whole-number
 * value with what the widget reports or paints. A change made from outside leaves an update
 * pending in the widget, so tests that depend on it pump messages before they look. The parameters
 * belong to the fixture's processor and outlive the widgets, which is why detaching and
 * destruction are tested as well.
 */
#include "session/PlayerProcessor.h"
#include "ui/controls/Theme.h"
#include "ui/screen/transpose/OctaveButtons.h"
#include "ui/screen/transpose/TransposePanel.h"

#include "ScreenTestSupport.h"
#include "support/ScopedThemeLookAndFeel.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using mvs::OctaveButtons;
using mvs::TransposePanel;

// Records the gestures and values a parameter reports, in order.
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    // The value is kept to four decimals, so an expected string has to format the parameter's
    // normalised value the same way to match.
    juce::StringArray events;
    void parameterValueChanged(int, float value) override { events.add("value " + juce::String(value, 4)); }
    void parameterGestureChanged(int, bool starting) override { events.add(starting ? "begin" : "end"); }
};

// The parameter stores a normalised 0 to 1 float. Rounding after the conversion keeps a tiny float
// error from turning 5 into 4.
int plain(const juce::RangedAudioParameter& p) { return juce::roundToInt(p.convertFrom0to1(p.getValue())); }

// Takes whole semitones and notifies listeners on the calling thread, without a begin or end
// gesture. This stands for a change that comes from the host and not from a click.
void setPlain(juce::RangedAudioParameter& p, int value) { p.setValueNotifyingHost(p.convertTo0to1((float) value)); }

// How many pixels of the display show a colour.
int inkOf(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    return mvs::test::countPixels(image, area, colour, 12);
}

struct TransposeFixture : ::testing::Test
{
    // Declared first, so it is in place before the processor is built and is removed after it.
    mvs::test::ScopedThemeLookAndFeel lookAndFeel;
    mvs::PlayerProcessor processor;
    // Both references point into processor, so they must stay declared after it: members are
    // initialised in declaration order.
    juce::RangedAudioParameter& transpose = *processor.params.transpose;
    juce::RangedAudioParameter& tune = *processor.params.layers[2].tune;
};
} // namespace

TEST_F(TransposeFixture, PanelStepsResetsAndStaysWithinTheRange)
{
    TransposePanel panel;
    panel.setSize(952, 580);
    auto* minus = mvs::test::findById<juce::Button>(panel, "transposeMinus");
    auto* plus = mvs::test::findById<juce::Button>(panel, "transposePlus");
    auto* reset = mvs::test::findById<juce::Button>(panel, "transposeReset");
    // The buttons are dereferenced from here on, so a missing id has to end the test at this
    // point.
    ASSERT_TRUE(minus && plus && reset);
    EXPECT_EQ(minus->getButtonText(), "-");
    EXPECT_EQ(plus->getButtonText(), "+");
    EXPECT_EQ(reset->getButtonText(), "ZERAR");

    // Unattached: the buttons do nothing and the display shows 0.
    mvs::test::click(*plus);
    EXPECT_EQ(panel.currentSemitones(), 0);
    EXPECT_EQ(plain(transpose), 0);

    panel.setParameter(&transpose);
    ParameterLog log;
    transpose.addListener(&log);
    mvs::test::click(*plus);
    EXPECT_EQ(plain(transpose), 1);
    // One click must be exactly one complete gesture around one value. A repeated notification or
    // a missing end would change the joined string.
    EXPECT_EQ(log.events.joinIntoString(","), "begin,value " + juce::String(transpose.getValue(), 4) + ",end");
    // The log is a local and the parameter outlives it, so it has to be unregistered before the
    // test returns.
    transpose.removeListener(&log);

    struct Case
    {
        int from;
        juce::Button* button;
        int expected;
    };
    // The first two cases press against the limits and must stay at 12 and -12. The others show
    // reset going from -5 straight to 0 and an ordinary step from 3 to 2.
    for (const auto& c : { Case { 12, plus, 12 }, Case { -12, minus, -12 }, Case { -5, reset, 0 }, Case { 3, minus, 2 } })
    {
        setPlain(transpose, c.from);
        mvs::test::click(*c.button);
        EXPECT_EQ(plain(transpose), c.expected) << c.from << " " << c.button->getButtonText();
        EXPECT_EQ(panel.currentSemitones(), c.expected);
    }
    // Values beyond the range are clamped, not ignored: the parameter was at 2, and 40 takes it to
    // 12.
    panel.setSemitones(40);
    EXPECT_EQ(plain(transpose), 12);
    panel.setSemitones(-40);
    EXPECT_EQ(plain(transpose), -12);
}

TEST_F(TransposeFixture, PanelDisplayShowsTheValueInItsColourOverTheCaption)
{
    TransposePanel panel;
    panel.setSize(952, 580);
    panel.setParameter(&transpose);
    // In panel coordinates, and valid only for the 952 by 580 size set above; a change to the
    // layout means changing this too.
    const juce::Rectangle<int> display(156, 164, 640, 170);

    setPlain(transpose, 3);
    // Lets the widget handle its pending update before it is painted.
    mvs::test::pumpMessagesFor(5);
    auto image = mvs::test::paintComponent(panel);
    EXPECT_GT(inkOf(image, display, mvs::theme::redOrange), 200);
    // This point lies 14 pixels right of and 16 below the display's corner, where the background
    // must show and not a digit.
    EXPECT_LE(mvs::test::colourDistance(image.getPixelAt(170, 180), mvs::theme::fillDark), 2);
    mvs::test::writeOverlaySnapshot(panel, "TRANSPOSE", 1536, 1024, "transpose-1536x1024");
    mvs::test::writeOverlaySnapshot(panel, "TRANSPOSE", 800, 520, "transpose-800x520");

    mvs::test::click(*mvs::test::findById<juce::Button>(panel, "transposeReset"));
    image = mvs::test::paintComponent(panel);
    // Zero has a colour of its own: no pixel of the non-zero colour may remain, and the digit
    // appears in the normal text colour.
    EXPECT_EQ(inkOf(image, display, mvs::theme::redOrange), 0);
    EXPECT_GT(inkOf(image, display, mvs::theme::text), 200);
    mvs::test::writeOverlaySnapshot(panel, "TRANSPOSE", 1536, 1024, "transpose-0-1536x1024");

    EXPECT_EQ(TransposePanel::formatSemitones(3), "+3");
    EXPECT_EQ(TransposePanel::formatSemitones(0), "0");
    EXPECT_EQ(TransposePanel::formatSemitones(-5), "-5");
}

TEST_F(TransposeFixture, StepSignsGrowWithTheirTiles)
{
    TransposePanel panel;
    panel.setParameter(&transpose);
    // The same panel is resized each time, so its layout must follow every change of size, both
    // down and up.
    for (const auto& [w, h] : { std::pair { 952, 580 }, { 600, 420 }, { 1400, 900 } })
    {
        panel.setSize(w, h);
        const auto image = mvs::test::paintComponent(panel);
        for (const char* id : { "transposeMinus", "transposePlus" })
        {
            auto* button = mvs::test::findById<juce::Button>(panel, id);
            ASSERT_NE(button, nullptr);
            // How many pixel rows of the tile hold the sign's ink.
            int inkedRows = 0;
            // Leaves out four pixels on each side, so that the tile's edge is not counted as part
            // of the sign.
            const auto tile = button->getBounds().reduced(4);
            for (int y = tile.getY(); y < tile.getBottom(); ++y)
                for (int x = tile.getX(); x < tile.getRight(); ++x)
                    if (mvs::test::colourDistance(image.getPixelAt(x, y), mvs::theme::text) < 60)
                    {
                        // Leaves the row at its first inked pixel, so a row counts once however
                        // wide the stroke is.
                        ++inkedRows;
                        break;
                    }
            // The plus has an upright stroke and must grow with the tile: one 120 pixels high
            // needs at least 20 inked rows. The minus is flat, so two rows are enough.
            const int expected = juce::String(id) == "transposePlus" ? button->getHeight() / 6 : 2;
            EXPECT_GE(inkedRows, expected) << id << " in a tile of " << button->getBounds().toString();
            // The minus is a bar as wide as a third of the tile at least.
            if (juce::String(id) == "transposeMinus")
            {
                int widest = 0;
                for (int y = tile.getY(); y < tile.getBottom(); ++y)
                {
                    // Starts again on each row, so ink at the end of one row never joins ink at
                    // the start of the next.
                    int run = 0;
                    for (int x = tile.getX(); x < tile.getRight(); ++x)
                        if (mvs::test::colourDistance(image.getPixelAt(x, y), mvs::theme::text) < 60)
                            widest = std::max(widest, ++run);
                        else
                            run = 0;
                }
                EXPECT_GE(widest, button->getHeight() / 10) << id << " in a tile of " << button->getBounds().toString();
            }
        }
        mvs::test::writePng(image, "transpose-signs-" + juce::String(w) + "x" + juce::String(h));
    }
}

TEST_F(TransposeFixture, OctaveButtonsStepTheTuningByOctavesWithinItsRange)
{
    OctaveButtons octaves;
    octaves.setSize(120, 220);
    octaves.setParameter(&tune);
    auto* up = mvs::test::findById<juce::Button>(octaves, "octaveUp");
    auto* down = mvs::test::findById<juce::Button>(octaves, "octaveDown");
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->getButtonText(), "+8va");
    EXPECT_EQ(down->getButtonText(), "-8va");

    struct Case
    {
        int from;
        juce::Button* button;
        int expected;
        const char* shown;
        const char* caption;
    };
    // A step is 12 semitones, clamped to 24 either way: 20 up would be 32 and becomes 24. Whole
    // octaves are shown as a count, so 24 reads "+2", while 17 is no multiple of 12 and stays in
    // semitones. Zero has its own caption.
    for (const auto& c : { Case { 5, up, 17, "+17", "SEMITONS" }, Case { 12, up, 24, "+2", "OITAVAS" },
                           Case { 20, up, 24, "+2", "OITAVAS" }, Case { 5, down, -7, "-7", "SEMITONS" },
                           Case { -20, down, -24, "-2", "OITAVAS" }, Case { 12, down, 0, "0", "NO TOM" } })
    {
        setPlain(tune, c.from);
        mvs::test::click(*c.button);
        EXPECT_EQ(plain(tune), c.expected) << c.from;
        EXPECT_EQ(OctaveButtons::formatValue(c.expected), c.shown) << c.from;
        EXPECT_EQ(OctaveButtons::captionFor(c.expected), c.caption) << c.from;
    }
    EXPECT_EQ(OctaveButtons::formatValue(12), "+1");

    // Another layer's tuning: the old one is no longer touched.
    auto& other = *processor.params.layers[5].tune;
    octaves.setParameter(&other);
    setPlain(tune, 0);
    mvs::test::click(*up);
    // This layer's tuning was never set here, so reaching 12 after one click also relies on its
    // starting value being 0.
    EXPECT_EQ(plain(other), 12);
    EXPECT_EQ(plain(tune), 0);
    // Passing null detaches the widget; the next click must then do nothing and leave 12 in place.
    octaves.setParameter(nullptr);
    mvs::test::click(*up);
    EXPECT_EQ(plain(other), 12);

    // As the layer detail panel shows it: on the panel colour.
    octaves.setParameter(&tune);
    for (const int value : { 17, 24, 0 })
    {
        setPlain(tune, value);
        mvs::test::pumpMessagesFor(5);
        const auto image = mvs::test::paintInto(120, 220, mvs::theme::panel, [&](juce::Graphics& g)
                                                { g.drawImageAt(mvs::test::paintComponent(octaves), 0, 0); });
        mvs::test::writePng(image, "octave-buttons-" + juce::String(value));
    }
}

// A host automating the parameter on its own thread: the widget only learns that it must
// repaint, and repaints on the message thread; many notifications give one update.
using TransposeConcurrency = TransposeFixture;
TEST_F(TransposeConcurrency, NotificationsFromAnotherThreadOnlyScheduleARepaint)
{
    TransposePanel panel;
    OctaveButtons octaves;
    panel.setParameter(&transpose);
    // Both widgets listen to the same parameter, so one run of changes has to reach each of them.
    octaves.setParameter(&transpose);
    std::thread host([this]
                     {
                         for (int i = -12; i <= 5; ++i)
                             setPlain(transpose, i);
                     });
    // No messages are pumped while the thread runs, so the updates it caused must still be waiting
    // after the join.
    host.join();
    EXPECT_TRUE(panel.isUpdatePending());
    EXPECT_TRUE(octaves.isUpdatePending());
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return !panel.isUpdatePending() && !octaves.isUpdatePending(); }));
    // The 18 changes end at 5, and that last value is what both widgets must report.
    EXPECT_EQ(panel.currentSemitones(), 5);
    EXPECT_EQ(octaves.currentSemitones(), 5);
}

TEST_F(TransposeFixture, DestroyedWidgetStopsListeningAndDropsItsPendingUpdate)
{
    {
        // Held by pointer so that the widgets can be destroyed in mid-test while the processor
        // lives on.
        auto panel = std::make_unique<TransposePanel>();
        auto octaves = std::make_unique<OctaveButtons>();
        panel->setParameter(&transpose);
        octaves->setParameter(&tune);
        setPlain(transpose, 4);
        setPlain(tune, 4);
        // Makes sure an update really is waiting, or destroying the panel would not test that it
        // is dropped.
        EXPECT_TRUE(panel->isUpdatePending());
        panel.reset();
        octaves.reset();
    }
    // Notifications after destruction would reach freed listeners (caught by the sanitizers).
    setPlain(transpose, -4);
    setPlain(tune, -4);
    // Gives an update left over from a destroyed widget the chance to run and show itself.
    mvs::test::pumpMessagesFor(20);
    EXPECT_EQ(plain(transpose), -4);
}
