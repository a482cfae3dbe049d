/*
 * Writes small SFZ texts into temporary folders, loads them and compares the result code, the
 * regions with their inherited opcodes, the recorded folders and the warnings. Single-text cases
 * go through parseText, which overwrites one file and returns code and document together; cases
 * with reused documents or several references call SfzParser::load themselves. Loads by tree
 * reference need a ScopedResolver alive in the test, which serves the temporary folder as a
 * document tree. Region counts are asserted before regions are indexed, so a wrong count ends the
 * test instead of reading out of range. The last two tests check parseNote and normaliseTreePath
 * without files.
 */
#include "formats/SfzTestSupport.h"

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace mvs;
using namespace mvs::test;

namespace
{
using Opcodes = std::map<std::string, std::string>;

// Copies the parser's map into a std::map of std::string, so that whole opcode sets compare with
// one EXPECT_EQ, the order in the expected lists doesn't matter and a failure prints readable
// text.
Opcodes toStd(const SfzOpcodeMap& map)
{
    Opcodes out;
    for (const auto& [k, v] : map)
        out[k.toStdString()] = v.toStdString();
    return out;
}

// Result code and document of one load. code has no initial value, so whoever builds a Parsed must
// set it before it is read, as parseText does.
struct Parsed
{
    LoadError code;
    SfzDocument document;
};

// Writes the text under the given name and loads it by plain file path. Called again with the same
// folder and name it replaces that file and leaves the others alone, so a test can set up its
// include files once and then run many main texts against them.
Parsed parseText(const TempFolder& folder, const juce::String& text, const juce::String& name = "main.sfz")
{
    Parsed p;
    p.code = SfzParser::load(FileReference(writeText(folder.child(name), text)), p.document);
    return p;
}
} // namespace

// Every case must yield exactly one region whose opcode set equals the expected one, so an opcode
// that leaks in fails just like a missing one. Names come out in lower case while values keep
// theirs, and the last of two equal names wins.
TEST(SfzParser, SplitsLinesIntoOpcodesWithSpacesCommentsAndCase)
{
    struct Case
    {
        const char* text;
        Opcodes expected;
    };
    const Case cases[] = {
        { "<region> sample=Grand Piano/C 4.wav lokey=c4", { { "sample", "Grand Piano/C 4.wav" }, { "lokey", "c4" } } },
        { "<region> sample=a.wav lokey =60", { { "sample", "a.wav lokey" } } },
        { "<region> sample=x.wav // a comment", { { "sample", "x.wav" } } },
        { "<region> sample=x//y.wav key=60", { { "sample", "x" } } },
        { "<region> a=b=c d=1", { { "a", "b=c" }, { "d", "1" } } },
        { "<REGION> SAMPLE=X.wav", { { "sample", "X.wav" } } },
        { "<region> sample=x.wav key=60 key=61", { { "sample", "x.wav" }, { "key", "61" } } },
        { "<region>sample=x.wav\tpitch_keycenter=60", { { "sample", "x.wav" }, { "pitch_keycenter", "60" } } },
        { "<region> sample=x.wav /* inline */ key=60", { { "sample", "x.wav" }, { "key", "60" } } },
        { "<region> sample=x.wav /* spans\nlines */ key=60", { { "sample", "x.wav" }, { "key", "60" } } },
        { "<region> sample=x.wav /* never closed\nkey=60", { { "sample", "x.wav" } } },
        { "/*/ <region> sample=y.wav */ <region> sample=x.wav", { { "sample", "x.wav" } } },
        // Read left to right: a "//" banner is a line comment even when stars follow it, and
        // a "/*" inside a line comment opens nothing.
        { "//*****************\n<region> sample=x.wav\n//***** end *****\nkey=60", { { "sample", "x.wav" }, { "key", "60" } } },
        { "<region> sample=x.wav // see /* here\nkey=60", { { "sample", "x.wav" }, { "key", "60" } } },
        { "/* a // inside a block */ <region> sample=x.wav key=60", { { "sample", "x.wav" }, { "key", "60" } } },
        { "<region> sample=x.wav /* spans // \n lines */ key=60", { { "sample", "x.wav" }, { "key", "60" } } },
        { "a=1\n<region> sample=x.wav", { { "sample", "x.wav" } } },
        { "<region> sample=x.wav\nnovalue\n=5\nkey=60", { { "sample", "x.wav" }, { "key", "60" } } },
        { "<region> sample=x.wav <unclosed key=60", { { "sample", "x.wav" } } },
        { "<region> sample=x.wav\r\nkey=60\rlovel=5\n", { { "sample", "x.wav" }, { "key", "60" }, { "lovel", "5" } } },
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        const auto p = parseText(folder, c.text);
        ASSERT_EQ(p.code, LoadError::ok) << c.text;
        ASSERT_EQ(p.document.regions.size(), 1u) << c.text;
        EXPECT_EQ(toStd(p.document.regions[0].opcodes), c.expected) << c.text;
    }
}

