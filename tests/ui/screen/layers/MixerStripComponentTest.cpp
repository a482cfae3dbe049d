/*
 * Checks one mixer strip against a running session: the texts it shows, the widths and states of
 * its buttons, and the calls its areas make. StripRig builds the strip on the controller of its
 * ScreenRig base and shows it at a chosen size. The tests then change layer parameters or load
 * instruments and read the strip back as text, child components or counted pixels. Loads end
 * asynchronously, so a test waits for the slot's state and drains the messages before it reads.
 */
#include "ui/screen/layers/MixerStripComponent.h"

#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "ui/controls/Theme.h"

#include "ScreenRig.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
// As a member, the strip is destroyed before the ScreenRig base that owns what it was built on.
struct StripRig : test::ScreenRig
{
    explicit StripRig(int layer = 0, int width = 100, int height = 420) : strip(layer, controller())
    {
        show(strip, width, height);
    }

    template <typename T = juce::Component>
    T& child(const char* id)
    {
        // The cast gives null both for an unknown ID and for a component of another type, so the
        // printed id covers either case.
        auto* c = dynamic_cast<T*>(strip.findChildWithID(id));
        EXPECT_NE(c, nullptr) << id;
        return *c;
    }

    const ParameterHandles::Layer& handles(int layer) { return processor().params.layers[static_cast<size_t>(layer)]; }

    int namePixels(juce::Colour colour)
    {
        const auto image = test::paintComponent(strip);
        auto area = strip.getLayout().name;
        // The badge counts as a square, as wide as the name area is high; its pixels would
        // otherwise be added to the name's.
        area = area.withTrimmedLeft(area.getHeight()); // past the badge
        return test::countPixels(image, area, colour, 30);
    }

    MixerStripComponent strip;
};
} // namespace

TEST(MixerStripComponent, NameFollowsTheSlotAndTheFileNameStays)
{
    StripRig rig(3);
    EXPECT_EQ(rig.strip.getNameText(), "Vazio");
    EXPECT_TRUE(rig.strip.getFileNameText().isEmpty());

    ASSERT_TRUE(rig.loadLayer(3, "Warm Pad", "Pads.sf2"));
    EXPECT_EQ(rig.strip.getNameText(), "Warm Pad");
    EXPECT_EQ(rig.strip.getFileNameText(), "Pads.sf2");

    // While another file loads the name says so and the file name is the new one.
    const auto file = test::writeSoundFont(rig.session.child("Bells.sf2"), { "Bells" });
    rig.controller().loadInstrument(3, FileReference(file), 0, "Bells");
    test::drainMessages();
    // The load may already have finished while messages were drained, so the loading texts are
    // checked only if the slot is still in that state.
    if (rig.controller().layerSlots[3].state == LayerSlot::State::loading)
    {
        EXPECT_EQ(rig.strip.getNameText(), "Carregando...");
        EXPECT_EQ(rig.strip.getFileNameText(), "Bells.sf2");
    }
    ASSERT_TRUE(rig.session.waitForLayer(3, LayerSlot::State::loaded));
    test::drainMessages();
    EXPECT_EQ(rig.strip.getNameText(), "Bells");
}

TEST(MixerStripComponent, ErrorNamesAreRedOrangeAndDisabledLayersMuted)
{
    StripRig rig(1);
    ASSERT_TRUE(rig.loadLayer(1, "Choir", "Choir.sf2"));
    const int lit = rig.namePixels(theme::text);
    EXPECT_GT(lit, 20);

    rig.setPlain(rig.handles(1).enabled, 0.0f);
    EXPECT_EQ(rig.namePixels(theme::text), 0);
    EXPECT_GT(rig.namePixels(theme::textMuted), 20);
    rig.setPlain(rig.handles(1).enabled, 1.0f);

    // The folder "nowhere" was not created, so the load must fail. The name passed in stays on
    // show and only its colour tells of the error.
    rig.controller().loadInstrument(1, FileReference(rig.session.child("nowhere/Gone.sf2")), 0, "Choir");
    ASSERT_TRUE(rig.session.waitForLayer(1, LayerSlot::State::error));
    test::drainMessages();
    EXPECT_EQ(rig.strip.getNameText(), "Choir");
    EXPECT_GT(rig.namePixels(theme::redOrange), 20);

    // The same failure without a name leaves nothing to show, hence "Erro".
    rig.controller().loadInstrument(1, FileReference(rig.session.child("nowhere/Gone.sf2")), 0, {});
    ASSERT_TRUE(rig.session.waitForLayer(1, LayerSlot::State::error));
    test::drainMessages();
    EXPECT_EQ(rig.strip.getNameText(), "Erro");
}

