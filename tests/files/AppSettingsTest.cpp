/*
 * Checks the settings store against real files in temporary folders: what it loads, how it orders
 * and limits its lists, which bytes it writes and what it does when reading or saving fails. Most
 * tests change a store in memory, save it, and then compare the raw file text or a second
 * AppSettings opened on the same path, since changes reach the disk only through save. Files that
 * cannot be parsed load as an empty store and are kept under another name when a save replaces
 * them. SaveStatus, which reports the beginning and end of a run of failed saves, is tested on its
 * own at the end. Several tests depend on order, such as reading the old text before a save
 * overwrites it.
 */
#include "files/AppSettings.h"
#include "files/JsonWriter.h"

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ScratchMount.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include <limits>
#include <regex>

namespace
{
using mvs::AppSettings;

// Takes the bytes as they are on disk, so that CR LF line ends can be compared exactly. A file
// that cannot be read gives an empty string.
juce::String rawText(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), static_cast<int>(bytes.getSize()));
}

juce::StringArray paths(std::initializer_list<juce::File> files)
{
    juce::StringArray result;
    for (const auto& f : files)
        result.add(f.getFullPathName());
    return result;
}

TEST(AppSettings, AppDataFolderIsMarvessaPlayerInTheUserConfigFolder)
{
    const auto folder = mvs::getAppDataFolder();
    EXPECT_EQ(folder, juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("Marvessa/Player"));
    // On Linux JUCE takes this folder from XDG_CONFIG_HOME and falls back to .config in the home
    // folder, so the second path can only be expected when the variable is not set.
    if (juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {}).isEmpty())
    {
        EXPECT_EQ(folder, juce::File(juce::SystemStats::getEnvironmentVariable("HOME", {})).getChildFile(".config/Marvessa/Player"));
    }
}

TEST(AppSettings, MissingFileGivesDefaultsAndFirstSaveCreatesTheFolders)
{
    // HOME is a fresh temporary folder in every test binary, so this is never the user's own.
    const auto folder = mvs::getAppDataFolder();
    // This has to hold before the next line deletes a whole folder tree. With HOME unset the
    // default "?" matches no absolute path, so the test stops here.
    ASSERT_TRUE(folder.getFullPathName().startsWith(juce::SystemStats::getEnvironmentVariable("HOME", "?")));
    // Removes the parent too, so the save further down has to create two levels of folders.
    folder.getParentDirectory().deleteRecursively();
    const auto file = folder.getChildFile("settings.json");

    AppSettings settings(file);
    EXPECT_TRUE(settings.getRecentFiles().isEmpty());
    EXPECT_TRUE(settings.getSearchDirectories().isEmpty());
    EXPECT_TRUE(settings.getValues().isEmpty());
    EXPECT_TRUE(static_cast<bool>(settings.getValue("midi.programChange", true)));
    EXPECT_DOUBLE_EQ(static_cast<double>(settings.getValue("pads.volume", -6.0)), -6.0);
    EXPECT_EQ(settings.getValue("midi.ccMap", "[]").toString(), "[]");
    // Neither opening the store nor asking for values creates anything on disk; the first save
    // does.
    EXPECT_FALSE(folder.exists());

    ASSERT_TRUE(settings.save());
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(rawText(file), "{\r\n  \"recentFiles\": [],\r\n  \"searchDirectories\": [],\r\n  \"values\": {}\r\n}");
}

