/*
 * Checks the panel that edits one layer at a time, above all that switching layers moves its
 * controls to the new layer's parameters. The tests pick a layer, change parameters from the host
 * side or operate the controls, and then compare the panel with the shown layer and with another
 * layer that must stay untouched. Further tests cover the compact layout, which depends on the
 * panel's height or on a surrounding overlay, and the change callback that accompanies new titles
 * and layouts. Layer indices are zero-based, while titles and parameter IDs count from one.
 */
#include "ui/screen/layers/LayerDetailComponent.h"

#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "ui/screen/common/OverlayPanel.h"

#include "ScreenRig.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
// The panel is a member of the derived rig, so it is destroyed before the controller it was built
// on.
struct DetailRig : test::ScreenRig
{
    explicit DetailRig(int width = 900, int height = 520) : detail(controller()) { show(detail, width, height); }

    // Gives null both for an unknown ID and for a component of another type, so callers check the
    // result before using it.
    template <typename T = juce::Component>
    T* find(const juce::String& id)
    {
        return dynamic_cast<T*>(findIn(detail, id));
    }

    // Searches all descendants depth first, where findChildWithID would stop at direct children.
    // The parent itself is not tested, and if an ID occurs twice, a match inside an earlier
    // child's subtree comes before later siblings.
    static juce::Component* findIn(juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == id)
                return child;
            if (auto* found = findIn(*child, id))
                return found;
        }
        return nullptr;
    }

    // The bank's fader attached to the given parameter, if any.
    Fader* faderFor(juce::RangedAudioParameter* parameter)
    {
        // Matching by parameter address makes the answer follow the current attachment. After
        // setLayer(3), the parameters of layer 0 give null.
        for (auto* fader : test::findAll<Fader>(detail))
            if (fader->getParameter() == parameter)
                return fader;
        return nullptr;
    }

    const ParameterHandles::Layer& handles(int layer) { return processor().params.layers[static_cast<size_t>(layer)]; }

    LayerDetailComponent detail;
};
} // namespace

TEST(LayerDetailComponent, SetLayerReattachesEveryControlToTheNewLayerOnly)
{
    DetailRig rig;
    int changes = 0;
    rig.detail.onChanged = [&changes] { ++changes; };
    rig.detail.setLayer(3);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(rig.detail.getTitle(), "LAYER 4");
    EXPECT_EQ(rig.detail.getLayer(), 3);

    // A host change of layer 4's reverb shows at once; layer 1's no longer moves the fader.
    auto* reverb = rig.faderFor(rig.handles(3).reverb);
    ASSERT_NE(reverb, nullptr);
    EXPECT_EQ(rig.faderFor(rig.handles(0).reverb), nullptr);
    rig.setPlain(rig.handles(3).reverb, 40.0f);
    EXPECT_NEAR(reverb->slider.getValue(), 40.0, 0.01);
    // If the old attachment were still alive, this would pull the fader to 70.
    rig.setPlain(rig.handles(0).reverb, 70.0f);
    EXPECT_NEAR(reverb->slider.getValue(), 40.0, 0.01);

    // Every fader of the bank follows layer 4.
    const auto faders = test::findAll<Fader>(rig.detail);
    // A fader added to or removed from the bank changes this count.
    EXPECT_EQ(faders.size(), 17u);
    for (auto* fader : faders)
    {
        ASSERT_NE(fader->getParameter(), nullptr);
        EXPECT_TRUE(fader->getParameter()->getParameterID().startsWith("layer4_")) << fader->getParameter()->getParameterID();
    }

    // Power and channel.
    auto* power = rig.find<juce::Button>("power");
    ASSERT_NE(power, nullptr);
    rig.setPlain(rig.handles(3).enabled, 0.0f);
    EXPECT_FALSE(power->getToggleState());
    rig.setPlain(rig.handles(0).enabled, 1.0f);
    EXPECT_FALSE(power->getToggleState());
    // The synchronous notification carries the click through to the parameter before the next line
    // reads it.
    power->setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(rig.handles(3).enabled->get());

    auto* channel = rig.find<juce::ComboBox>("channel");
    ASSERT_NE(channel, nullptr);
    channel->setSelectedItemIndex(9, juce::sendNotificationSync);
    EXPECT_EQ(rig.handles(3).midiChannel->get(), 9);
    EXPECT_EQ(rig.handles(0).midiChannel->get(), 0);
    // The box is checked in the other direction too: a change of the layer it has left must not
    // move it from 9.
    rig.setPlain(rig.handles(0).midiChannel, 2.0f);
    EXPECT_EQ(channel->getSelectedItemIndex(), 9);
}

