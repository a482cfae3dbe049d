#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// Where everything of a layer row goes for a row of w x h pixels. Pure arithmetic, so the
// row's geometry is tested as exact rectangles.
struct LayerRowLayout
{
    juce::Rectangle<int> header, power, channelBox, card, fileRow, previous, next;
    juce::Rectangle<int> solo, mute, reset, fx, meter, fader;
    bool muteVisible = true;
    bool compactChannelLabel = false; // "TD" instead of "Todos" below 230 px

    // The column of the caption and the name in the header: it never reaches under the
    // channel box.
    float textLeft = 0.0f, textWidth = 0.0f;
    int textBandHeight = 0; // the header's top band: badge, texts and power
    // A row too narrow for the caption beside the box puts the box on a line of its own.
    bool boxOnOwnLine = false;
    static constexpr int boxLineHeight = 26;
    static constexpr int textGapBeforeBox = 6;
    // The narrowest the channel box gets to make room for the caption ("TD" or a channel
    // number and the chevron; "Todos" and the chevron), and what it keeps around its text.
    static constexpr int minCompactBoxWidth = 48, minBoxWidth = 68, boxTextMargin = 42;

    // muteOn: the mute button is on, so it stays visible however narrow the row.
    // captionWidth: what the caption needs; when the text column is narrower, the channel box
    // narrows first, keeping its right edge, down to its minimum or to its widest item's text
    // (boxTextWidth) and margin, whichever is wider; when that is not enough, the box moves to
    // a line of its own below the band (the header grows by that line, the card gives it up).
    static LayerRowLayout compute(int w, int h, bool compact, bool muteOn, float captionWidth = 0.0f,
                                  float boxTextWidth = 0.0f) noexcept;
};
} // namespace mvs
