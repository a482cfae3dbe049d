/*
 * Drives the master views through a real processor and checks what they show. A test typically
 * builds a rig, constructs views on the rig's processor, gives them a variant and a size, then
 * changes a parameter or clips a block on the engine's master bus. State the views pick up on
 * their own tick, such as the clip light, is awaited by pumping messages until a condition holds.
 * The results are read from button states, child bounds or painted pixels.
 */
#include "ui/screen/master/MasterComponent.h"
#include "ui/screen/master/MasterStripComponent.h"

#include "session/PlayerProcessor.h"
#include "ui/controls/Theme.h"
#include "ui/screen/common/OverlayPanel.h"

#include "ScreenRig.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
// Looks among the direct children of the parent only, so nested controls are not found. The cast
// makes a child of a type other than T fail the expectation just like a missing one, and the
// streamed ID tells which lookup it was.
template <typename T = juce::Component>
T& childOf(juce::Component& parent, const char* id)
{
    auto* c = dynamic_cast<T*>(parent.findChildWithID(id));
    EXPECT_NE(c, nullptr) << id;
    return *c;
}

// One block whose output the master bus had to clip, as the audio thread runs it.
void clipOneBlock(PlayerProcessor& processor)
{
    // The constructor leaves the samples uninitialised, so the block is cleared first. One sample
    // of 1.4 in channel 0 is then the sole cause of clipping.
    juce::AudioBuffer<float> block(2, 256);
    block.clear();
    block.setSample(0, 100, 1.4f);
    processor.engine.getMasterBus().clipOutput(block, block.getNumSamples());
}
} // namespace

TEST(MasterViews, OneClippedBlockLightsEveryViewWithinItsNextTick)
{
    test::ScreenRig rig;
    MasterComponent shown(rig.processor()), overlay(rig.processor());
    MasterStripComponent strip(rig.processor());
    rig.show(shown, 240, 500);
    overlay.layoutVariant = MasterLayout::detail;
    overlay.compact = true;
    overlay.setSize(952, 580);
    strip.setSize(100, 400);

    // The hidden views tick as well; each must see the same single clip.
    clipOneBlock(rig.processor());
    // All three must be lit in the same poll. If the first view to read the clip used it up, the
    // others would stay dark and the wait would run out; the streamed flags then show which view
    // missed it.
    EXPECT_TRUE(test::pumpMessagesUntil(
        [&] { return shown.isClipShown() && overlay.isClipShown() && strip.isClipShown(); }, 2000))
        << shown.isClipShown() << overlay.isClipShown() << strip.isClipShown();
    // Without further clipping each goes dark at its next tick.
    EXPECT_TRUE(test::pumpMessagesUntil(
        [&] { return !shown.isClipShown() && !overlay.isClipShown() && !strip.isClipShown(); }, 2000));
}

TEST(MasterViews, ClipShowsInRedOnTheSectionAndAsARedPillOnTheStrip)
{
    test::ScreenRig rig;
    MasterComponent section(rig.processor());
    MasterStripComponent strip(rig.processor());
    rig.show(section, 240, 500);
    strip.setSize(100, 400);
    // The top right corner of the 240 wide section, as 190 + 50 = 240. Finding no red here before
    // the clip ties the red counted later to the clip itself.
    const juce::Rectangle<int> clipCorner { 190, 0, 50, 34 };
    EXPECT_EQ(test::countPixels(test::paintComponent(section), clipCorner, theme::red, 40), 0);

    clipOneBlock(rig.processor());
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return section.isClipShown() && strip.isClipShown(); }, 2000));
    EXPECT_GT(test::countPixels(test::paintComponent(section), clipCorner, theme::red, 40), 10);
    const auto header = strip.getHeaderArea();
    // Derived from the header so that it follows the strip's layout: the last 34 pixels of its
    // width, inset by 6 at the top and 6 at the bottom, hence the height less 12.
    const auto pill = juce::Rectangle<int> { header.getRight() - 34, header.getY() + 6, 34, header.getHeight() - 12 };
    EXPECT_GT(test::countPixels(test::paintComponent(strip), pill, theme::red, 10), 60);
}