// Levels run global, master, group, region, and the lowest one that sets an opcode wins. Opening a
// header also clears the levels under it, which is why the regions below differ in what they still
// carry.
TEST(SfzParser, LevelsInheritAndHeadersEmptyTheLevelsBelowThem)
{
    TempFolder folder;
    const auto p = parseText(folder,
                             "<global> a=1 <group> a=2 <region> sample=x.wav <region> sample=y.wav\n"
                             "<global> g=1 <master> m=1 <group> gr=1 <region> sample=full.wav\n"
                             "<master> m=2 <region> sample=newmaster.wav\n"
                             "<global> g=2 <region> sample=newglobal.wav\n"
                             "<group> gr=3 g=override <region> sample=grouped.wav g=regionwins\n");
    ASSERT_EQ(p.code, LoadError::ok);
    ASSERT_EQ(p.document.regions.size(), 6u);
    // Doesn't check its index; the size assertion above has to stay in front of it.
    const auto r = [&](size_t i) { return toStd(p.document.regions[i].opcodes); };
    EXPECT_EQ(r(0), (Opcodes { { "a", "2" }, { "sample", "x.wav" } }));
    EXPECT_EQ(r(1), (Opcodes { { "a", "2" }, { "sample", "y.wav" } }));
    // The second global header has emptied the old group, so a=2 is gone and the three upper
    // levels each add one opcode.
    EXPECT_EQ(r(2), (Opcodes { { "g", "1" }, { "m", "1" }, { "gr", "1" }, { "sample", "full.wav" } }));
    // The new master clears the group, so gr=1 disappears, but the global g=1 above it stays.
    EXPECT_EQ(r(3), (Opcodes { { "g", "1" }, { "m", "2" }, { "sample", "newmaster.wav" } }));
    EXPECT_EQ(r(4), (Opcodes { { "g", "2" }, { "sample", "newglobal.wav" } }));
    // g is set three times on the way down: 2 in the global, override in the group, regionwins in
    // the region. The region's own value is the one that counts.
    EXPECT_EQ(r(5), (Opcodes { { "g", "regionwins" }, { "gr", "3" }, { "sample", "grouped.wav" } }));
}

TEST(SfzParser, ResultCodeFollowsWhatTheTextHolds)
{
    struct Case
    {
        const char* text;
        LoadError code;
    };
    // Text with a group or global header but no region is noSamples, and so is a region that
    // stands entirely inside a comment. Plain words, empty text or a lone control header give
    // invalidFormat. A bare region is ok even without a sample opcode, so callers can't take a
    // sample for granted after ok.
    const Case cases[] = {
        { "<group> lokey=1 hikey=2", LoadError::noSamples },
        { "<GLOBAL> volume=1", LoadError::noSamples },
        { "/* <region> sample=x.wav */", LoadError::noSamples },
        { "just some words", LoadError::invalidFormat },
        { "", LoadError::invalidFormat },
        { "<control> default_path=x/", LoadError::invalidFormat },
        { "<region>", LoadError::ok },
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        EXPECT_EQ(parseText(folder, c.text).code, c.code) << c.text;
    }
}

TEST(SfzParser, MissingFoldersAndUnreadableDocumentsGiveTheirCodes)
{
    TempFolder folder;
    SfzDocument doc;
    EXPECT_EQ(SfzParser::load(FileReference(folder.child("absent.sfz")), doc), LoadError::fileNotFound);
    // A folder with an .sfz name exists on disk but holds no text, so it has to give the same code
    // as an absent file.
    folder.child("dir.sfz").createDirectory();
    EXPECT_EQ(SfzParser::load(FileReference(folder.child("dir.sfz")), doc), LoadError::fileNotFound);
    ::mkfifo(folder.child("fifo.sfz").getFullPathName().toRawUTF8(), 0600);
    // A named pipe exists as well, but opening one for reading normally waits for a writer. The
    // load must turn it down as not being a regular file, or the test would hang here.
    EXPECT_EQ(SfzParser::load(FileReference(folder.child("fifo.sfz")), doc), LoadError::fileNotFound);

    ScopedResolver resolver(std::make_unique<FolderTreeResolver>(folder.get()));
    // The file is there and its text is valid, so the code expected next stands for a document
    // that can't be opened, as distinct from one that isn't found.
    writeText(folder.child("unreadable.sfz"), "<region> sample=x.wav");
    EXPECT_EQ(SfzParser::load(FolderTreeResolver::reference("unreadable.sfz"), doc), LoadError::cannotOpen);
}

