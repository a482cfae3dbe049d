/*
 * Runs the program's application object inside the test process, from command line to shutdown,
 * and checks what it builds, loads, stores and logs. A fixture test may first write stored files
 * or sound fonts, then calls start, which constructs and initialises the application, and reads
 * the outcome through its getters, the files and the log. A load finishes through the message
 * loop, so messages are pumped before a loaded layer is checked. The data folder, the log and the
 * display scale belong to the whole process: the fixture clears the stored files and resets the
 * scale, while the log keeps growing.
 */
#include "app/PlayerApplication.h"

#include "app/MainWindow.h"
#include "devices/AudioDeviceHost.h"
#include "engine/AudioEngine.h"
#include "files/AppSettings.h"
#include "files/AtomicFileWriter.h"
#include "files/BookmarkResolver.h"
#include "files/DiagnosticsLog.h"
#include "formats/LoadPipeline.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "storage/LibraryManager.h"
#include "storage/PresetManager.h"
#include "support/MessagePump.h"
#include "support/NoJackServer.h"
#include "support/SessionFixture.h"
#include "support/TestPaths.h"
#include "ui/screen/MainComponent.h"
#include "ui/screen/MainScreenChildren.h"
#include "ui/screen/library/LibraryPanel.h"

#include <gtest/gtest.h>

namespace
{
using namespace mvs;

// The program's application object in the test process. Its quit request is only counted:
// a real quit would stop the message loop the tests pump.
class TestApplication : public PlayerApplication
{
public:
    void systemRequestedQuit() override { ++quitRequests; }
    int quitRequests = 0;
};

struct PlayerApplicationRun : ::testing::Test
{
    PlayerApplicationRun()
    {
        // One application-data folder serves the whole test binary: start each test afresh
        // (the diagnostics log stays, its logger lives for the whole process).
        const auto folder = getAppDataFolder();
        // deleteRecursively removes the Presets folder with its contents as well as the single
        // files. Files that the program is to find at its start are written after this and before
        // start.
        for (const char* name : { "settings.json", "library.json", "Presets" })
            folder.getChildFile(name).deleteRecursively();
    }

    // A test that shuts the program down resets app itself, so shutdown is not run a second time
    // here.
    ~PlayerApplicationRun() override
    {
        if (app != nullptr)
            app->shutdown();
        app.reset();
        // The main window may have changed this scale for the whole process, and the next test has
        // to begin at 1.
        juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
    }

    // Does the framework's part of a start, then pumps briefly for work posted meanwhile.
    // make_unique builds the new application before the old one is released, and the framework
    // expects one application object at a time, so a test that starts again has to reset app
    // first.
    TestApplication& start(const juce::String& commandLine = {})
    {
        app = std::make_unique<TestApplication>();
        app->initialise(commandLine);
        test::pumpMessagesFor(20);
        return *app;
    }

    static juce::File appData(const juce::String& name) { return getAppDataFolder().getChildFile(name); }

    // Returns whether the state was reached. Callers assert it, because the instrument name is
    // worth checking only after the load has finished.
    bool waitForLayerOne(LayerSlot::State state)
    {
        return test::pumpMessagesUntil([&] { return app->getSession()->layerSlots[0].state == state; });
    }

    test::NoJackServer noJack; // no sound card here, and no JACK whatever this machine runs
    // Declared before app, so the folder outlives the program that reads from it.
    test::TempFolder files;
    std::unique_ptr<TestApplication> app;
};

// Reads the file anew on each call. Lines of earlier tests are still in it, so the tests of failed
// loads search for a line with the path of their own file.
juce::String logText() { return diagnostics::currentLogFile().loadFileAsString(); }
} // namespace

