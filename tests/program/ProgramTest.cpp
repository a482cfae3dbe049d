// The built program, end to end: started as a user starts it, on an X server and (for sound)
// a JACK server of the case's own, driven with xdotool, heard through a JACK client of the
// test's own, stopped with the signals a desktop sends.
#include "ProgramRig.h"

#include "support/JackRecorder.h"
#include "support/ScratchMount.h"
#include "support/SessionFixture.h"
#include "ui/screen/ActionBarLayout.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>
#include <unistd.h>

namespace
{
using namespace mvs;
using test::ProgramRig;

// Where the action bar's keyboard button sits in the window at its starting size.
juce::Point<int> keyboardButtonCentre()
{
    ActionBarLayout::Options o;
    o.wideLayout = true;
    o.devicesAvailable = true;
    o.transposeVisible = true;
    const auto bar = ActionBarLayout::compute(1536, 54, o);
    return bar.keyboard.getCentre().translated(0, 100); // the header's 100 pixels above the bar
}

juce::String loadLine(const juce::String& fileName) { return "MVS load: layer=1 \"" + fileName + "\" preset=0"; }

int linesContaining(const juce::String& log, const juce::String& text)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines(log))
        if (line.contains(text))
            ++count;
    return count;
}

class Program : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (HasFailure() && rig != nullptr)
            std::cerr << "program log:\n" << rig->log() << "\n";
    }

    ProgramRig& makeRig(ProgramRig::Options options = {})
    {
        rig = std::make_unique<ProgramRig>(options);
        return *rig;
    }

    std::unique_ptr<ProgramRig> rig;
};
} // namespace

TEST_F(Program, PlaysAnInstrumentFromItsCommandLineWithTheComputerKeysAndShutsDownOnSigint)
{
    auto& r = makeRig({ 1920, 1200, true });
    ASSERT_TRUE(r.ready()) << r.problems();
    const auto font = test::writeSoundFont(r.child("Sons/Grand Piano.sf2"), { "Concert Grand" });

    auto& program = r.start({ font.getFullPathName().toStdString() });
    ASSERT_TRUE(r.waitForWindow()) << program.output();
    ASSERT_TRUE(r.waitForLog(loadLine("Grand Piano.sf2")));
    ASSERT_TRUE(r.waitForLog("MVS audio: ok device=system sr=48000"));
    EXPECT_EQ(r.windowGeometry().getWidth(), 1536);
    EXPECT_EQ(r.windowGeometry().getHeight(), 1024);

    test::JackRecorder recorder(r.jackServer()->name());
    ASSERT_TRUE(test::waitUntil([&] { return recorder.connectFrom("^JUCEJack[^:]*:out_"); })) << recorder.error();
    recorder.reset();
    ASSERT_TRUE(test::waitUntil([&] { return recorder.framesHeard() >= 48000 / 4; }));
    EXPECT_EQ(recorder.peak(), 0.0f) << "silent before a key is played";

    // Show the on-screen keyboard, which takes the computer keys, then hold "a" (middle C).
    const auto id = r.windowId();
    const auto button = keyboardButtonCentre();
    r.xdotool({ "mousemove", "--window", id, std::to_string(button.x), std::to_string(button.y), "click", "1" });
    juce::Thread::sleep(300);
    r.xdotool({ "keydown", "--window", id, "a" });
    const bool heard = test::waitUntil([&] { return recorder.peak() > 0.01f; }, 10000);
    r.xdotool({ "keyup", "--window", id, "a" });
    EXPECT_TRUE(heard) << "peak " << recorder.peak();
    EXPECT_LT(recorder.peak(), test::JackRecorder::clipLevel);

    EXPECT_EQ(ProgramRig::interrupt(program), 0) << program.output();
    const auto library = r.appData("library.json").loadFileAsString();
    EXPECT_TRUE(library.contains("Grand Piano.sf2")) << library;
}