TEST(MasterViews, EqButtonFollowsTheEngineRecordAndOnlyOpensTheDetail)
{
    test::ScreenRig rig;
    MasterComponent section(rig.processor());
    MasterStripComponent strip(rig.processor());
    rig.show(section, 240, 500);
    strip.setSize(100, 400);
    int opened = 0;
    section.onOpenDetail = [&opened] { ++opened; };
    auto& eq = childOf<juce::Button>(section, "eq");
    auto& stripEq = childOf<juce::Button>(strip, "eq");
    const auto& params = rig.processor().params;

    // Volume, chorus and limiter must leave the EQ button dark. There is no change to wait for, so
    // the test pumps for a fixed time to let the views tick before it looks.
    rig.setPlain(params.masterVolume, -10.0f);
    rig.setPlain(params.masterChorus, 20.0f);
    rig.setPlain(params.masterLimiter, 0.0f);
    test::pumpMessagesFor(250);
    EXPECT_FALSE(eq.getToggleState());
    // 2520 is only 20 away from the 2500 detent, well inside the fader's window of 80, yet it must
    // count as a change and light both buttons.
    rig.setPlain(params.masterDelayTail, 2520.0f);
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return eq.getToggleState() && stripEq.getToggleState(); }));

    // The button shows state but must not edit it: a click calls the callback once, while the lit
    // state and the tail value stay as they were.
    test::clickButton(eq);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(eq.getToggleState());
    EXPECT_FLOAT_EQ(params.masterDelayTail->get(), 2520.0f);
    section.onOpenDetail = nullptr;
    test::clickButton(eq); // nothing happens

    rig.setPlain(params.masterDelayTail, 2500.0f);
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return !eq.getToggleState() && !stripEq.getToggleState(); }));
}

TEST(MasterViews, LimiterAndVolumeDriveTheMasterParameters)
{
    test::ScreenRig rig;
    MasterComponent section(rig.processor());
    rig.show(section, 240, 500);
    const auto& params = rig.processor().params;
    auto& limiter = childOf<juce::Button>(section, "limiter");
    EXPECT_TRUE(limiter.getToggleState());
    // Checks both directions, from the click to the parameter and from the parameter back to the
    // button.
    test::clickButton(limiter);
    EXPECT_FALSE(params.masterLimiter->get());
    rig.setPlain(params.masterLimiter, 1.0f);
    EXPECT_TRUE(limiter.getToggleState());

    auto& volume = childOf<Fader>(section, "volume");
    rig.setPlain(params.masterVolume, -20.0f);
    EXPECT_NEAR(volume.slider.getValue(), -20.0, 0.05);
    // A double click returns to 0, not to the -20 that was just set.
    EXPECT_EQ(volume.slider.getDoubleClickReturnValue(), 0.0);
}

TEST(MasterViews, DetailVariantShowsTheBankBesideLimiterAndMeter)
{
    test::ScreenRig rig;
    MasterComponent overlay(rig.processor());
    // The variant is set before the size so that the layout run by the resize already uses it.
    overlay.layoutVariant = MasterLayout::detail;
    overlay.compact = true;
    rig.show(overlay, 952, 580);
    EXPECT_FALSE(childOf(overlay, "volume").isVisible());
    EXPECT_FALSE(childOf(overlay, "eq").isVisible());
    auto& bank = childOf<FaderBank>(overlay, "bank");
    EXPECT_TRUE(bank.isVisible());
    // The limiter fills the bottom right corner of the 952 by 580 view: 762 + 190 = 952 and 548 +
    // 32 = 580. The meter must start no further left than that column.
    EXPECT_EQ(childOf(overlay, "limiter").getBounds(), juce::Rectangle<int>(762, 548, 190, 32));
    EXPECT_GE(childOf(overlay, "meter").getX(), 762);

    // Back on the main screen the bank hides again.
    overlay.layoutVariant = MasterLayout::mainScreen;
    overlay.compact = false;
    overlay.setSize(240, 500);
    overlay.resized();
    EXPECT_FALSE(bank.isVisible());
    EXPECT_TRUE(childOf(overlay, "volume").isVisible());
}