// Known but unused headers such as curve and midi are passed over silently, unknown ones add a
// warning. In both cases the opcodes under them must be dropped: a.wav would otherwise pick up a=1
// or b=2 from the headers that follow it.
TEST(SfzParser, HeadersTheParserIgnoresOrDoesNotKnow)
{
    TempFolder folder;
    const auto p = parseText(folder,
                             "<region> sample=a.wav <curve> a=1 <effect> b=2 <midi> c=3 <sample> name=x data=y\n"
                             "<foo> d=4 <region> sample=b.wav <Foo> <bar>");
    ASSERT_EQ(p.code, LoadError::ok);
    ASSERT_EQ(p.document.regions.size(), 2u);
    EXPECT_EQ(toStd(p.document.regions[0].opcodes), (Opcodes { { "sample", "a.wav" } }));
    EXPECT_EQ(toStd(p.document.regions[1].opcodes), (Opcodes { { "sample", "b.wav" } }));
    // Warnings come in text order, one per occurrence, with the name in lower case: "<foo>" and
    // "<Foo>" give the same line twice and are not merged.
    EXPECT_EQ(p.document.warnings,
              juce::StringArray({ "Header desconhecido: <foo>", "Header desconhecido: <foo>", "Header desconhecido: <bar>" }));
}

TEST(SfzParser, DocumentRecordsItsSourceAndEveryRegionItsFolders)
{
    TempFolder folder;
    // The default path is written with backslashes and ends in one. It must be read up to the line
    // end and come out with forward slashes and its final separator, "Samples/Piano/".
    const auto file = writeText(folder.child("Piano.sfz"),
                                "<region> sample=a.wav\n<control> default_path=Samples\\Piano\\\n<region> sample=b.wav");
    SfzDocument doc;
    ASSERT_EQ(SfzParser::load(FileReference(file), doc), LoadError::ok);
    EXPECT_EQ(doc.sfzPath, file.getFullPathName());
    EXPECT_EQ(doc.source, FileReference(file));
    EXPECT_TRUE(doc.warnings.isEmpty());
    ASSERT_EQ(doc.regions.size(), 2u);
    EXPECT_EQ(doc.regions[0].baseDirectory, folder.get().getFullPathName());
    // default_path applies from its control header onwards. The first region was already finished
    // by then and keeps an empty path.
    EXPECT_EQ(doc.regions[0].defaultPath, "");
    EXPECT_EQ(doc.regions[1].defaultPath, "Samples/Piano/");
    // A region loaded from a plain file is located through baseDirectory and leaves both tree
    // fields empty; for a region from a document tree it is the other way round.
    EXPECT_TRUE(doc.regions[1].treeBookmark.isEmpty());
    EXPECT_TRUE(doc.regions[1].treeDirectory.isEmpty());

    // Loading again into the same document starts it afresh.
    writeText(file, "<region> sample=c.wav");
    ASSERT_EQ(SfzParser::load(FileReference(file), doc), LoadError::ok);
    EXPECT_EQ(doc.regions.size(), 1u);
}

TEST(SfzParser, WarnsWhenTheFileHasNoFolder)
{
    TempFolder folder;
    writeText(folder.child("loose.sfz"), "<region> sample=a.wav");
    ScopedResolver resolver(std::make_unique<FolderTreeResolver>(folder.get()));
    auto ref = FolderTreeResolver::reference("loose.sfz");
    // Without the bookmark the reference still names a readable document but no longer says which
    // tree it belongs to. The load therefore succeeds with an empty sfzPath and a warning, because
    // relative sample paths have no folder to start from.
    ref.treeBookmark = {};
    SfzDocument doc;
    ASSERT_EQ(SfzParser::load(ref, doc), LoadError::ok);
    EXPECT_EQ(doc.sfzPath, "");
    EXPECT_EQ(doc.warnings,
              juce::StringArray("Pasta do SFZ desconhecida: importe a pasta inteira para que os samples sejam encontrados."));
}

// The same text is stored once as UTF-8 and once as UTF-16, each with its byte order mark. The "ã"
// in the sample name shows that the encoding was really decoded, since plain ASCII could pass by
// accident.
TEST(SfzParser, TextWithByteOrderMarksReadsTheSame)
{
    const auto body = juce::String::fromUTF8("<region> sample=Violão.wav key=60");
    TempFolder folder;
    const auto utf8Bom = folder.child("bom8.sfz");
    {
        // The three bytes are the UTF-8 mark. The length is passed explicitly because the block
        // takes raw bytes, not a terminated string.
        juce::MemoryBlock bytes("\xEF\xBB\xBF", 3);
        bytes.append(body.toRawUTF8(), body.getNumBytesAsUTF8());
        utf8Bom.replaceWithData(bytes.getData(), bytes.getSize());
    }
    const auto utf16 = folder.child("bom16.sfz");
    {
        // The inner scope closes the stream, so its buffered bytes are on disk before the loop
        // below loads the file.
        juce::FileOutputStream out(utf16);
        // 0xFF 0xFE announces little-endian UTF-16, which matches writeShort, as JUCE writes it
        // low byte first on any machine.
        out.writeByte(static_cast<char>(0xFF));
        out.writeByte(static_cast<char>(0xFE));
        // *p gives a whole code point, and the cast to short keeps it intact only up to U+FFFF.
        // Characters beyond that would need a surrogate pair, so the body text must not use them.
        for (auto p = body.toUTF16(); !p.isEmpty(); ++p)
            out.writeShort(static_cast<short>(*p));
    }
    for (const auto& file : { utf8Bom, utf16 })
    {
        SfzDocument doc;
        ASSERT_EQ(SfzParser::load(FileReference(file), doc), LoadError::ok) << file.getFileName();
        ASSERT_EQ(doc.regions.size(), 1u);
        EXPECT_EQ(doc.regions[0].opcodes.at("sample"), juce::String::fromUTF8("Violão.wav"));
        EXPECT_EQ(doc.regions[0].opcodes.at("key"), "60");
    }
}