TEST(AppSettings, RoundTripKeepsOrderTypesAndUtf8WithCrLf)
{
    mvs::test::TempFolder temp;
    const auto file = temp.child("settings.json");
    const auto accented = juce::String::fromUTF8("Cart\xc3\xa3o de mem\xc3\xb3ria");
    const auto folderA = temp.child(accented);
    // The folder has to exist: adding a recent file also adds its folder to the search
    // directories, but only an existing one.
    ASSERT_TRUE(folderA.createDirectory().wasOk());
    {
        AppSettings settings(file);
        settings.setValue("transpose", -3);
        // 0.01f widened to double is 0.00999999977..., yet the file is expected to show 0.01.
        // Reading that back and narrowing it to float gives 0.01f again, so the shorter text loses
        // nothing.
        settings.setValue("pads.volume", static_cast<double>(0.01f));
        settings.setValue("ui.presetBar", false);
        settings.setValue("pads.folder", accented);
        // 2^40 does not fit in 32 bits, so it has to come back as an int64 while -3 comes back as
        // an int.
        settings.setValue("big", static_cast<juce::int64>(1) << 40);
        settings.setValue("list", juce::Array<juce::var> { 1, "two" });
        settings.addRecentFile(folderA.getChildFile("Piano.sf2"));
        ASSERT_TRUE(settings.save());
    }

    const auto text = rawText(file);
    EXPECT_FALSE(text.startsWithChar(static_cast<juce::juce_wchar>(0xfeff)));
    EXPECT_EQ(static_cast<unsigned char>(rawText(file).toRawUTF8()[0]), '{');
    EXPECT_TRUE(text.startsWith("{\r\n  \"recentFiles\": [\r\n"));
    EXPECT_LT(text.indexOf("\"recentFiles\""), text.indexOf("\"searchDirectories\""));
    EXPECT_LT(text.indexOf("\"searchDirectories\""), text.indexOf("\"values\""));
    // With each CR LF pair removed, a line feed that is still there would be one written without
    // its carriage return.
    EXPECT_EQ(text.replace("\r\n", "").indexOfChar('\n'), -1) << "every line ends in CR LF";
    EXPECT_TRUE(text.contains("\"pads.volume\": 0.01"));
    EXPECT_TRUE(text.contains(accented)) << "non-ASCII text is written as UTF-8, not escaped";
    EXPECT_LT(text.indexOf("\"transpose\""), text.indexOf("\"list\""));

    AppSettings reloaded(file);
    EXPECT_EQ(reloaded.getRecentFiles(), paths({ folderA.getChildFile("Piano.sf2") }));
    EXPECT_EQ(reloaded.getSearchDirectories(), paths({ folderA }));
    const auto& values = reloaded.getValues();
    ASSERT_EQ(values.size(), 6);
    // The order in which the keys were first set, which is neither alphabetical nor grouped by
    // type.
    const char* order[] = { "transpose", "pads.volume", "ui.presetBar", "pads.folder", "big", "list" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(values.getName(i).toString(), order[i]);
    EXPECT_TRUE(values["transpose"].isInt());
    EXPECT_EQ(static_cast<int>(values["transpose"]), -3);
    EXPECT_TRUE(values["pads.volume"].isDouble());
    EXPECT_EQ(static_cast<float>(static_cast<double>(values["pads.volume"])), 0.01f);
    EXPECT_TRUE(values["ui.presetBar"].isBool());
    EXPECT_EQ(values["pads.folder"].toString(), accented);
    EXPECT_TRUE(values["big"].isInt64());
    EXPECT_EQ(values["list"].size(), 2);

    ASSERT_TRUE(reloaded.save());
    EXPECT_EQ(rawText(file), text) << "a load and save without changes writes the same bytes";
}

// The content is held as raw bytes because some cases contain a NUL or invalid UTF-8, which would
// not pass through a juce::String unchanged.
struct BrokenFileCase
{
    const char* label;
    juce::MemoryBlock bytes;
};

juce::MemoryBlock bytesOf(const juce::String& text)
{
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Puts single bytes in front of the text, for sequences that cannot be written as valid text.
juce::MemoryBlock bytesOf(std::initializer_list<unsigned char> prefix, const juce::String& text)
{
    juce::MemoryBlock block;
    for (auto b : prefix)
        block.append(&b, 1);
    block.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
    return block;
}

TEST(AppSettings, BrokenOrHostileFilesLoadAsAnEmptyStore)
{
    // Every case built on this has a readable recent file and a value ahead of the point where it
    // breaks. A loader that kept what it had read so far would return them, so the empty store
    // expected below shows that loading is all or nothing.
    const juce::String goodStart = "{\"recentFiles\": [\"/a.sf2\"], \"values\": {\"transpose\": 2, ";
    const BrokenFileCase cases[] = {
        { "empty file", {} },
        { "top level array", bytesOf("[\"/a.sf2\"]") },
        { "top level string", bytesOf("\"text\"") },
        { "truncated after good members", bytesOf(goodStart) },
        { "garbage", bytesOf("\x01\x02 not json at all") },
        { "nesting beyond the bound", bytesOf(goodStart + "\"deep\": " + juce::String::repeatedString("[", 100000) + "}}") },
        { "integer too long to read", bytesOf(goodStart + "\"n\": 123456789012345678901234567890}}") },
        { "exponent too long to read", bytesOf(goodStart + "\"n\": 1e99999999999999}}") },
        { "invalid UTF-8", bytesOf({ 0xc3, 0x28 }, "{}") },
        { "NUL byte hiding the rest", bytesOf({ '{', '}', 0, '[' }, "") },
        { "UTF-16 byte-order mark", bytesOf({ 0xff, 0xfe, '{', 0, '}', 0 }, "") },
        { "larger than any real settings file",
          bytesOf(goodStart + "\"pad\": \"" + juce::String::repeatedString("x", 5 * 1024 * 1024) + "\"}}") },
    };

    mvs::test::TempFolder temp;
    const auto file = temp.child("settings.json");
    for (const auto& c : cases)
    {
        ASSERT_TRUE(file.replaceWithData(c.bytes.getData(), c.bytes.getSize())) << c.label;
        AppSettings settings(file);
        EXPECT_TRUE(settings.getRecentFiles().isEmpty()) << c.label;
        EXPECT_TRUE(settings.getSearchDirectories().isEmpty()) << c.label;
        EXPECT_TRUE(settings.getValues().isEmpty()) << c.label;
        EXPECT_EQ(file.getSize(), static_cast<juce::int64>(c.bytes.getSize())) << "loading never touches the file: " << c.label;
    }

    // After a refused load the store still works as a normal empty one, and saving it replaces the
    // unreadable content with a complete file.
    ASSERT_TRUE(file.replaceWithText("[1, 2]"));
    AppSettings settings(file);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(rawText(file), "{\r\n  \"recentFiles\": [],\r\n  \"searchDirectories\": [],\r\n  \"values\": {}\r\n}");
}

TEST(AppSettings, OnlyRegularFilesAreRead)
{
    mvs::test::TempFolder temp;
    // A folder with the name of the settings file, then an empty path: both give an empty store
    // instead of an error.
    const auto folder = temp.child("settings.json");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    EXPECT_TRUE(AppSettings(folder).getValues().isEmpty());
    EXPECT_TRUE(AppSettings(juce::File()).getValues().isEmpty());

    // A FIFO would block a reader forever.
    const auto fifo = temp.child("fifo.json");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE(AppSettings(fifo).getValues().isEmpty());
}

// In a file that parses, each member is judged by itself. The number in recentFiles leaves that
// list empty, while searchDirectories keeps its strings and drops the number, the null and the
// nested array without unpacking it. The byte-order mark at the start is skipped.
TEST(AppSettings, MembersOfTheWrongTypeAreIgnoredOneByOne)
{
    mvs::test::TempFolder temp;
    const auto file = temp.child("settings.json");
    ASSERT_TRUE(file.replaceWithText(juce::String::fromUTF8(
        "\xef\xbb\xbf{\"recentFiles\": 5, \"searchDirectories\": [\"/x\", 3, null, \"/y\", [\"/z\"]],"
        " \"values\": {\"pads.lastKey\": \"7\", \"future.key\": {\"a\": [1, 2]}}, \"other\": true}")));

    AppSettings settings(file);
    EXPECT_TRUE(settings.getRecentFiles().isEmpty());
    EXPECT_EQ(settings.getSearchDirectories(), juce::StringArray({ "/x", "/y" }));
    // The value is stored as the text "7"; converting the var to int still gives 7, which the
    // range 0 to 11 leaves alone.
    EXPECT_EQ(juce::jlimit(0, 11, static_cast<int>(settings.getValue("pads.lastKey", 0))), 7);

    ASSERT_TRUE(settings.save());
    AppSettings reloaded(file);
    EXPECT_EQ(reloaded.getValue("future.key", {})["a"][1], juce::var(2)) << "unknown keys survive a save";
    EXPECT_FALSE(rawText(file).contains("other")) << "unknown top-level members are dropped";

    // Loading again into the same store replaces what it held: the earlier values are gone, even
    // though the new file has an array where the object belongs.
    ASSERT_TRUE(file.replaceWithText("{\"values\": [1], \"recentFiles\": [\"/r\"]}"));
    settings.load();
    EXPECT_EQ(settings.getRecentFiles(), juce::StringArray("/r"));
    EXPECT_TRUE(settings.getValues().isEmpty());
}

TEST(AppSettings, RecentFilesAreCappedAtFortyAndMovedToTheFront)
{
    mvs::test::TempFolder temp;
    const auto file = temp.child("settings.json");
    juce::StringArray stored;
    for (int i = 0; i < 50; ++i)
        stored.add("/music/file" + juce::String(i) + ".sf2");
    // The object is reference counted and belongs to the juce::var that wraps it below, so nothing
    // here deletes it.
    auto* root = new juce::DynamicObject();
    root->setProperty("recentFiles", juce::var(juce::Array<juce::var>(stored.strings.begin(), stored.size())));
    ASSERT_TRUE(file.replaceWithText(juce::JSON::toString(juce::var(root))));

    AppSettings settings(file);
    // All 50 entries are still there after loading. The limit takes effect only when a file is
    // added.
    ASSERT_EQ(settings.getRecentFiles(), stored) << "loading applies no limit";

    // The new entry takes the front and 39 of the stored ones follow, files 0 to 38, which makes
    // 40; files 39 to 49 drop off the end.
    settings.addRecentFile(juce::File("/music/new.sf2"));
    ASSERT_EQ(settings.getRecentFiles().size(), 40);
    EXPECT_EQ(settings.getRecentFiles()[0], "/music/new.sf2");
    for (int i = 1; i < 40; ++i)
        EXPECT_EQ(settings.getRecentFiles()[i], stored[i - 1]);
    EXPECT_TRUE(settings.getSearchDirectories().isEmpty()) << "a folder that does not exist is not added";

    // The first call moves an entry that is already listed, so the count stays the same. The
    // second name differs only in case and counts as another file, which enters at the front and
    // pushes the last one out.
    settings.addRecentFile(juce::File("/music/file5.sf2"));
    settings.addRecentFile(juce::File("/music/FILE5.sf2"));
    EXPECT_EQ(settings.getRecentFiles()[0], "/music/FILE5.sf2");
    EXPECT_EQ(settings.getRecentFiles()[1], "/music/file5.sf2");
    EXPECT_EQ(settings.getRecentFiles().size(), 40);
    EXPECT_EQ(settings.getRecentFiles().indexOf("/music/file5.sf2", false, 2), -1) << "no duplicate";
}

TEST(AppSettings, SearchDirectoriesAreCappedAtTwentyExistingFolders)
{
    mvs::test::TempFolder temp;
    AppSettings settings(temp.child("settings.json"));
    std::vector<juce::File> folders;
    // One folder more than the limit, and all of them really created, because folders that do not
    // exist are not added.
    for (int i = 0; i < 21; ++i)
    {
        folders.push_back(temp.child("folder" + juce::String(i)));
        ASSERT_TRUE(folders.back().createDirectory().wasOk());
    }
    for (int i = 0; i < 20; ++i)
        settings.addSearchDirectory(folders[static_cast<size_t>(i)]);
    // Each addition goes to the front, so folder 0, added first, is now last at index 19 and is
    // the one that folder 20 pushes out.
    EXPECT_EQ(settings.getSearchDirectories().size(), 20);
    EXPECT_EQ(settings.getSearchDirectories()[19], folders[0].getFullPathName());

    settings.addSearchDirectory(folders[20]);
    EXPECT_EQ(settings.getSearchDirectories().size(), 20);
    EXPECT_EQ(settings.getSearchDirectories()[0], folders[20].getFullPathName());
    EXPECT_FALSE(settings.getSearchDirectories().contains(folders[0].getFullPathName()));

    // Adding a folder that is already listed moves it to the front and drops nothing.
    settings.addSearchDirectory(folders[10]);
    EXPECT_EQ(settings.getSearchDirectories()[0], folders[10].getFullPathName());
    EXPECT_EQ(settings.getSearchDirectories().size(), 20);

    const auto aFile = temp.child("plain.txt");
    ASSERT_TRUE(aFile.replaceWithText("x"));
    const auto before = settings.getSearchDirectories();
    // A plain file and a missing path are both turned away, and the list keeps its content and
    // order.
    settings.addSearchDirectory(aFile);
    settings.addSearchDirectory(temp.child("missing"));
    EXPECT_EQ(settings.getSearchDirectories(), before);

    // A recent file brings its folder to the front.
    settings.addRecentFile(folders[3].getChildFile("Strings.sfz"));
    EXPECT_EQ(settings.getSearchDirectories()[0], folders[3].getFullPathName());
}

TEST(AppSettings, ValuesKeepTheirPlaceAndReachTheDiskOnlyOnSave)
{
    mvs::test::TempFolder temp;
    const auto file = temp.child("settings.json");
    AppSettings settings(file);
    settings.setValue("a", 1);
    settings.setValue("b", 2);
    // Setting an existing key again replaces the value in place, even with another type: "a" stays
    // at index 0 and "c" still lands at index 2.
    settings.setValue("a", "changed");
    settings.setValue("c", 3);
    EXPECT_EQ(settings.getValues().getName(0).toString(), "a");
    EXPECT_EQ(settings.getValues().getName(2).toString(), "c");
    EXPECT_EQ(settings.getValue("a", {}).toString(), "changed");
    EXPECT_FALSE(file.exists());

    settings.setValue("list", juce::Array<juce::var> { 1 });
    // Copying a juce::var that holds an array shares that array, so without a deep copy this
    // append would change the stored list as well.
    auto list = settings.getValue("list", {});
    list.append(2);
    EXPECT_EQ(settings.getValue("list", {}).size(), 1) << "callers get a copy";
    EXPECT_EQ(settings.getValue("missing", 42), juce::var(42));
    EXPECT_EQ(settings.getValue("", 5), juce::var(5));

    ASSERT_TRUE(settings.save());
    // The four keys are a, b, c and list; reading missing keys with a default has not added any.
    EXPECT_EQ(AppSettings(file).getValues().size(), 4);
}

// The fallback is -1 so that it can be told apart from a converted 0. Text that is no number reads
// as 0, as juce::var converts it, and does not give the fallback. An empty var, an array, NaN and
// infinity do, so callers get a finite number for each of these.
TEST(AppSettings, NumbersAreReadByTheVarRulesFromNumbersBoolsAndText)
{
    mvs::test::TempFolder folder;
    AppSettings settings(folder.child("settings.json"));
    struct Case
    {
        juce::var stored;
        double expected;
    };
    const Case cases[] = {
        { 3, 3.0 },
        { juce::int64(1) << 40, 1099511627776.0 },
        { 2.5, 2.5 },
        { true, 1.0 },
        { "7", 7.0 },
        { "-12", -12.0 },
        { "loud", 0.0 },
        { juce::var(), -1.0 },
        { std::numeric_limits<double>::quiet_NaN(), -1.0 },
        { std::numeric_limits<double>::infinity(), -1.0 },
        { juce::var(juce::Array<juce::var> { 1 }), -1.0 },
    };
    for (const auto& c : cases)
    {
        settings.setValue("n", c.stored);
        EXPECT_EQ(settings.getNumber("n", -1.0), c.expected) << c.stored.toString();
    }
    EXPECT_EQ(settings.getNumber("missing", 4.0), 4.0);
}

TEST(AppSettings, FailedSaveReturnsFalseAndKeepsTheOldFile)
{
    mvs::test::TempFolder temp;
    // A plain file stands where a parent folder is needed, so the folders cannot be created and
    // the save fails before there is anything to write to.
    const auto blocker = temp.child("Marvessa");
    ASSERT_TRUE(blocker.replaceWithText("a file where the folder should be"));
    AppSettings unreachable(blocker.getChildFile("Player").getChildFile("settings.json"));
    unreachable.setValue("transpose", 1);
    EXPECT_FALSE(unreachable.save());
    EXPECT_EQ(unreachable.getValue("transpose", 0), juce::var(1)) << "the store in memory is unchanged";

    const auto file = temp.child("settings.json");
    AppSettings settings(file);
    settings.setValue("transpose", 4);
    ASSERT_TRUE(settings.save());
    const auto before = rawText(file);

    // About 20000 characters, far more than the limit below allows, so the write breaks off
    // partway.
    settings.setValue("pads.map", juce::String::repeatedString("C=Pad.wav\n", 2000));
    {
        // The limit is the size of the old file plus 16 bytes and applies only inside this block,
        // so the checks after it run without it.
        mvs::test::ScopedFileSizeLimit limit(static_cast<rlim_t>(before.getNumBytesAsUTF8() + 16));
        ASSERT_TRUE(limit.isActive());
        EXPECT_FALSE(settings.save());
    }
    // The old content survives because the new text is not written over it directly; the old file
    // is only replaced once the writing has succeeded.
    EXPECT_EQ(rawText(file), before);
    // The two files are the blocker and settings.json.
    EXPECT_EQ(temp.get().getNumberOfChildFiles(juce::File::findFiles), 2) << "no temporary file is left behind";
}
} // namespace

namespace
{
// Turns all values into one line of JSON so that two stores can be compared as text. Comparing the
// vars directly would not do, since two juce::var objects holding separate but equal
// DynamicObjects are not equal. The order of the keys counts too.
juce::String valuesText(const AppSettings& settings)
{
    auto* object = new juce::DynamicObject();
    // Takes ownership at once, so the object is released when the function returns.
    const juce::var holder(object);
    for (const auto& entry : settings.getValues())
        object->setProperty(entry.name, entry.value);
    return mvs::JsonWriter::toSingleLine(holder);
}

// Seeded byte mutations of a real settings file: every one loads (as an empty store or as
// whatever it still says) without a crash, and what loaded survives a save and a reload.
TEST(AppSettings, MutatedFilesNeverCrashAndLoadConsistently)
{
    mvs::test::TempFolder temp;
    const auto file = temp.child("settings.json");
    {
        AppSettings settings(file);
        settings.setValue("midi.ccMap", "[{\"target\": \"layer1_volume\", \"cc\": 7}]");
        settings.setValue("pads.volume", -6.5);
        settings.setValue("transpose", -2);
        settings.setValue("list", juce::Array<juce::var> { 1, juce::var(new juce::DynamicObject()), "x" });
        settings.addRecentFile(temp.child("Piano.sf2"));
        ASSERT_TRUE(settings.save());
    }
    juce::MemoryBlock original;
    ASSERT_TRUE(file.loadFileAsData(original));
    // Characters that open, close or separate JSON parts, along with a NUL and two bytes that are
    // not valid UTF-8 on their own.
    const char inserts[] = { '[', ']', '{', '}', '"', '\\', '-', '9', 'e', ':', ',', '\0', '\x80', '\xff' };

    // A fixed seed repeats the same 2000 files on every run, so the round number printed on a
    // failure is enough to find the file again.
    juce::Random random(20240521);
    int loaded = 0;
    for (int round = 0; round < 2000; ++round)
    {
        juce::MemoryBlock bytes(original);
        // One to four edits per round: overwrite a byte, insert one, remove up to eight, or cut
        // off everything after the chosen place.
        for (int edits = 1 + random.nextInt(4); --edits >= 0;)
        {
            const auto at = static_cast<size_t>(random.nextInt(static_cast<int>(bytes.getSize())));
            switch (random.nextInt(4))
            {
                case 0: bytes[at] = static_cast<char>(random.nextInt(256)); break;
                case 1: bytes.insert(&inserts[random.nextInt(static_cast<int>(sizeof(inserts)))], 1, at); break;
                case 2: bytes.removeSection(at, 1 + static_cast<size_t>(random.nextInt(8))); break;
                default: bytes.setSize(at + 1); break;
            }
            // Removing a section can empty the block. The next edit picks a place below the size,
            // which needs at least one byte.
            if (bytes.getSize() == 0)
                bytes.append("{", 1);
        }
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        AppSettings settings(file);
        if (settings.getValues().isEmpty() && settings.getRecentFiles().isEmpty() && settings.getSearchDirectories().isEmpty())
            continue; // refused as a whole: nothing to carry over
        ++loaded;
        // Loaded before the save, because the save overwrites the mutated file. Comparing with a
        // store read from the file itself shows that saving and reloading changes nothing.
        AppSettings unchanged(file);
        ASSERT_TRUE(settings.save());
        AppSettings reloaded(file);
        ASSERT_EQ(reloaded.getRecentFiles(), unchanged.getRecentFiles()) << round;
        ASSERT_EQ(reloaded.getSearchDirectories(), unchanged.getSearchDirectories()) << round;
        ASSERT_EQ(valuesText(reloaded), valuesText(unchanged)) << round;
    }
    // Without this the test would pass just as well if every file were refused.
    EXPECT_GT(loaded, 0) << "some mutations leave a readable file";
}
} // namespace

namespace
{
juce::StringArray damagedCopiesIn(const juce::File& folder, const juce::String& name)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "*"))
        if (f.getFileName().startsWith(name + ".damaged-"))
            names.add(f.getFileName());
    // The stamp after the name has a fixed width and runs from year to second, so sorting by name
    // puts the oldest copy first.
    names.sort(false);
    return names;
}

