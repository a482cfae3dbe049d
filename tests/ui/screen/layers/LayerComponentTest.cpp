/*
 * Drives single layer rows on a real controller and processor and checks what they show, which
 * clicks reach their callbacks and which parameters their controls change. A rig owns the engine
 * side and the row, finds controls by component ID and renders the row to images for pixel checks.
 * Loads and engine-driven lights arrive later than the call that causes them, so the tests wait
 * for a slot state or pump messages before they read the row. Layer indices are zero-based here,
 * while parameter IDs count from one.
 */
#include "ui/screen/layers/LayerComponent.h"

#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "ui/controls/MidiLearnMenu.h"
#include "ui/controls/Theme.h"

#include "ScreenRig.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
using test::ScreenRig;

// The base class is built before the row and destroyed after it, so the controller handed to the
// row exists for the row's whole life. Showing the row in the constructor gives it a size and a
// layout before a test reads either.
struct RowRig : ScreenRig
{
    explicit RowRig(int layer = 0, int width = 240, int height = 560) : row(layer, controller())
    {
        show(row, width, height);
    }

    // Finds a direct child of the row, as findChildWithID does not search deeper. The type has to
    // fit as well: an existing ID of another class fails like a missing one.
    template <typename T = juce::Component>
    T& child(const char* id)
    {
        auto* c = dynamic_cast<T*>(row.findChildWithID(id));
        EXPECT_NE(c, nullptr) << id;
        return *c;
    }

    // The default is layer 0, not the layer the rig was built for, so tests of other rows have to
    // pass their index.
    const ParameterHandles::Layer& handles(int layer = 0) { return processor().params.layers[static_cast<size_t>(layer)]; }

    // The card's colour a little below its top edge, where the wave never reaches.
    juce::Colour cardTopColour()
    {
        // Paints the row afresh on each call, so a colour taken earlier can be compared with one
        // taken after a state change.
        const auto image = test::paintComponent(row);
        const auto card = row.getLayout().card;
        return image.getPixelAt(card.getCentreX(), card.getY() + 4);
    }

    LayerComponent row;
};
} // namespace

TEST(LayerComponent, EmptyLayerInvitesAChoiceAndItsArrowsOpenTheLibrary)
{
    RowRig rig(2);
    EXPECT_EQ(rig.row.getNameText(), "Vazio");
    EXPECT_EQ(rig.row.getStatusText(), "Toque para escolher um timbre");
    EXPECT_TRUE(rig.row.getFileNameText().isEmpty());

    // Each click adds one entry, so {2, 2} shows that both arrows asked once and passed the row's
    // own zero-based index.
    std::vector<int> asked;
    rig.row.onChooseInstrument = [&asked](int layer) { asked.push_back(layer); };
    test::clickButton(rig.child<juce::Button>("previous"));
    test::clickButton(rig.child<juce::Button>("next"));
    EXPECT_EQ(asked, (std::vector<int> { 2, 2 }));
}

TEST(LayerComponent, ClicksOnHeaderCardAndFileRowAskForAnInstrumentAndFxForTheDetail)
{
    RowRig rig(4);
    std::vector<int> chosen, detail;
    rig.row.onChooseInstrument = [&chosen](int layer) { chosen.push_back(layer); };
    rig.row.onOpenDetail = [&detail](int layer) { detail.push_back(layer); };

    // The events go straight to mouseUp, so the row itself has to decide from the position whether
    // a target was hit. Three areas give three entries, and the margin adds none.
    const auto& l = rig.row.getLayout();
    for (const auto& area : { l.header, l.card, l.fileRow })
        rig.row.mouseUp(test::mouseEventAt(rig.row, area.getCentre().toFloat() + juce::Point<float>(-20.0f, 0.0f)));
    rig.row.mouseUp(test::mouseEventAt(rig.row, { 5.0f, 5.0f })); // the margin is not a click target
    EXPECT_EQ(chosen, (std::vector<int> { 4, 4, 4 }));
    // A drag over the card (scrolling stacked rows by touch) is no click.
    const auto start = l.card.getCentre().toFloat();
    // The release is 60 pixels above the press, and the count has to stay at 3.
    rig.row.mouseUp(test::mouseEventAt(rig.row, start + juce::Point<float>(0.0f, -60.0f), {}, start, true));
    EXPECT_EQ(chosen.size(), 3u);

    auto& fx = rig.child<juce::Button>("fx");
    test::clickButton(fx);
    EXPECT_EQ(detail, (std::vector<int> { 4 }));
    EXPECT_FALSE(fx.getToggleState()); // clicking never lights it

    rig.row.onChooseInstrument = nullptr;
    rig.row.onOpenDetail = nullptr;
    rig.row.mouseUp(test::mouseEventAt(rig.row, l.card.getCentre().toFloat()));
    test::clickButton(fx); // nothing happens, nothing breaks
}

