/*
 * Checks how SessionController brings an instrument file onto a layer: finding the file, loading
 * it in the background, choosing a preset and reporting the result in the layer's slot. A request
 * changes the slot at once, to loading or, when the file cannot be found, to error; the loader's
 * result is taken in later, while messages are pumped. A newer request or the removal of the layer
 * withdraws an older load, and several cases wait longer than needed to see that its late result
 * is ignored. Others cover the folder search, the library list and stepping between instruments.
 */
#include "engine/Instrument.h"
#include "formats/LoadRecords.h"
#include "session/SessionController.h"
#include "support/AudioFixtures.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace
{
using mvs::FileReference;
using mvs::LayerSlot;
using mvs::SessionController;
using mvs::test::SessionRig;
using mvs::test::SlotRecorder;
using mvs::test::writeSoundFont;

const juce::String notFound = juce::String::fromUTF8(SessionController::fileNotFoundText);

// The path leads nowhere, so only the file name can help the search. With an empty name the path
// is just the missing folder.
FileReference staleReference(const juce::String& fileName)
{
    FileReference ref;
    ref.path = "/nonexistent-mvs-folder/" + fileName;
    ref.fileName = fileName;
    return ref;
}

mvs::LibraryEntry libraryEntry(const juce::File& file, const juce::String& folder,
                               std::vector<mvs::InstrumentInfo> instruments, bool missing = false)
{
    mvs::LibraryEntry entry;
    // Each entry gets an id of its own, even when several entries name the same file.
    entry.id = juce::Uuid().toString();
    entry.file = FileReference(file);
    entry.name = file.getFileNameWithoutExtension();
    entry.folder = folder;
    entry.missing = missing;
    entry.instruments = std::move(instruments);
    return entry;
}
} // namespace

TEST(SessionLoadConcurrency, LoadReachesTheEngineAndPlays)
{
    SessionRig rig;
    const auto file = writeSoundFont(rig.child("fonts/Piano.sf2"), { "Grand", "Bright" });
    // The same note is silent before the load, so the sound checked further down comes from the
    // new instrument.
    EXPECT_LT(rig.playNote(1, 60), 1.0e-6f);

    rig.session().loadInstrument(0, FileReference(file), 1, "Pedido");
    // No messages have run yet: the slot shows loading and the asked name as soon as the call
    // returns.
    EXPECT_EQ(rig.slot(0).state, LayerSlot::State::loading);
    EXPECT_EQ(rig.slot(0).instrumentName, "Pedido");
    EXPECT_TRUE(rig.slot(0).message.isEmpty());
    ASSERT_TRUE(rig.waitForLayer(0, LayerSlot::State::loaded));

    const auto& slot = rig.slot(0);
    EXPECT_EQ(slot.instrumentName, "Bright"); // the instrument's own name replaces the asked one
    EXPECT_EQ(slot.presetIndex, 1);
    EXPECT_EQ(slot.program, 1);
    EXPECT_TRUE(slot.message.isEmpty());
    EXPECT_EQ(slot.file.path, file.getFullPathName());
    // Held as a local because it is used again below, for the name and for its size in memory.
    const auto instrument = rig.processor->engine.getLayerInstrument(0);
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->name, "Bright");
    EXPECT_EQ(rig.settings->getRecentFiles()[0], file.getFullPathName());
    EXPECT_EQ(rig.processor->layerIdentities.get(0).instrumentName, "Bright");

    EXPECT_GT(rig.playNote(1, 60), 0.01f);
    for (int layer = 1; layer < SessionController::numLayers; ++layer)
        EXPECT_EQ(rig.slot(layer).state, LayerSlot::State::empty) << layer;

    // One instrument, counted once although the loader's cache holds it too.
    EXPECT_EQ(rig.session().loadedSampleBytes(), mvs::instrumentMemoryBytes(*instrument));
}

