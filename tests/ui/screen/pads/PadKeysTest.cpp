#include "ui/screen/master/ClipWatch.h"
#include "ui/screen/pads/PadKeys.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <set>

namespace mvs
{
TEST(PadKeys, NamesAllTwelveKeysAndClampsOutsideThem)
{
    const char* expected[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (int key = 0; key < PadKeys::numKeys; ++key)
        EXPECT_EQ(PadKeys::name(key), expected[key]);
    EXPECT_EQ(PadKeys::name(-1), "C");
    EXPECT_EQ(PadKeys::name(40), "B");
}

TEST(PadKeys, StepSkipsKeysWithoutRecordingsAndWraps)
{
    const auto only = [](std::set<int> keys) { return [keys](int key) { return keys.count(key) > 0; }; };
    const struct
    {
        std::set<int> playable;
        int current, delta, expected;
    } cases[] = {
        { { 0, 7 }, -1, +1, 0 },  // nothing playing: from C upwards
        { { 0, 7 }, 0, +1, 7 },   // C plays: next is G
        { { 0, 7 }, 7, +1, 0 },   // G plays: wraps to C
        { { 0, 7 }, 7, -1, 0 },   // previous from G skips to C
        { { 0, 7 }, -1, -1, 7 },  // nothing playing: from B downwards
        { { 7 }, 7, -1, 7 },      // only G: G again
        { { 11 }, 0, -1, 11 },    // wraps downwards
        { {}, -1, +1, -1 },       // no recordings at all
        { {}, 4, -1, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PadKeys::step(c.current, c.delta, only(c.playable)), c.expected)
            << "from " << c.current << " by " << c.delta;
}

TEST(PadKeys, OnlyExistingFilesArePlayable)
{
    test::TempFolder folder;
    const auto file = folder.child("C.wav");
    ASSERT_TRUE(file.replaceWithText("not audio, but a file"));
    EXPECT_TRUE(PadKeys::isPlayable(file.getFullPathName()));
    EXPECT_FALSE(PadKeys::isPlayable({}));
    EXPECT_FALSE(PadKeys::isPlayable("C.wav")); // stored text that is not an absolute path
    EXPECT_FALSE(PadKeys::isPlayable(folder.child("G.wav").getFullPathName()));
    EXPECT_FALSE(PadKeys::isPlayable(folder.get().getFullPathName()));
}

TEST(ClipWatch, EachWatchSeesEveryMoveOfTheCounterOnce)
{
    ClipWatch shown(5), hidden(5);
    EXPECT_FALSE(shown.update(5)); // clips before the view existed do not light it
    EXPECT_TRUE(hidden.update(6)); // the hidden view looks first...
    EXPECT_TRUE(shown.update(6));  // ...and the shown one still sees the clip
    EXPECT_FALSE(shown.update(6)); // dark at the next look without a clip
    EXPECT_TRUE(shown.update(0));  // the counter wraps
}
} // namespace mvs
