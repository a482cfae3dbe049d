/*
 * Sweeps the screen's layout functions over tiny sizes, and the main screen over ordinary ones
 * too, to check that no returned rectangle has a negative width or height. Each table row holds a
 * layout's name, the widths and heights to try, and a function that computes the layout at one
 * size and flattens its rectangles into a list. The single test crosses the widths and heights of
 * each row, so a further layout is covered by adding a row. The layouts are called as plain
 * functions and no component is built.
 */
#include "ui/screen/ActionBarLayout.h"
#include "ui/screen/MainScreenLayout.h"
#include "ui/screen/layers/LayerDetailLayout.h"
#include "ui/screen/layers/LayerRowLayout.h"
#include "ui/screen/layers/MixerStripLayout.h"
#include "ui/screen/master/MasterLayout.h"
#include "ui/screen/pads/PadsLayout.h"
#include "ui/screen/presets/PresetListLayout.h"
#include "ui/screen/transpose/TransposeLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace mvs
{
namespace
{
using R = juce::Rectangle<int>;
using Rects = std::vector<R>;

// Flattens one main screen layout into a list. Options not set here keep their defaults, so only
// the layer count and the keyboard vary between calls.
Rects mainScreenRects(int w, int h, int layers, bool keyboard)
{
    MainScreenLayout::Options o;
    o.layerCount = layers;
    o.keyboardShown = keyboard;
    const auto l = MainScreenLayout::compute(w, h, o);
    Rects all { l.actionBar, l.bottomStrip, l.addButton, l.removeButton };
    // These parts are optionals, empty when the layout leaves the part out. Only filled ones may
    // be read, so `**r` (pointer, then optional) comes after has_value().
    for (const auto* r : { &l.header, &l.presetBar, &l.master, &l.padStrip, &l.masterStrip, &l.hideButton })
        if (r->has_value())
            all.push_back(**r);
    for (const auto* layer : { &l.rows, &l.strips })
        if (layer->has_value())
        {
            all.push_back((*layer)->viewport);
            all.push_back((*layer)->content);
            for (const auto& item : (*layer)->items)
                all.push_back(item);
        }
    // The keyboard's parts live inside one optional, so none of them may be read when the layout
    // has no keyboard area.
    if (l.keyboardArea)
        for (const auto& r : { l.keyboardArea->pitchWheel, l.keyboardArea->modWheel, l.keyboardArea->keyboard,
                               l.keyboardArea->velocityCombo, l.keyboardArea->tagline, l.keyboardArea->wordmark })
            all.push_back(r);
    return all;
}

// One layout at every width and height of its row: each of its variants hands out rectangles.
struct TinySizes
{
    // Used only in the failure message, to tell which row broke.
    const char* layout;
    // Crossed with each other: six widths and six heights give 36 sizes.
    std::vector<int> widths, heights;
    // The test passes nothing but a size, so any variant worth checking (muted, compact, keyboard
    // shown) has to be looped over inside this function.
    std::function<Rects(int w, int h)> rects;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<TinySizes>& tinySizes()
{
    static const std::vector<TinySizes> table {
        { "layer row", { 0, 5, 19, 21, 40, 90 }, { 0, 7, 15, 30, 60, 120 },
          [](int w, int h)
          {
              Rects all;
              for (const bool muted : { false, true })
              {
                  // The third argument follows the parity of the width: true at 0, 40 and 90,
                  // false at 5, 19 and 21. Both values get tried without another loop, but each
                  // width sees only one of them.
                  const auto l = LayerRowLayout::compute(w, h, w % 2 == 0, muted);
                  all.insert(all.end(), { l.header, l.power, l.channelBox, l.card, l.fileRow, l.previous, l.next, l.solo,
                                          l.mute, l.reset, l.fx, l.meter, l.fader });
              }
              return all;
          } },
        { "mixer strip", { 0, 3, 11, 13, 30 }, { 0, 5, 13, 40, 80 },
          [](int w, int h)
          {
              // Here odd widths (3, 11, 13) turn the flag on, and 0 and 30 leave it off.
              const auto t = MixerStripLayout::compute(w, h, w % 2 == 1);
              return Rects { t.power, t.name, t.status, t.mute, t.solo, t.fx, t.meter, t.fader };
          } },
        { "layer detail", { 0, 20, 60, 130 }, { 0, 10, 40 },
          [](int w, int h)
          {
              Rects all;
              // The compact form runs with 120 and with 0 as its third argument, so one size
              // yields three layouts of nine rectangles, 27 in all.
              for (const auto& l : { LayerDetailLayout::tall(w, h), LayerDetailLayout::compact(w, h, 120),
                                     LayerDetailLayout::compact(w, h, 0) })
                  all.insert(all.end(), { l.header, l.power, l.reset, l.fileRow, l.previous, l.next, l.channelLabel,
                                          l.channelBox, l.bank });
              return all;
          } },
        { "master strip and sections", { 0, 4, 13, 40 }, { 0, 6, 14, 50 },
          [](int w, int h)
          {
              // strip() is handed this rectangle and it is read afterwards, so the call has to
              // come before the list is built.
              R header;
              const auto s = MasterLayout::strip(w, h, header);
              Rects all { header, s.eqButton, s.limiter, s.meter, s.fader };
              for (const int variant : { 0, 1, 3 })
              {
                  // The last argument is false for variant 0 and true for 1 and 3.
                  const auto m = MasterLayout::section(w, h, variant, variant != 0);
                  all.insert(all.end(), { m.fader, m.meter, m.limiter, m.eqButton, m.bank, m.clipBand });
              }
              return all;
          } },
        { "pad strip and panel", { 0, 5, 12, 30 }, { 0, 9, 20, 60 },
          [](int w, int h)
          {
              const auto s = PadsLayout::strip(w, h);
              const auto p = PadsLayout::panel(w, h, true);
              Rects all { s.previousKey, s.nextKey, s.fader, s.play, s.key, p.hint, p.chooseFolder, p.includedPads,
                          p.folderLine, p.stop, p.volumeCaption, p.volume, p.status };
              // The keys are a container of rectangles, so they are appended apart from the named
              // parts.
              all.insert(all.end(), p.keys.begin(), p.keys.end());
              return all;
          } },
        { "transposition panel", { 0, 10, 60 }, { 0, 5, 30 },
          [](int w, int h)
          {
              const auto t = TransposePanelLayout::compute(w, h);
              return Rects { t.minus, t.plus, t.note, t.display, t.reset };
          } },
        { "preset list", { 20 }, { 36 },
          [](int w, int h)
          {
              const auto l = PresetListLayout::compute(w, h);
              return Rects { l.load, l.save, l.rename, l.remove, l.list };
          } },
        // The action bar's own heights: 44 with compact labels and the brand, 54 without.
        { "action bar", { 0, 1, 20, 40, 80, 200 }, { 44, 54 },
          [](int w, int h)
          {
              ActionBarLayout::Options o;
              o.wideLayout = true;
              o.transposeVisible = true;
              o.compactLabels = h == 44;
              o.showBrand = o.compactLabels;
              // Wider than five of the six widths tried, so with the brand shown the bar has far
              // less room than it is asked for.
              o.brandWidth = 120;
              const auto l = ActionBarLayout::compute(w, h, o);
              return Rects { l.library, l.prev, l.next, l.newButton, l.save, l.settings, l.keyboard, l.devices,
                             l.pads, l.transpose, l.nameArea, l.brandArea };
          } },
        { "main screen", { 0, 1, 40, 120, 360, 599, 600, 899, 1099, 1100, 4096 },
          { 0, 1, 40, 120, 340, 599, 600, 799, 1024, 4096 },
          [](int w, int h)
          {
              // Eleven widths, ten heights, two keyboard states and three layer counts make 660
              // layouts. The neighbours 599 and 600, and 1099 and 1100, cover both sides of a
              // switch between them.
              Rects all;
              for (const bool keyboard : { false, true })
                  for (const int layers : { 1, 5, 10 })
                  {
                      const auto r = mainScreenRects(w, h, layers, keyboard);
                      all.insert(all.end(), r.begin(), r.end());
                  }
              return all;
          } },
    };
    return table;
}
} // namespace

// However small the bounds, no layout hands out a rectangle of negative size.
TEST(LayoutsAtTinySizes, NoRectangleHasANegativeSize)
{
    // Zero passes, since a part may vanish when there is no room; a width worked out as 5 - 12 =
    // -7 fails. EXPECT lets the sweep go on, so one run lists each failing layout with its size
    // and rectangle.
    for (const auto& row : tinySizes())
        for (const int w : row.widths)
            for (const int h : row.heights)
                for (const auto& r : row.rects(w, h))
                    EXPECT_TRUE(r.getWidth() >= 0 && r.getHeight() >= 0)
                        << row.layout << " " << w << "x" << h << ": " << r.toString();
}
} // namespace mvs
