/*
 * Checks the log from single lines up to whole program starts. Formatting, rotation and export are
 * called directly in the test process, while everything that goes through install runs in child
 * processes, so the installed logger never stays behind in this one. The children write to the
 * same log files that the tests read afterwards, which is why each test waits for its child to
 * exit before looking. A start is expected to add four header lines, one line naming the file and
 * then the program's own lines, and the line counts below rest on that.
 */
#include "files/DiagnosticsLog.h"

#include "files/AppSettings.h"
#include "support/ChildProcess.h"
#include "support/JackDummyServer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
namespace diagnostics = mvs::diagnostics;
using mvs::test::ChildProcess;

// A program start as far as the log goes: install, then one line of its own.
MVS_CHILD_ROLE(logOneStart)
{
    diagnostics::install();
    diagnostics::install(); // a second call must add nothing
    juce::Logger::writeToLog("MVS teste: depois do inicio");
    return 0;
}

// Many threads logging at once: whole lines, never interleaved.
MVS_CHILD_ROLE(logFromManyThreads)
{
    // Puts five lines in the log before the threads start: the four of the header and the one
    // naming the file.
    diagnostics::install();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            // The long tail of 120 characters gives a broken or mixed line plenty of room to show.
            for (int i = 0; i < 200; ++i)
                juce::Logger::writeToLog("MVS teste: t" + juce::String(t) + " n" + juce::String(i) + " "
                                         + juce::String::repeatedString("abc", 40));
        });
    for (auto& w : writers)
        w.join();
    return 0;
}

// "9:05:07" or "21:05:07": the hour without a leading zero, two-digit minutes and seconds.
bool isTimeOfDay(const juce::String& text, int maxHour)
{
    // With a maximum of 23, "0:00:00" passes, while "09:05:07" fails on its leading zero and
    // "24:00:00" on its hour.
    const auto parts = juce::StringArray::fromTokens(text, ":", {});
    if (parts.size() != 3 || parts[0].isEmpty() || parts[0].length() > 2 || (parts[0].length() == 2 && parts[0][0] == '0'))
        return false;
    // The digit check comes first because getIntValue reads leading digits only and would take
    // "5x" for 5.
    if (!parts[0].containsOnly("0123456789") || parts[0].getIntValue() > maxHour)
        return false;
    for (int i = 1; i < 3; ++i)
        if (parts[i].length() != 2 || !parts[i].containsOnly("0123456789") || parts[i].getIntValue() > 59)
            return false;
    return true;
}

juce::String fileText(const juce::File& file) { return file.loadFileAsString(); }

juce::StringArray fileLines(const juce::File& file)
{
    // A closing newline yields one empty last token, which is removed. Blank lines elsewhere stay
    // and count, so an unexpected one changes the totals the tests compare.
    juce::StringArray lines;
    lines.addTokens(fileText(file), "\n", {});
    if (!lines.isEmpty() && lines[lines.size() - 1].isEmpty())
        lines.remove(lines.size() - 1);
    return lines;
}

// Looks at the raw bytes. A file that cannot be read gives an empty block and thus false, so the
// tests also check the content or the line count.
bool containsCarriageReturn(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return std::find(bytes.begin(), bytes.end(), '\r') != bytes.end();
}

// Each test starts with no log files and exports into a temporary folder of its own.
class DiagnosticsLog : public ::testing::Test
{
protected:
    // The folder must exist before a test places log files in it directly. The rotation test calls
    // this again between its rounds.
    void SetUp() override
    {
        diagnostics::currentLogFile().deleteFile();
        diagnostics::previousLogFile().deleteFile();
        mvs::getAppDataFolder().createDirectory();
    }

    // The size must be at least 1, as the last byte becomes a newline. Thanks to it, a line
    // appended later starts on its own.
    void writeFileOfSize(const juce::File& file, juce::int64 size, char fill = 'x')
    {
        juce::MemoryBlock bytes(static_cast<size_t>(size), false);
        std::fill(bytes.begin(), bytes.end(), fill);
        bytes[bytes.getSize() - 1] = '\n';
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    }

    // Must be declared before the variable below, which takes its path from it. Members are
    // destroyed in reverse, so the environment is restored before the folder goes.
    mvs::test::TempFolder temp;
    mvs::test::ScopedEnvironmentVariable tmpdir { "TMPDIR", temp.get().getFullPathName().toStdString() };
};