TEST(PlayerApplicationCommandLine, OnePathUnquotedTrimmedAndTakenFromTheWorkingFolder)
{
    const juce::File cwd("/home/user/sons");
    struct Case
    {
        const char* text;
        const char* path;
    };
    // A relative path starts at the working folder: "../outros/x y.sfz" from /home/user/sons gives
    // /home/user/outros/x y.sfz. The text is not split at spaces, so the last case stays one path.
    for (const auto& c : { Case { "/a/b.sf2", "/a/b.sf2" }, Case { "\"/a/with space/b.sf2\"", "/a/with space/b.sf2" },
                           Case { "'/a/b.sfz'", "/a/b.sfz" }, Case { "  /a/b.sf2  ", "/a/b.sf2" },
                           Case { "piano.sf2", "/home/user/sons/piano.sf2" },
                           Case { "\"../outros/x y.sfz\"", "/home/user/outros/x y.sfz" },
                           Case { "/a/b.sf2 /c/d.sf2", "/a/b.sf2 /c/d.sf2" } })
        EXPECT_EQ(PlayerApplication::commandLineFile(c.text, cwd).getFullPathName(), c.path) << c.text;
    // Empty quotes count as no file. Resolved like a relative path they would give the working
    // folder itself, and a folder on the command line is imported.
    for (const char* empty : { "", "   ", "\"\"", "''" })
        EXPECT_EQ(PlayerApplication::commandLineFile(empty, cwd), juce::File()) << empty;

    // A later start hands over an absolute path: the running program has another working folder.
    EXPECT_EQ(PlayerApplication::handOverText("piano.sf2", cwd), "\"/home/user/sons/piano.sf2\"");
    // The receiver works in /x, yet the file is found in the sender's folder, because handOverText
    // has already made the path absolute. The space in the name survives both steps.
    EXPECT_EQ(PlayerApplication::commandLineFile(PlayerApplication::handOverText("\"a b.sf2\"", cwd), juce::File("/x")),
              juce::File("/home/user/sons/a b.sf2"));
    EXPECT_EQ(PlayerApplication::handOverText("  ", cwd), "");
}

TEST(PlayerApplicationNames, NameVersionAndOneInstanceThroughTheProgramsOwnLayer)
{
    // Constructed but not initialised: the names are available at once, while the getters give
    // null until the program has started.
    TestApplication app;
    EXPECT_EQ(app.getApplicationName(), "Marvessa Player");
    EXPECT_EQ(app.getApplicationVersion(), "1.1.0");
    // On Linux the framework's own check is off: the single-instance layer decides.
    EXPECT_TRUE(app.moreThanOneInstanceAllowed());
    EXPECT_EQ(app.getProcessor(), nullptr);
    EXPECT_EQ(app.getMainWindow(), nullptr);
}

TEST_F(PlayerApplicationRun, StartBuildsEveryObjectAndShowsTheWindow)
{
    auto& a = start();
    EXPECT_TRUE(a.isRunningInstance());
    ASSERT_NE(a.getProcessor(), nullptr);
    ASSERT_NE(a.getSettings(), nullptr);
    ASSERT_NE(a.getPresets(), nullptr);
    ASSERT_NE(a.getSession(), nullptr);
    ASSERT_NE(a.getLibrary(), nullptr);
    ASSERT_NE(a.getFileAccess(), nullptr);
    ASSERT_NE(a.getDeviceHost(), nullptr);
    ASSERT_NE(a.getMainWindow(), nullptr);
    ASSERT_NE(a.getMainComponent(), nullptr);

    // The session has to work on the very objects the application hands out, not on a library or
    // processor of its own.
    EXPECT_EQ(a.getSession()->library, a.getLibrary());
    EXPECT_EQ(&a.getSession()->processor, a.getProcessor());
    EXPECT_NE(getBookmarkResolver(), nullptr);
    EXPECT_TRUE(diagnostics::isInstalled());
    EXPECT_TRUE(appData("Presets").isDirectory());
    // juce::translate returns its input when no translation is found, so these two show that the
    // Portuguese texts were installed during the start.
    EXPECT_EQ(juce::translate("Cancel"), "Cancelar");
    EXPECT_EQ(juce::translate("Audio buffer size:"), "Buffer:");

    auto* window = a.getMainWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->getName(), "Marvessa Player");
    EXPECT_EQ(window->getContentComponent(), a.getMainComponent());
    EXPECT_EQ(a.getMainComponent()->getWidth(), 1536);
    // The log knows how the audio device opened (here: no device, no error text).
    EXPECT_TRUE(logText().contains("MVS audio: "));
}

