// The main screen at the size the window opens at on every display of the table (and with the
// window maximised there), at the display's global scale: nothing a player can press lies under
// another control or outside its panel, every layer's row can be brought into view with the
// mouse wheel, and no text is squeezed below its shortest cut form. Each size is also written
// as a PNG for a person to look at.
#include "MainScreenRig.h"

#include "support/DisplaySizes.h"
#include "ui/controls/KeyboardComponent.h"
#include "ui/controls/WheelComponent.h"
#include "ui/screen/MainScreenChildren.h"
#include "ui/screen/MainScreenLayout.h"
#include "ui/screen/layers/LayerComponent.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

namespace
{
using namespace mvs;
using R = juce::Rectangle<int>;

struct ScopedGlobalScale
{
    explicit ScopedGlobalScale(float scale) { juce::Desktop::getInstance().setGlobalScaleFactor(scale); }
    ~ScopedGlobalScale() { juce::Desktop::getInstance().setGlobalScaleFactor(1.0f); }
};

juce::String describe(juce::Component& c)
{
    juce::String path;
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        auto name = p->getComponentID().isNotEmpty() ? p->getComponentID() : p->getName();
        if (name.isEmpty())
            name = typeid(*p).name();
        path = name + (path.isEmpty() ? "" : "/" + path);
    }
    return path + " " + c.getBounds().toString();
}

bool isInteractive(juce::Component& c)
{
    return dynamic_cast<juce::Button*>(&c) != nullptr || dynamic_cast<juce::Slider*>(&c) != nullptr
           || dynamic_cast<juce::ComboBox*>(&c) != nullptr || dynamic_cast<juce::TextEditor*>(&c) != nullptr
           || dynamic_cast<juce::ListBox*>(&c) != nullptr || dynamic_cast<juce::ScrollBar*>(&c) != nullptr
           || dynamic_cast<KeyboardComponent*>(&c) != nullptr || dynamic_cast<WheelComponent*>(&c) != nullptr;
}

// A viewport's inner holder, whose viewed component is larger than it by design.
bool isViewportHolder(juce::Component& c)
{
    auto* viewport = dynamic_cast<juce::Viewport*>(c.getParentComponent());
    return viewport != nullptr && viewport->getViewedComponent() != nullptr
           && viewport->getViewedComponent()->getParentComponent() == &c;
}

// Every visible component below root, depth first (hidden subtrees and tooltips left out; the
// framework's own parts inside lists, sliders, combo boxes and editors too). A hotspot is a
// larger click area around its button for the same action, so it is left out as well.
void collectShown(juce::Component& root, std::vector<juce::Component*>& out)
{
    for (auto* child : root.getChildren())
    {
        if (!child->isVisible() || dynamic_cast<juce::TooltipWindow*>(child) != nullptr
            || child->getComponentID().endsWith("Hotspot"))
            continue;
        out.push_back(child);
        const bool frameworkInside = dynamic_cast<juce::ListBox*>(child) != nullptr || dynamic_cast<juce::Slider*>(child) != nullptr
                                     || dynamic_cast<juce::ComboBox*>(child) != nullptr
                                     || dynamic_cast<juce::TextEditor*>(child) != nullptr;
        if (!frameworkInside)
            collectShown(*child, out);
    }
}

// What of c can be seen on the screen: its bounds clipped by every parent's.
R seenArea(juce::Component& screen, juce::Component& c)
{
    R area = screen.getLocalArea(c.getParentComponent(), c.getBounds());
    for (auto* p = c.getParentComponent(); p != nullptr && p != &screen; p = p->getParentComponent())
        area = area.getIntersection(screen.getLocalArea(p->getParentComponent(), p->getBounds()));
    return area;
}

// The narrowest a text may get: all of it, or its first three letters and an ellipsis at
// the strongest squeeze the look-and-feel allows (0.7).
float shortestCutForm(const juce::String& text, const juce::Font& font)
{
    const float whole = font.getStringWidthFloat(text);
    const float cut = 0.7f * font.getStringWidthFloat(text.substring(0, 3) + "...");
    return juce::jmin(whole, cut);
}

