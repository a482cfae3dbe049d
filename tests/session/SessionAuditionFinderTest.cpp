/*
 * Drives a SessionAudition without a SessionController, with the file finder replaced by a lambda
 * that returns whatever the test put in foundAt. An audition goes to loading and then playing once
 * messages are pumped, or straight to error when the finder returns nothing. Each change raises a
 * counter.
 */
#include "session/SessionAudition.h"

#include "engine/Instrument.h"
#include "formats/InstrumentLoader.h"
#include "session/PlayerProcessor.h"

#include "support/MessagePump.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
// The loader works on its own thread.
struct SessionAuditionAloneConcurrency : ::testing::Test
{
    test::TempFolder folder;
    PlayerProcessor processor;
    InstrumentLoader loader;
    std::optional<FileReference> foundAt;
    int changes = 0;
    // Declared after the engine's owner and the loader because it refers to both: they are built
    // before it and destroyed after it.
    SessionAudition audition { processor.engine, loader, [this](const FileReference&) { return foundAt; },
                               "nowhere" };

    SessionAuditionAloneConcurrency()
    {
        audition.onChanged = [this] { ++changes; };
    }
};
} // namespace

// The audition loads from where its finder says and still names the file it was asked for.
TEST_F(SessionAuditionAloneConcurrency, LoadsWhatTheFinderFoundUnderTheNamedFile)
{
    const auto named = FileReference(folder.child("Old place/Organ.sf2"));
    foundAt = FileReference(test::writeSoundFont(folder.child("New place/Organ.sf2"), { "Drawbars" }));

    audition.audition(named, 0, "Organ", false);
    EXPECT_EQ(audition.state, SessionAudition::State::loading);
    EXPECT_EQ(audition.status, "Carregando Organ...");
    EXPECT_EQ(audition.file, named);
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return audition.state == SessionAudition::State::playing; }));
    EXPECT_EQ(audition.status, "Drawbars");
    ASSERT_NE(processor.engine.getAuditionInstrument(), nullptr);
    EXPECT_EQ(processor.engine.getAuditionInstrument()->name, "Drawbars");
    // One change for loading and one for playing; the stop below adds the third.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(audition.generation, 1) << "no phrase was asked for";

    audition.stop();
    EXPECT_EQ(audition.state, SessionAudition::State::idle);
    EXPECT_EQ(processor.engine.getAuditionInstrument(), nullptr);
    EXPECT_EQ(audition.file, FileReference());
    EXPECT_EQ(audition.presetIndex, -1);
    EXPECT_EQ(changes, 3);
}

TEST_F(SessionAuditionAloneConcurrency, AFileTheFinderDoesNotFindShowsTheGivenText)
{
    audition.audition(FileReference(folder.child("Gone.sf2")), 2, "Gone", true);
    // foundAt is still empty, so the error is there when the call returns, with no messages
    // pumped.
    EXPECT_EQ(audition.state, SessionAudition::State::error);
    EXPECT_EQ(audition.status, "nowhere");
    EXPECT_EQ(audition.presetIndex, 2);
    EXPECT_EQ(changes, 1);
    audition.replay(); // only a playing audition replays
    // The 1 comes from the audition call itself; a replay that went through would have made it 2.
    EXPECT_EQ(audition.generation, 1);
    EXPECT_EQ(processor.engine.getAuditionInstrument(), nullptr);
}
} // namespace mvs