TEST_F(PlayerApplicationRun, ShutdownDeletesTheWindowFirstAndSavesTheLibraryButNotTheSettings)
{
    auto& a = start();
    // A SafePointer turns null when its component is deleted, so it shows that the screen itself
    // is gone and not just the application's pointer to it.
    juce::Component::SafePointer<juce::Component> screen(a.getMainComponent());
    // The settings text is kept for comparison. library.json is removed so that finding it
    // afterwards proves that shutdown wrote it.
    const auto settingsBefore = appData("settings.json").loadFileAsString();
    appData("library.json").deleteFile();

    a.shutdown();
    EXPECT_EQ(screen.getComponent(), nullptr);
    EXPECT_EQ(a.getMainComponent(), nullptr);
    EXPECT_EQ(a.getMainWindow(), nullptr);
    EXPECT_EQ(a.getDeviceHost(), nullptr);
    EXPECT_EQ(a.getProcessor(), nullptr);
    // Written even though nothing changed.
    EXPECT_TRUE(appData("library.json").existsAsFile());
    EXPECT_EQ(appData("settings.json").loadFileAsString(), settingsBefore);
    app.reset();
}

TEST_F(PlayerApplicationRun, AnInstrumentOnTheCommandLineLandsInLayerOne)
{
    // The folder name has spaces, so the quoted path has to arrive whole. The slot takes its name
    // from the font's first preset, not from the file.
    const auto font = test::writeSoundFont(files.child("Sons com espaco/Grand.sf2"), { "Concert Grand", "Bright" });
    auto& a = start(font.getFullPathName().quoted());
    ASSERT_TRUE(waitForLayerOne(LayerSlot::State::loaded));
    EXPECT_EQ(a.getSession()->layerSlots[0].instrumentName, "Concert Grand");
    ASSERT_EQ(a.getLibrary()->entries.size(), 1u);
    // The program is still running here, so the library must have been stored without waiting for
    // shutdown.
    EXPECT_TRUE(appData("library.json").loadFileAsString().contains("Grand.sf2"));
}

TEST_F(PlayerApplicationRun, AFolderOnTheCommandLineIsImportedSavedAndShownInTheLibraryPanel)
{
    // Violas.sf2 lies two folders down, so the import has to search subfolders. broken.sf2 has the
    // right extension but no instrument in it and is left out: four files give three entries.
    for (const auto* name : { "Pianos/Upright.sf2", "Pianos/Grand.sf2", "Cordas/Sub/Violas.sf2" })
        test::writeSoundFont(files.child(juce::String("Minha colecao/") + name), { "Preset" });
    files.child("Minha colecao/Pianos/broken.sf2").replaceWithText("RIFF");

    auto& a = start(files.child("Minha colecao").getFullPathName().quoted());
    EXPECT_EQ(a.getLibrary()->entries.size(), 3u);
    EXPECT_EQ(a.getMainComponent()->getLibraryPanel().getFilteredIds().size(), 3u);
    // A second manager reads the stored file, which shows that the import was saved and not just
    // held in memory.
    LibraryManager reread(appData("library.json"));
    reread.load();
    EXPECT_EQ(reread.entries.size(), 3u);
    EXPECT_EQ(a.getSession()->layerSlots[0].state, LayerSlot::State::empty); // a folder loads nothing
}

TEST_F(PlayerApplicationRun, APathThatDoesNotExistChangesNothing)
{
    auto& a = start(files.child("nada.sf2").getFullPathName());
    // Gives a load started by mistake time to reach the slot before the checks.
    test::pumpMessagesFor(50);
    EXPECT_EQ(a.getSession()->layerSlots[0].state, LayerSlot::State::empty);
    EXPECT_TRUE(a.getLibrary()->entries.empty());
    EXPECT_TRUE(a.getMainWindow()->isVisible());
}