TEST(LayerComponent, StatusFollowsTheSlotThroughLoadingLoadedAndError)
{
    RowRig rig(0);
    // The reference for both comparisons below: a loaded card must be brighter than this one, a
    // failed card darker.
    const auto emptyCard = rig.cardTopColour();

    ASSERT_TRUE(rig.loadLayer(0, "Grand Piano", "Piano.sf2"));
    EXPECT_EQ(rig.row.getNameText(), "Grand Piano");
    EXPECT_EQ(rig.row.getFileNameText(), "Piano.sf2");
    EXPECT_TRUE(rig.row.getStatusText().isEmpty());
    // Loaded without warnings: no overlay darkens the card.
    const auto loadedCard = rig.cardTopColour();
    EXPECT_GT(loadedCard.getBrightness(), emptyCard.getBrightness());

    // Nothing exists at this path, so the load ends in the error state. The name passed with the
    // request still shows, since no instrument is there to supply one.
    const auto missing = rig.session.child("gone/Missing.sf2");
    rig.controller().loadInstrument(0, FileReference(missing), 0, "Strings");
    ASSERT_TRUE(rig.session.waitForLayer(0, LayerSlot::State::error));
    // Reaching the error state is not enough; pending messages have to run before the row's texts
    // are read.
    test::drainMessages();
    EXPECT_EQ(rig.row.getNameText(), "Strings");
    EXPECT_EQ(rig.row.getStatusText(), rig.controller().layerSlots[0].message);
    EXPECT_TRUE(rig.row.getStatusText().isNotEmpty());
    // The error overlay is darker than the empty one (alpha 140 against 89).
    EXPECT_LT(rig.cardTopColour().getBrightness(), emptyCard.getBrightness());

    // The same failure without a name: the row has nothing to show from the request and falls back
    // to its own word.
    rig.controller().loadInstrument(0, FileReference(missing), 0, {});
    ASSERT_TRUE(rig.session.waitForLayer(0, LayerSlot::State::error));
    test::drainMessages();
    EXPECT_EQ(rig.row.getNameText(), "Erro");
}

TEST(LayerComponent, FxLightsFromTheEngineRecordAndResetDarksItKeepingTheInstrument)
{
    RowRig rig(1);
    ASSERT_TRUE(rig.loadLayer(1, "Organ", "Organ.sf2"));
    auto& fx = rig.child<juce::Button>("fx");
    EXPECT_FALSE(fx.getToggleState());

    // Five settings leave their defaults here, so the reset below has something to undo in each of
    // them.
    rig.setPlain(rig.handles(1).pan, 30.0f);
    rig.setPlain(rig.handles(1).solo, 1.0f);
    rig.setPlain(rig.handles(1).mute, 1.0f);
    rig.setPlain(rig.handles(1).midiChannel, 5.0f);
    rig.setPlain(rig.handles(1).enabled, 0.0f);
    // The light follows the engine's record rather than the parameter, so it arrives with some
    // delay and has to be waited for.
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return fx.getToggleState(); }));

    test::clickButton(rig.child<juce::Button>("reset"));
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return !fx.getToggleState(); }));
    const auto& h = rig.handles(1);
    EXPECT_TRUE(h.enabled->get());
    EXPECT_FALSE(h.solo->get());
    EXPECT_FALSE(h.mute->get());
    EXPECT_EQ(h.midiChannel->get(), 0);
    EXPECT_FLOAT_EQ(h.pan->get(), 0.0f);
    // Reset touches parameters only; the slot and its name must come through unchanged.
    EXPECT_EQ(rig.controller().layerSlots[1].state, LayerSlot::State::loaded);
    EXPECT_EQ(rig.row.getNameText(), "Organ");
    EXPECT_TRUE(rig.child<juce::Button>("power").getToggleState());
}

TEST(LayerComponent, MuteButtonAppearsWhenMutedElsewhereInANarrowRow)
{
    // At 197 pixels the row hides mute while it is off. It has to appear once the layer is muted
    // from elsewhere, or the row would give no way to unmute it.
    RowRig rig(0, 197, 560);
    auto& mute = rig.child<juce::Button>("mute");
    EXPECT_FALSE(mute.isVisible());
    EXPECT_EQ(rig.child("solo").getWidth(), 55);

    rig.setPlain(rig.handles().mute, 1.0f); // from MIDI learn, the detail panel or a strip
    EXPECT_TRUE(mute.isVisible());
    EXPECT_TRUE(mute.getToggleState());
    // The button takes the place right after solo, with a gap of 6 pixels.
    EXPECT_EQ(mute.getX(), rig.child("solo").getRight() + 6);

    rig.setPlain(rig.handles().mute, 0.0f);
    EXPECT_FALSE(mute.isVisible());
}