TEST_F(Program, ALaterStartHandsItsFileToTheRunningProgramAndAFolderChangesNothing)
{
    auto& r = makeRig();
    ASSERT_TRUE(r.ready()) << r.problems();
    const auto first = test::writeSoundFont(r.child("Sons/Organ.sf2"), { "Drawbars" });
    const auto second = test::writeSoundFont(r.child("Mais sons/Strings.sf2"), { "Ensemble" });
    test::writeSoundFont(r.child("Pasta/Brass.sf2"), { "Section" });

    auto& running = r.start({ first.getFullPathName().toStdString() });
    ASSERT_TRUE(r.waitForWindow());
    ASSERT_TRUE(r.waitForLog(loadLine("Organ.sf2")));

    // Named relative to the later start's own working folder.
    auto& later = r.start({ "Strings.sf2" }, second.getParentDirectory());
    EXPECT_EQ(later.waitForExit(20000), 0) << later.output();
    EXPECT_TRUE(r.waitForLog(loadLine("Strings.sf2")));

    auto& withFolder = r.start({ r.child("Pasta").getFullPathName().toStdString() });
    EXPECT_EQ(withFolder.waitForExit(20000), 0) << withFolder.output();
    auto& withNothing = r.start();
    EXPECT_EQ(withNothing.waitForExit(20000), 0) << withNothing.output();
    EXPECT_TRUE(running.isRunning());

    EXPECT_EQ(ProgramRig::interrupt(running), 0);
    const auto library = r.appData("library.json").loadFileAsString();
    EXPECT_TRUE(library.contains("Organ.sf2"));
    EXPECT_TRUE(library.contains("Strings.sf2"));
    EXPECT_FALSE(library.contains("Brass.sf2")) << "a later start's folder is never imported";
    EXPECT_FALSE(r.log().contains("Brass.sf2"));
}

TEST_F(Program, AFolderOnTheFirstCommandLineIsImportedWithItsBrokenFilesIgnored)
{
    auto& r = makeRig();
    ASSERT_TRUE(r.ready()) << r.problems();
    for (int i = 0; i < 12; ++i)
        test::writeSoundFont(r.child("Colecao/Sub " + juce::String(i % 3) + "/Font" + juce::String(i) + ".sf2"),
                             { "Preset " + std::to_string(i) });
    r.child("Colecao/Quebrado.sf2").replaceWithText("RIFF nothing of a soundfont");
    r.child("Colecao/Vazio.sfz").create();

    auto& program = r.start({ "Colecao" });
    ASSERT_TRUE(r.waitForWindow());
    // The library is saved right after the import, before any shutdown.
    ASSERT_TRUE(test::waitUntil([&] { return r.appData("library.json").loadFileAsString().contains("Font11.sf2"); }));
    EXPECT_EQ(ProgramRig::interrupt(program), 0);
    const auto library = r.appData("library.json").loadFileAsString();
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(library.contains("Font" + juce::String(i) + ".sf2")) << i;
    EXPECT_FALSE(library.contains("Quebrado.sf2"));
}

TEST_F(Program, CorruptSettingsStartWithDefaultsAndSigtermShutsDownInOrder)
{
    auto& r = makeRig();
    ASSERT_TRUE(r.ready()) << r.problems();
    r.appData("settings.json").create();
    r.appData("settings.json").replaceWithText("{ \"values\": { \"transpose\": 7, ");
    r.appData("library.json").replaceWithText("[1, 2");

    auto& program = r.start({ r.child("nao-existe.sf2").getFullPathName().toStdString() });
    ASSERT_TRUE(r.waitForWindow()) << program.output();
    ASSERT_TRUE(r.waitForLog("MVS audio: PARADO")) << "no sound card and no JACK: it still runs";
    juce::Thread::sleep(300);
    EXPECT_TRUE(program.isRunning());
    EXPECT_FALSE(r.log().contains("MVS load:"));

    EXPECT_EQ(ProgramRig::interrupt(program, SIGTERM), 0) << program.output();
    EXPECT_TRUE(r.appData("library.json").loadFileAsString().contains("\"entries\""));
    // What could not be read is kept, and the log says what happened to each file.
    const auto copies = r.appData("").findChildFiles(juce::File::findFiles, false, "library.json.damaged-*");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].loadFileAsString(), "[1, 2");
    EXPECT_TRUE(r.log().contains("MVS arquivo: library.json ilegivel (JSON invalido ou incompleto), guardado como "
                                 + copies[0].getFileName()));
    EXPECT_TRUE(r.log().contains("MVS abrir: falhou " + r.child("nao-existe.sf2").getFullPathName() + " erro=1 "))
        << r.log();
}