void expectNothingOverlapsOrLeavesItsPanel(juce::Component& screen)
{
    std::vector<juce::Component*> shown;
    collectShown(screen, shown);

    for (auto* c : shown)
    {
        auto* parent = c->getParentComponent();
        if (c->getBounds().isEmpty() || parent == nullptr || isViewportHolder(*parent))
            continue;
        EXPECT_TRUE(parent->getLocalBounds().contains(c->getBounds())) << "leaves its parent: " << describe(*c);
    }

    std::vector<std::pair<juce::Component*, R>> controls;
    for (auto* c : shown)
        if (isInteractive(*c))
            if (const auto seen = seenArea(screen, *c); !seen.isEmpty())
                controls.emplace_back(c, seen);
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
        {
            auto* a = controls[i].first;
            auto* b = controls[j].first;
            if (a->isParentOf(b) || b->isParentOf(a))
                continue;
            EXPECT_FALSE(controls[i].second.intersects(controls[j].second))
                << "overlap: " << describe(*a) << " and " << describe(*b);
        }
}

void expectTextsAtLeastTheirShortestCutForm(juce::Component& screen)
{
    std::vector<juce::Component*> shown;
    collectShown(screen, shown);
    for (auto* c : shown)
    {
        if (c->getWidth() <= 0 || c->getHeight() <= 0)
            continue;
        if (auto* button = dynamic_cast<juce::TextButton*>(c); button != nullptr && button->getButtonText().isNotEmpty())
        {
            const auto font = button->getLookAndFeel().getTextButtonFont(*button, button->getHeight());
            EXPECT_GE(static_cast<float>(button->getWidth() - 8), shortestCutForm(button->getButtonText(), font))
                << "\"" << button->getButtonText() << "\" squeezed: " << describe(*c);
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*>(c); box != nullptr && box->getText().isNotEmpty())
        {
            // The box's text lies in its label, placed by the look-and-feel.
            for (auto* child : box->getChildren())
                if (auto* label = dynamic_cast<juce::Label*>(child))
                {
                    const auto area = label->getBorderSize().subtractedFrom(label->getLocalBounds());
                    EXPECT_GE(static_cast<float>(area.getWidth()), shortestCutForm(box->getText(), label->getFont()))
                        << "\"" << box->getText() << "\" squeezed: " << describe(*c);
                }
        }
        else if (auto* label = dynamic_cast<juce::Label*>(c); label != nullptr && label->getText().isNotEmpty())
        {
            const auto area = label->getBorderSize().subtractedFrom(label->getLocalBounds());
            EXPECT_GE(static_cast<float>(area.getWidth()), shortestCutForm(label->getText(), label->getFont()))
                << "\"" << label->getText() << "\" squeezed: " << describe(*c);
        }
    }
}

juce::MouseEvent wheelEventOn(juce::Component& c)
{
    const auto p = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure, 0.0f,
             0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 0, false };
}

// Whether the mouse wheel alone (from the start of the content) scrolls to the item, and
// whether the item then fits the view wholly (the bar places it exactly).
bool wheelIntoView(juce::Viewport& viewport, juce::Component& item)
{
    viewport.setViewPosition(0, 0);
    juce::MouseWheelDetails down {};
    down.deltaY = -0.25f;
    for (int step = 0; step < 400; ++step)
    {
        const auto view = viewport.getViewArea();
        if (view.getY() >= item.getY() - view.getHeight() + 1 && view.getX() >= item.getX() - view.getWidth() + 1)
            break; // the item's start is in view or passed
        const auto before = viewport.getViewPosition();
        viewport.mouseWheelMove(wheelEventOn(viewport), down);
        if (viewport.getViewPosition() == before)
            return false;
    }
    viewport.setViewPosition(item.getPosition());
    return viewport.getViewArea().contains(item.getBounds());
}

void expectEveryLayerReachable(MainComponent& screen, int layers)
{
    const bool strips = mvs::test::findChild<juce::Viewport>(screen, "strips").isVisible();
    auto& viewport = strips ? mvs::test::findChild<juce::Viewport>(screen, "strips") : mvs::test::findChild<juce::Viewport>(screen, "rows");
    ASSERT_TRUE(viewport.isVisible());
    for (int i = 0; i < layers; ++i)
    {
        juce::Component& item = strips ? static_cast<juce::Component&>(mvs::test::findChild<mvs::MixerStripComponent>(screen, "mixerStrip" + juce::String(i))) : mvs::test::findChild<mvs::LayerComponent>(screen, "layerRow" + juce::String(i));
        SCOPED_TRACE("layer " + juce::String(i + 1));
        ASSERT_TRUE(item.isVisible());
        EXPECT_TRUE(wheelIntoView(viewport, item)) << describe(item) << " view " << viewport.getBounds().toString();
        // Big enough to use: a strip at least its minimum width, a row at least its minimum height.
        EXPECT_GE(item.getWidth(), 58) << describe(item);
        EXPECT_GE(item.getHeight(), strips ? 200 : 240) << describe(item);
        if (!strips)
        {
            // No text runs under the channel box or the power button, and the caption fits
            // whole.
            auto& row = mvs::test::findChild<mvs::LayerComponent>(screen, "layerRow" + juce::String(i));
            const auto& l = row.getLayout();
            const R band = l.header.withHeight(l.textBandHeight);
            for (const R& control : { l.channelBox, l.power })
            {
                if (control.intersects(band))
                {
                    EXPECT_LE(l.textLeft + l.textWidth, static_cast<float>(control.getX() - LayerRowLayout::textGapBeforeBox) + 0.01f);
                }
            }
            EXPECT_GE(l.textWidth + 0.01f, LayerComponent::captionFont().getStringWidthFloat(row.getCaptionText()))
                << row.getWidth() << " wide";
        }
    }
    viewport.setViewPosition(0, 0);
}

