/*
 * Tests how PadLibrary assigns recordings to the twelve keys, remembers that choice in AppSettings
 * and delivers decoded pads. The first group needs no message loop: it checks note names in file
 * names, folder scans, the stored map and the errors reported inside requestKey. The
 * PadLibraryConcurrency group sends requests to the loader thread and pumps the message loop,
 * because results arrive through onPadReady and onError on the message thread. There a Recorder
 * collects the answers, and the decode counters tell a test when the thread has begun or ended its
 * work.
 */
#include "files/AppSettings.h"
#include "formats/PadLibrary.h"

#include "PadAudioFiles.h"
#include "support/MessagePump.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <vector>

namespace mvs
{
namespace
{
using test::TempFolder;

// Makes a file that is no recording at all. That is enough for the folder tests, since keys are
// assigned by file name without opening the file.
void touch(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText("x");
}

// A short sine recording that decodes to a playable pad.
void writePadWav(const juce::File& file, int frames = 4800)
{
    // A failed ASSERT in a helper leaves the helper but not the calling test, which then carries
    // on without the file.
    ASSERT_TRUE(test::writeGeneratedWav(file, 1, 48000.0, 16, frames,
                               [](int, int i) { return 0.5 * std::sin(i * 0.05); }));
}

// Pumps the message loop until `done` holds or the time is up.
template <typename Predicate>
bool pumpUntil(Predicate done, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The condition is tested before the clock, so one that already holds succeeds without
    // dispatching a message, and one that comes true in the last slice still counts.
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // Short slices of 5 ms let the condition be looked at again soon after a delivery. This
        // has to run on the message thread, where the callbacks are expected.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

// One answer from onPadReady. Holding the shared pointer keeps the pad alive after the library
// drops it from its cache.
struct Delivery
{
    int key;
    std::shared_ptr<const PadFile> pad;
};

// Keeps answers in order of arrival. The vectors need no lock because the callbacks run on the
// same thread as the test that reads them.
struct Recorder
{
    std::vector<Delivery> ready;
    std::vector<std::pair<int, juce::String>> errors;

    // The callbacks capture this recorder by address, so it must stay where it is for as long as
    // the library may call them.
    void attach(PadLibrary& library)
    {
        library.onPadReady = [this](int key, std::shared_ptr<const PadFile> pad) { ready.push_back({ key, pad }); };
        library.onError = [this](int key, const juce::String& message) { errors.emplace_back(key, message); };
    }
};

// The fallback text separates a map that was never saved from one saved empty, a difference
// MissingFolderClearsKeysAndSaves depends on.
juce::String mapOf(const AppSettings& settings) { return settings.getValue("pads.map", "<unset>").toString(); }

// A library whose key 0 plays a 30-second stereo recording: long enough to ask again, or to
// withdraw, while the thread decodes it.
struct LongDecodeRig
{
    TempFolder temp;
    AppSettings settings { temp.child("settings.json") };
    PadLibrary library { settings, juce::File() };
    Recorder recorder;

    LongDecodeRig()
    {
        const auto pads = temp.child("Pads");
        // Writes 48000 * 30 = 1,440,000 stereo frames. EXPECT is used because a fatal assertion
        // returns from its function, which a constructor does not allow.
        EXPECT_TRUE(test::writeRawWav(pads.getChildFile("Pad C.wav"), 2, 48000, 16, 48000 * 30, 48000 * 30));
        library.setFolder(pads);
        recorder.attach(library);
    }
};
} // namespace

// A result is a pitch class from 0 for C to 11 for B, or -1 when no note is found. A note name
// counts when it has a space, hyphen, underscore or an end of the name on both sides. That is why
// "EBB" gives -1: its EB is followed by another letter.
TEST(PadNames, PitchClassFromFileName)
{
    struct Case
    {
        const char* name;
        int pitchClass;
    };
    const Case cases[] = {
        { "Pad G#.wav", 8 },        // two-letter names before one-letter ones
        { "Pad G.wav", 7 },
        { "Warm-Eb_01.wav", 3 },
        { "Am Pad.wav", -1 },       // A followed by a letter
        { "Pad Cmaj.wav", -1 },
        { "C Major.wav", 0 },
        { "Pad C#.wav", 1 },
        { "pad db.flac", 1 },       // any case
        { "Strings_D#.ogg", 3 },
        { "F# Choir.aif", 6 },
        { "x-gb-y.wav", 6 },
        { "Ab.wav", 8 },
        { "Pad A#.mp3", 10 },
        { "Pad Bb.wav", 10 },
        { "E.wav", 4 },
        { "Pad F.wav", 5 },
        { "Pad A.wav", 9 },
        { "Pad B.wav", 11 },
        { "Pad B", 11 },            // no extension: the whole name
        { "BEAT.wav", -1 },
        { "Pad.C.wav", -1 },        // only the last dot ends the name; "." is no delimiter
        { "C.D.wav", -1 },
        { "Pad 2.wav", -1 },
        { "", -1 },
        { "EBB.wav", -1 },
        { "Pad Eb Gb.wav", 3 },     // table order decides, not position: "EB" precedes "GB"
        { "Gb Pad Eb.wav", 3 },
        { "Pad C D#.wav", 3 },      // every two-letter name before any one-letter name
        { "Cello-C#x C.wav", 0 },   // an undelimited C# does not count, the later C does
    };
    for (const auto& c : cases)
        EXPECT_EQ(padPitchClassFromName(juce::String::fromUTF8(c.name)), c.pitchClass) << c.name;
}

TEST(PadLibrary, FolderAssignsFirstFileOfEachKeyIgnoringCase)
{
    TempFolder temp;
    const auto pads = temp.child("Pads");
    // Keys C and D each have two candidates. "Pad C" comes before "Strings C", and "apple D"
    // before "Banana D" only when case is ignored, since a plain byte comparison sorts capitals
    // first. The .txt and .wave files have proper note names but no accepted extension.
    for (const char* name : { "Pad G.wav", "Pad G#.WAV", "Pad C.wav", "Strings C.wav", "apple D.wav",
                              "Banana D.wav", "Pad E.Flac", "Pad F.aif", "Pad A.AIFF", "Pad B.mp3",
                              "Pad Bb.ogg", "Pad F#.txt", "Pad Cmaj.wav", "Pad Eb.wave" })
        touch(pads.getChildFile(name));
    touch(pads.getChildFile("Sub").getChildFile("Pad Db.wav")); // subfolders are not searched
    pads.getChildFile("Pad Ab.wav").createDirectory();            // a folder is not a recording

    AppSettings settings(temp.child("settings.json"));
    PadLibrary library(settings, juce::File());
    int folderChanges = 0;
    library.onFolderChanged = [&] { ++folderChanges; };
    library.setFolder(pads);

    const auto path = [&](const char* name) { return pads.getChildFile(name).getFullPathName(); };
    const juce::String expected[PadLibrary::numKeys] = {
        path("Pad C.wav"), {}, path("apple D.wav"), {}, path("Pad E.Flac"), path("Pad F.aif"),
        {}, path("Pad G.wav"), path("Pad G#.WAV"), path("Pad A.AIFF"), path("Pad Bb.ogg"), path("Pad B.mp3"),
    };
    for (int k = 0; k < PadLibrary::numKeys; ++k)
        EXPECT_EQ(library.fileForKey(k), expected[k]) << "key " << k;
    // Keys outside 0 to 11 give an empty string, the same answer as a key without a recording.
    EXPECT_EQ(library.fileForKey(-1), juce::String());
    EXPECT_EQ(library.fileForKey(12), juce::String());
    // The count is read without pumping messages, so setFolder must report the change before it
    // returns, and just once for the whole scan.
    EXPECT_EQ(folderChanges, 1);

    EXPECT_EQ(settings.getValue("pads.folder", {}).toString(), pads.getFullPathName());
    juce::StringArray lines;
    // The stored map has one "key=path" line for each assigned key in rising order. Keys 1, 3 and
    // 6 have no recording and leave no line behind.
    for (int k : { 0, 2, 4, 5, 7, 8, 9, 10, 11 })
        lines.add(juce::String(k) + "=" + expected[k]);
    EXPECT_EQ(mapOf(settings), lines.joinIntoString("\n"));
}

TEST(PadLibrary, MissingFolderClearsKeysAndSaves)
{
    TempFolder temp;
    const auto pads = temp.child("Pads");
    touch(pads.getChildFile("Pad C.wav"));
    AppSettings settings(temp.child("settings.json"));
    PadLibrary library(settings, juce::File());
    library.setFolder(pads);
    // Without this starting point the empty keys checked below would prove nothing.
    ASSERT_TRUE(library.fileForKey(0).isNotEmpty());

    int folderChanges = 0;
    library.onFolderChanged = [&] { ++folderChanges; };
    const auto gone = temp.child("Gone");
    library.setFolder(gone);
    for (int k = 0; k < PadLibrary::numKeys; ++k)
        EXPECT_TRUE(library.fileForKey(k).isEmpty());
    EXPECT_EQ(folderChanges, 1);
    EXPECT_EQ(settings.getValue("pads.folder", {}).toString(), gone.getFullPathName());
    // An empty string, not "<unset>", shows that the cleared map was really written. The missing
    // folder's path is saved as well, so the choice itself is not undone.
    EXPECT_EQ(mapOf(settings), juce::String());
}

TEST(PadLibrary, SettingsRoundTripAndLenientMap)
{
    TempFolder temp;
    const auto pads = temp.child("Pads");
    for (const char* name : { "Pad C.wav", "Pad E.wav", "Pad B.wav" })
        touch(pads.getChildFile(name));
    AppSettings settings(temp.child("settings.json"));
    {
        // The inner block ends the first library before the second one is built, so nothing can
        // pass between them except the settings.
        PadLibrary first(settings, juce::File());
        first.setFolder(pads);
    }
    {
        // Read back from the file the first library saved.
        AppSettings reread(temp.child("settings.json"));
        PadLibrary second(reread, juce::File());
        EXPECT_EQ(second.getFolder(), pads.getFullPathName());
        EXPECT_EQ(second.fileForKey(0), pads.getChildFile("Pad C.wav").getFullPathName());
        EXPECT_EQ(second.fileForKey(4), pads.getChildFile("Pad E.wav").getFullPathName());
        EXPECT_EQ(second.fileForKey(11), pads.getChildFile("Pad B.wav").getFullPathName());
        EXPECT_TRUE(second.fileForKey(1).isEmpty());
    }

    // The map is read as stored, line by line; files need not exist to be assigned.
    settings.setValue("pads.map", "12=/p/twelve.wav\n3=\n1=/p/one.wav\r\nx=/p/bad.wav\n7\n"
                                  "-1=/p/minus.wav\n 5=/p/five.wav\n11=/p/a=b.wav\n2x=/p/two.wav");
    PadLibrary library(settings, juce::File());
    const juce::String expected[PadLibrary::numKeys] = {
        {}, "/p/one.wav", "/p/two.wav", {}, {}, "/p/five.wav", {}, {}, {}, {}, {}, "/p/a=b.wav",
    };
    for (int k = 0; k < PadLibrary::numKeys; ++k)
        EXPECT_EQ(library.fileForKey(k), expected[k]) << "key " << k;
    // Reading never rewrites the settings.
    EXPECT_TRUE(mapOf(settings).startsWith("12="));
}

TEST(PadLibrary, FirstRunScansDefaultFolder)
{
    TempFolder temp;
    const auto pads = temp.child("Pads");
    touch(pads.getChildFile("Pad D.wav"));
    AppSettings settings(temp.child("settings.json"));
    // With no folder stored yet, the constructor itself scans the default one and saves both the
    // folder and the map, as a call to setFolder would.
    PadLibrary library(settings, pads);
    EXPECT_EQ(library.fileForKey(2), pads.getChildFile("Pad D.wav").getFullPathName());
    EXPECT_EQ(settings.getValue("pads.folder", {}).toString(), pads.getFullPathName());
    EXPECT_EQ(mapOf(settings), "2=" + pads.getChildFile("Pad D.wav").getFullPathName());

    // A chosen folder that still exists is kept, whatever the default.
    const auto other = temp.child("Other");
    touch(other.getChildFile("Pad E.wav"));
    library.setFolder(other);
    PadLibrary again(settings, pads);
    EXPECT_EQ(again.getFolder(), other.getFullPathName());
    EXPECT_EQ(again.fileForKey(4), other.getChildFile("Pad E.wav").getFullPathName());
    // Key 2 exists only in the default folder, so an empty key here shows that the two folders are
    // not merged.
    EXPECT_TRUE(again.fileForKey(2).isEmpty());
}

TEST(PadLibrary, DefaultFolderBesideBinaryThenShared)
{
    TempFolder temp;
    // The binary is never created. Only the folder that would contain it matters for the lookup.
    const auto binary = temp.child("bin").getChildFile("Marvessa Player");
    const auto shared = temp.child("opt");
    const auto beside = temp.child("bin").getChildFile("Pads");
    const auto inShared = shared.getChildFile("Marvessa").getChildFile("Pads");

    // Neither candidate exists yet, so the result is an empty File. The next steps create the
    // shared folder first and the one beside the binary second, which shows that the latter takes
    // precedence.
    EXPECT_EQ(defaultPadsFolderFor(binary, shared), juce::File());
    inShared.createDirectory();
    EXPECT_EQ(defaultPadsFolderFor(binary, shared), inShared);
    beside.createDirectory();
    EXPECT_EQ(defaultPadsFolderFor(binary, shared), beside);
    EXPECT_EQ(defaultPadsFolderFor(juce::File(), shared), inShared);
    EXPECT_EQ(defaultPadsFolderFor(juce::File(), juce::File()), juce::File());
    // A file named Pads is not a folder.
    const auto fileNamedPads = temp.child("elsewhere").getChildFile("Pads");
    touch(fileNamedPads);
    EXPECT_EQ(defaultPadsFolderFor(temp.child("elsewhere").getChildFile("x"), juce::File()), juce::File());
}

TEST(PadLibrary, RequestWithoutFileReportsAtOnce)
{
    TempFolder temp;
    AppSettings settings(temp.child("settings.json"));
    // Three stored paths that cannot be played: one that does not exist, one that is a folder and
    // one that is relative. Key 0 has no line at all, and the four must end in the same message.
    settings.setValue("pads.map", "3=" + temp.child("missing.wav").getFullPathName() + "\n4="
                                      + temp.get().getFullPathName() + "\n5=relative/x.wav");
    PadLibrary library(settings, juce::File());
    Recorder recorder;
    recorder.attach(library);
    for (int key : { 0, 3, 4, 5 })
        library.requestKey(key);
    library.requestKey(-1);
    library.requestKey(12);
    // Six requests give four errors, because keys -1 and 12 are ignored without a report. No
    // messages are pumped, so the errors must come from inside requestKey.
    ASSERT_EQ(recorder.errors.size(), 4u);
    const auto noFile = juce::String("Nenhum arquivo para este tom.");
    EXPECT_EQ(recorder.errors[0], std::make_pair(0, noFile));
    EXPECT_EQ(recorder.errors[1], std::make_pair(3, noFile));
    EXPECT_EQ(recorder.errors[2], std::make_pair(4, noFile));
    EXPECT_EQ(recorder.errors[3], std::make_pair(5, noFile));
    EXPECT_TRUE(recorder.ready.empty());
}

TEST(PadLibraryConcurrency, DecodesOnItsThreadThenServesFromCache)
{
    TempFolder temp;
    const auto pads = temp.child("Pads");
    writePadWav(pads.getChildFile("Pad E.wav"));
    AppSettings settings(temp.child("settings.json"));
    PadLibrary library(settings, juce::File());
    EXPECT_EQ(library.getThreadName(), juce::String("MVS Pad Loader"));
    library.setFolder(pads);
    Recorder recorder;
    recorder.attach(library);

    library.requestKey(4);
    EXPECT_TRUE(recorder.ready.empty()); // delivered later, on the message thread
    ASSERT_TRUE(pumpUntil([&] { return !recorder.ready.empty(); }));
    ASSERT_EQ(recorder.ready.size(), 1u);
    EXPECT_EQ(recorder.ready[0].key, 4);
    const auto pad = recorder.ready[0].pad;
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->name, juce::String("Pad E"));
    EXPECT_EQ(pad->path, pads.getChildFile("Pad E.wav").getFullPathName());
    EXPECT_EQ(pad->sample.frames, 4800);
    // Compares pointers, not contents: the cache holds the very object that was delivered.
    EXPECT_EQ(library.cachedPad(4), pad);