TEST_F(DiagnosticsLog, LineIsTheTimeOfDayTwoSpacesAndTheMessage)
{
    struct LineCase
    {
        int hours, minutes, seconds;
        const char* expected;
    };
    const LineCase cases[] = {
        { 9, 5, 7, "9:05:07  MVS x\n" },
        { 21, 5, 7, "21:05:07  MVS x\n" },
        { 0, 0, 0, "0:00:00  MVS x\n" },
        { 12, 30, 59, "12:30:59  MVS x\n" },
    };
    for (const auto& c : cases)
    {
        // Months count from zero here, so 2 is March. The 250 milliseconds must not appear in the
        // line.
        const juce::Time when(2024, 2, 14, c.hours, c.minutes, c.seconds, 250, true);
        EXPECT_EQ(diagnostics::formatLogLine(when, "MVS x"), c.expected);
    }
}

TEST_F(DiagnosticsLog, HeaderHasFourLinesWithTheFrameworkFigures)
{
    const auto header = diagnostics::buildSessionHeader();
    ASSERT_TRUE(header.endsWith("\r\n"));
    juce::StringArray lines;
    // Both characters act as separators, so each CR LF between lines also yields an empty token.
    // Those are removed next, leaving four lines from seven tokens.
    lines.addTokens(header.dropLastCharacters(2), "\r\n", {}); // CR LF between lines
    lines.removeEmptyStrings();
    ASSERT_EQ(lines.size(), 4) << header;
    EXPECT_EQ(lines[0], "=== Marvessa Player 1.1.0 (build 40) ===");
    EXPECT_EQ(lines[1], juce::SystemStats::getOperatingSystemName() + " | " + juce::SystemStats::getDeviceDescription()
                            + " | " + juce::SystemStats::getDeviceManufacturer());
    EXPECT_EQ(lines[2], juce::String(juce::SystemStats::getMemorySizeInMegabytes()) + " MB de memoria, "
                            + juce::String(juce::SystemStats::getNumCpus()) + " nucleos");
    // "iniciado em 14 Feb 2024 9:05:07pm": day, English month, year, a 12-hour time and am/pm.
    const auto started = juce::StringArray::fromTokens(lines[3].fromFirstOccurrenceOf("iniciado em ", false, false), " ", {});
    ASSERT_TRUE(lines[3].startsWith("iniciado em ") && started.size() == 4) << lines[3];
    EXPECT_TRUE(started[0].containsOnly("0123456789") && started[0][0] != '0' && started[0].getIntValue() <= 31);
    EXPECT_TRUE(juce::StringArray({ "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" })
                    .contains(started[1]));
    EXPECT_TRUE(started[2].length() == 4 && started[2].containsOnly("0123456789"));
    // For "9:05:07pm" the suffix is cut off and the rest checked against a maximum hour of 12. The
    // leading number must also be at least 1, since a 12-hour clock has no hour 0.
    EXPECT_TRUE((started[3].endsWith("am") || started[3].endsWith("pm")) && isTimeOfDay(started[3].dropLastCharacters(2), 12)
                && started[3].getIntValue() >= 1)
        << lines[3];
}

TEST_F(DiagnosticsLog, WritingRemovesEveryCarriageReturn)
{
    const juce::Time when(2024, 2, 14, 9, 5, 7, 0, true);
    diagnostics::appendSessionHeader();
    // Carriage returns are dropped, not replaced, so "segunda\rterceira" closes up into one word.
    // The newline stays, which means that one message can fill several lines, with the time on the
    // first only.
    diagnostics::writeLogLine("MVS erro: primeira\r\nsegunda\rterceira", when);

    const auto log = diagnostics::currentLogFile();
    EXPECT_FALSE(containsCarriageReturn(log));
    EXPECT_TRUE(fileText(log).endsWith("\n9:05:07  MVS erro: primeira\nsegundaterceira\n")) << fileText(log);
    EXPECT_TRUE(fileText(log).startsWith("=== Marvessa Player 1.1.0 (build 40) ===\n"));
}