// A settings file that cannot be read is kept beside the new one under a dated name, with one
// log line that says why; a file read without trouble never is.
TEST(AppSettings, AnUnreadableFileIsKeptBeforeTheFirstSaveOverwritesIt)
{
    mvs::test::TempFolder temp;
    const auto file = temp.child("settings.json");
    // The outer object and the values object are never closed, so the file counts as incomplete
    // although its first members are readable.
    const juce::String damagedText = "{\"recentFiles\": [\"/a.sf2\"], \"values\": {\"transpose\": 2, ";
    ASSERT_TRUE(file.replaceWithText(damagedText));

    mvs::test::LogCapture log;
    AppSettings settings(file);
    EXPECT_TRUE(settings.getValues().isEmpty());
    EXPECT_TRUE(damagedCopiesIn(temp.get(), "settings.json").isEmpty()) << "reading alone moves nothing";
    settings.setValue("midi.inputChannel", 3);
    // Taken before the save, so the stamp in the copy's name cannot be earlier. Both use the same
    // fixed-width format, which makes comparing them as strings a comparison of times.
    const auto before = juce::Time::getCurrentTime();
    ASSERT_TRUE(settings.save());

    const auto copies = damagedCopiesIn(temp.get(), "settings.json");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(rawText(temp.child(copies[0])), damagedText);
    const auto stamp = copies[0].fromFirstOccurrenceOf(".damaged-", false, false);
    EXPECT_TRUE(std::regex_match(stamp.toStdString(), std::regex("[0-9]{8}-[0-9]{6}"))) << stamp;
    EXPECT_GE(stamp, before.formatted("%Y%m%d-%H%M%S"));
    EXPECT_EQ(AppSettings(file).getValue("midi.inputChannel", 0), juce::var(3));
    // Exactly one line is expected for the damaged file, giving its name, the reason and the name
    // of the copy.
    EXPECT_EQ(log.linesStartingWith("MVS arquivo: "),
              juce::StringArray("MVS arquivo: settings.json ilegivel (JSON invalido ou incompleto), guardado como " + copies[0]));

    // Kept once: the next save overwrites what this store wrote itself.
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(damagedCopiesIn(temp.get(), "settings.json").size(), 1);

    // A file that another process replaced after the failed read is not the damaged one.
    ASSERT_TRUE(file.replaceWithText("[]"));
    // This store fails to read "[]", and only then is the file replaced by a good one. Its save
    // must overwrite that file without keeping a copy, since what is on disk now is no longer what
    // failed to load.
    AppSettings other(file);
    ASSERT_TRUE(file.replaceWithText("{\"values\": {\"transpose\": 5}}"));
    // Moves the modification time clearly ahead, so the replacement can be told from the first
    // file even when both were written within one tick of the clock.
    file.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(10));
    ASSERT_TRUE(other.save());
    EXPECT_EQ(damagedCopiesIn(temp.get(), "settings.json").size(), 1);
}