struct ScreenSize
{
    int w, h;
    float scale;
    juce::String name;
};

// The window as it opens on each display, and maximised there (the display less the task bar
// and a title bar, at the display's scale).
std::vector<ScreenSize> screenSizes()
{
    std::vector<ScreenSize> sizes;
    for (const auto& d : test::displaySizes)
    {
        const auto display = juce::String(d.width) + "x" + juce::String(d.height);
        sizes.push_back({ d.screenWidth, d.screenHeight, d.scale, display + "-opened" });
        const int maxW = static_cast<int>(static_cast<float>(d.width) / d.scale);
        const int maxH = static_cast<int>(static_cast<float>(d.height - test::taskBarHeight - 30) / d.scale);
        if (maxW != d.screenWidth || maxH != d.screenHeight)
            sizes.push_back({ maxW, maxH, d.scale, display + "-maximised" });
    }
    return sizes;
}
} // namespace

TEST(ScreenAtEveryDisplay, UsableWithFiveAndTenLayersWithAndWithoutTheKeyboard)
{
    test::MainScreenRig rig;
    auto& screen = rig.screen();
    for (const auto& size : screenSizes())
    {
        ScopedGlobalScale scale(size.scale);
        for (const int layers : { 5, 10 })
            for (const bool keyboard : { false, true })
            {
                SCOPED_TRACE(size.name + " (" + juce::String(size.w) + "x" + juce::String(size.h) + ") " + juce::String(layers)
                             + " layers" + (keyboard ? ", keyboard" : ""));
                rig.controller().setLayerCount(layers);
                if (screen.isKeyboardShown() != keyboard)
                    mvs::test::findChild<mvs::ActionBarComponent>(screen, "actionBar").onKeyboardToggled(keyboard);
                rig.resize(size.w, size.h);
                screen.resized(); // the layer count and the scale's fonts settle in one layout
                test::drainMessages();

                expectNothingOverlapsOrLeavesItsPanel(screen);
                expectTextsAtLeastTheirShortestCutForm(screen);
                expectEveryLayerReachable(screen, layers);
                if (layers == 5)
                    test::writePng(test::paintComponent(screen),
                                   "display-" + size.name + (keyboard ? "-keyboard" : ""));
            }
    }
}

// The library overlay at every size of the table: its buttons and the ten layer buttons all in
// view, none under another.
TEST(ScreenAtEveryDisplay, LibraryOverlayKeepsEveryButtonInView)
{
    test::MainScreenRig rig;
    auto& screen = rig.screen();
    for (const auto& size : screenSizes())
    {
        ScopedGlobalScale scale(size.scale);
        SCOPED_TRACE(size.name);
        rig.resize(size.w, size.h);
        mvs::test::findChild<mvs::ActionBarComponent>(screen, "actionBar").onLibrary();
        test::drainMessages();
        auto& overlay = mvs::test::findChild<mvs::OverlayPanel>(screen, "libraryOverlay");
        ASSERT_TRUE(overlay.isVisible());
        expectNothingOverlapsOrLeavesItsPanel(overlay);
        expectTextsAtLeastTheirShortestCutForm(overlay);
        std::vector<juce::Component*> shown;
        collectShown(overlay, shown);
        for (auto* c : shown)
            if (dynamic_cast<juce::Button*>(c) != nullptr && c->getWidth() > 0)
            {
                EXPECT_EQ(seenArea(overlay, *c), overlay.getLocalArea(c->getParentComponent(), c->getBounds()))
                    << "not wholly in view: " << describe(*c);
            }
        test::writePng(test::paintComponent(screen), "display-" + size.name + "-library");
        screen.closeOverlays();
    }
}
