/*
 * Checks how an overlay panel places itself and the content lent to it, how it paints, and what
 * closes it. The fixture builds a content component with an overlay around it and counts close
 * callbacks; the tests set bounds, send keys and releases, then read back rectangles, pixels and
 * counters. Expected rectangles are literal numbers, so a change to the overlay's margins or size
 * limits has to be repeated here. The content belongs to the fixture and must outlive the overlay.
 */
#include "ui/controls/Theme.h"
#include "ui/screen/common/OverlayPanel.h"

#include "ScreenTestSupport.h"
#include "support/ScopedThemeLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using mvs::OverlayPanel;
using R = juce::Rectangle<int>;

// Content that counts its layouts and remembers what the overlay told it.
struct ProbeContent : juce::Component
{
    int layouts = 0;
    // -1 means no layout inside an overlay has happened yet; a real inset of 0 means the content
    // sits below the title row.
    int seenInset = -1;
    void resized() override
    {
        ++layouts;
        // The parent is looked up at each layout because the content is also resized after its
        // overlay is gone. The cast then gives null and the last inset stays.
        if (auto* overlay = dynamic_cast<OverlayPanel*>(getParentComponent()))
            seenInset = overlay->titleInset;
    }
    void paint(juce::Graphics& g) override
    {
        g.setColour(mvs::theme::fillDark);
        g.fillRoundedRectangle(getLocalBounds().toFloat(), 6.0f);
        g.setColour(mvs::theme::textMuted);
        g.setFont(mvs::themeFont(14.0f, false));
        g.drawText("conteudo", getLocalBounds(), juce::Justification::centred);
    }
};

struct OverlayFixture : ::testing::Test
{
    mvs::test::ScopedThemeLookAndFeel lookAndFeel;
    ProbeContent content;
    // Declared after content so that it is destroyed first, while the content it refers to still
    // exists. It is a pointer so that a test can destroy it early.
    std::unique_ptr<OverlayPanel> overlay = std::make_unique<OverlayPanel>("PRESETS", content);
    int closes = 0;

    void SetUp() override
    {
        overlay->onClose = [this] { ++closes; };
        overlay->setVisible(true);
    }

    // Calls mouseUp directly, without hit testing, so the overlay gets the release even where a
    // child component covers that point.
    void release(juce::Point<float> at, juce::Component* target = nullptr)
    {
        auto& c = target != nullptr ? *target : (juce::Component&) *overlay;
        c.mouseUp(mvs::test::mouseEventAt(c, at));
    }
};
} // namespace

TEST_F(OverlayFixture, LaysOutPanelCloseButtonAndContent)
{
    overlay->setBounds(0, 0, 1536, 1024);
    // The panel is centred: (1536 - 980) / 2 = 278 and (1024 - 640) / 2 = 192. The content keeps
    // 14 pixels at each side, 52 above and 8 below, giving 980 - 28 = 952 by 640 - 60 = 580. The
    // close button sits 6 pixels from the top and right edges.
    EXPECT_EQ(overlay->getPanelBounds(), R(278, 192, 980, 640));
    EXPECT_EQ(content.getBounds(), R(292, 244, 952, 580));
    EXPECT_EQ(overlay->getCloseButton().getBounds(), R(1220, 198, 32, 32));
    EXPECT_FALSE(overlay->compact);
    EXPECT_EQ(content.getParentComponent(), overlay.get());

    overlay->setBounds(0, 0, 699, 900);
    EXPECT_TRUE(overlay->compact);
    // Compact margins are 8 pixels on each side: 699 - 16 = 683 and 900 - 16 = 884. At 800 by 520
    // they are 40 and 30: 800 - 80 = 720 and 520 - 60 = 460.
    EXPECT_EQ(overlay->getPanelBounds(), R(8, 8, 683, 884));
    overlay->setBounds(0, 0, 800, 520);
    EXPECT_EQ(overlay->getPanelBounds(), R(40, 30, 720, 460));

    overlay->setBounds(0, 0, 1536, 1024);
    // The snapshot helper wraps the content in an overlay of its own, so this one has to let go of
    // it first.
    overlay.reset();
    mvs::test::writeOverlaySnapshot(content, "BIBLIOTECA SF2/SFZ", 1536, 1024, "overlay-1536x1024");
    mvs::test::writeOverlaySnapshot(content, "BIBLIOTECA SF2/SFZ", 800, 520, "overlay-800x520");
}

TEST_F(OverlayFixture, PaintsVeilPanelTitleAndSeparator)
{
    overlay->setBounds(0, 0, 800, 520);
    const auto image = mvs::test::paintComponent(*overlay);
    // Transparent veil over nothing: black at alpha 0x9E.
    EXPECT_EQ(image.getPixelAt(10, 10).getAlpha(), 0x9E);
    // The panel starts at (40, 30). The first point lies in the title row, between the short title
    // and the close button; the second is on the separator, 44 pixels down.
    EXPECT_LE(mvs::test::colourDistance(image.getPixelAt(40 + 400, 30 + 20), mvs::theme::panel), 2);
    EXPECT_LE(mvs::test::colourDistance(image.getPixelAt(40 + 400, 30 + 44), mvs::theme::outlineDark), 2);
    // Title ink starts 18 pixels into the panel, within the title row.
    const auto title = image.getClippedImage({ 40 + 14, 30, 200, 44 });
    // The clip starts 14 pixels into the panel, so text at 18 begins at column 4. The range 3 to 6
    // leaves room for the glyph's own side space and soft edges.
    const auto ink = mvs::test::inkBounds(title, mvs::theme::panel, 80);
    EXPECT_GE(ink.getX(), 3);
    EXPECT_LE(ink.getX(), 6);
    EXPECT_GT(ink.getWidth(), 40);
}

