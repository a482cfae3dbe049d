/*
 * Checks the fader bank at two levels. The FaderBankLayout tests pass plain numbers to the static
 * layout functions and compare exact rectangles, without a component. The fixture tests build a
 * real bank from knobs attached to a processor's parameters, then check the same geometry together
 * with parameter links, detents, scrolling and mouse handling. Their usual order is to create
 * knobs, turn them into faders with setGroups, and lay them out with setBounds; pointer events
 * enter through the host component that holds the bank.
 */
#include "ui/controls/FaderBank.h"

#include "support/ComponentRig.h"
#include "support/ScopedThemeLookAndFeel.h"
#include "support/SyntheticPointer.h"
#include "ui/controls/MidiLearnRig.h"
#include "ui/controls/MvsLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace mvs
{
namespace
{
using Layout = FaderBankLayout;
using Rect = juce::Rectangle<int>;

// Each entry of columns is the number of faders in one group. A limit of 0 means no limit, and
// with both at 0 the bank scrolls instead of paging.
Layout layoutFor(std::vector<int> columns, int w, int h, int maxFaders = 0, int maxGroups = 0)
{
    return Layout::compute({ std::move(columns), maxFaders, maxGroups, w, h });
}

TEST(FaderBankLayout, EverythingFitsAndSharesTheWidth)
{
    // The 48 is what the groups need besides faders: 10 pixels of padding on both sides of each
    // panel, 2 x 20, plus a gap of 8 between the two panels.
    const auto l = layoutFor({ 3, 3 }, 600, 300); // 6 x 58 + 48 = 396 fits
    ASSERT_TRUE(l.laidOut);
    EXPECT_TRUE(l.fits);
    EXPECT_FALSE(l.paged);
    EXPECT_EQ(l.faderWidth, 92); // (600 - 48) / 6, within 58..96
    EXPECT_EQ(l.viewport, Rect(0, 0, 600, 300));
    EXPECT_TRUE(l.prevButton.isEmpty());
    EXPECT_EQ(l.contentWidth, 600);
    // A panel is its faders plus padding, 3 x 92 + 20 = 296, and the next one starts 8 pixels
    // later, at 304.
    EXPECT_EQ(l.groups[0].panel, Rect(0, 0, 296, 300));
    EXPECT_EQ(l.groups[1].panel, Rect(304, 0, 296, 300));
    // Columns touch each other and start 10 pixels inside the panel. Of the 300 pixels of height,
    // 30 stay free above them and 26 below.
    EXPECT_EQ(l.groups[0].columns, (std::vector<Rect> { { 10, 30, 92, 244 }, { 102, 30, 92, 244 }, { 194, 30, 92, 244 } }));
    EXPECT_EQ(l.groups[1].columns.front(), Rect(314, 30, 92, 244));

    // Wide banks stop at 96-pixel faders and centre the groups.
    const auto wide = layoutFor({ 2 }, 400, 200);
    EXPECT_EQ(wide.faderWidth, 96);
    EXPECT_EQ(wide.groups[0].panel, Rect((400 - 212) / 2, 0, 212, 200));

    // Exactly the room needed still fits.
    EXPECT_TRUE(layoutFor({ 3, 3 }, 396, 300).fits);
    EXPECT_FALSE(layoutFor({ 3, 3 }, 395, 300).fits);
}

TEST(FaderBankLayout, ScrollsGroupByGroupWhenItDoesNotFit)
{
    const auto l = layoutFor({ 3, 3 }, 300, 300);
    EXPECT_FALSE(l.fits);
    EXPECT_FALSE(l.paged);
    // The arrows take a strip 34 pixels wide at each end, which leaves 300 - 68 = 232 for the
    // view. They are 44 high and centred: (300 - 44) / 2 = 128.
    EXPECT_EQ(l.prevButton, Rect(0, 128, 34, 44));
    EXPECT_EQ(l.nextButton, Rect(266, 128, 34, 44));
    EXPECT_EQ(l.viewport, Rect(34, 0, 232, 300));
    // Once the bank scrolls, faders keep their minimum width of 58, so a panel is 3 x 58 + 20 =
    // 194 and the content is 194 + 8 + 194 = 396.
    EXPECT_EQ(l.faderWidth, 58);
    EXPECT_EQ(l.contentWidth, 396);
    EXPECT_EQ(l.groups[0].panel, Rect(0, 0, 194, 300));
    EXPECT_EQ(l.groups[1].panel, Rect(202, 0, 194, 300));

    // The arguments of scrollTarget are direction, current position, view width, content width,
    // page width (0 when not paged) and the group panels.
    const std::vector<Rect> panels { l.groups[0].panel, l.groups[1].panel };
    // On: to the next panel's edge, but never past the end of the content (396 - 232).
    EXPECT_EQ(Layout::scrollTarget(+1, 0, 232, 396, 0, panels), 164);
    EXPECT_EQ(Layout::scrollTarget(+1, 164, 232, 396, 0, panels), 164);
    EXPECT_EQ(Layout::scrollTarget(-1, 164, 232, 396, 0, panels), 0);
    EXPECT_EQ(Layout::scrollTarget(-1, 0, 232, 396, 0, panels), 0);
    // An edge this close counts as already reached. There is no panel after it, so the position
    // stays at 199 although the content would allow 500 - 232 = 268.
    EXPECT_EQ(Layout::scrollTarget(+1, 199, 232, 500, 0, panels), 199); // 202 is within 4 px
    EXPECT_FALSE(Layout::canScrollBack(0, 0));
    EXPECT_TRUE(Layout::canScrollOn(0, 232, 396, 0));
    EXPECT_FALSE(Layout::canScrollOn(164, 232, 396, 0));

    // A bank narrower than two arrow strips leaves no room for the view, and breaks nothing.
    const auto tiny = layoutFor({ 1 }, 50, 100);
    EXPECT_EQ(tiny.prevButton, Rect(0, 28, 34, 44));
    // Only 16 pixels remain beside the first arrow, so the second is centred over them and
    // overlaps it, starting at 34 - 9 = 25.
    EXPECT_EQ(tiny.nextButton, Rect(34 + (16 - 34) / 2, 28, 34, 44));
    EXPECT_EQ(tiny.viewport, Rect(34, 0, 0, 100));
}

TEST(FaderBankLayout, PagesAreMadeOfWholeGroups)
{
    // Groups are added to a page until the next one would pass the limit: 2 + 3 = 5 fills the
    // first page and 2 + 2 goes on the second. The other cases cover a group above the limit and a
    // limit on groups instead of faders.
    EXPECT_EQ(Layout::formPages({ 2, 3, 2, 2 }, 5, 0), (std::vector<std::vector<int>> { { 0, 1 }, { 2, 3 } }));
    EXPECT_EQ(Layout::formPages({ 2, 7, 1 }, 5, 0), (std::vector<std::vector<int>> { { 0 }, { 1 }, { 2 } }));
    EXPECT_EQ(Layout::formPages({ 1, 1, 1 }, 0, 2), (std::vector<std::vector<int>> { { 0, 1 }, { 2 } }));
    // Counted as 1 each, the two empty groups make 2, and adding 3 would exceed the limit of 4.
    EXPECT_EQ(Layout::formPages({ 0, 0, 3 }, 4, 0), (std::vector<std::vector<int>> { { 0, 1 }, { 2 } })); // empty groups count 1

    const auto l = layoutFor({ 2, 3, 2, 2 }, 500, 300, 5);
    ASSERT_TRUE(l.paged);
    EXPECT_EQ(l.pages, 2);
    // A page is as wide as the view between the arrows, 500 - 68 = 432, and the content is a row
    // of such pages.
    EXPECT_EQ(l.pageWidth, 432);
    EXPECT_EQ(l.contentWidth, 864);
    EXPECT_EQ(l.faderWidth, 71); // (432 - 76) / 5
    // Each page centres its own groups. The first needs 162 + 8 + 233 = 403, so it starts at (432
    // - 403) / 2, cut to 14; the second needs 332 and starts 50 pixels into its page.
    EXPECT_EQ(l.groups[0].panel, Rect(14, 0, 162, 300));
    EXPECT_EQ(l.groups[1].panel, Rect(184, 0, 233, 300));
    EXPECT_EQ(l.groups[2].panel, Rect(432 + 50, 0, 162, 300));
    EXPECT_EQ(l.groups[3].panel, Rect(432 + 220, 0, 162, 300));
    // Paged columns have slightly different margins from scrolling ones: 28 pixels above and 24
    // below.
    EXPECT_EQ(l.groups[0].columns.front(), Rect(24, 28, 71, 248));

    // Pages wrap at both ends.
    EXPECT_EQ(Layout::scrollTarget(+1, 0, 432, 864, 432, {}), 432);
    EXPECT_EQ(Layout::scrollTarget(+1, 432, 432, 864, 432, {}), 0);
    EXPECT_EQ(Layout::scrollTarget(-1, 0, 432, 864, 432, {}), 432);
    EXPECT_TRUE(Layout::canScrollBack(0, 432));
    EXPECT_TRUE(Layout::canScrollOn(432, 432, 864, 432));

    // A group larger than the limit keeps all its faders on a page of its own.
    const auto big = layoutFor({ 2, 7 }, 500, 300, 5);
    EXPECT_EQ(big.pages, 2);
    EXPECT_EQ(big.groups[1].columns.size(), 7u);
    // The oversized group starts exactly at the left edge of the second page, without the centring
    // margin that smaller pages get.
    EXPECT_EQ(big.groups[1].panel.getX(), 432);

    // Without a fader limit the widest page sets the fader width.
    const auto byGroups = layoutFor({ 1, 4, 2 }, 600, 300, 0, 2);
    EXPECT_TRUE(byGroups.paged);
    // Two groups per page give pages of 1 + 4 and 2 faders. The wider one counts 5, and the view
    // is 600 - 68 = 532 wide.
    EXPECT_EQ(byGroups.faderWidth, (532 - 76) / 5);
}

TEST(FaderBankLayout, NothingToLayOut)
{
    // The four cases are no groups, only empty groups, no width and no height. A mixed bank is
    // different: an empty group beside a filled one still takes part in paging.
    for (const auto& l : { layoutFor({}, 600, 300), layoutFor({ 0, 0 }, 600, 300), layoutFor({ 3 }, 0, 300),
                           layoutFor({ 3 }, 600, 0) })
    {
        EXPECT_FALSE(l.laidOut);
        EXPECT_TRUE(l.groups.empty());
    }
    // The view still covers the whole bank when there is nothing to show.
    EXPECT_EQ(layoutFor({}, 600, 300).viewport, Rect(0, 0, 600, 300));
}

TEST(FaderBank, GroupColoursByName)
{
    struct Case { const char* name; juce::Colour colour; };
    // Words are found inside longer names and in mixed case. A name with both reverb and delay
    // takes the delay colour, so the order of the checks matters, and names without a known word,
    // the empty one included, fall back to yellow.
    for (const auto& c : { Case { "EFEITOS", theme::violet }, Case { "DELAY", theme::violet },
                           Case { "REVERB", theme::accent }, Case { "COMPRESSOR", theme::redOrange },
                           Case { "EQ", theme::brightGreen }, Case { "EQUALIZADOR", theme::brightGreen },
                           Case { "FILTRO E ENVELOPE", theme::accent }, Case { "Reverb e delay", theme::violet },
                           Case { "MODULACAO", theme::yellow }, Case { "", theme::yellow } })
        EXPECT_EQ(FaderBank::groupColour(c.name), c.colour) << c.name;
}

// Knobs on the real processor's parameters, as the layer detail panel builds them.
struct FaderBankFixture : ::testing::Test
{
    // Members are destroyed in reverse order, so the knobs and the bank go before the rig whose
    // parameters they are attached to, and the look and feel goes last. Keep this order when
    // adding members.
    test::ScopedThemeLookAndFeel lookAndFeel;
    test::MidiLearnRig rig;
    ParameterHandles& params = rig.processor.params;
    FaderBank bank;
    std::vector<std::unique_ptr<Knob>> knobs;

    FaderBankFixture() { rig.host.addAndMakeVisible(bank); }

    // The fixture owns the knob and hands out a plain pointer, which stays valid when the vector
    // grows because only the unique_ptr moves. A null parameter leaves the knob unattached.
    Knob* knob(const juce::String& caption, juce::RangedAudioParameter* parameter)
    {
        knobs.push_back(std::make_unique<Knob>(caption));
        if (parameter != nullptr)
            knobs.back()->attach(*parameter);
        return knobs.back().get();
    }

    void sixKnobsInTwoGroups()
    {
        const auto& l = params.layers[0];
        // Braced lists are evaluated from left to right, so knobs[i] belongs to fader i. The tests
        // that index both rely on that.
        bank.setGroups({ { "EQ", { knob("LOW", l.low), knob("MID", l.mid), knob("HIGH", l.high) }, nullptr },
                         { "EFEITOS", { knob("REVERB", l.reverb), knob("DELAY", l.delay), knob("CHORUS", l.chorus) }, nullptr } });
    }

    // Parameters store a value from 0 to 1; this converts it to the unit the user sees, such as -6
    // for a gain.
    static float realValue(const juce::RangedAudioParameter& p) { return p.convertFrom0to1(p.getValue()); }
};

TEST_F(FaderBankFixture, OneFaderPerKnobOnTheSameParameter)
{
    sixKnobsInTwoGroups();
    ASSERT_EQ(bank.getFaders().size(), 6u);
    // The counts are asserted before the loop, which would otherwise index past the end when
    // faders are missing.
    ASSERT_EQ(bank.content.faderCaptions.size(), 6u);
    const char* captions[] = { "LOW", "MID", "HIGH", "REVERB", "DELAY", "CHORUS" };
    for (size_t i = 0; i < 6; ++i)
    {
        const auto& fader = *bank.getFaders()[i];
        EXPECT_EQ(fader.getParameter(), knobs[i]->parameter);
        EXPECT_EQ(bank.faderFor(knobs[i].get()), &fader);
        EXPECT_EQ(bank.content.faderCaptions[i].second, captions[i]);
        EXPECT_TRUE(fader.inBank);
        EXPECT_FALSE(fader.slider.getSliderSnapsToMousePosition());
        EXPECT_EQ(fader.slider.findColour(sliderAccentColourId), i < 3 ? theme::brightGreen : theme::violet);
        EXPECT_FLOAT_EQ(fader.valueLabel.getMinimumHorizontalScale(), 0.55f);
        EXPECT_EQ(fader.getParentComponent(), &bank.content);
    }
    // A knob that was never handed to setGroups has no fader, and the lookup answers null.
    Knob stranger("X");
    EXPECT_EQ(bank.faderFor(&stranger), nullptr);

    // Moving a bank fader moves the knob's parameter, which the knob follows.
    bank.getFaders()[0]->slider.setValue(-6.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(realValue(*params.layers[0].low), -6.0f);
    EXPECT_DOUBLE_EQ(knobs[0]->slider.getValue(), -6.0);
}

TEST_F(FaderBankFixture, FitsAt600AndScrollsByGroupsAt300)
{
    sixKnobsInTwoGroups();
    bank.setBounds(0, 0, 600, 260);
    EXPECT_FALSE(bank.prevButton.isVisible());
    EXPECT_FALSE(bank.nextButton.isVisible());
    EXPECT_EQ(bank.viewport.getBounds(), Rect(0, 0, 600, 260));
    // The same columns as in the layout test for 600 pixels, with the height now 260 - 30 - 26 =
    // 204. Positions are relative to the scrolled content, not to the bank.
    EXPECT_EQ(bank.getFaders()[0]->getBounds(), Rect(10, 30, 92, 204));
    EXPECT_EQ(bank.getFaders()[3]->getBounds(), Rect(314, 30, 92, 204));
    ASSERT_EQ(bank.content.groupPanels.size(), 2u);
    EXPECT_EQ(bank.content.groupPanels[1].name, "EFEITOS");
    EXPECT_EQ(bank.content.groupPanels[1].colour, theme::violet);

    bank.setBounds(0, 0, 300, 260);
    EXPECT_TRUE(bank.prevButton.isVisible());
    EXPECT_TRUE(bank.nextButton.isVisible());
    EXPECT_EQ(bank.getFaders()[0]->getWidth(), 58);
    EXPECT_FALSE(bank.prevButton.isEnabled());
    EXPECT_TRUE(bank.nextButton.isEnabled());

    test::SyntheticPointer mouse(rig.host);
    // The bank sits at the host's origin, so its button positions can be used as host positions.
    // The host must be large enough to contain them, or the clicks would miss.
    rig.host.setSize(300, 260);
    mouse.click(bank.nextButton.getBounds().getCentre().toFloat());
    // The second panel begins at 202, but the view stops at the end of the content, 396 - 232 =
    // 164, which also disables the arrow.
    EXPECT_EQ(bank.viewport.getViewPositionX(), 164);
    EXPECT_FALSE(bank.nextButton.isEnabled());
    EXPECT_TRUE(bank.prevButton.isEnabled());
    mouse.click(bank.prevButton.getBounds().getCentre().toFloat());
    EXPECT_EQ(bank.viewport.getViewPositionX(), 0);

    // Scrolled some other way (the mouse wheel over the panels), the arrows follow.
    bank.viewport.setViewPosition(100, 0);
    EXPECT_TRUE(bank.prevButton.isEnabled());
    EXPECT_TRUE(bank.nextButton.isEnabled());
}

TEST_F(FaderBankFixture, PagesWrapAround)
{
    const auto& l = params.layers[0];
    bank.maxFadersPerPage = 5;
    bank.setGroups({ { "EQ", { knob("LOW", l.low), knob("MID", l.mid) }, nullptr },
                     { "FILTRO E ENVELOPE", { knob("CUTOFF", l.cutoff), knob("RELEASE", l.release), knob("COMP", l.comp) }, nullptr },
                     { "REVERB", { knob("REVERB", l.reverb), knob("CHORUS", l.chorus) }, nullptr },
                     { "DELAY", { knob("DELAY", l.delay), knob("TEMPO", l.tremoloRate) }, nullptr } });
    bank.setBounds(0, 0, 500, 260);
    // Groups of 2, 3, 2 and 2 with a limit of 5 repeat the paged layout case, so its numbers apply
    // here. Both arrows stay enabled because pages wrap.
    EXPECT_EQ(bank.pageWidth, 432);
    EXPECT_EQ(bank.content.getWidth(), 864);
    EXPECT_TRUE(bank.prevButton.isEnabled());
    EXPECT_TRUE(bank.nextButton.isEnabled());
    bank.scrollBy(+1);
    EXPECT_EQ(bank.viewport.getViewPositionX(), 432);
    bank.scrollBy(+1);
    EXPECT_EQ(bank.viewport.getViewPositionX(), 0);
    bank.scrollBy(-1);
    EXPECT_EQ(bank.viewport.getViewPositionX(), 432);
    // Fader 5 is the first of the third group, after 2 + 3 others: the page offset 432, the
    // centring margin 50 and the panel padding 10.
    EXPECT_EQ(bank.getFaders()[5]->getBounds(), Rect(432 + 50 + 10, 28, 71, 208));
}

TEST_F(FaderBankFixture, UnattachedKnobsGetUnattachedFaders)
{
    const auto& l = params.layers[0];
    bank.setGroups({ { "EFEITOS", { knob("REVERB", l.reverb), knob("VAZIO", nullptr), knob("CHORUS", l.chorus) }, nullptr } });
    ASSERT_EQ(bank.getFaders().size(), 3u);
    EXPECT_EQ(bank.getFaders()[0]->getParameter(), l.reverb);
    // The empty knob keeps its place in the row and its caption, so the faders after it do not
    // shift.
    EXPECT_EQ(bank.getFaders()[1]->getParameter(), nullptr);
    EXPECT_EQ(bank.getFaders()[2]->getParameter(), l.chorus);
    EXPECT_EQ(bank.content.faderCaptions[1].second, "VAZIO");
}

TEST_F(FaderBankFixture, DefaultDetentsOwnerDetentsAndReattachment)
{
    const auto& l = params.layers[0];
    // The bank gives a fader a detent at its parameter's default only when that default lies
    // inside the travel, not at either end.
    Knob* rate = knob("TEMPO", l.autopanRate);  // default 1.0 Hz: well inside its travel
    Knob* cutoff = knob("CUTOFF", l.cutoff);    // default at the top: no detent
    Knob* reverb = knob("REVERB", l.reverb);    // default at the bottom: no detent
    Knob* volume = knob("VOLUME", l.volume);
    bank.setGroups({ { "MODULACAO", { rate, cutoff, reverb, volume }, nullptr } });

    auto* rateFader = bank.faderFor(rate);
    EXPECT_TRUE(rateFader->slider.hasDetent);
    EXPECT_NEAR(rateFader->slider.detentValue, 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(rateFader->slider.detentWindow, 0.0);
    EXPECT_FALSE(bank.faderFor(cutoff)->slider.hasDetent);
    EXPECT_FALSE(bank.faderFor(reverb)->slider.hasDetent);

    // The owner's detent, set through faderFor, survives attachAll.
    bank.faderFor(volume)->setDetent(-3.0, 2.0);
    bank.attachAll();
    EXPECT_DOUBLE_EQ(bank.faderFor(volume)->slider.detentValue, -3.0);
    EXPECT_DOUBLE_EQ(bank.faderFor(volume)->slider.detentWindow, 2.0);

    // The knobs follow another layer: captions stay, faders take the new parameters, and the
    // bank's own detent follows the new default.
    rate->attach(*params.layers[3].tremoloRate); // default 5.0 Hz
    volume->attach(*params.layers[3].volume);
    bank.attachAll();
    EXPECT_EQ(rateFader->getParameter(), params.layers[3].tremoloRate);
    EXPECT_NEAR(rateFader->slider.detentValue, 5.0, 1e-6);
    EXPECT_EQ(bank.content.faderCaptions[0].second, "TEMPO");
    EXPECT_EQ(bank.faderFor(volume)->getParameter(), params.layers[3].volume);
    // A detent set by the owner is kept even though the parameter behind the fader changed.
    EXPECT_DOUBLE_EQ(bank.faderFor(volume)->slider.detentValue, -3.0);
}

TEST_F(FaderBankFixture, NewGroupsReplaceFadersAndExtras)
{
    juce::Component octaveButtons;
    const auto& l = params.layers[0];
    bank.setGroups({ { "EQ", { knob("LOW", l.low) }, &octaveButtons } });
    bank.setBounds(0, 0, 600, 260);
    EXPECT_EQ(octaveButtons.getParentComponent(), &bank.content);
    EXPECT_TRUE(octaveButtons.isVisible());
    // The extra component gets a column of its own right after the group's last fader, with the
    // same size; 96 is the widest a fader becomes.
    EXPECT_EQ(octaveButtons.getBounds(), bank.getFaders()[0]->getBounds().translated(96, 0));

    bank.setGroups({ { "REVERB", { knob("REVERB", l.reverb), knob("CHORUS", l.chorus) }, nullptr } });
    // The bank only borrows the extra component: replacing the groups detaches it, and the test's
    // local variable still owns it.
    EXPECT_EQ(octaveButtons.getParentComponent(), nullptr);
    ASSERT_EQ(bank.getFaders().size(), 2u);
    EXPECT_EQ(bank.content.getNumChildComponents(), 2);

    bank.setGroups({});
    EXPECT_TRUE(bank.getFaders().empty());
    EXPECT_FALSE(bank.nextButton.isVisible());
}

TEST_F(FaderBankFixture, BankFadersFollowTheDragInsteadOfJumping)
{
    sixKnobsInTwoGroups();
    rig.host.setSize(600, 260);
    bank.setBounds(0, 0, 600, 260);
    auto& reverb = *params.layers[0].reverb;
    reverb.setValueNotifyingHost(reverb.convertTo0to1(40.0f));
    test::SyntheticPointer mouse(rig.host);
    const auto& fader = *bank.getFaders()[3];
    // The bank fits without scrolling and sits at the host's origin, so content positions equal
    // host positions. The point is 20 pixels above the bottom of the slider.
    const juce::Point<float> onTrack { static_cast<float>(fader.getBounds().getCentreX()),
                                       static_cast<float>(fader.getY() + fader.slider.getBottom() - 20) };
    mouse.click(onTrack); // far below the thumb at 40 %
    EXPECT_FLOAT_EQ(realValue(reverb), 40.0f);
    mouse.down(onTrack);
    mouse.drag(onTrack.translated(0.0f, -25.0f));
    mouse.up(onTrack.translated(0.0f, -25.0f));
    // The upper bound is what shows the drag is relative: 25 pixels upwards raise the value a
    // little from 40, wherever the press landed.
    EXPECT_GT(realValue(reverb), 40.0f);
    EXPECT_LT(realValue(reverb), 60.0f);
}

TEST_F(FaderBankFixture, LooksFinished)
{
    const auto& l = params.layers[0];
    // setValueNotifyingHost expects the 0 to 1 form, so the real value is converted first.
    auto set = [](juce::RangedAudioParameter* p, float v) { p->setValueNotifyingHost(p->convertTo0to1(v)); };
    set(l.low, 3.5f);
    set(l.mid, -2.0f);
    set(l.high, 1.0f);
    set(l.reverb, 35.0f);
    set(l.delay, 12.0f);
    set(l.cutoff, 2400.0f);
    set(l.release, 0.8f);
    set(l.comp, 20.0f);
    rig.learn.addMapping("layer1_reverb", 12, 1, MidiLearn::Mode::toggle);

    bank.setGroups({ { "EQ", { knob("GRAVE", l.low), knob("MEDIO", l.mid), knob("AGUDO", l.high) }, nullptr },
                     { "EFEITOS", { knob("REVERB", l.reverb), knob("DELAY", l.delay), knob("CHORUS", l.chorus) }, nullptr },
                     { "FILTRO E ENVELOPE", { knob("CUTOFF", l.cutoff), knob("RELEASE", l.release) }, nullptr },
                     { "COMPRESSOR", { knob("COMP", l.comp) }, nullptr } });
    rig.host.setSize(980, 300);
    bank.setBounds(0, 0, 980, 300);
    // The images are written for a person to look at; only the visibility of the arrow is
    // asserted. Nine faders in four groups need 9 x 58 + 80 + 24 = 626 pixels, so they fit in 980
    // and scroll in 520.
    auto fitting = test::paintInto(980, 300, theme::window, [&](juce::Graphics& g) {
        g.setOpacity(1.0f);
        g.drawImageAt(test::paintComponent(bank), 0, 0);
    });
    test::writePng(fitting, "fader-bank");
    EXPECT_FALSE(bank.nextButton.isVisible());

    bank.setBounds(0, 0, 520, 300);
    // The view is 520 - 68 = 452 wide, so this step ends at 626 - 452 = 174, short of the second
    // panel's edge at 202.
    bank.scrollBy(+1);
    auto scrolling = test::paintInto(520, 300, theme::window, [&](juce::Graphics& g) {
        g.setOpacity(1.0f);
        g.drawImageAt(test::paintComponent(bank), 0, 0);
    });
    test::writePng(scrolling, "fader-bank-scrolled");
    EXPECT_TRUE(bank.nextButton.isVisible());
}
} // namespace
} // namespace mvs