TEST_F(DiagnosticsLog, RotatesOnlyAboveOneMebibyte)
{
    const juce::Time when(2024, 2, 14, 21, 5, 7, 0, true);
    // One size on each side of the boundary: a log of exactly the maximum is kept, one byte more
    // rotates it.
    for (const juce::int64 size : { diagnostics::maxLogBytes, diagnostics::maxLogBytes + 1 })
    {
        SetUp();
        // The size of 100 and the letter p tell this older file apart from a log that was moved
        // over it.
        writeFileOfSize(diagnostics::previousLogFile(), 100, 'p'); // replaced by a rotation
        writeFileOfSize(diagnostics::currentLogFile(), size);
        diagnostics::writeLogLine("MVS teste: depois", when);

        const auto current = fileText(diagnostics::currentLogFile());
        const auto previous = diagnostics::previousLogFile();
        if (size == diagnostics::maxLogBytes)
        {
            // The size is judged before the line is added, so this log may end up above the
            // maximum until the next write.
            EXPECT_EQ(diagnostics::currentLogFile().getSize(),
                      size + diagnostics::formatLogLine(when, "MVS teste: depois").getNumBytesAsUTF8())
                << "kept, one line longer";
            EXPECT_TRUE(current.endsWith("x\n21:05:07  MVS teste: depois\n"));
            EXPECT_EQ(previous.getSize(), 100);
        }
        else
        {
            EXPECT_EQ(previous.getSize(), size) << "the whole old log moved";
            EXPECT_TRUE(fileText(previous).startsWith("xxxx"));
            const auto lines = fileLines(diagnostics::currentLogFile());
            // A rotated log starts with its own four header lines, followed by the line that
            // caused the rotation.
            ASSERT_EQ(lines.size(), 5) << current;
            EXPECT_EQ(lines[0], "=== Marvessa Player 1.1.0 (build 40) ===");
            EXPECT_TRUE(lines[3].startsWith("iniciado em "));
            EXPECT_EQ(lines[4], "21:05:07  MVS teste: depois");
        }
    }
}

TEST_F(DiagnosticsLog, TwoStartsLeaveTwoHeadersEachFollowedByWhereTheFileIs)
{
    for (int start = 0; start < 2; ++start)
    {
        ChildProcess program("logOneStart");
        ASSERT_EQ(program.waitForExit(), 0) << program.output();
    }

    const auto lines = fileLines(diagnostics::currentLogFile());
    // Two starts of six lines each: four of header, one naming the file, one from the program. An
    // effect of the second install call would raise the count.
    ASSERT_EQ(lines.size(), 12) << lines.joinIntoString("\n");
    const auto whereLine = "  MVS diagnostico: arquivo em " + diagnostics::currentLogFile().getFullPathName();
    for (int start = 0; start < 2; ++start)
    {
        const int first = start * 6;
        EXPECT_EQ(lines[first], "=== Marvessa Player 1.1.0 (build 40) ===");
        EXPECT_TRUE(lines[first + 3].startsWith("iniciado em "));
        EXPECT_TRUE(lines[first + 4].endsWith(whereLine)) << lines[first + 4];
        EXPECT_TRUE(lines[first + 5].endsWith("  MVS teste: depois do inicio")) << lines[first + 5];
    }
    EXPECT_FALSE(diagnostics::previousLogFile().exists());
    EXPECT_FALSE(containsCarriageReturn(diagnostics::currentLogFile()));
}

TEST_F(DiagnosticsLog, StartAboveTheLimitRotatesWithItsFirstLine)
{
    // Appending the header does not rotate, only writing a line does. The start therefore adds its
    // header to the oversized log first, and the line naming the file then moves everything away.
    writeFileOfSize(diagnostics::currentLogFile(), diagnostics::maxLogBytes + 1);
    ChildProcess program("logOneStart");
    ASSERT_EQ(program.waitForExit(), 0) << program.output();

    // The header this start appended went along with the old log ...
    const auto previous = fileLines(diagnostics::previousLogFile());
    // The filler is one long line, so with the header there are at least five. The header is then
    // found by counting back from the end.
    ASSERT_GE(previous.size(), 5);
    EXPECT_EQ(previous[previous.size() - 4], "=== Marvessa Player 1.1.0 (build 40) ===");
    EXPECT_TRUE(previous[previous.size() - 1].startsWith("iniciado em "));
    // ... and the new log begins with a fresh header and the line that rotated it.
    const auto current = fileLines(diagnostics::currentLogFile());
    ASSERT_EQ(current.size(), 6);
    EXPECT_EQ(current[0], "=== Marvessa Player 1.1.0 (build 40) ===");
    EXPECT_TRUE(current[4].contains("  MVS diagnostico: arquivo em "));
    EXPECT_TRUE(current[5].endsWith("  MVS teste: depois do inicio"));
}