TEST_F(PlayerApplicationRun, ALaterStartOpensItsFileButNotAFolder)
{
    auto& a = start();
    const auto font = test::writeSoundFont(files.child("Organ.sf2"), { "Drawbars" });
    test::writeSoundFont(files.child("Pasta/Other.sf2"), { "Other" });

    // At the first start a folder like this would be imported; handed over by a later start it
    // must leave the library as it is. The same goes for an empty text and a missing file below.
    a.anotherInstanceStarted(files.child("Pasta").getFullPathName().quoted());
    test::pumpMessagesFor(50);
    EXPECT_TRUE(a.getLibrary()->entries.empty());
    a.anotherInstanceStarted({});
    a.anotherInstanceStarted(files.child("missing.sf2").getFullPathName());
    test::pumpMessagesFor(20);
    EXPECT_EQ(a.getSession()->layerSlots[0].state, LayerSlot::State::empty);

    // The text is made by handOverText, as a later start would make it. The path is already
    // absolute, so the working folder given here has no effect.
    a.anotherInstanceStarted(PlayerApplication::handOverText(font.getFullPathName(), juce::File("/")));
    ASSERT_TRUE(waitForLayerOne(LayerSlot::State::loaded));
    EXPECT_EQ(a.getSession()->layerSlots[0].instrumentName, "Drawbars");
    EXPECT_EQ(a.getLibrary()->entries.size(), 1u);
}

TEST_F(PlayerApplicationRun, TheStoredTranspositionReturnsOnceAtStartLimitedToAnOctave)
{
    // A stored fraction goes to the nearest semitone, as the plug-in takes it.
    for (const auto& [stored, applied] :
         { std::pair { 20.0, 12 }, std::pair { -30.0, -12 }, std::pair { 5.0, 5 }, std::pair { 2.6, 3 } })
    {
        {
            // Stored in a scope of its own, so this object is gone before the program opens the
            // same file. 20 comes back as 12, -30 as -12 and 2.6 as 3.
            AppSettings settings(appData("settings.json"));
            settings.setValue("transpose", stored);
            ASSERT_TRUE(settings.save());
        }
        auto& a = start();
        EXPECT_EQ(a.getProcessor()->params.transpose->get(), applied) << stored;
        // The next round needs a fresh start to read its value, and app has to be empty by then.
        a.shutdown();
        app.reset();
    }
}

TEST_F(PlayerApplicationRun, SuspendSilencesEveryLayerAndTheCloseButtonAsksToQuit)
{
    auto& a = start();
    auto& fifo = a.getProcessor()->engine.eventFifo;
    AudioEngine::Event e;
    // The test takes the events out itself, as no audio callback runs without a device. Emptying
    // the queue first makes sure that the next event comes from suspended.
    while (fifo.pop(e))
    {
    }
    a.suspended();
    ASSERT_TRUE(fifo.pop(e));
    EXPECT_EQ(e.kind, EngineEventKind::AllNotesOff);
    EXPECT_EQ(e.channel, 1);
    // 8192 is the centre of the 14-bit pitch wheel, whose range is 0 to 16383, so no bend is left
    // over.
    EXPECT_EQ(e.pitchWheel, 8192);
    EXPECT_EQ(e.marker, 0xFF);
    EXPECT_TRUE(e.anyChannel);
    EXPECT_FALSE(e.auditionOnly);

    // The press ends in systemRequestedQuit, which TestApplication just counts, so the window can
    // still be checked afterwards.
    a.getMainWindow()->closeButtonPressed();
    EXPECT_EQ(a.quitRequests, 1);
    EXPECT_NE(a.getMainWindow(), nullptr); // no question asked, the framework quits and shuts down
}