TEST(LayerComponent, ControlsActOnTheirLayersParameters)
{
    RowRig rig(6);
    auto& power = rig.child<juce::Button>("power");
    test::clickButton(power);
    EXPECT_FALSE(rig.handles(6).enabled->get());
    // The neighbouring layer must keep its value, which would expose an index that is off by one.
    EXPECT_TRUE(rig.handles(5).enabled->get());
    test::clickButton(rig.child<juce::Button>("solo"));
    EXPECT_TRUE(rig.handles(6).solo->get());

    auto& channel = rig.child<juce::ComboBox>("channel");
    // Item 0 stands for all channels, so the item index equals the parameter value: index 5 is
    // channel 5. The synchronous notification makes the change take effect before the next line.
    channel.setSelectedItemIndex(5, juce::sendNotificationSync);
    EXPECT_EQ(rig.handles(6).midiChannel->get(), 5);

    // A host change of the volume moves the fader at once.
    rig.setPlain(rig.handles(6).volume, -12.0f);
    auto& fader = rig.child<Fader>("volume");
    EXPECT_NEAR(fader.slider.getValue(), -12.0, 0.05);
}

TEST(LayerComponent, ChannelBoxShortensItsFirstItemBelow230Pixels)
{
    // 229 and 230 lie on either side of the limit. The second width is set on the same row, so the
    // item text has to change on a resize and not just at construction.
    RowRig rig(0, 229, 560);
    auto& channel = rig.child<juce::ComboBox>("channel");
    EXPECT_EQ(channel.getItemText(0), "TD");
    rig.row.setSize(230, 560);
    EXPECT_EQ(channel.getItemText(0), "Todos");
    EXPECT_EQ(channel.getWidth(), 76);
}

TEST(LayerComponent, LongNamesInAnyScriptStayInTheirColumn)
{
    RowRig rig(3, 240, 560);
    juce::String name;
    for (int i = 0; i < 40; ++i)
        name << juce::String::fromUTF8("Piano de cauda 大鍵琴 Ωμέγα ");
    // Both texts are far wider than the row and mix scripts, so fallback fonts take part in the
    // cut as well.
    ASSERT_TRUE(rig.loadLayer(3, name, juce::String::fromUTF8("Órgão 管風琴 ") + juce::String::repeatedString("x", 180) + ".sf2"));
    const auto image = test::paintComponent(rig.row);

    // Between the name column's end and the channel box the header stays the surface colour.
    const auto& l = rig.row.getLayout();
    // This comes down to the channel box's x minus 8. With the box at 160, for example, the column
    // ends at 152 and the gap checked below covers columns 153 to 158, 6 pixels wide.
    const int columnEnd = rig.row.getWidth() - (rig.row.getWidth() - l.channelBox.getX() + 8);
    const juce::Rectangle<int> gap { columnEnd + 1, l.header.getY() + 4, l.channelBox.getX() - columnEnd - 2, l.header.getHeight() - 8 };
    ASSERT_GT(gap.getWidth(), 0);
    EXPECT_EQ(test::countPixels(image, gap, theme::text, 60), 0);
    // The file name ends before the next button.
    const juce::Rectangle<int> nextButtonStrip { l.next.getX() - 1, l.fileRow.getY() + 2, 2, l.fileRow.getHeight() - 4 };
    EXPECT_EQ(test::countPixels(image, nextButtonStrip, theme::textDim, 40), 0);
}

TEST(LayerComponent, SameNameDrawsTheSameWaveInALayerAndAnotherInTheNext)
{
    // All three rows are empty and so show the same name; the first two share a layer index and
    // the third differs in it.
    RowRig first(0), again(0), second(1);
    const auto wave = [](RowRig& rig)
    {
        const auto image = test::paintComponent(rig.row);
        const auto card = rig.row.getLayout().card;
        return image.getClippedImage(card);
    };
    // The rows have equal sizes and so do their cards, which lets the loops use the bounds of a
    // for all three images.
    const auto a = wave(first), b = wave(again), c = wave(second);
    int same = 0, differs = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            same += a.getPixelAt(x, y) == b.getPixelAt(x, y) ? 1 : 0;
            // Layer colours differ, so compare brightness only: the wave's stroke shows where it runs.
            differs += std::abs(a.getPixelAt(x, y).getBrightness() - c.getPixelAt(x, y).getBrightness()) > 0.2f ? 1 : 0;
        }
    // Every pixel has to match, so the wave may depend on the name and the layer but not on time
    // or chance.
    EXPECT_EQ(same, a.getWidth() * a.getHeight());
    EXPECT_GT(differs, 50);
}