TEST(SessionLoadConcurrency, MovedFileIsFoundByNameAndItsFolderPutFirst)
{
    SessionRig rig;
    rig.settings->addSearchDirectory(rig.child("elsewhere"));
    rig.child("elsewhere").createDirectory();
    const auto first = writeSoundFont(rig.child("kit/Strings.sf2"), { "Strings" });
    const auto moved = writeSoundFont(rig.child("kit/Organ.sf2"), { "Organ" });
    rig.settings->addSearchDirectory(rig.child("other"));
    rig.child("other").createDirectory();

    // Loading a file from the kit folder is what makes that folder known to the search; nothing
    // here adds it by hand.
    rig.session().loadInstrument(3, FileReference(first), 0, {});
    ASSERT_TRUE(rig.waitForLayer(3, LayerSlot::State::loaded));
    // Adding a known folder again moves it to the front. Without this the kit folder might still
    // be first, and the check that a find moves it there would prove nothing.
    rig.settings->addSearchDirectory(rig.child("other")); // the kit folder is not first now

    rig.session().loadInstrument(0, staleReference("Organ.sf2"), 0, "Organ");
    // The slot names the place where the file was found before the load has finished.
    EXPECT_EQ(rig.slot(0).file.path, moved.getFullPathName());
    EXPECT_EQ(rig.slot(0).file.fileName, "Organ.sf2");
    // Finding Organ.sf2 brings its folder back to the front of the search list.
    EXPECT_EQ(rig.settings->getSearchDirectories()[0], moved.getParentDirectory().getFullPathName());
    ASSERT_TRUE(rig.waitForLayer(0, LayerSlot::State::loaded));
    EXPECT_EQ(rig.processor->engine.getLayerInstrument(0)->name, "Organ");
    // A captured preset names the new place.
    EXPECT_EQ(rig.session().captureCurrentPreset().layers[0].file.path, moved.getFullPathName());
}

TEST(SessionLoadConcurrency, SearchLooksOneFolderLevelDeepInEveryKnownFolder)
{
    // One file placed below the rig's folder, the name asked for, and whether the search must find
    // it.
    struct Case
    {
        const char* label;
        const char* place;     // where the file lies, under the search directory "search"
        const char* asked;     // the file name the reference holds
        bool found;
    };
    // Only the folder itself and its direct subfolders count, so search/a/b is too deep. In the
    // last row the file really exists where search/../Bass.sf2 points, so the failure comes from
    // the name being refused and not from an absent file.
    const Case cases[] = {
        { "directly in the folder", "search/Bass.sf2", "Bass.sf2", true },
        { "in a direct subfolder", "search/sub/Bass.sf2", "Bass.sf2", true },
        { "in a hidden subfolder", "search/.hidden/Bass.sf2", "Bass.sf2", true },
        { "two levels down", "search/a/b/Bass.sf2", "Bass.sf2", false },
        { "other letter case in the folder", "search/BASS.SF2", "Bass.sf2", true },
        { "a name that walks out of the folder", "Bass.sf2", "../Bass.sf2", false },
    };
    for (const auto& c : cases)
    {
        // A rig for each row, so a folder or file from one row cannot help the next.
        SessionRig rig;
        const auto searchFolder = rig.child("search");
        searchFolder.createDirectory();
        writeSoundFont(rig.child(c.place), { "Bass" });
        rig.settings->addSearchDirectory(searchFolder);

        rig.session().loadInstrument(1, staleReference(c.asked), 0, "Bass");
        if (c.found)
        {
            // Both outcomes of the search are visible straight after the call; only the load
            // itself needs waiting.
            EXPECT_EQ(rig.slot(1).state, LayerSlot::State::loading) << c.label;
            EXPECT_TRUE(rig.waitForLayer(1, LayerSlot::State::loaded)) << c.label;
        }
        else
        {
            EXPECT_EQ(rig.slot(1).state, LayerSlot::State::error) << c.label;
            EXPECT_EQ(rig.slot(1).message, notFound + " (" + c.asked + ")") << c.label;
        }
    }
}

TEST(SessionLoadConcurrency, MissingFileFailsAtOnceAndKeepsTheReference)
{
    SessionRig rig;
    const auto file = writeSoundFont(rig.child("Piano.sf2"), { "Piano" });
    // Puts an instrument on the layer first, so the checks show that the failed request removes it
    // and does not leave it playing under an error.
    rig.session().loadInstrument(0, FileReference(file), 0, {});
    ASSERT_TRUE(rig.waitForLayer(0, LayerSlot::State::loaded));

    auto gone = staleReference("");
    rig.session().loadInstrument(0, gone, 0, "Perdido");
    EXPECT_EQ(rig.slot(0).state, LayerSlot::State::error);
    // The message puts the file name in brackets, and here the name is empty.
    EXPECT_EQ(rig.slot(0).message, notFound + " ()");
    EXPECT_EQ(rig.slot(0).instrumentName, "Perdido");
    EXPECT_EQ(rig.slot(0).file, gone);
    EXPECT_EQ(rig.processor->engine.getLayerInstrument(0), nullptr);
    // The lost reference is still captured, so saving a preset does not drop the layer's file.
    EXPECT_EQ(rig.session().captureCurrentPreset().layers[0].file.path, gone.path);
}