TEST(MasterViews, BankFadersCatchTheReturnsDefaults)
{
    test::ScreenRig rig;
    MasterComponent overlay(rig.processor());
    const auto& params = rig.processor().params;
    const struct
    {
        juce::RangedAudioParameter* parameter;
        double detent, window;
    } cases[] = { { params.masterReverb, 50.0, 2.0 },
                  { params.masterDelay, 50.0, 2.0 },
                  { params.masterDelayTime, 380.0, 12.0 },
                  { params.masterDelayTail, 2500.0, 80.0 } };
    // Faders are matched by parameter pointer, and one without a match is skipped. A missing fader
    // would therefore run no expectation at all, and only this count makes the test fail for it.
    int checked = 0;
    for (auto* fader : test::findAll<Fader>(overlay.getFaderBank()))
        for (const auto& c : cases)
            if (fader->getParameter() == c.parameter)
            {
                EXPECT_TRUE(fader->slider.hasDetent);
                EXPECT_DOUBLE_EQ(fader->slider.detentValue, c.detent);
                EXPECT_DOUBLE_EQ(fader->slider.detentWindow, c.window);
                ++checked;
            }
    EXPECT_EQ(checked, 4);
}

TEST(MasterViews, TinySizesLayOutWithoutNegativeBounds)
{
    test::ScreenRig rig;
    MasterComponent section(rig.processor());
    MasterStripComponent strip(rig.processor());
    for (const int variant : { 0, 1, 3 })
        for (const auto& size : { juce::Point<int> { 0, 0 }, { 7, 5 }, { 30, 40 } })
        {
            section.layoutVariant = variant;
            section.setSize(size.x, size.y);
            // setSize lays out only when the size changes, and a new component is already 0 by 0.
            // The explicit call makes the first empty case run the layout too.
            section.resized();
            strip.setSize(size.x, size.y);
            // The casts give both pointers one type, which the braced list needs.
            for (auto* view : { static_cast<juce::Component*>(&section), static_cast<juce::Component*>(&strip) })
                for (auto* child : view->getChildren())
                    EXPECT_TRUE(child->getWidth() >= 0 && child->getHeight() >= 0);
        }
}

TEST(MasterViews, Snapshots)
{
    test::ScreenRig rig;
    const auto& params = rig.processor().params;
    rig.setPlain(params.masterVolume, -4.0f);
    rig.setPlain(params.masterLow, 2.0f);
    MasterComponent section(rig.processor()), narrow(rig.processor()), overlayContent(rig.processor());
    MasterStripComponent strip(rig.processor());
    rig.show(section, 240, 560);
    narrow.layoutVariant = MasterLayout::mainScreenNarrow;
    narrow.compact = true;
    narrow.setSize(160, 420);
    strip.setSize(100, 420);
    ASSERT_TRUE(rig.loadLayer(0, "Grand Piano"));
    rig.soundChord();
    // Clipping comes after the chord because the clip light goes out again at a following tick.
    clipOneBlock(rig.processor());
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return section.isClipShown() && strip.isClipShown(); }, 2000));
    // The images are painted straight after the wait, with no pumping between, so that the clip is
    // still lit in them.
    const auto sectionImage = test::paintComponent(section);
    const auto narrowImage = test::paintComponent(narrow);
    const auto stripImage = test::paintComponent(strip);
    test::writePng(sectionImage, "master-section-clip");
    test::writePng(narrowImage, "master-section-narrow");
    test::writePng(stripImage, "master-strip-clip");
    // The clip shows in red on the section and on the strip; the sounding chord lights their meters.
    EXPECT_GT(test::countPixels(sectionImage, section.getLocalBounds(), theme::red, 40), 20);
    EXPECT_GT(test::countPixels(stripImage, strip.getLocalBounds(), theme::red, 40), 10);
    EXPECT_GT(test::countPixels(sectionImage, section.getLocalBounds(), theme::green, 40), 20);
    EXPECT_GT(test::countPixels(narrowImage, narrow.getLocalBounds(), theme::green, 40), 20);

    struct Screen : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(theme::window); }
    } screen;
    overlayContent.layoutVariant = MasterLayout::detail;
    overlayContent.compact = true;
    // Declared after the content and the screen, so it is destroyed before both of them.
    OverlayPanel overlay("MASTER", overlayContent);
    screen.addAndMakeVisible(overlay);
    rig.show(screen, 1536, 1024);
    // Must follow the call that sizes the screen; before it the local bounds would be empty.
    overlay.setBounds(screen.getLocalBounds());
    const auto overlayImage = test::paintComponent(screen);
    test::writePng(overlayImage, "master-overlay");
    // More than 2% of the content's area must be ink. The limit scales with the size the content
    // ends up with: 952 by 580 would need over 11043 pixels.
    EXPECT_GT(test::inkOfPart(overlayImage, screen, overlayContent, theme::panel),
              overlayContent.getWidth() * overlayContent.getHeight() / 50);
}
} // namespace mvs