TEST(SfzParser, DefinesReplaceMacrosInLaterLines)
{
    struct Case
    {
        const char* text;
        const char* expectedKey; // value of "key" in the only region, nullptr when absent
    };
    // Macros are applied in the order they were defined, not longest name first: with $K=1 and
    // $KEY=2, "$KEY" becomes "1EY". The same order explains the chained pairs: $A gives $B, which
    // is then replaced by 64, but with $B defined first its result $A comes too late to be
    // replaced. Names are case-sensitive, quotes around a value are removed, a define without a
    // value is ignored, and lines before the define keep the text as written.
    const Case cases[] = {
        { "#define $KEY 60\n<region> sample=x.wav key=$KEY", "60" },
        { "#DEFINE $KEY 60 extra tokens\n<region> sample=x.wav key=$KEY", "60" },
        { "#define $KEY     52 // a comment\n<region> sample=x.wav key=$KEY", "52" },
        { "#define $ONLYNAME\n<region> sample=x.wav key=$ONLYNAME", "$ONLYNAME" },
        { "#define $Q \"6 1\"\n<region> sample=x.wav key=$Q", "6 1" },
        { "#define $Q '62'\n<region> sample=x.wav key=$Q", "62" },
        { "#define $K 1\n#define $KEY 2\n<region> sample=x.wav key=$KEY", "1EY" },
        { "#define $KEY 60\n#define $KEY 61\n<region> sample=x.wav key=$KEY", "61" },
        { "#define $KEY 60\n<region> sample=x.wav key=$key", "$key" },
        { "<region> sample=x.wav key=$KEY\n#define $KEY 60", "$KEY" },
        { "#define $A $B\n#define $B 64\n<region> sample=x.wav key=$A", "64" },
        { "#define $B $A\n#define $A 64\n<region> sample=x.wav key=$B", "$A" },
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        const auto p = parseText(folder, c.text);
        ASSERT_EQ(p.code, LoadError::ok) << c.text;
        ASSERT_EQ(p.document.regions.size(), 1u) << c.text;
        const auto& op = p.document.regions[0].opcodes;
        const auto it = op.find("key");
        if (c.expectedKey == nullptr)
            EXPECT_EQ(it, op.end()) << c.text;
        else
        {
            // Stops the test when the opcode is missing, since reading through the end iterator on
            // the next line would be undefined.
            ASSERT_NE(it, op.end()) << c.text;
            EXPECT_EQ(it->second, c.expectedKey) << c.text;
        }
    }
}

TEST(SfzParser, IncludesNestEightLevelsDeep)
{
    TempFolder folder;
    // Makes a chain in which file i includes file i + 1. level9.sfz does exist, so its refusal can
    // only come from the depth limit and not from a missing file. Each region stands before the
    // include, so the regions arrive from the outermost file inwards.
    for (int i = 0; i <= 9; ++i)
    {
        const auto name = i == 0 ? juce::String("main.sfz") : "level" + juce::String(i) + ".sfz";
        writeText(folder.child(name), "<region> sample=r" + juce::String(i) + ".wav\n#include \"level" + juce::String(i + 1) + ".sfz\"\n");
    }
    SfzDocument doc;
    ASSERT_EQ(SfzParser::load(FileReference(folder.child("main.sfz")), doc), LoadError::ok);
    ASSERT_EQ(doc.regions.size(), 9u); // main and eight nested files
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(doc.regions[static_cast<size_t>(i)].opcodes.at("sample"), "r" + juce::String(i) + ".wav");
    EXPECT_EQ(doc.warnings, juce::StringArray("#include ignorado (profundidade maxima): level9.sfz"));
}

