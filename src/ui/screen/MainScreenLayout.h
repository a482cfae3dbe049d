#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <utility>

namespace mvs
{
// Where everything of the main screen goes, for one size and view state: the mode (wide,
// compact landscape or portrait), what is shown, and the rectangles carved in whole pixels
// from the screen's bounds. A plain calculation, kept apart from the component so that every
// worked size can be checked rectangle by rectangle; the component only applies it.
//
// A part that a mode does not lay out is left empty (std::nullopt): the component leaves
// that child where it was (it is hidden anyway).
struct MainScreenLayout
{
    enum Mode
    {
        wide = 0,
        compactLandscape = 1,
        portrait = 2
    };

    static constexpr int maxLayers = 10;
    static constexpr int footerHeight = 28;
    static constexpr int portraitRowPitch = 448; // 440-pixel rows, 8 apart
    static constexpr int portraitRowHeight = 440;
    // Portrait rows shrink to the height their viewport shows, but no lower than this (the
    // fader keeps about 80 px); what does not fit scrolls under a thin vertical bar.
    static constexpr int portraitMinRowHeight = 260;
    static constexpr int portraitRowGap = 8;
    static constexpr int portraitScrollBarThickness = 8;

    struct Options
    {
        int layerCount = 5;            // clamped to 1..10
        bool keyboardShown = false;
        bool hidePadsAndMaster = false;
        bool presetBarVisible = true;  // the "ui.presetBar" setting
        int scrollBarThickness = 18;   // what a viewport's horizontal bar takes when shown
        int lastStripCount = 0;        // layer count at the previous compact-landscape layout
    };

    // The rows or the strips: their viewport, the content inside it and the ten children.
    struct Layers
    {
        juce::Rectangle<int> viewport;
        juce::Rectangle<int> content;
        std::array<juce::Rectangle<int>, maxLayers> items;
        bool horizontalScrollBar = false;
        bool verticalScrolling = false;   // stacked rows: the wheel scrolls them up and down
        bool verticalScrollBar = false;   // shown when they are taller than the viewport
        int verticalScrollBarThickness = 0;
        int contentWidth = 0; // of the laid-out children, before widening to the viewport
    };

    // The keyboard strip: wheels and keyboard always, the choosers column and the brand block
    // only in the full (non-compact) form.
    struct KeyboardArea
    {
        juce::Rectangle<int> pitchWheel, modWheel, keyboard;
        bool full = false;
        juce::Rectangle<int> velocityLabel, velocityCombo, outputLabel, outputCombo, tagline;
        juce::Rectangle<int> wordmark; // empty: no wordmark drawn
    };

    int mode = wide;
    bool compact = false;      // the header's compact flag
    int layerCount = 5;
    bool usesStrips = false;   // mixer strips instead of layer rows

    // What the action bar is told, in this order: setCompactLabels, setCompactLayout,
    // setWideLayout (both with keyboardShown), setShowBrand.
    bool compactLabels = false;
    bool actionBarCompactLayout = false;
    bool actionBarWideLayout = false;
    bool showBrand = false;

    // Visibility.
    bool headerVisible = true;
    bool masterVisible = true;
    bool masterStripVisible = false;
    bool padStripVisible = true;
    bool hideButtonVisible = false;
    bool keyboardVisible = false; // keyboard and both wheels
    bool choosersVisible = false; // both captions, both choosers and the tagline label
    bool rowsDragToScroll = false;
    std::array<bool, maxLayers> rowVisible {};
    std::array<bool, maxLayers> stripVisible {};
    bool addEnabled = true;
    bool removeEnabled = true;

    // The bars from the top, and the footer band (empty in compact landscape).
    std::optional<juce::Rectangle<int>> header;
    juce::Rectangle<int> actionBar;
    std::optional<juce::Rectangle<int>> presetBar;
    juce::Rectangle<int> bottomStrip;
    juce::Rectangle<int> modeArea;

    std::optional<KeyboardArea> keyboardArea; // empty: the keyboard strip is hidden
    std::optional<Layers> rows;
    int rowLayoutMode = 0; // what every row is told: 0 wide, 1 compact
    std::optional<Layers> strips;
    std::optional<juce::Rectangle<int>> master;
    int masterVariant = 0;
    bool masterCompact = false;
    std::optional<juce::Rectangle<int>> padStrip;
    std::optional<juce::Rectangle<int>> masterStrip;
    std::optional<juce::Rectangle<int>> hideButton;
    juce::Rectangle<int> addButton, removeButton;

    // Compact landscape: where the strips viewport scrolls to when a layer was added since
    // the previous layout (the right end), and the count to remember for the next layout.
    std::optional<int> stripsScrollX;
    int nextLastStripCount = 0;

    static int modeFor(int width, int height) noexcept;
    static MainScreenLayout compute(int width, int height, const Options& options);

    // The two add/remove buttons inside their rectangle, one above the other or side by side.
    static std::pair<juce::Rectangle<int>, juce::Rectangle<int>> layerButtons(juce::Rectangle<int> r, bool stacked) noexcept;
    static KeyboardArea keyboardAreaFor(juce::Rectangle<int> strip, bool compact) noexcept;
};
} // namespace mvs
