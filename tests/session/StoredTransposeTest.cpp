#include "session/StoredTranspose.h"

#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

// The program and the plug-in bring the stored transposition back through this one reader.
TEST(StoredTranspose, GoesToTheNearestSemitoneWithinAnOctave)
{
    struct Case
    {
        juce::var stored; // void: nothing stored
        int expected;
    };
    const Case cases[] = {
        { 5, 5 },     { 2.6, 3 },   { -2.6, -3 }, { 2.4, 2 },  { 13, 12 },
        { -40, -12 }, { "abc", 0 }, { "7", 7 },   { {}, 0 },
    };
    for (const auto& c : cases)
    {
        mvs::test::TempFolder folder;
        mvs::AppSettings settings(folder.child("settings.json"));
        if (!c.stored.isVoid())
            settings.setValue("transpose", c.stored);
        mvs::PlayerProcessor processor;
        // A value other than every expected one, so a reader that does nothing is caught.
        processor.params.transpose->setValueNotifyingHost(processor.params.transpose->convertTo0to1(-1.0f));
        ASSERT_TRUE(mvs::applyStoredTranspose(processor, settings));
        EXPECT_EQ(processor.params.transpose->get(), c.expected) << c.stored.toString();
    }
}