// Macros, default path, group opcodes and the open region carry across an include in both
// directions. The folder doesn't: each region records the folder of the file in which its header
// stands, so baseDirectory goes back to the main folder after the include.
TEST(SfzParser, IncludeSharesStateWithTheIncludingFile)
{
    TempFolder folder;
    writeText(folder.child("sub/inner.sfz"), "#define $NOTE 62\n<control> default_path=inner/\n<region> sample=in.wav\nlovel=9");
    const auto p = parseText(folder,
                             "<group> volume=-3\n<region> sample=before.wav\n#include \"sub\\inner.sfz\"\n"
                             "hivel=100\n<region> sample=after.wav key=$NOTE\n#include \"missing.sfz\"\n"
                             "#include \"sub\"");
    ASSERT_EQ(p.code, LoadError::ok);
    ASSERT_EQ(p.document.regions.size(), 3u);
    const auto& before = p.document.regions[0];
    const auto& inner = p.document.regions[1];
    const auto& after = p.document.regions[2];
    EXPECT_EQ(toStd(before.opcodes), (Opcodes { { "sample", "before.wav" }, { "volume", "-3" } }));
    EXPECT_EQ(before.defaultPath, ""); // completed by the included <control>, before its default_path
    // The included file's last region stays open: hivel=100 after the include line is its.
    EXPECT_EQ(toStd(inner.opcodes), (Opcodes { { "hivel", "100" }, { "lovel", "9" }, { "sample", "in.wav" }, { "volume", "-3" } }));
    EXPECT_EQ(inner.baseDirectory, folder.child("sub").getFullPathName());
    EXPECT_EQ(inner.defaultPath, "inner/");
    // $NOTE is defined in the included file and is still known after it, hence key 62. The group
    // volume from the main file also survives the include.
    EXPECT_EQ(toStd(after.opcodes), (Opcodes { { "key", "62" }, { "sample", "after.wav" }, { "volume", "-3" } }));
    EXPECT_EQ(after.baseDirectory, folder.get().getFullPathName());
    EXPECT_EQ(after.defaultPath, "inner/");
    // "sub" exists but is a folder, so it is reported just like a file that isn't there. Neither
    // case stops the load.
    EXPECT_EQ(p.document.warnings, juce::StringArray({ "#include nao encontrado: missing.sfz", "#include nao encontrado: sub" }));
}

TEST(SfzParser, IncludedTextStandsWhereItsLineStood)
{
    struct Case
    {
        const char* main;
        std::vector<Opcodes> regions;
    };
    // Shared by all cases: parseText rewrites main.sfz each time, while the files under Data stay
    // as they are written here.
    TempFolder folder;
    writeText(folder.child("Data/a.sfz"), "sample=a.wav\nkey=60\n");
    // $NUM is not defined in this file. It is filled in from the macros in force when the include
    // is read, so the same file gives n01.wav and n02.wav in one load.
    writeText(folder.child("Data/n.sfz"), "sample=n$NUM.wav key=$NUM");
    writeText(folder.child("Data/opens.sfz"), "<region> sample=o1.wav\n<region> sample=o2.wav\n");
    // The path repeats Data although this file already lies in Data. Nothing exists at
    // Data/Data/inner.sfz, so it is found from the main file's folder.
    writeText(folder.child("Data/outer.sfz"), "sample=outer.wav\n#include \"Data/inner.sfz\"\nhivel=90\n");
    writeText(folder.child("Data/inner.sfz"), "lokey=40\n");
    writeText(folder.child("Data/group.sfz"), "<group> volume=-6\n#include \"Data/opens.sfz\"\n");
    // A directive is recognised at the start of a line, after blanks or right behind a header's
    // ">", and it ends the value in front of it: "Soft Layer #include" leaves "Soft Layer", and
    // "#define $NUM 01 #include" defines just 01. Inside a word, as in "c#4", the "#" is ordinary
    // text.
    const Case cases[] = {
        // A region's sample and keys brought in by the file it includes.
        { "<region>\n#include \"Data/a.sfz\"\n<region> sample=b.wav",
          { { { "key", "60" }, { "sample", "a.wav" } }, { { "sample", "b.wav" } } } },
        { "<region> lovel=5\n#include \"Data/a.sfz\"\nhivel=7",
          { { { "hivel", "7" }, { "key", "60" }, { "lovel", "5" }, { "sample", "a.wav" } } } },
        // Regions opened in the included file: the last one goes on in the including file.
        { "<group> pan=10\n#include \"Data/opens.sfz\"\nkey=64\n<region> sample=p.wav",
          { { { "pan", "10" }, { "sample", "o1.wav" } }, { { "key", "64" }, { "pan", "10" }, { "sample", "o2.wav" } },
            { { "pan", "10" }, { "sample", "p.wav" } } } },
        // Nested, with the group header of the middle file applying to the innermost regions.
        { "<region>\n#include \"Data/outer.sfz\"\n#include \"Data/group.sfz\"",
          { { { "hivel", "90" }, { "lokey", "40" }, { "sample", "outer.wav" } },
            { { "sample", "o1.wav" }, { "volume", "-6" } }, { { "sample", "o2.wav" }, { "volume", "-6" } } } },
        // Directives after leading blanks.
        { "  \t#define $NUM 61\n<region>\n   #include \"Data/n.sfz\"", { { { "key", "61" }, { "sample", "n61.wav" } } } },
        // Directives after a header or an opcode on the same line.
        { "<region> #define $NUM 01 #include \"Data/n.sfz\"\n<region> #define $NUM 02 #include \"Data/n.sfz\"",
          { { { "key", "01" }, { "sample", "n01.wav" } }, { { "key", "02" }, { "sample", "n02.wav" } } } },
        { "<group> group_label=Soft Layer #include \"Data/opens.sfz\"",
          { { { "group_label", "Soft Layer" }, { "sample", "o1.wav" } }, { { "group_label", "Soft Layer" }, { "sample", "o2.wav" } } } },
        { "#define $NUM 7 #define $NUM 8\n<region>#include \"Data/n.sfz\"", { { { "key", "8" }, { "sample", "n8.wav" } } } },
        // Opcodes after the quoted path are read after the included text.
        { "<region> #define $NUM 03 #include \"Data/n.sfz\" hivel=$NUM <region> sample=z.wav",
          { { { "hivel", "03" }, { "key", "03" }, { "sample", "n03.wav" } }, { { "sample", "z.wav" } } } },
        // A "#" inside a word stays part of the value.
        { "<region> sample=c#include.wav key=c#4", { { { "key", "c#4" }, { "sample", "c#include.wav" } } } },
    };
    for (const auto& c : cases)
    {
        const auto p = parseText(folder, c.main);
        ASSERT_EQ(p.code, LoadError::ok) << c.main;
        std::vector<Opcodes> regions;
        for (const auto& r : p.document.regions)
            regions.push_back(toStd(r.opcodes));
        // Comparing whole vectors checks number, order and contents of the regions at once.
        EXPECT_EQ(regions, c.regions) << c.main;
        EXPECT_TRUE(p.document.warnings.isEmpty()) << c.main << ": " << p.document.warnings.joinIntoString("|");
    }
}

