/*
 * Checks that of several starts on one application data folder a single one becomes the first, and
 * that later ones pass it their command line through a socket and report handedOver. Some tests
 * put several SingleInstance objects in one process, others start child processes whose exit code
 * carries the outcome of claim(). Received texts are delivered by the message loop, so a test has
 * to pump messages before it looks at them. The first instance must stay alive while later ones
 * claim, since its end frees the place.
 */
#include "app/SingleInstance.h"

#include "files/AppSettings.h"
#include "support/ChildProcess.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using mvs::SingleInstance;
using mvs::test::ChildProcess;

// Both codes differ from 0 and from the 1 that holdInstance returns, so another ending of the
// child is not taken for an outcome of claim().
constexpr int firstExitCode = 10;
constexpr int handedOverExitCode = 11;

// A program start as far as the single-instance layer goes: the exit code says which it was.
MVS_CHILD_ROLE(claimInstance)
{
    SingleInstance instance(mvs::getAppDataFolder());
    const auto claim = instance.claim(args.empty() ? juce::String() : juce::String(args[0]));
    return claim == SingleInstance::Claim::first ? firstExitCode : handedOverExitCode;
}

// A first start that runs until it is killed, as a program that then crashes.
MVS_CHILD_ROLE(holdInstance)
{
    SingleInstance instance(mvs::getAppDataFolder());
    // Exiting with 1 lets the waiting test notice that the child has stopped instead of waiting
    // for a socket that will not come.
    if (instance.claim({}) != SingleInstance::Claim::first || !instance.isListening())
        return 1;
    // The loop has no way out, so the destructor of instance does not run and the socket file is
    // still there after a kill.
    for (;;)
        juce::Thread::sleep(100);
}

// Every command line a first instance was handed, in order.
struct Received
{
    explicit Received(SingleInstance& instance)
    {
        // The callback keeps this pointer, so a Received must stay where it was built and not be
        // copied or moved.
        instance.onAnotherInstance = [this](const juce::String& text) { texts.add(text); };
    }
    // More texts than asked for also end the wait; the comparison that follows in the test then
    // shows the surplus.
    bool waitFor(int count) { return mvs::test::pumpMessagesUntil([&] { return texts.size() >= count; }); }
    juce::StringArray texts;
};

// A socket file with nobody behind it, as a crashed program leaves it.
void leaveDeadSocket(const juce::File& file)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path is an array of fixed size, so the path of the test folder has to be short enough to
    // fit.
    file.getFullPathName().copyToUTF8(address.sun_path, sizeof(address.sun_path));
    // Binding creates the file, and closing the descriptor does not unlink it. As listen() was not
    // called, the name is left with nothing that accepts a connection.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

TEST(SingleInstance, ALaterStartHandsItsCommandLineToTheFirstAndQuits)
{
    mvs::test::TempFolder appData;
    SingleInstance first(appData.get());
    Received received(first);
    ASSERT_EQ(first.claim("\"/music/Órgão de tubos.sf2\""), SingleInstance::Claim::first);
    EXPECT_TRUE(first.isListening());
    EXPECT_TRUE(first.getSocketFile().isAChildOf(appData.get()));

    const juce::String texts[] = { "\"/music/Órgão de tubos.sf2\"", "", "/music/Piano.sfz --extra" };
    for (const auto& text : texts)
    {
        // Built anew in each pass and gone at its end, like a program that quits after handing
        // over.
        SingleInstance later(appData.get());
        EXPECT_EQ(later.claim(text), SingleInstance::Claim::handedOver);
        EXPECT_FALSE(later.isListening());
    }
    ASSERT_TRUE(received.waitFor(3));
    // Compares order as well as content, and the empty command line counts as a text of its own,
    // so three are expected.
    EXPECT_EQ(received.texts, juce::StringArray(texts, 3));
}

TEST(SingleInstance, DifferentApplicationDataFoldersNeverMeet)
{
    mvs::test::TempFolder one, two;
    SingleInstance a(one.get()), b(two.get());
    EXPECT_EQ(a.claim("a"), SingleInstance::Claim::first);
    EXPECT_EQ(b.claim("b"), SingleInstance::Claim::first);
    EXPECT_NE(a.getLockName(), b.getLockName());
    EXPECT_NE(a.getSocketFile(), b.getSocketFile());
}

TEST(SingleInstance, TheNextStartAfterTheFirstEndedBecomesFirst)
{
    mvs::test::TempFolder appData;
    auto first = std::make_unique<SingleInstance>(appData.get());
    ASSERT_EQ(first->claim({}), SingleInstance::Claim::first);
    // The path is copied now because the object that knows it is destroyed before the check.
    const auto socket = first->getSocketFile();
    EXPECT_TRUE(first->isListening());
    first.reset();
    EXPECT_FALSE(socket.exists()) << "an orderly end removes the socket";

    SingleInstance next(appData.get());
    EXPECT_EQ(next.claim("x"), SingleInstance::Claim::first);
    EXPECT_TRUE(next.isListening());
}