TEST(LayerComponent, TinyAndCompactRowsLayOutAndPaint)
{
    RowRig rig(9, 240, 560);
    rig.row.setLayoutMode(1);
    EXPECT_EQ(rig.row.getLayout().header.getHeight(), 36);
    for (const auto& size : { juce::Point<int> { 0, 0 }, { 12, 9 }, { 40, 30 }, { 90, 200 } })
    {
        rig.row.setSize(size.x, size.y);
        // The 0 by 0 row is laid out but not painted, as an image of that size has no pixels.
        if (size.x > 0 && size.y > 0)
            test::paintComponent(rig.row);
        for (auto* child : rig.row.getChildren())
            EXPECT_TRUE(child->getWidth() >= 0 && child->getHeight() >= 0);
    }
}

TEST(LayerComponent, SnapshotsOfEmptyLoadedAndErrorRows)
{
    // Each rig has a processor of its own, so the chord played in one cannot light the meter of
    // another.
    RowRig empty(0, 240, 560), loaded(1, 240, 560), failed(2, 197, 480);
    ASSERT_TRUE(loaded.loadLayer(1, "Grand Piano", "Yamaha C7 Grand.sf2"));
    loaded.setPlain(loaded.handles(1).reverb, 30.0f);
    loaded.setPlain(loaded.handles(1).solo, 1.0f);
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return loaded.child<juce::Button>("fx").getToggleState(); }));
    failed.controller().loadInstrument(2, FileReference(failed.session.child("Lost.sf2")), 0, "Strings");
    ASSERT_TRUE(failed.session.waitForLayer(2, LayerSlot::State::error));
    test::drainMessages();
    // Sounded after the waits, right before painting, so little time passes between the chord and
    // the image of its meter.
    loaded.soundChord();
    const auto emptyImage = test::paintComponent(empty.row);
    const auto loadedImage = test::paintComponent(loaded.row);
    const auto failedImage = test::paintComponent(failed.row);
    test::writePng(emptyImage, "layer-row-empty");
    test::writePng(loadedImage, "layer-row-loaded");
    test::writePng(failedImage, "layer-row-error-narrow");

    // Each row's number badge in its layer's colour.
    EXPECT_GT(test::countPixels(emptyImage, { 0, 0, 60, 60 }, layerColour(0), 8), 300);
    EXPECT_GT(test::countPixels(loadedImage, { 0, 0, 60, 60 }, layerColour(1), 8), 300);
    EXPECT_GT(test::countPixels(failedImage, { 0, 0, 60, 60 }, layerColour(2), 8), 300);
    // The sounding chord lights the loaded row's meter; the empty row's stays dark.
    const auto meterArea = [](RowRig& rig) { auto& m = rig.child("meter"); return rig.row.getLocalArea(&m, m.getLocalBounds()); };
    // The meter's area is converted to row coordinates first, because the image covers the whole
    // row.
    EXPECT_GT(test::countPixels(loadedImage, meterArea(loaded), theme::green, 40), 50);
    EXPECT_EQ(test::countPixels(emptyImage, meterArea(empty), theme::green, 40), 0);
    // The failed row says why, in red, where the wave would be.
    EXPECT_GT(test::countPixels(failedImage, { 0, 80, 197, 120 }, theme::red, 50), 30);
}
} // namespace mvs

namespace mvs
{
TEST(LayerComponent, PowerCarriesTheLearnMarkerOfTheLayerSwitch)
{
    RowRig rig(0);
    auto& power = rig.child("power");
    // The sample point lies 3 pixels in from the button's top left corner, where the marker is
    // drawn, in the row's coordinates.
    const auto centre = power.getPosition() + juce::Point<int> { 3, 3 };
    const auto before = test::paintComponent(rig.row).getPixelAt(centre.x, centre.y);
    // Without a mapping the spot must be clearly different from the marker colour, or the checks
    // below would prove nothing.
    EXPECT_GT(test::colourDistance(before, midiLearnColours::mapped), 40);

    rig.controller().midiLearn.addMapping("layer1_enabled", 20, 1, MidiLearn::Mode::toggle);
    EXPECT_LE(test::colourDistance(test::paintComponent(rig.row).getPixelAt(centre.x, centre.y), midiLearnColours::mapped), 8);
    // The parameter is already mapped when learning starts, so the learning colour has to win over
    // the mapped one.
    rig.controller().midiLearn.startLearning("layer1_enabled");
    EXPECT_LE(test::colourDistance(test::paintComponent(rig.row).getPixelAt(centre.x, centre.y), midiLearnColours::learning), 8);
    rig.controller().midiLearn.cancelLearning();
}
} // namespace mvs