TEST(SessionLoadConcurrency, FailedLoadShowsTheErrorTextAndEmptiesTheLayer)
{
    SessionRig rig;
    const auto good = writeSoundFont(rig.child("Good.sf2"), { "Good" });
    const auto bad = rig.child("Broken.sf2");
    // The file exists, so the search accepts it and the failure comes from the loader, after a
    // wait.
    bad.replaceWithText("not a sound font at all");

    rig.session().loadInstrument(2, FileReference(good), 0, {});
    ASSERT_TRUE(rig.waitForLayer(2, LayerSlot::State::loaded));
    rig.settings->save();
    const auto recentBefore = rig.settings->getRecentFiles();

    rig.session().loadInstrument(2, FileReference(bad), 0, "Quebrado");
    ASSERT_TRUE(rig.waitForLayer(2, LayerSlot::State::error));
    EXPECT_EQ(rig.slot(2).instrumentName, "Quebrado");
    EXPECT_TRUE(rig.slot(2).message.isNotEmpty());
    // Only the start is compared, because details may follow the general text.
    EXPECT_TRUE(rig.slot(2).message.startsWith(mvs::loadErrorText(mvs::LoadError::invalidFormat)))
        << rig.slot(2).message;
    EXPECT_EQ(rig.processor->engine.getLayerInstrument(2), nullptr);
    // A file that failed to load must not enter the recent list.
    EXPECT_EQ(rig.settings->getRecentFiles(), recentBefore);
}

TEST(SessionLoadConcurrency, OnlyTheNewestOfTwoQuickLoadsChangesTheLayer)
{
    SessionRig rig;
    const auto a = writeSoundFont(rig.child("A.sf2"), { "Alpha" });
    const auto b = writeSoundFont(rig.child("B.sf2"), { "Beta" });
    // Alpha in the loader's cache: its result for layer 0 is posted at once, before Beta's.
    rig.session().loadInstrument(5, FileReference(a), 0, {});
    ASSERT_TRUE(rig.waitForLayer(5, LayerSlot::State::loaded));

    // Attached after the cache was filled, so it sees only the changes made by the two competing
    // requests.
    SlotRecorder recorder(rig.session());
    rig.session().loadInstrument(0, FileReference(a), 0, {});
    rig.session().loadInstrument(0, FileReference(b), 0, {});
    ASSERT_TRUE(rig.waitForLayer(0, LayerSlot::State::loaded));
    // Beta may be in place before everything posted has been handled; this gives a late Alpha the
    // chance to do harm.
    mvs::test::pumpMessagesFor(100);

    EXPECT_EQ(rig.slot(0).instrumentName, "Beta");
    EXPECT_EQ(rig.processor->engine.getLayerInstrument(0)->name, "Beta");
    // The recorder catches a state that lasted only a moment, which the final slot would no longer
    // show.
    EXPECT_FALSE(recorder.everLoaded(0, "Alpha"));
    EXPECT_EQ(rig.processor->engine.retiredCount(), 0); // Alpha never reached the layer
}