// A folder that cannot be written (here a read-only file system): the program plays on, its
// log lines reach the terminal, the failed save at the end is told there, and no stored file
// changes.
TEST_F(Program, AReadOnlyApplicationDataFolderKeepsEveryFileAndTellsTheFailure)
{
    auto& r = makeRig();
    ASSERT_TRUE(r.ready()) << r.problems();
    const auto folder = r.child(".config/Marvessa/Player");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    test::ScratchMount disk(test::ScratchMount::Kind::readOnly,
                            [](const juce::File& f)
                            {
                                f.getChildFile("settings.json").replaceWithText("{\"values\": {\"transpose\": 3}}");
                                f.getChildFile("library.json").replaceWithText("{\"format\": \"mvs-library\", \"entries\": []}");
                            },
                            folder);
    if (!disk.isReady())
        GTEST_SKIP() << "no scratch file system: " << disk.whyNot();

    auto& program = r.start();
    ASSERT_TRUE(r.waitForWindow()) << program.output();
    EXPECT_EQ(ProgramRig::interrupt(program), 0) << program.output();
    const auto output = juce::String(program.output());
    EXPECT_TRUE(output.contains("MVS diagnostico: arquivo em ")) << output;
    EXPECT_TRUE(output.contains("MVS save: falhou " + folder.getChildFile("library.json").getFullPathName() + " erro="
                                + juce::String(EROFS) + " " + juce::String::fromUTF8("pasta sem permissão de escrita")))
        << output;
    EXPECT_EQ(folder.getChildFile("settings.json").loadFileAsString(), "{\"values\": {\"transpose\": 3}}");
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2);
}

TEST_F(Program, AnApplicationDataFolderThatCannotBeMadeStillStartsAndEnds)
{
    auto& r = makeRig();
    ASSERT_TRUE(r.ready()) << r.problems();
    // A file where the folder should be: nothing can be written there.
    r.child(".config/Marvessa").createDirectory();
    r.child(".config/Marvessa/Player").replaceWithText("not a folder");

    auto& program = r.start();
    ASSERT_TRUE(r.waitForWindow()) << program.output();
    EXPECT_EQ(ProgramRig::interrupt(program), 0) << program.output();
    EXPECT_EQ(r.child(".config/Marvessa/Player").loadFileAsString(), "not a folder");
}

TEST_F(Program, ASmallDisplayShrinksTheWholeWindow)
{
    auto& r = makeRig({ 1366, 728, false });
    ASSERT_TRUE(r.ready()) << r.problems();
    auto& program = r.start();
    ASSERT_TRUE(r.waitForWindow());
    // Scale 1350 / 1536 on a 1366 x 728 screen: 1536 x 765 logical pixels, drawn at that scale.
    const auto geometry = r.windowGeometry();
    EXPECT_NEAR(geometry.getWidth(), 1350, 1);
    EXPECT_NEAR(geometry.getHeight(), std::lround(765 * 1350.0 / 1536.0), 1);
    EXPECT_EQ(ProgramRig::interrupt(program), 0);
}