    library.requestKey(4);
    ASSERT_EQ(recorder.ready.size(), 2u); // at once, from the cache
    EXPECT_EQ(recorder.ready[1].pad, pad);

    library.keepOnlyCachedKey(4);
    EXPECT_EQ(library.cachedPad(4), pad);
    // Key 0 has nothing cached, so keeping just that key empties the cache. The local pointer
    // still owns the pad.
    library.keepOnlyCachedKey(0);
    EXPECT_EQ(library.cachedPad(4), nullptr);
    EXPECT_TRUE(recorder.errors.empty());
}

TEST(PadLibraryConcurrency, NewestRequestWins)
{
    TempFolder temp;
    const auto pads = temp.child("Pads");
    // A long first file keeps the thread busy while the later requests arrive.
    ASSERT_TRUE(test::writeRawWav(pads.getChildFile("Pad C.wav"), 2, 48000, 16, 48000 * 60, 48000 * 60));
    writePadWav(pads.getChildFile("Pad D.wav"));
    writePadWav(pads.getChildFile("Pad E.wav"));
    writePadWav(pads.getChildFile("Pad F.wav"));
    AppSettings settings(temp.child("settings.json"));
    PadLibrary library(settings, juce::File());
    library.setFolder(pads);
    Recorder recorder;
    recorder.attach(library);

    // Decoded and cached first, so a later request for it is answered at once.
    library.requestKey(5);
    ASSERT_TRUE(pumpUntil([&] { return !recorder.ready.empty(); }));
    recorder.ready.clear();

    // Key 0 occupies the thread while 2 waits and 4 takes its place. When the decode of 0 ends, a
    // newer request exists, so its result is dropped and a single delivery for key 4 remains. If
    // the thread had already taken 2, that result would be outdated in the same way.
    library.requestKey(0); // long decode
    library.requestKey(2);
    library.requestKey(4); // replaces 2 unless the thread took it already
    ASSERT_TRUE(pumpUntil([&] { return !recorder.ready.empty(); }));
    ASSERT_EQ(recorder.ready.size(), 1u);
    EXPECT_EQ(recorder.ready[0].key, 4);

    // A cached answer supersedes a decode still running.
    recorder.ready.clear();
    library.requestKey(0);
    library.requestKey(5);
    // The count of 1 also shows that the dropped result of key 0 was not cached. Otherwise the
    // request for 0 would have been answered inside the call as well.
    ASSERT_EQ(recorder.ready.size(), 1u);
    EXPECT_EQ(recorder.ready[0].key, 5);
    // Let the decode of key 0 finish: its result is not delivered.
    library.requestKey(2);
    ASSERT_TRUE(pumpUntil([&] { return recorder.ready.size() == 2; }));
    // Pumps a little longer after the expected answer, so that a late delivery of key 0 would
    // still arrive and be counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    ASSERT_EQ(recorder.ready.size(), 2u);
    EXPECT_EQ(recorder.ready[1].key, 2);
    EXPECT_TRUE(recorder.errors.empty());
}

// The "pads_on" listener asks again for the key just chosen while its decode runs: the file
// is decoded once, not twice (which doubled the wait for the first sound).
TEST(PadLibraryConcurrency, KeyAskedForAgainWhileDecodingIsDecodedOnce)
{
    LongDecodeRig rig;
    auto& library = rig.library;
    auto& recorder = rig.recorder;

    library.requestKey(0);
    // The repeats have to come after the decode has begun. Earlier they would just replace a
    // request still waiting, which is a different case.
    ASSERT_TRUE(test::waitWithoutDispatching([&] { return library.decodesStarted() == 1; }));
    library.requestKey(0);
    library.requestKey(0);
    ASSERT_TRUE(pumpUntil([&] { return !recorder.ready.empty(); }));
    EXPECT_EQ(recorder.ready.size(), 1u);
    EXPECT_EQ(library.decodesStarted(), 1);

    // Once answered, a new request for another file of that key decodes again.
    library.keepOnlyCachedKey(-1);
    library.requestKey(0);
    ASSERT_TRUE(pumpUntil([&] { return recorder.ready.size() == 2; }));
    EXPECT_EQ(library.decodesStarted(), 2);
}

TEST(PadLibraryConcurrency, WithdrawnRequestIsNotDelivered)
{
    LongDecodeRig rig;
    auto& library = rig.library;
    auto& recorder = rig.recorder;

    library.requestKey(0);
    ASSERT_TRUE(test::waitWithoutDispatching([&] { return library.decodesStarted() == 1; }));
    // The decode is already running and is allowed to finish. What the withdrawal takes away is
    // its delivery and, as checked below, its place in the cache.
    library.withdrawRequests();
    ASSERT_TRUE(pumpUntil([&] { return library.decodesFinished() == 1; }));
    bool marker = false; // posted after the decode's answer, so it runs after it
    // The lambda holds a reference to a local variable, so the message must have run before the
    // test leaves this scope; the wait on the next line sees to that.
    juce::MessageManager::callAsync([&marker] { marker = true; });
    ASSERT_TRUE(pumpUntil([&] { return marker; }));
    EXPECT_TRUE(recorder.ready.empty());
    EXPECT_EQ(library.cachedPad(0), nullptr);

    // Asked for again, the key is decoded anew.
    library.requestKey(0);
    ASSERT_TRUE(pumpUntil([&] { return !recorder.ready.empty(); }));
    EXPECT_EQ(library.decodesStarted(), 2);
}

TEST(PadLibraryConcurrency, UnreadableOrShortFilesReportTheFileName)
{
    TempFolder temp;
    const auto pads = temp.child("Pads");
    pads.createDirectory();
    pads.getChildFile("Pad C.wav").replaceWithText("not a sound at all");
    // This file decodes but is refused on delivery, while the 999-frame one already fails to
    // decode. Both end in the same message as the file that is not audio.
    writePadWav(pads.getChildFile("Pad D.wav"), 1000); // 1000 frames is too short to play
    writePadWav(pads.getChildFile("Pad E.wav"), 999);
    AppSettings settings(temp.child("settings.json"));
    PadLibrary library(settings, juce::File());
    library.setFolder(pads);
    Recorder recorder;
    recorder.attach(library);

    const std::pair<int, const char*> cases[] = { { 0, "Pad C.wav" }, { 2, "Pad D.wav" }, { 4, "Pad E.wav" } };
    for (const auto& [key, name] : cases)
    {
        // Cleared in each round so that the wait below ends on the answer for this key and not on
        // an older one.
        recorder.errors.clear();
        library.requestKey(key);
        ASSERT_TRUE(pumpUntil([&] { return !recorder.errors.empty(); })) << name;
        EXPECT_EQ(recorder.errors[0].first, key);
        EXPECT_EQ(recorder.errors[0].second, "Nao foi possivel ler " + juce::String(name));
        EXPECT_EQ(library.cachedPad(key), nullptr);
    }
    EXPECT_TRUE(recorder.ready.empty());
}

TEST(PadLibraryConcurrency, DestructionDuringLongDecodeDeliversNothing)
{
    TempFolder temp;
    const auto pads = temp.child("Pads");
    // Uses the longest length the library accepts, so the decode is most likely still going when
    // the library is destroyed.
    ASSERT_TRUE(test::writeRawWav(pads.getChildFile("Pad C.wav"), 1, 48000, 8,
                                  PadLibrary::maximumFrames, PadLibrary::maximumFrames));
    AppSettings settings(temp.child("settings.json"));
    // Declared outside the block because the callbacks refer to it and it is read after the
    // library has gone.
    int deliveries = 0;
    {
        PadLibrary library(settings, juce::File());
        library.setFolder(pads);
        library.onPadReady = [&](int, std::shared_ptr<const PadFile>) { ++deliveries; };
        library.onError = [&](int, const juce::String&) { ++deliveries; };
        library.requestKey(0);
    }
    // A message left in the queue by the destroyed library would run here, and would either raise
    // the count or touch an object that no longer exists.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(deliveries, 0);
}
} // namespace mvs