TEST(SessionLoadConcurrency, ClearedLayerStaysEmptyWhenItsOldLoadArrives)
{
    SessionRig rig;
    const auto a = writeSoundFont(rig.child("A.sf2"), { "Alpha" });
    const auto b = writeSoundFont(rig.child("B.sf2"), { "Beta" });
    // Layer 9 serves only to put Alpha into the loader's cache.
    rig.session().loadInstrument(9, FileReference(a), 0, {});
    ASSERT_TRUE(rig.waitForLayer(9, LayerSlot::State::loaded));

    // A posted (cached) result and a running load, each withdrawn by emptying its layer.
    rig.session().setLayerCount(8);
    rig.session().loadInstrument(6, FileReference(a), 0, {});
    rig.session().loadInstrument(7, FileReference(b), 0, {});
    // A count of 6 keeps layers 0 to 5, so 6 and 7 are emptied while their results are on the way.
    rig.session().setLayerCount(6);
    EXPECT_EQ(rig.slot(6).state, LayerSlot::State::empty);
    EXPECT_EQ(rig.slot(7).state, LayerSlot::State::empty);

    // Time for both results to arrive, after which the layers are checked once more.
    mvs::test::pumpMessagesFor(500);
    for (int layer : { 6, 7 })
    {
        EXPECT_EQ(rig.slot(layer).state, LayerSlot::State::empty) << layer;
        EXPECT_EQ(rig.processor->engine.getLayerInstrument(layer), nullptr) << layer;
    }
}

TEST(SessionLoadConcurrency, MissingFileSupersedesALoadStillUnderWay)
{
    SessionRig rig;
    const auto a = writeSoundFont(rig.child("A.sf2"), { "Alpha" });
    rig.session().loadInstrument(0, FileReference(a), 0, {});
    // The error is set at once, and the load of Alpha is still outstanding. Its result must
    // neither replace the error nor reach the engine.
    rig.session().loadInstrument(0, staleReference("Gone.sf2"), 0, "Gone");
    mvs::test::pumpMessagesFor(500);
    EXPECT_EQ(rig.slot(0).state, LayerSlot::State::error);
    EXPECT_EQ(rig.processor->engine.getLayerInstrument(0), nullptr);
}

TEST(SessionLoadConcurrency, LibraryListChoosesThePresetByBankAndProgram)
{
    // What a stored layer asks for, and the preset index that must be loaded.
    struct Case
    {
        const char* label;
        int bank, program, presetIndex;
        int expectedIndex;
    };
    // The library lists the file's presets out of file order: program 12 is preset index 2.
    const Case cases[] = {
        { "listed bank and program", 0, 12, 0, 2 },
        { "unlisted pair, index in range", 5, 5, 1, 1 },
        { "unlisted pair, index beyond the list", 5, 5, 99, 0 },
    };
    for (const auto& c : cases)
    {
        SessionRig rig;
        const auto file = writeSoundFont(rig.child("Multi.sf2"), { "Zero", "One", "Two" });
        // Each row gives the preset index first, then bank and program. Because the order differs
        // from the file's, using a position in this list as a preset index would load the wrong
        // one.
        rig.library->entries.push_back(libraryEntry(file, {}, { { 1, 0, 1, "One" }, { 0, 0, 0, "Zero" }, { 2, 0, 12, "Twelve" } }));
        mvs::Preset preset;
        preset.layers[0].file = FileReference(file);
        preset.layers[0].bank = c.bank;
        preset.layers[0].program = c.program;
        preset.layers[0].presetIndex = c.presetIndex;
        rig.session().applyPreset(preset, {});
        EXPECT_EQ(rig.slot(0).state, LayerSlot::State::loading) << c.label;
        ASSERT_TRUE(rig.waitForLayer(0, LayerSlot::State::loaded)) << c.label;
        EXPECT_EQ(rig.processor->engine.getLayerInstrument(0)->presetIndex, c.expectedIndex) << c.label;
    }
}