TEST(LayerDetailComponent, OctaveButtonsStepTheShownLayersTune)
{
    DetailRig rig;
    rig.detail.setLayer(6);
    auto* up = test::findButtonByText(rig.detail, "+8va");
    ASSERT_NE(up, nullptr);
    up->triggerClick();
    // triggerClick acts later, through the message queue, so the value has to be waited for. One
    // octave is 12 steps from the default of 0.
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return rig.handles(6).tune->get() == 12; }));
    EXPECT_EQ(rig.handles(0).tune->get(), 0);
}

TEST(LayerDetailComponent, RateFadersNeverSnapOthersKeepTheirDetents)
{
    DetailRig rig;
    rig.detail.setLayer(2);
    const auto& h = rig.handles(2);
    // The casts give the braced list one element type, whatever the concrete class of each
    // parameter.
    for (auto* rate : { static_cast<juce::RangedAudioParameter*>(h.autopanRate), static_cast<juce::RangedAudioParameter*>(h.vibeRate),
                        static_cast<juce::RangedAudioParameter*>(h.tremoloRate) })
    {
        auto* fader = rig.faderFor(rate);
        ASSERT_NE(fader, nullptr);
        EXPECT_FALSE(fader->slider.hasDetent) << rate->getParameterID();
    }
    auto* pan = rig.faderFor(h.pan);
    ASSERT_NE(pan, nullptr);
    EXPECT_TRUE(pan->slider.hasDetent);
    // The detents survive a change of layer.
    rig.detail.setLayer(5);
    EXPECT_FALSE(rig.faderFor(rig.handles(5).vibeRate)->slider.hasDetent);
}

TEST(LayerDetailComponent, CompactBelow380PixelsOutsideAnOverlay)
{
    // 379 is the last compact height and 380 the first full one. The compact panel has no header,
    // and its bank pages by at most 5 faders.
    DetailRig rig(900, 379);
    EXPECT_TRUE(rig.detail.isCompact());
    EXPECT_TRUE(rig.detail.getLayout().header.isEmpty());
    EXPECT_EQ(rig.detail.getFaderBank().maxFadersPerPage, 5);

    int changes = 0;
    rig.detail.onChanged = [&changes] { ++changes; };
    rig.detail.setSize(900, 380);
    EXPECT_FALSE(rig.detail.isCompact());
    // Crossing the limit is reported once, so that an owner can react to the new layout.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(rig.detail.getLayout().header.isEmpty());
    EXPECT_EQ(rig.detail.getFaderBank().maxGroupsPerPage, 3);
    // The full layout pages by groups, so the fader limit of the compact layout has to be taken
    // back.
    EXPECT_EQ(rig.detail.getFaderBank().maxFadersPerPage, 0);
}

TEST(LayerDetailComponent, InsideACompactOverlayTheRowStartsAfterTheTitle)
{
    test::ScreenRig rig;
    LayerDetailComponent detail(rig.controller());
    OverlayPanel overlay("LAYER 1", detail);
    overlay.contentBesideTitle = true;
    rig.show(overlay, 680, 500);
    ASSERT_TRUE(overlay.compact);
    // The height alone would not cause this: a compact overlay leaves 500 - 16 - 16 = 468 pixels
    // for the content, more than 380. The panel takes the state from the overlay around it.
    EXPECT_TRUE(detail.isCompact());
    ASSERT_GT(overlay.titleInset, 0);
    EXPECT_EQ(detail.getLayout().previous.getX(), overlay.titleInset);
    // The right end of the row stays free because the overlay's close button lies above the
    // content there.
    EXPECT_LE(detail.getLayout().reset.getRight(), detail.getWidth() - 36);
}

