// The whole main screen as the program shows it, at the sizes a musician meets (the starting
// window, a laptop, a small landscape window, a tablet held upright): written as PNGs for a
// person to look at, and sampled where the eye looks for state: a layer's FX light, the
// master's CLIP and the lit preset.
#include "MainScreenRig.h"

#include "engine/AudioEngine.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "storage/PresetManager.h"
#include "ui/controls/Theme.h"
#include "ui/screen/MainScreenChildren.h"

#include <gtest/gtest.h>

namespace
{
using namespace mvs;
using R = juce::Rectangle<int>;

juce::Colour meanColour(const juce::Image& image, R area)
{
    area = area.getIntersection(image.getBounds());
    double r = 0, g = 0, b = 0;
    const double n = juce::jmax(1, area.getWidth() * area.getHeight());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }
    return juce::Colour::fromRGB((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
}

// A screen in use: four layers loaded and sounding, one with an effect set, a stored preset
// current, the master just clipped.
struct StageScreen
{
    test::MainScreenRig rig { test::MainScreenRig::WithHost { { "Built-in Speakers", "USB Audio CODEC" } } };

    StageScreen()
    {
        rig.storePreset("Abertura");
        const auto current = rig.storePreset("Balada");
        rig.storePreset("Rock de palco");
        EXPECT_TRUE(rig.controller().loadPresetByName(current));
        const char* names[] = { "Concert Grand", "Warm Strings", "Drawbar Organ", "Choir Aahs" };
        for (int layer = 0; layer < 4; ++layer)
        {
            const auto file = test::writeSoundFont(rig.session.child(juce::String(names[layer]) + ".sf2"), { names[layer] });
            rig.controller().loadInstrument(layer, FileReference(file), 0, names[layer]);
            EXPECT_TRUE(rig.session.waitForLayer(layer, LayerSlot::State::loaded));
        }
        // An effect on layer 3: its FX light comes on.
        auto* pan = rig.processor().params.layers[2].pan;
        pan->setValueNotifyingHost(pan->convertTo0to1(35.0f));
        rig.screen().closeOverlays(); // the preset bar rebuilt, the current one lit
    }

    // Sound for the meters, then one clipped block: the CLIP views light at their next tick.
    void playAndClip()
    {
        juce::MidiBuffer midi;
        for (const int note : { 48, 55, 60, 64, 67 })
            midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 110), 0);
        rig.session.render(12, midi);
        test::pumpMessagesFor(300);
        juce::AudioBuffer<float> block(2, 256);
        block.clear();
        block.setSample(0, 10, 1.5f);
        rig.processor().engine.getMasterBus().clipOutput(block, block.getNumSamples());
    }

    R inScreen(juce::Component& c) { return rig.screen().getLocalArea(c.getParentComponent(), c.getBounds()); }
};
} // namespace

