/*
 * Turns a width and a few facts about the contents into rectangles, without touching a component.
 * compute asks columns for the horizontal split, then moves one cursor down the audio column and
 * another down the MIDI column. Every placed rectangle passes through note, so the column that
 * reaches lowest sets the scroll height. Blocks that are left out keep empty rectangles and take
 * no height.
 */
#include "ui/screen/settings/SettingsLayout.h"

namespace mvs
{
SettingsLayout::Columns SettingsLayout::columns(int width, bool hasHost)
{
    Columns c;
    const int W = juce::jmax(0, width);
    if (!hasHost)
    {
        c.midiWidth = juce::jmin(W, 420);
        return c;
    }
    if (W >= twoColumnsFrom)
    {
        // The MIDI column gets two fifths of the width but at least 260. At 640 that is 260, as
        // 256 falls short, so MIDI starts at 380 and audio gets 364 after the 16 pixel gutter; at
        // 1000 the figures are 400, 600 and 584.
        const int R = juce::jmin(W, juce::jmax(2 * W / 5, 260));
        c.twoColumns = true;
        c.midiX = W - R;
        c.midiWidth = R;
        c.audioWidth = (W - R) - juce::jmin(W - R, 16);
        return c;
    }
    c.audioWidth = W;
    c.midiWidth = W;
    return c;
}

SettingsLayout SettingsLayout::compute(const Input& in)
{
    SettingsLayout l;
    l.cols = columns(in.width, in.hasHost);
    int lowest = 0;
    const auto note = [&lowest](const juce::Rectangle<int>& r) { lowest = juce::jmax(lowest, r.getBottom()); };

    if (in.hasHost)
    {
        int y = 0;
        const auto item = [&](int h)
        {
            juce::Rectangle<int> r { l.cols.audioX, y, l.cols.audioWidth, h };
            y += h;
            note(r);
            return r;
        };
        l.audioHeader = item(24);
        l.audioStatus = item(18);
        l.memory = item(18);
        l.selector = item(in.selectorHeight);
    }

    const int x = l.cols.midiX;
    const int w = l.cols.midiWidth;
    int y = (in.hasHost && !l.cols.twoColumns) ? in.selectorHeight + 58 : 0;
    const auto item = [&](int h, int itemWidth)
    {
        juce::Rectangle<int> r { x, y, itemWidth, h };
        y += h;
        note(r);
        return r;
    };
    const auto gap = [&y](int h) { y += h; };

    l.midiHeader = item(24, w);
    l.velocityLabel = item(18, w);
    l.velocityBox = item(30, w);
    gap(8);
    if (in.hasHost)
    {
        l.channelLabel = item(18, w);
        l.channelBox = item(30, w);
        gap(10);
        for (size_t i = 0; i < in.deviceRowHasChannelBox.size(); ++i)
        {
            if (i > 0)
                gap(2);
            const juce::Rectangle<int> row { x, y, w, 30 };
            if (in.deviceRowHasChannelBox[i])
            {
                // With w at 300 the box takes the right 118 and the toggle keeps the other 182
                // less a gap of 6, so 176. At 118 or below the box fills the row and the toggle
                // has no width.
                const int boxWidth = juce::jmin(w, 118);
                const int left = w - boxWidth;
                l.deviceChannelBoxes.emplace_back(x + left, y + 2, boxWidth, 26);
                l.deviceToggles.emplace_back(x, y, left - juce::jmin(left, 6), 30);
            }
            else
            {
                // The empty rectangle keeps both vectors the same length, so one index means the
                // same device in each.
                l.deviceChannelBoxes.emplace_back();
                l.deviceToggles.push_back(row);
            }
            note(row);
            y += 30;
        }
    }
    gap(6);
    l.bluetooth = item(30, w);

    gap(10);
    l.learnHeader = item(24, w);
    // One or two lines give the minimum of 36, three give 52.
    l.mappings = item(juce::jmax(16 * in.mappingLineCount + 4, 36), w);
    if (in.clearButtonVisible)
    {
        l.clearMappings = item(28, juce::jmin(w, 190));
        gap(4);
    }

    gap(8);
    l.programChange = item(28, w);
    l.programChangeHint = item(34, w);
    l.presetBar = item(28, w);

    gap(10);
    l.diagnostics = item(28, juce::jmin(w, 190));
    gap(2);
    l.diagnosticsHint = item(30, w);
    gap(6);
    l.about = item(76, w);

    l.contentHeight = lowest + 8;
    return l;
}
} // namespace mvs