TEST_F(DiagnosticsLog, ExportJoinsThePreviousAndTheCurrentLogWithoutCarriageReturns)
{
    // An older export must be replaced, not extended. The same holds for the second export below,
    // which may contain only the current log.
    diagnostics::exportFile().replaceWithText("left from an earlier export");
    diagnostics::previousLogFile().replaceWithText("antigo 1\r\nantigo 2\r\n");
    diagnostics::currentLogFile().replaceWithText("novo\r\n");

    const auto exported = diagnostics::exportLog();
    // The export lands in this test's own folder because the fixture points TMPDIR there.
    EXPECT_EQ(exported, temp.child("diagnostico-marvessa.txt"));
    EXPECT_EQ(fileText(exported), "antigo 1\nantigo 2\nnovo\n");

    diagnostics::previousLogFile().deleteFile();
    EXPECT_EQ(fileText(diagnostics::exportLog()), "novo\n");
}

TEST_F(DiagnosticsLog, ExportWithNothingLoggedIsAnEmptyFile)
{
    // Both logs were deleted in SetUp, so the export has nothing to copy, yet it must still clear
    // the old text and leave a file.
    diagnostics::exportFile().replaceWithText("stale");
    const auto exported = diagnostics::exportLog();
    EXPECT_TRUE(exported.existsAsFile());
    EXPECT_EQ(exported.getSize(), 0);
}

TEST_F(DiagnosticsLog, AnUnwritableLogFolderLosesLinesAndNothingElse)
{
    // The application-data folder's place taken by a file: nothing can be created inside.
    const auto appData = mvs::getAppDataFolder();
    ASSERT_TRUE(appData.deleteRecursively());
    ASSERT_TRUE(appData.replaceWithText("not a folder"));

    // Neither call has a result to check here; the point is that they return although no log file
    // can be created.
    diagnostics::appendSessionHeader();
    diagnostics::writeLogLine("MVS teste: perdida", juce::Time::getCurrentTime());
    ChildProcess program("logOneStart");
    EXPECT_EQ(program.waitForExit(), 0) << "the program keeps running: " << program.output();
    // Its lines still reach the terminal: every line goes to standard error too.
    EXPECT_NE(program.output().find("MVS teste: depois do inicio"), std::string::npos) << program.output();

    EXPECT_EQ(fileText(appData), "not a folder");
    // The export folder is still writable, so exporting works and gives an empty file.
    EXPECT_EQ(diagnostics::exportLog().getSize(), 0);
    ASSERT_TRUE(appData.deleteFile());
}

TEST(DiagnosticsLogConcurrency, LinesFromManyThreadsStayWhole)
{
    diagnostics::currentLogFile().deleteFile();
    ChildProcess program("logFromManyThreads");
    ASSERT_EQ(program.waitForExit(60000), 0) << program.output();

    const auto lines = fileLines(diagnostics::currentLogFile());
    // Header, line naming the file, and 4 times 200 messages. Finding all 805 in the current log
    // also means that no rotation took place.
    ASSERT_EQ(lines.size(), 4 + 1 + 800);
    std::array<int, 4> perThread {};
    for (int i = 5; i < lines.size(); ++i)
    {
        // Thread and message number are read from the line, then the full text is rebuilt from
        // them and compared, so a piece of another line anywhere in it fails the test.
        const auto& line = lines[i];
        const int thread = line.fromFirstOccurrenceOf(": t", false, false).getIntValue();
        const auto number = line.fromFirstOccurrenceOf(" n", false, false).upToFirstOccurrenceOf(" ", false, false);
        ASSERT_TRUE(isTimeOfDay(line.upToFirstOccurrenceOf("  ", false, false), 23)) << line;
        ASSERT_TRUE(thread >= 0 && thread < 4) << line;
        ASSERT_EQ(line.fromFirstOccurrenceOf("  ", false, false),
                  "MVS teste: t" + juce::String(thread) + " n" + number + " " + juce::String::repeatedString("abc", 40));
        ++perThread[static_cast<size_t>(thread)];
    }
    // Only the count per thread is checked; the order in which the threads' lines arrive is left
    // open.
    EXPECT_EQ(perThread, (std::array<int, 4> { 200, 200, 200, 200 }));
}
} // namespace