// keyOffset is twelve times the octave offset plus the note offset, limited to -127..127: octave
// -1 and note +2 give -12 + 2 = -10. In the fourth case 3 + 12 = 15 holds for two regions, then
// note -4 with the octave kept gives -4 + 12 = 8. "junk" counts as 0, and the oversized octave
// numbers must end at the limits instead of overflowing.
TEST(SfzParser, NoteAndOctaveOffsetsFromTheControlHeader)
{
    struct Case
    {
        const char* text;
        std::vector<int> keyOffsets; // of the regions in order
    };
    const Case cases[] = {
        { "<region> sample=a.wav", { 0 } },
        { "<control> note_offset=20\n<global> volume=1\n<region> sample=a.wav", { 20 } },
        { "<control> octave_offset=-1 note_offset=+2\n<region> sample=a.wav", { -10 } },
        // A later control header's value replaces the earlier one; one without it keeps it.
        { "<control> note_offset=3 octave_offset=1\n<region> sample=a.wav\n<control> default_path=x/\n<region> sample=b.wav\n"
          "<control> note_offset=-4\n<region> sample=c.wav",
          { 15, 15, 8 } },
        // Only the control header sets them.
        { "<global> note_offset=12\n<region> sample=a.wav octave_offset=2", { 0 } },
        { "<control> note_offset=junk octave_offset=99999999999999999999\n<region> sample=a.wav", { 127 } },
        { "<control> octave_offset=-99999999999999999999\n<region> sample=a.wav", { -127 } },
    };
    TempFolder folder;
    for (const auto& c : cases)
    {
        const auto p = parseText(folder, c.text);
        ASSERT_EQ(p.code, LoadError::ok) << c.text;
        std::vector<int> offsets;
        for (const auto& r : p.document.regions)
        {
            offsets.push_back(r.keyOffset);
            // Under a control header the two names must not turn up as region opcodes, hence 0. In
            // the case that starts with a global header they are ordinary opcodes, one inherited
            // and one the region's own, hence 2.
            EXPECT_EQ(r.opcodes.count("note_offset") + r.opcodes.count("octave_offset"),
                      juce::String(c.text).startsWith("<global>") ? 2u : 0u) << c.text;
        }
        EXPECT_EQ(offsets, c.keyOffsets) << c.text;
    }
}