TEST(SessionLoadConcurrency, StepInstrumentWalksPresetsThenTheLibraryFolder)
{
    SessionRig rig;
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back("P" + std::to_string(i));
    const auto multi = writeSoundFont(rig.child("Twelve.sf2"), names);

    int emptyCalls = 0;
    // With nothing on the layer there is nowhere to step from: the callback runs once and the slot
    // stays empty.
    rig.session().stepInstrument(4, 1, [&] { ++emptyCalls; });
    EXPECT_EQ(emptyCalls, 1);
    EXPECT_EQ(rig.slot(4).state, LayerSlot::State::empty);

    rig.session().loadInstrument(4, FileReference(multi), 0, {});
    ASSERT_TRUE(rig.waitForLayer(4, LayerSlot::State::loaded));
    rig.session().stepInstrument(4, -1, [&] { ++emptyCalls; });
    ASSERT_TRUE(rig.waitForLayer(4, LayerSlot::State::loaded));
    // One step back from preset 0 wraps to the last. Order by name would put P9 last, so P11 also
    // shows that the file's own order is followed.
    EXPECT_EQ(rig.slot(4).instrumentName, "P11");
    EXPECT_EQ(rig.slot(4).presetIndex, 11);
    rig.session().stepInstrument(4, 1, {});
    ASSERT_TRUE(rig.waitForLayer(4, LayerSlot::State::loaded));
    EXPECT_EQ(rig.slot(4).presetIndex, 0);
    // Still 1: the step on a loaded layer did not use the callback.
    EXPECT_EQ(emptyCalls, 1);

    // Single-instrument files step through the library entries of the same folder, skipping
    // missing ones, empty ones and other folders.
    const auto one = writeSoundFont(rig.child("lib/One.sf2"), { "One" });
    const auto two = writeSoundFont(rig.child("lib/Two.sf2"), { "Two" });
    const auto other = writeSoundFont(rig.child("lib/Other.sf2"), { "Other" });
    auto& entries = rig.library->entries;
    // Of the five entries only the first and the last can be reached from One: Other is in another
    // folder, the third is marked missing and the fourth has no instruments.
    entries.push_back(libraryEntry(one, "Pianos", { { 0, 0, 0, "One" } }));
    entries.push_back(libraryEntry(other, "Organs", { { 0, 0, 0, "Other" } }));
    entries.push_back(libraryEntry(two, "Pianos", { { 0, 0, 0, "Two" } }, true));
    entries.push_back(libraryEntry(two, "Pianos", {}));
    entries.push_back(libraryEntry(two, "Pianos", { { 0, 0, 0, "Two" } }));

    rig.session().loadInstrument(1, FileReference(one), 0, {});
    ASSERT_TRUE(rig.waitForLayer(1, LayerSlot::State::loaded));
    rig.session().stepInstrument(1, 1, {});
    ASSERT_TRUE(rig.waitForLayer(1, LayerSlot::State::loaded));
    EXPECT_EQ(rig.slot(1).instrumentName, "Two");
    rig.session().stepInstrument(1, 1, {});
    ASSERT_TRUE(rig.waitForLayer(1, LayerSlot::State::loaded));
    EXPECT_EQ(rig.slot(1).instrumentName, "One"); // wrapped, skipping the Organs entry

    // The only usable entry of its folder reloads itself.
    rig.session().loadInstrument(2, FileReference(other), 0, {});
    ASSERT_TRUE(rig.waitForLayer(2, LayerSlot::State::loaded));
    // The step back wraps round to the same entry, which is loaded again and not ignored.
    rig.session().stepInstrument(2, -1, {});
    // Seeing loading here proves that a new load began; the wait below could otherwise be met by
    // the instrument already there.
    EXPECT_EQ(rig.slot(2).state, LayerSlot::State::loading);
    ASSERT_TRUE(rig.waitForLayer(2, LayerSlot::State::loaded));
    EXPECT_EQ(rig.slot(2).instrumentName, "Other");
}

TEST(SessionLoadConcurrency, WarningsAreCountedInTheMessage)
{
    SessionRig rig;
    // An SFZ whose three regions name samples that do not exist beside one that does.
    const auto wav = rig.child("sfz/tone.wav");
    wav.getParentDirectory().createDirectory();
    ASSERT_TRUE(mvs::test::writeTestWav(wav, 4000));
    const auto sfz = rig.child("sfz/Kit.sfz");
    // Four regions, of which only tone.wav exists. One usable sample is enough for the load to
    // succeed, and each of the other three adds a warning, so the message begins with 3.
    sfz.replaceWithText("<region> sample=tone.wav\n<region> sample=a.wav key=61\n"
                        "<region> sample=b.wav key=62\n<region> sample=c.wav key=63\n");
    rig.session().loadInstrument(0, FileReference(sfz), 0, {});
    // Waits for the end of loading and not for success, so if the load fails the next check can
    // print its message.
    ASSERT_TRUE(rig.waitUntilNoLayerLoading());
    ASSERT_EQ(rig.slot(0).state, LayerSlot::State::loaded) << rig.slot(0).message;
    EXPECT_EQ(rig.slot(0).warnings.size(), 3) << rig.slot(0).warnings.joinIntoString(" | ");
    EXPECT_EQ(rig.slot(0).message, juce::String(rig.slot(0).warnings.size()) + " aviso(s) ao carregar");
}