TEST_F(OverlayFixture, LongTitleIsCutToAThirdOfThePanel)
{
    overlay->setBounds(0, 0, 1536, 1024);
    overlay->setTitle(juce::String::repeatedString("BIBLIOTECA SF2/SFZ ", 20));
    EXPECT_EQ(overlay->titleWidth, 980 / 3);
    // The stored text stays whole, 19 characters repeated 20 times; the cut affects the drawing
    // alone.
    EXPECT_EQ(overlay->getTitleText().length(), 19 * 20);
    // Ink runs up to the cut (an ellipsis), never past it.
    const auto image = mvs::test::paintComponent(*overlay);
    const auto ink = mvs::test::inkBounds(image.getClippedImage({ 278, 192, 900, 44 }), mvs::theme::panel, 80);
    EXPECT_LE(ink.getRight(), 18 + 980 / 3 + 1);
    EXPECT_GT(ink.getRight(), 18 + 980 / 3 - 40);

    // The width is measured anew with each title, without a resize in between.
    overlay->setTitle("LAYER 3");
    EXPECT_LT(overlay->titleWidth, 100);
}

TEST_F(OverlayFixture, EscapeClosesOnlyWithoutModifiersAndOnlyWhenSomeoneListens)
{
    overlay->setBounds(0, 0, 800, 520);
    EXPECT_FALSE(overlay->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE(overlay->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE(overlay->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE(overlay->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(overlay->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(closes, 1);

    // With nobody listening the key counts as unhandled, so JUCE can pass it on to the parent
    // component.
    overlay->onClose = nullptr;
    EXPECT_FALSE(overlay->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
}

TEST_F(OverlayFixture, ClickOnTheVeilClosesAndClicksOnThePanelDoNot)
{
    // At this size the panel covers x from 40 up to but not including 760, and y from 30 up to but
    // not including 490. The edge points below test both ends.
    overlay->setBounds(0, 0, 800, 520);
    release({ 20.0f, 20.0f });
    EXPECT_EQ(closes, 1);
    release({ 100.0f, 40.0f }); // title row
    release({ 40.0f, 30.0f });  // the panel's top-left pixel is inside
    EXPECT_EQ(closes, 1);
    release({ 760.0f, 100.0f }); // the panel's right edge is outside
    release({ 300.0f, 490.0f }); // and its bottom edge
    EXPECT_EQ(closes, 3);

    mvs::test::click(overlay->getCloseButton());
    EXPECT_EQ(closes, 4);
    // The content's own clicks stay with the content.
    EXPECT_EQ(overlay->getComponentAt(400, 300), &content);
}

TEST_F(OverlayFixture, ContentBesideTitleSharesTheTitleRowOnlyWhenCompact)
{
    overlay->contentBesideTitle = true;
    overlay->setTitle("LAYER 10");
    overlay->setBounds(0, 0, 640, 480);
    EXPECT_TRUE(overlay->compact);
    EXPECT_EQ(overlay->titleInset, overlay->titleWidth + 18);
    EXPECT_EQ(content.seenInset, overlay->titleInset);
    // The compact panel starts at (8, 8), and the content goes 14 pixels in and only 8 down,
    // instead of 52: 640 - 16 - 28 = 596 and 480 - 16 - 16 = 448.
    EXPECT_EQ(content.getBounds(), R(22, 16, 596, 448));
    // The close button stays clickable above the content.
    EXPECT_EQ(overlay->getComponentAt(overlay->getCloseButton().getBounds().getCentre()), &overlay->getCloseButton());

    // A new title changes the inset; the content relays out even though its bounds stay.
    const int before = content.layouts;
    // JUCE does not call resized when the size stays the same, so the overlay has to trigger this
    // layout itself. Otherwise the content would go on using the old inset.
    overlay->setTitle("LAYER 1 COM UM NOME BEM MAIS LONGO");
    EXPECT_EQ(content.getBounds(), R(22, 16, 596, 448));
    EXPECT_GT(content.layouts, before);
    EXPECT_EQ(content.seenInset, overlay->titleInset);

    // contentBesideTitle is still set, but it has no effect once the overlay is wide enough not to
    // be compact.
    overlay->setBounds(0, 0, 1536, 1024);
    EXPECT_EQ(overlay->titleInset, 0);
    EXPECT_EQ(content.getBounds(), R(292, 244, 952, 580));
}

TEST_F(OverlayFixture, NeverOwnsItsContent)
{
    overlay->setBounds(0, 0, 800, 520);
    overlay.reset();
    EXPECT_EQ(content.getParentComponent(), nullptr); // still alive, just detached
    content.setBounds(0, 0, 10, 10);
}

TEST_F(OverlayFixture, TakesTheKeyboardFocusWhenShown)
{
    juce::Component screen;
    screen.setSize(800, 520);
    // Hidden first, because the overlay takes the focus on becoming visible, and JUCE gives focus
    // only to a component that is showing. The screen therefore has to be on the desktop before
    // the overlay is shown.
    overlay->setVisible(false);
    screen.addChildComponent(*overlay);
    overlay->setBounds(screen.getLocalBounds());
    mvs::test::OnDesktop shown(screen);
    overlay->setVisible(true);
    EXPECT_TRUE(overlay->hasKeyboardFocus(false));
    // The overlay belongs to the fixture and outlives this local screen, so it is detached before
    // the screen goes.
    screen.removeChildComponent(overlay.get());
}