TEST(SfzParser, IncludesInsideADocumentTree)
{
    TempFolder folder;
    writeText(folder.child("x.sfz"), "<region> sample=x.wav");
    // "../x.sfz" is allowed here, because from sub it leads to the root of the tree and no higher.
    writeText(folder.child("sub/inc.sfz"), "<region> sample=inc.wav\n#include \"../x.sfz\"\n#include \"deeper/d.sfz\"");
    writeText(folder.child("sub/deeper/d.sfz"), "<region> sample=d.wav");
    // The same path written in the main file would climb above the root. It is reported as not
    // found, although x.sfz does lie in the root itself.
    writeText(folder.child("main.sfz"), "#include \"../x.sfz\"\n#include \"sub/inc.sfz\"\n<region> sample=main.wav");
    ScopedResolver resolver(std::make_unique<FolderTreeResolver>(folder.get()));

    SfzDocument doc;
    ASSERT_EQ(SfzParser::load(FolderTreeResolver::reference("main.sfz"), doc), LoadError::ok);
    EXPECT_EQ(doc.warnings, juce::StringArray("#include nao encontrado: ../x.sfz"));
    ASSERT_EQ(doc.regions.size(), 4u);
    const char* samples[] = { "inc.wav", "x.wav", "d.wav", "main.wav" };
    // Relative to the root of the tree, with an empty string for the root. Each entry is the
    // folder of the file holding the region, so x.wav has "" although it was included from sub.
    const char* treeDirs[] = { "sub", "", "sub/deeper", "" };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(doc.regions[i].opcodes.at("sample"), samples[i]);
        EXPECT_EQ(doc.regions[i].treeDirectory, treeDirs[i]) << i;
        EXPECT_EQ(doc.regions[i].treeBookmark, "tree");
        EXPECT_EQ(doc.regions[i].baseDirectory, "");
    }
}

TEST(SfzParser, IncludeOfAFileStillBeingReadIsRefused)
{
    TempFolder folder;
    // Fuzz find: six includes of a file that includes the main file again, around 140 regions
    // of the main file's own, stacked up to the depth limit ~36,000 regions (10-17 s a load in
    // the fuzzing build). Each file of a cycle is now read once.
    writeText(folder.child("inc.sfz"), "<region> sample=inc.wav\n#include \"main.sfz\"\n");
    // inc.sfz is read six times, as it is finished each time before the next include; what gets
    // refused is main.sfz, which is still open. That makes 6 + 140 = 146 regions and six warnings.
    juce::String main = juce::String::repeatedString("#include \"inc.sfz\"\n", 6);
    // The remainder keeps the keys within 0..127.
    for (int i = 0; i < 140; ++i)
        main << "<region> sample=a.wav key=" << (i % 128) << "\n";
    const auto p = parseText(folder, main);
    ASSERT_EQ(p.code, LoadError::ok);
    EXPECT_EQ(p.document.regions.size(), 146u);
    // trimEnd removes the last line break, from which fromLines would make an empty seventh entry.
    EXPECT_EQ(p.document.warnings, juce::StringArray::fromLines(juce::String::repeatedString(
                                       "#include recursivo ignorado: main.sfz\n", 6).trimEnd()));

    // Inside a document tree too, and through a folder above.
    writeText(folder.child("sub/self.sfz"), "<region> sample=s.wav\n#include \"../top.sfz\"\n");
    writeText(folder.child("top.sfz"), "#include \"sub/self.sfz\"\n#include \"sub/self.sfz\"\n");
    ScopedResolver resolver(std::make_unique<FolderTreeResolver>(folder.get()));
    // The same files are loaded by plain path and through the tree. In both, "../top.sfz" seen
    // from sub has to be recognised as the open top.sfz, while the warning quotes the path as it
    // was written. self.sfz is closed between its two includes, so it gives two regions.
    for (const auto& reference : { FileReference(folder.child("top.sfz")), FolderTreeResolver::reference("top.sfz") })
    {
        SfzDocument doc;
        ASSERT_EQ(SfzParser::load(reference, doc), LoadError::ok);
        EXPECT_EQ(doc.regions.size(), 2u);
        EXPECT_EQ(doc.warnings, juce::StringArray({ "#include recursivo ignorado: ../top.sfz",
                                                    "#include recursivo ignorado: ../top.sfz" }));
    }
}

TEST(SfzParser, IncludeFloodsStopAtTheFileLimit)
{
    TempFolder folder;
    writeText(folder.child("a.sfz"), "<region> sample=a.wav\n");
    // The limit counts reads, not different files, so including one small file over and over
    // reaches it too. The 100 includes beyond it add no regions and share a single warning instead
    // of one each.
    const auto p = parseText(folder, juce::String::repeatedString("#include \"a.sfz\"\n", SfzParser::maxIncludeFiles + 100));
    ASSERT_EQ(p.code, LoadError::ok);
    EXPECT_EQ(p.document.regions.size(), static_cast<size_t>(SfzParser::maxIncludeFiles));
    EXPECT_EQ(p.document.warnings, juce::StringArray("#include ignorado (limite de arquivos incluidos): a.sfz"));
}