TEST(SingleInstance, ADeadSocketLeftBehindIsReplaced)
{
    mvs::test::TempFolder appData;
    SingleInstance first(appData.get());
    leaveDeadSocket(first.getSocketFile());
    ASSERT_TRUE(first.getSocketFile().exists());

    Received received(first);
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    ASSERT_TRUE(first.isListening());
    SingleInstance later(appData.get());
    EXPECT_EQ(later.claim("after the crash"), SingleInstance::Claim::handedOver);
    ASSERT_TRUE(received.waitFor(1));
    EXPECT_EQ(received.texts[0], "after the crash");
}

TEST(SingleInstance, SomethingElseInTheSocketsPlaceIsNeverRemoved)
{
    mvs::test::TempFolder appData;
    SingleInstance first(appData.get());
    // An ordinary file stands where the socket would go. The claim still succeeds, but without
    // listening, and the file's content has to stay as it was.
    ASSERT_TRUE(first.getSocketFile().replaceWithText("user data"));
    EXPECT_EQ(first.claim({}), SingleInstance::Claim::first) << "the program still starts";
    EXPECT_FALSE(first.isListening());
    EXPECT_EQ(first.getSocketFile().loadFileAsString(), "user data");
}

TEST(SingleInstance, AnOversizedHandOverIsDroppedUnread)
{
    mvs::test::TempFolder appData;
    SingleInstance first(appData.get());
    Received received(first);
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);

    SingleInstance later(appData.get());
    // One byte over the limit is the smallest size to be dropped, as each "x" takes one byte in
    // UTF-8. The sender is still told handedOver.
    EXPECT_EQ(later.claim(juce::String::repeatedString("x", SingleInstance::maxCommandLineBytes + 1)),
              SingleInstance::Claim::handedOver);
    SingleInstance next(appData.get());
    EXPECT_EQ(next.claim("small"), SingleInstance::Claim::handedOver);
    ASSERT_TRUE(received.waitFor(1));
    // The wait above ends at the first text. These extra 50 ms give the oversized one time to turn
    // up, if it were delivered, before the exact comparison.
    mvs::test::pumpMessagesFor(50);
    EXPECT_EQ(received.texts, juce::StringArray("small"));
}

TEST(SingleInstance, ASecondProgramHandsOverAndQuits)
{
    // The child asks mvs::getAppDataFolder() for its folder, so this side has to use the same one
    // and not a TempFolder.
    SingleInstance first(mvs::getAppDataFolder());
    Received received(first);
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);

    ChildProcess second("claimInstance", { "/music/Piano.sf2" });
    EXPECT_EQ(second.waitForExit(), handedOverExitCode) << second.output();
    ASSERT_TRUE(received.waitFor(1));
    EXPECT_EQ(received.texts[0], "/music/Piano.sf2");
}

TEST(SingleInstance, AFirstProgramThatCrashedDoesNotStopTheNextStart)
{
    // The temporary is used for its path alone and is gone after this statement. It claims
    // nothing, so the child can become first.
    const auto socket = SingleInstance(mvs::getAppDataFolder()).getSocketFile();
    ChildProcess crashing("holdInstance");
    // The second condition ends the wait early when the child exits, and the next check then
    // prints its output.
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return socket.exists() || !crashing.isRunning(); }));
    ASSERT_TRUE(crashing.isRunning()) << crashing.output();
    {
        ChildProcess second("claimInstance");
        EXPECT_EQ(second.waitForExit(), handedOverExitCode) << "the first is alive";
    }

    crashing.kill();
    EXPECT_TRUE(socket.exists()) << "a crash leaves the socket behind";
    ChildProcess next("claimInstance", { "x.sf2" });
    EXPECT_EQ(next.waitForExit(), firstExitCode) << next.output();
}
} // namespace

namespace
{
TEST(SingleInstanceConcurrency, HandOversFromManyStartsAllArriveAndAFirstGoneMeanwhileIsSafe)
{
    mvs::test::TempFolder appData;
    auto first = std::make_unique<SingleInstance>(appData.get());
    juce::StringArray texts;
    first->onAnotherInstance = [&](const juce::String& text) { texts.add(text); };
    ASSERT_EQ(first->claim({}), SingleInstance::Claim::first);

    std::vector<std::thread> starts;
    std::atomic<int> handedOver { 0 };
    for (int t = 0; t < 4; ++t)
        starts.emplace_back([&, t] {
            // Four threads with ten starts each make the 40 hand-overs expected below. The main
            // thread sits in join() meanwhile and pumps nothing, so claim() has to return without
            // the message loop running.
            for (int i = 0; i < 10; ++i)
                if (SingleInstance(appData.get()).claim("t" + juce::String(t) + "-" + juce::String(i))
                    == SingleInstance::Claim::handedOver)
                    ++handedOver;
        });
    for (auto& s : starts)
        s.join();
    EXPECT_EQ(handedOver.load(), 40);
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return texts.size() == 40; })) << texts.size();
    // The threads interleave, so the order of arrival is not fixed. Every number has one digit, so
    // sorting as text puts "t0-0" first and "t3-9" last.
    texts.sort(false);
    EXPECT_EQ(texts[0], "t0-0");
    EXPECT_EQ(texts[39], "t3-9");

    // A hand-over still on its way to the message thread when the first goes away is dropped.
    SingleInstance(appData.get()).claim("late");
    // Has to come before the pumping, or "late" could be delivered and make 41 texts.
    first.reset();
    mvs::test::pumpMessagesFor(50);
    EXPECT_EQ(texts.size(), 40);
}
} // namespace