TEST(AppSettings, OnlyTheFiveNewestDamagedCopiesStay)
{
    mvs::test::TempFolder temp;
    const auto file = temp.child("settings.json");
    juce::StringArray older;
    // Six earlier copies and the one made by this save are seven, so two have to go. The third of
    // the old ones becomes copies[0] and the new one is copies[4].
    for (int day = 1; day <= 6; ++day)
    {
        older.add("settings.json.damaged-2026010" + juce::String(day) + "-120000");
        ASSERT_TRUE(temp.child(older.strings.getLast()).replaceWithText("old " + juce::String(day)));
    }
    ASSERT_TRUE(file.replaceWithText("not json"));
    AppSettings settings(file);
    ASSERT_TRUE(settings.save());

    const auto copies = damagedCopiesIn(temp.get(), "settings.json");
    ASSERT_EQ(copies.size(), 5);
    EXPECT_EQ(copies[0], older[2]); // the two oldest went
    EXPECT_EQ(copies[3], older[5]);
    EXPECT_EQ(rawText(temp.child(copies[4])), "not json") << "the one kept now is the newest";
}

// On a disk that refuses writes nothing stored is touched: the damaged file stays where it is,
// and the failure is logged once per run of failures, not at every save.
TEST(AppSettings, FailedSavesAreLoggedOnceAndTouchNothing)
{
    // The callback puts a damaged settings file on the scratch disk, which then refuses every
    // write.
    mvs::test::ScratchMount disk(mvs::test::ScratchMount::Kind::readOnly, [](const juce::File& folder)
                                 { ASSERT_TRUE(folder.getChildFile("settings.json").replaceWithText("{broken")); });
    // Where such a disk cannot be set up the test is skipped with the reason and does not fail.
    if (!disk.isReady())
        GTEST_SKIP() << "no scratch file system: " << disk.whyNot();
    const auto file = disk.folder().getChildFile("settings.json");

    mvs::test::LogCapture log;
    AppSettings settings(file);
    settings.setValue("transpose", 1);
    // Two failed saves in a row belong to one run of failures, so a single log line is expected
    // for both.
    EXPECT_FALSE(settings.save());
    EXPECT_FALSE(settings.save());
    EXPECT_TRUE(settings.getSaveStatus().isFailing());
    EXPECT_EQ(settings.getSaveStatus().getErrorCode(), EROFS);
    EXPECT_EQ(rawText(file), "{broken");
    // Still only settings.json: neither a damaged copy nor a temporary file has been added.
    EXPECT_EQ(disk.folder().getNumberOfChildFiles(juce::File::findFiles), 1);
    const auto expected = "MVS save: falhou " + file.getFullPathName() + " erro=" + juce::String(EROFS) + " "
                          + juce::String::fromUTF8("pasta sem permissão de escrita");
    EXPECT_EQ(log.linesStartingWith("MVS save: "), juce::StringArray(expected));
}