TEST(SfzParser, IncludeNotBesideTheIncludingFileIsFoundFromTheMainFolder)
{
    TempFolder folder;
    // Real instruments write include paths relative to the main file, also inside included files.
    writeText(folder.child("Programs/piano.sfz"), "#include \"Common/env.sfz\"\n<region> sample=p.wav\n");
    writeText(folder.child("Common/env.sfz"), "<group> ampeg_release=0.5\n");
    writeText(folder.child("Programs/Local/only.sfz"), "<region> sample=local.wav\n");
    // Local/only.sfz lies beside this file under Programs and not under the main folder;
    // Nowhere/x.sfz exists in neither place, so it must fail after both have been tried.
    writeText(folder.child("Programs/organ.sfz"), "#include \"Local/only.sfz\"\n#include \"Nowhere/x.sfz\"\n");
    writeText(folder.child("main.sfz"), "#include \"Programs/piano.sfz\"\n#include \"Programs/organ.sfz\"\n");

    ScopedResolver resolver(std::make_unique<FolderTreeResolver>(folder.get()));
    for (const auto& reference : { FileReference(folder.child("main.sfz")), FolderTreeResolver::reference("main.sfz") })
    {
        SfzDocument doc;
        ASSERT_EQ(SfzParser::load(reference, doc), LoadError::ok);
        ASSERT_EQ(doc.regions.size(), 2u);
        EXPECT_EQ(doc.regions[0].opcodes.at("ampeg_release"), "0.5");
        EXPECT_EQ(doc.regions[1].opcodes.at("sample"), "local.wav");
        EXPECT_EQ(doc.warnings, juce::StringArray("#include nao encontrado: Nowhere/x.sfz"));
    }

    // A file beside the including one comes first.
    writeText(folder.child("Programs/Common/env.sfz"), "<group> ampeg_release=2\n");
    SfzDocument doc;
    ASSERT_EQ(SfzParser::load(FileReference(folder.child("main.sfz")), doc), LoadError::ok);
    EXPECT_EQ(doc.regions[0].opcodes.at("ampeg_release"), "2");
    // The region comes from Programs/piano.sfz, yet mainDirectory names the folder of the file the
    // load started with.
    EXPECT_EQ(doc.regions[0].mainDirectory, folder.get().getFullPathName());
}

TEST(SfzParser, OversizedTextIsRefused)
{
    TempFolder folder;
    const auto big = folder.child("big.sfz");
    writeText(big, "<region> sample=a.wav\n");
    // Grows the file with zero bytes to one byte past the limit. It still begins with a valid
    // region, so the refusal must come from its size.
    std::filesystem::resize_file(big.getFullPathName().toStdString(), SfzParser::maxTextBytes + 1);
    SfzDocument doc;
    EXPECT_EQ(SfzParser::load(FileReference(big), doc), LoadError::invalidFormat);

    // As an include, the oversized file costs a warning rather than the whole load, and the main
    // file's own region is kept.
    const auto p = parseText(folder, "<region> sample=main.wav\n#include \"big.sfz\"");
    ASSERT_EQ(p.code, LoadError::ok);
    EXPECT_EQ(p.document.regions.size(), 1u);
    EXPECT_EQ(p.document.warnings, juce::StringArray("#include nao encontrado: big.sfz"));
}

TEST(SfzParser, ParseNoteReadsNumbersAndNoteNames)
{
    // A note name gives (octave + 1) * 12 plus its semitone: c4 is 5 * 12 = 60, g9 is 120 + 7 =
    // 127, and g#9 would be 128 and is refused. A "b" after the letter is a flat, so bb4 is 60 +
    // 11 - 1 = 70, while in "b-1" the minus belongs to the octave, giving 11. -1 means no key, and
    // digits too long for an int must end there as well instead of wrapping round to a valid key.
    const std::pair<const char*, int> cases[] = {
        { "c4", 60 },  { "C4", 60 },   { " c4 ", 60 }, { "c#4", 61 }, { "db4", 61 }, { "a-1", 9 },  { "g9", 127 },
        { "bb4", 70 }, { "e#4", 65 },  { "b-1", 11 },  { "cb-1", -1 }, { "g#9", -1 }, { "c", -1 },  { "b", -1 },
        { "h4", -1 },  { "c4x", -1 },  { "", -1 },     { "  ", -1 },  { "60", 60 },  { "0", 0 },   { "127", 127 },
        { "128", -1 }, { "-1", -1 },   { "99999999999999999999999", -1 }, { "c99999999999999999999", -1 },
        { "6 0", -1 }, { "sample", -1 },
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(SfzParser::parseNote(text), key) << text;
}

TEST(SfzParser, NormaliseTreePathDropsStepsAndRefusesClimbingAboveTheRoot)
{
    // An empty string and nullopt differ: "a/.." is the root itself, a valid place, while
    // "a/../../x" uses up its one folder on the first ".." and has nothing left for the second, so
    // it is refused. Backslashes become slashes, and a leading slash, doubled slashes and "."
    // steps disappear.
    const std::pair<const char*, std::optional<juce::String>> cases[] = {
        { "a/./b//c", juce::String("a/b/c") }, { "a\\b\\c.sfz", juce::String("a/b/c.sfz") },
        { "a/../b", juce::String("b") },       { "/sub/x.sfz", juce::String("sub/x.sfz") },
        { "", juce::String() },                { "a/..", juce::String() },
        { "../x", std::nullopt },              { "a/../../x", std::nullopt },
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(SfzParser::normaliseTreePath(path), expected) << path;
}