TEST(LayerDetailComponent, StatusTextsAndFileRowClicks)
{
    DetailRig rig;
    std::vector<int> asked;
    rig.detail.onChooseInstrument = [&asked](int layer) { asked.push_back(layer); };
    rig.detail.setLayer(1);
    EXPECT_EQ(rig.detail.getNameText(), "Vazio");

    // Previous and next on an empty layer ask for an instrument.
    test::clickButton(*rig.find<juce::Button>("previous"));
    test::clickButton(*rig.find<juce::Button>("next"));
    EXPECT_EQ(asked, (std::vector<int> { 1, 1 }));
    // The file row of this panel acts on the press, while the layer row on the main screen acts on
    // the release.
    rig.detail.mouseDown(test::mouseEventAt(rig.detail, rig.detail.getLayout().fileRow.getCentre().toFloat()));
    EXPECT_EQ(asked.size(), 3u);

    // A status change of the shown layer refreshes the texts and the title.
    int changes = 0;
    rig.detail.onChanged = [&changes] { ++changes; };
    ASSERT_TRUE(rig.loadLayer(1, "Nylon Guitar", "Guitars.sf2"));
    EXPECT_EQ(rig.detail.getNameText(), "Nylon Guitar");
    EXPECT_EQ(rig.detail.getFileNameText(), "Guitars.sf2");
    // A load passes through more than one slot state, so the test asks for some callbacks and not
    // for a fixed number.
    EXPECT_GT(changes, 0);

    // An error without a name leaves the name line empty (the row would say "Erro").
    rig.controller().loadInstrument(1, FileReference(rig.session.child("lost/Gone.sf2")), 0, {});
    ASSERT_TRUE(rig.session.waitForLayer(1, LayerSlot::State::error));
    test::drainMessages();
    EXPECT_TRUE(rig.detail.getNameText().isEmpty());
}

TEST(LayerDetailComponent, ResetKeepsTheInstrumentAndClearsTheShownLayer)
{
    DetailRig rig;
    ASSERT_TRUE(rig.loadLayer(4, "Brass", "Brass.sf2"));
    rig.detail.setLayer(4);
    rig.setPlain(rig.handles(4).high, 5.0f);
    rig.setPlain(rig.handles(4).tune, 12.0f);
    // The neighbour gets the same high value, which must survive the reset of the shown layer.
    rig.setPlain(rig.handles(3).high, 5.0f);
    test::clickButton(*rig.find<juce::Button>("reset"));
    EXPECT_FLOAT_EQ(rig.handles(4).high->get(), 0.0f);
    EXPECT_EQ(rig.handles(4).tune->get(), 0);
    EXPECT_FLOAT_EQ(rig.handles(3).high->get(), 5.0f);
    // Reads the engine's own record, so the reset has to reach the audio side and not just the
    // parameters.
    EXPECT_FLOAT_EQ(rig.processor().engine.layerSettings[4].high.load(), 0.0f);
    EXPECT_EQ(rig.controller().layerSlots[4].state, LayerSlot::State::loaded);
}

TEST(LayerDetailComponent, SnapshotsInTheLayerOverlay)
{
    test::ScreenRig rig;
    ASSERT_TRUE(rig.loadLayer(2, "Stage Piano", "Stage Pianos.sf2"));
    LayerDetailComponent detail(rig.controller());
    detail.setLayer(2);
    rig.setPlain(rig.processor().params.layers[2].reverb, 35.0f);
    rig.setPlain(rig.processor().params.layers[2].low, 3.0f);
    rig.setPlain(rig.processor().params.layers[2].tune, 12.0f);
    struct Screen : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(theme::window); }
    };
    for (const auto& [w, h, name] : { std::tuple { 1536, 1024, "layer-detail-overlay" }, std::tuple { 680, 500, "layer-detail-overlay-compact" } })
    {
        // Screen and overlay are built anew for each size around the same panel. The overlay is
        // declared last and goes first, which releases the panel for the next round.
        Screen screen;
        OverlayPanel overlay(detail.getTitle(), detail);
        overlay.contentBesideTitle = true;
        screen.addAndMakeVisible(overlay);
        rig.show(screen, w, h);
        // The screen has no layout code, so the overlay gets its bounds by hand once show has
        // sized the screen.
        overlay.setBounds(screen.getLocalBounds());
        const auto image = test::paintComponent(screen);
        test::writePng(image, name);
        // The faders' tracks in their groups' colours: green for the EQ, yellow for the position.
        const auto area = screen.getLocalArea(&detail, detail.getLocalBounds());
        EXPECT_GT(test::countPixels(image, area, theme::yellow, 40), 300) << name;
        EXPECT_GT(test::countPixels(image, area, theme::green, 40), 300) << name;
        // More than one pixel in a hundred has to differ from the panel colour. In the large
        // overlay that is 952 * 580 / 100 = 5521 pixels.
        EXPECT_GT(test::inkOfPart(image, screen, detail, theme::panel), detail.getWidth() * detail.getHeight() / 100) << name;
        // The screen ends with this round while the host lives on, so it is taken out of the host
        // first.
        rig.host.removeChildComponent(&screen);
    }
}
} // namespace mvs