// Listeners are told when the state changes, not at each record. A success at the start is no
// change, the first failure is one, a second failure with another cause is not, and the success
// after it is one again. The next failure begins a new run and makes the third call.
TEST(SaveStatus, TellsTheStartAndTheEndOfARunOfFailures)
{
    mvs::SaveStatus status;
    struct Counter : juce::ChangeListener
    {
        int calls = 0;
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++calls; }
    } counter;
    status.addChangeListener(&counter);
    mvs::test::LogCapture log;
    const juce::File file("/x/settings.json");

    status.record(file, {});
    // Change messages are normally delivered later by the message loop, and several of them merge
    // into one. Dispatching after each record delivers them here and keeps the counts separate.
    status.dispatchPendingMessages();
    EXPECT_EQ(counter.calls, 0);
    status.record(file, { ENOSPC });
    status.dispatchPendingMessages();
    status.record(file, { EIO });
    status.dispatchPendingMessages();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(status.getErrorCode(), ENOSPC) << "the first cause of the run";
    status.record(file, {});
    status.dispatchPendingMessages();
    EXPECT_EQ(counter.calls, 2);
    EXPECT_FALSE(status.isFailing());
    status.record(file, { EROFS });
    status.dispatchPendingMessages();
    EXPECT_EQ(counter.calls, 3);
    // Two runs of failures leave two lines; the second failure of the first run adds none.
    EXPECT_EQ(log.linesStartingWith("MVS save: ").size(), 2);
    // The counter is declared after the status and destroyed before it, so it has to be taken off
    // the listener list first.
    status.removeChangeListener(&counter);
}
} // namespace