// A gig's audio server going away: stopped in order (SIGTERM, which first disconnects the
// ports), then killed. The program keeps running, logs each loss and each return once, and
// plays again on its own once the server is back under the same name.
TEST_F(Program, SurvivesItsJackServerStoppingOrBeingKilledAndPlaysAgainWhenItIsBack)
{
    auto& r = makeRig({ 1920, 1200, true });
    ASSERT_TRUE(r.ready()) << r.problems();
    const auto font = test::writeSoundFont(r.child("Sons/Piano.sf2"), { "Piano" });
    auto& program = r.start({ font.getFullPathName().toStdString() });
    ASSERT_TRUE(r.waitForWindow()) << program.output();
    ASSERT_TRUE(r.waitForLog(loadLine("Piano.sf2")));
    ASSERT_TRUE(r.waitForLog("MVS audio: ok device=system sr=48000"));

    const juce::String lost = "MVS audio: PARADO device=system sr=0 buffer=0 outs=0 erro=servidor JACK parou";
    const juce::String back = "MVS audio: ok device=system sr=48000 buffer=256 outs=";
    int round = 0;
    for (const bool killed : { false, true })
    {
        SCOPED_TRACE(killed ? "killed" : "stopped");
        ++round;
        // Sound coming back makes the screen ask JACK for its ports again; a server that dies
        // while libjack is inside that call can leave libjack itself stuck or aborting, which
        // no client can prevent. A player does not stop a server within a second of a
        // reopen: let the program finish reacting first.
        juce::Thread::sleep(1500);
        if (killed)
            r.jackServer()->kill();
        else
            r.jackServer()->stop();
        ASSERT_TRUE(test::waitUntil([&] { return linesContaining(r.log(), lost) == round || !program.isRunning(); }));
        ASSERT_TRUE(program.isRunning()) << program.output();

        ASSERT_TRUE(r.restartJack().isRunning()) << r.problems();
        ASSERT_TRUE(test::waitUntil([&] { return linesContaining(r.log(), back) == round + 1; })) << r.log();
        EXPECT_EQ(linesContaining(r.log(), "MVS audio: PARADO"), round) << r.log();
    }

    // Sound again: the computer keys play through the server that came back.
    test::JackRecorder recorder(r.jackServer()->name());
    ASSERT_TRUE(test::waitUntil([&] { return recorder.connectFrom("^JUCEJack[^:]*:out_"); })) << recorder.error();
    const auto id = r.windowId();
    const auto button = keyboardButtonCentre();
    r.xdotool({ "mousemove", "--window", id, std::to_string(button.x), std::to_string(button.y), "click", "1" });
    juce::Thread::sleep(300);
    recorder.reset();
    r.xdotool({ "keydown", "--window", id, "a" });
    const bool heard = test::waitUntil([&] { return recorder.peak() > 0.01f; }, 10000);
    r.xdotool({ "keyup", "--window", id, "a" });
    EXPECT_TRUE(heard) << "peak " << recorder.peak();
    EXPECT_EQ(ProgramRig::interrupt(program), 0) << program.output();
}

// libjack wedged (a stale lock left in its metadata database by a killed client makes every
// client open wait forever): the window still appears, the log names JACK, and the program
// ends normally.
TEST_F(Program, AWedgedJackNeverKeepsTheWindowFromAppearing)
{
    auto& r = makeRig();
    ASSERT_TRUE(r.ready()) << r.problems();
    if (!test::JackDummyServer::enterPrivateSharedMemory())
        GTEST_SKIP() << "no /dev/shm of this test's own (needs the right to mount)";
    const auto stale = test::testDataDir().getChildFile("jack/stale-metadata-db");
    if (!stale.isDirectory() && !test::isCiRun())
        GTEST_SKIP() << "no test data at " << stale.getFullPathName();
    ASSERT_TRUE(stale.isDirectory()) << stale.getFullPathName();
    const auto database = juce::File("/dev/shm").getChildFile("jack_db-" + juce::String(static_cast<int>(::getuid())));
    ASSERT_TRUE(database.createDirectory());
    for (const auto& file : stale.findChildFiles(juce::File::findFiles, false))
        ASSERT_TRUE(file.copyFileTo(database.getChildFile(file.getFileName())));

    auto& program = r.start();
    ASSERT_TRUE(r.waitForWindow()) << program.output();
    EXPECT_TRUE(r.waitForLog("MVS audio: PARADO device= sr=0 buffer=0 outs=0 erro=JACK sem resposta em ")) << r.log();
    EXPECT_EQ(ProgramRig::interrupt(program), 0) << program.output();
}