TEST(MixerStripComponent, MuteFromElsewhereShowsMAndFxLightsFromTheRecord)
{
    StripRig rig(0, 72, 420);
    auto& mute = rig.child<juce::Button>("mute");
    EXPECT_FALSE(mute.isVisible());
    EXPECT_EQ(rig.child("solo").getWidth(), 28);
    rig.setPlain(rig.handles(0).mute, 1.0f);
    // The mute button takes part in the row only while the layer is muted; the others shrink to
    // make room for it.
    EXPECT_TRUE(mute.isVisible());
    EXPECT_EQ(mute.getWidth(), 17);
    EXPECT_EQ(rig.child("fx").getWidth(), 18);

    auto& fx = rig.child<juce::Button>("fx");
    rig.setPlain(rig.handles(0).cutoff, 5000.0f);
    // The button follows the parameter through the message loop, so its state is polled.
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return fx.getToggleState(); }));
    rig.setPlain(rig.handles(0).cutoff, 20000.0f);
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return !fx.getToggleState(); }));
}

TEST(MixerStripComponent, NameAndStatusAreasAskForAnInstrumentAndFxForTheDetail)
{
    StripRig rig(8);
    std::vector<int> chosen, detail;
    rig.strip.onChooseInstrument = [&chosen](int layer) { chosen.push_back(layer); };
    rig.strip.onOpenDetail = [&detail](int layer) { detail.push_back(layer); };
    const auto& l = rig.strip.getLayout();
    rig.strip.mouseUp(test::mouseEventAt(rig.strip, l.name.getCentre().toFloat()));
    rig.strip.mouseUp(test::mouseEventAt(rig.strip, l.status.getCentre().toFloat()));
    // Three pixels below the fader is neither the name nor the status area, so this release must
    // add no third entry.
    rig.strip.mouseUp(test::mouseEventAt(rig.strip, l.fader.getCentre().toFloat().withY(l.fader.getBottom() + 3.0f)));
    EXPECT_EQ(chosen, (std::vector<int> { 8, 8 }));
    test::clickButton(rig.child<juce::Button>("fx"));
    EXPECT_EQ(detail, (std::vector<int> { 8 }));
    test::clickButton(rig.child<juce::Button>("power"));
    EXPECT_FALSE(rig.handles(8).enabled->get());
}

TEST(MixerStripComponent, SnapshotOfAStrip)
{
    StripRig rig(2, 100, 420);
    ASSERT_TRUE(rig.loadLayer(2, "Rhodes Mk I", "Electric Pianos.sf2"));
    rig.setPlain(rig.handles(2).volume, -8.0f);
    rig.setPlain(rig.handles(2).delay, 20.0f);
    // Waits for the effect light, as a picture painted earlier could still show it dark.
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return rig.child<juce::Button>("fx").getToggleState(); }));
    rig.soundChord();
    const auto image = test::paintComponent(rig.strip);
    test::writePng(image, "mixer-strip");
    // The sounding chord lights the meter.
    auto& meter = rig.child("meter");
    // The meter's bounds are in its own coordinates and must be mapped to the strip's, which the
    // image uses.
    EXPECT_GT(test::countPixels(image, rig.strip.getLocalArea(&meter, meter.getLocalBounds()), theme::green, 40), 20);
}
} // namespace mvs