TEST_F(PlayerApplicationRun, CorruptStoredFilesStartWithDefaults)
{
    // The text ends inside the word false. A visible preset bar therefore shows that the default
    // was taken and not the cut value.
    appData("settings.json").replaceWithText("{ \"values\": { \"ui.presetBar\": fal");
    appData("library.json").replaceWithText("\x01\x02 not json");
    appData("Presets").createDirectory();
    appData("Presets/Quebrado.mvspreset").replaceWithText("{{{{");

    auto& a = start();
    EXPECT_TRUE(mvs::test::findChild<mvs::PresetBarComponent>(*a.getMainComponent(), "presetBar").isVisible());
    EXPECT_TRUE(a.getLibrary()->entries.empty());
    EXPECT_TRUE(a.getPresets()->entries().empty());
    EXPECT_EQ(a.getProcessor()->params.transpose->get(), 0);
    // An unreadable preset is missing from the list but stays on disk.
    EXPECT_TRUE(appData("Presets/Quebrado.mvspreset").existsAsFile());
}

TEST_F(PlayerApplicationRun, AnInstrumentThatCannotBeOpenedIsLogged)
{
    const auto missing = files.child("nada.sf2");
    const auto broken = files.child("quebrado.sf2");
    ASSERT_TRUE(broken.replaceWithText("RIFF"));
    // Puts together the expected entry with path, number and text of the error, so that it matches
    // this file and this error.
    const auto lineFor = [](const juce::File& file, LoadError code)
    {
        return "MVS abrir: falhou " + file.getFullPathName() + " erro=" + juce::String(static_cast<int>(code)) + " "
               + loadErrorText(code);
    };

    auto& a = start(missing.getFullPathName());
    EXPECT_TRUE(logText().contains(lineFor(missing, LoadError::fileNotFound))) << logText().getLastCharacters(600);

    a.anotherInstanceStarted(broken.getFullPathName().quoted());
    InstrumentProbe probe;
    // The expected code comes from probing the same file, so the test does not fix which error a
    // bare RIFF gives, just that the log reports it. No messages are pumped in between: the entry
    // has to be written before anotherInstanceStarted returns.
    const auto code = probeInstrument(FileReference(broken), probe);
    ASSERT_NE(code, LoadError::ok);
    EXPECT_TRUE(logText().contains(lineFor(broken, code))) << logText().getLastCharacters(600);
    EXPECT_EQ(a.getSession()->layerSlots[0].state, LayerSlot::State::empty);
}

TEST_F(PlayerApplicationRun, DamagedStoredFilesAreKeptAndTemporariesOfAKilledSaveRemoved)
{
    const auto folder = getAppDataFolder();
    ASSERT_TRUE(folder.getChildFile("Presets").createDirectory().wasOk());
    // The fixture does not clear these copies, and the check further down expects exactly one.
    for (const auto& old : folder.findChildFiles(juce::File::findFiles, false, "*.damaged-*"))
        old.deleteFile();
    const juce::String damagedLibrary = "{\"format\": \"mvs-library\", \"entries\": [{\"id\": \"a\", \"pa";
    ASSERT_TRUE(appData("library.json").replaceWithText(damagedLibrary));
    // One temporary each for the settings, the library and a preset; the last lies in the Presets
    // folder, so the clean-up has to look there too.
    const juce::StringArray leftovers { temporaryNameFor("settings.json", 7), temporaryNameFor("library.json", 8),
                                        "Presets/" + temporaryNameFor("Piano.mvspreset", 9) };
    // The content is a valid preset, so the empty preset list below cannot be put down to an
    // unreadable file.
    for (const auto& name : leftovers)
        ASSERT_TRUE(appData(name).replaceWithText(Preset().toText()));

    auto& a = start();
    for (const auto& name : leftovers)
        EXPECT_FALSE(appData(name).exists()) << name;
    EXPECT_TRUE(a.getPresets()->entries().empty());
    // Saving writes library.json anew, so the damaged text survives only if it was copied before.
    a.shutdown(); // saves the library
    app.reset();

    const auto copies = folder.findChildFiles(juce::File::findFiles, false, "library.json.damaged-*");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].loadFileAsString(), damagedLibrary);
    EXPECT_TRUE(logText().contains("MVS arquivo: library.json ilegivel (JSON invalido ou incompleto), guardado como "
                                   + copies[0].getFileName()));
    // Removed here because the fixture would leave it in the shared folder.
    copies[0].deleteFile();
}