TEST(MainScreenSnapshot, WholeScreenAtTheSizesOfUse)
{
    StageScreen stage;
    auto& s = stage.rig.screen();
    struct Size
    {
        int w, h;
        bool keyboard;
    };
    for (const auto& size : { Size { 1536, 1024, true }, Size { 1300, 800, true }, Size { 1000, 550, false },
                              Size { 700, 1000, false } })
    {
        const auto name = juce::String(size.w) + "x" + juce::String(size.h);
        SCOPED_TRACE(name);
        if (s.isKeyboardShown() != size.keyboard)
            mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onKeyboardToggled(size.keyboard);
        stage.rig.resize(size.w, size.h);
        // Upright, the rows scroll: bring the bottom of layer 3's row into view.
        if (s.getLayoutMode() == MainScreenLayout::portrait)
            mvs::test::findChild<juce::Viewport>(s, "rows").setViewPosition(0, mvs::test::findChild<mvs::LayerComponent>(s, "layerRow2").getBottom() - mvs::test::findChild<juce::Viewport>(s, "rows").getViewHeight());
        stage.playAndClip();
        const bool strip = s.getLayoutMode() == MainScreenLayout::compactLandscape;
        ASSERT_TRUE(test::pumpMessagesUntil(
            [&] { return strip ? mvs::test::findChild<mvs::MasterStripComponent>(s, "masterStrip").isClipShown() : mvs::test::findChild<mvs::MasterComponent>(s, "master").isClipShown(); }, 2000));
        const auto image = test::paintComponent(s); // at once: the next master tick darkens CLIP again
        test::writePng(image, "main-screen-" + name);

        // The lit preset stands out from its neighbours in the accent colour.
        auto& bar = mvs::test::findChild<mvs::PresetBarComponent>(s, "presetBar");
        ASSERT_EQ(bar.getNumButtons(), 3);
        ASSERT_TRUE(bar.getButton(1)->getToggleState());
        const auto lit = meanColour(image, stage.inScreen(*bar.getButton(1)).reduced(3));
        const auto unlit = meanColour(image, stage.inScreen(*bar.getButton(0)).reduced(3));
        EXPECT_GT(lit.getBlue() - unlit.getBlue(), 20) << lit.toDisplayString(false) << " " << unlit.toDisplayString(false);

        // CLIP in red on the master (its top right) or on the strip's pill.
        if (strip)
        {
            const auto header = mvs::test::findChild<mvs::MasterStripComponent>(s, "masterStrip").getHeaderArea().translated(mvs::test::findChild<mvs::MasterStripComponent>(s, "masterStrip").getX(), mvs::test::findChild<mvs::MasterStripComponent>(s, "masterStrip").getY());
            const R pill { header.getRight() - 34, header.getY() + 6, 34, header.getHeight() - 12 };
            EXPECT_GT(test::countPixels(image, pill, theme::red, 10), 60);
        }
        else
        {
            const auto master = mvs::test::findChild<mvs::MasterComponent>(s, "master").getBounds();
            EXPECT_GT(test::countPixels(image, { master.getRight() - 60, master.getY(), 60, 40 }, theme::red, 40), 10);
        }

        // The FX light of the layer with an effect, against the unlit solo button beside it.
        juce::Component& withFx = strip ? static_cast<juce::Component&>(mvs::test::findChild<mvs::MixerStripComponent>(s, "mixerStrip2")) : mvs::test::findChild<mvs::LayerComponent>(s, "layerRow2");
        auto* fx = dynamic_cast<juce::Button*>(withFx.findChildWithID("fx"));
        auto* solo = dynamic_cast<juce::Button*>(withFx.findChildWithID("solo"));
        ASSERT_TRUE(fx != nullptr && solo != nullptr);
        EXPECT_TRUE(fx->getToggleState());
        const auto on = meanColour(image, stage.inScreen(*fx).reduced(3));
        const auto off = meanColour(image, stage.inScreen(*solo).reduced(3));
        EXPECT_GT(on.getRed() - off.getRed(), 30) << on.toDisplayString(false) << " " << off.toDisplayString(false);
        EXPECT_TRUE(s.getLocalBounds().contains(stage.inScreen(*fx).getCentre()));

        // Nothing is drawn outside the screen's own colours at its edges: no stray test colour.
        EXPECT_EQ(image.getPixelAt(0, size.h - 1).withAlpha((juce::uint8) 255), theme::window);
    }
}

// The overlays as they open over the screen at its starting size.
TEST(MainScreenSnapshot, OverlaysOverTheScreen)
{
    StageScreen stage;
    auto& s = stage.rig.screen();
    const std::pair<const char*, std::function<void()>> opened[] = {
        { "library", [&] { mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onLibrary(); } },
        { "settings", [&] { mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onSettings(); } },
        { "devices", [&] { mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onDevices(); } },
        { "layer", [&] { s.openLayerDetail(2); } },
        { "save", [&] { mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onSave(); } },
    };
    for (const auto& [name, open] : opened)
    {
        open();
        test::drainMessages();
        auto* overlay = s.getVisibleOverlay();
        ASSERT_NE(overlay, nullptr) << name;
        const auto image = test::paintComponent(s);
        test::writePng(image, juce::String("main-screen-overlay-") + name);
        // The screen is veiled outside the panel; the panel itself is not.
        const auto outside = image.getPixelAt(4, s.getHeight() - 4);
        EXPECT_LT(outside.getBrightness(), theme::window.getBrightness() + 0.01f) << name;
        s.closeOverlays();
    }
}
