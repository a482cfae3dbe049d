#pragma once

#include "formats/LoadRecords.h"
#include "formats/SfzDocument.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mvs
{
// Reads an SFZ definition into flat regions (load) and turns them into an Instrument
// (buildInstrument). One parser per load, on the instrument-loader thread.
class SfzParser
{
public:
    // Hostile-input bounds. Real instruments stay far below every one of them.
    static constexpr std::int64_t maxTextBytes = 16 * 1024 * 1024;      // one file
    static constexpr std::int64_t maxTotalTextBytes = 64 * 1024 * 1024; // all files of one load
    // Per load. A piano whose every region includes its sample lines reads some 4000.
    static constexpr int maxIncludeFiles = 16384;
    static constexpr int maxIncludeDepth = 8;
    static constexpr int maxExpandedLineLength = 1024 * 1024;           // after #define replacement
    static constexpr std::int64_t maxMacroWork = std::int64_t{1} << 27; // bytes scanned by replacement
    static constexpr std::int64_t maxOpcodeEntries = 2 * 1024 * 1024;   // regions + their opcodes
    static constexpr int maxParserWarnings = 10000;

    //==============================================================================
    // Parser
    static LoadError load(const FileReference& reference, SfzDocument& document);

    // MIDI key 0..127 from a number or a note name ("c#4", "db4", "a-1"); -1 when invalid.
    static int parseNote(const juce::String& text);

    // Relative path inside a document tree without empty, "." and ".." steps;
    // nullopt when the path climbs above the tree's root.
    static std::optional<juce::String> normaliseTreePath(const juce::String& path);

    //==============================================================================
    // Builder
    struct FoundSample
    {
        std::unique_ptr<juce::InputStream> stream;
        juce::String key;         // local path, or the document's bookmark inside a tree
        juce::String displayName; // file name as the user knows it
    };

    // Folder listings reused for case-insensitive lookups within one build, by folder path.
    struct FolderListing
    {
        juce::StringArray files, folders; // names of regular files and of subfolders
    };
    using FolderListingCache = std::map<juce::String, FolderListing>;

    static LoadError buildInstrument(const SfzDocument& document, std::int64_t memoryBudget,
                                     std::shared_ptr<Instrument>& out, juce::StringArray& warnings);

    // Whether the region stays; warns once per feature through warnedOnce.
    static bool warnUnsupported(const SfzOpcodeMap& opcodes, juce::StringArray& warnings,
                                std::set<juce::String>& warnedOnce);

    static FoundSample findSample(const SfzRegion& region, const juce::String& sampleValue,
                                  FolderListingCache* cache = nullptr);
    static juce::File findLocalSample(const SfzRegion& region, const juce::String& sampleValue,
                                      FolderListingCache* cache = nullptr);
    // The regular file at relativePath under folder (an absolute path from the root), each
    // step matched exactly first, else by the first listed name equal to it ignoring case.
    static juce::File findFileIgnoringCase(const juce::File& folder, const juce::String& relativePath,
                                           FolderListingCache* cache = nullptr);
    static juce::String findInTree(const SfzRegion& region, const juce::String& relativePath);

    static std::optional<juce::String> getOpcode(const SfzOpcodeMap& opcodes, const juce::String& name);
    static int getNoteOpcode(const SfzOpcodeMap& opcodes, const juce::String& name, int defaultValue);
    static std::int64_t getIntOpcode(const SfzOpcodeMap& opcodes, const juce::String& name, std::int64_t defaultValue);
    static double getFloatOpcode(const SfzOpcodeMap& opcodes, const juce::String& name, double defaultValue);

private:
    static const FolderListing& listFolder(const juce::File& folder, FolderListingCache* cache, FolderListing& scratch);

    enum class Header
    {
        none = 0,
        control = 1,
        global = 2,
        master = 3,
        group = 4,
        region = 5
    };

    explicit SfzParser(SfzDocument& target) : document(target) {}

    void parse(const juce::String& text, const juce::String& baseDir, const juce::String& treeBm,
               const juce::String& treeDir, int depth);
    void flushRegion();
    void parseLine(const juce::String& line);
    void applyHeader(const juce::String& name);
    void storeOpcode(const juce::String& name, const juce::String& value);
    void handleDefine(const juce::String& line);
    // Reads the file a "#include" names; after receives the text that follows its quoted path.
    void handleInclude(const std::string& directive, int depth, std::string& after);
    bool expandMacros(juce::String& line);
    // Finds, checks and reads an included file; identity names it on the include stack.
    bool readIncludeText(const juce::String& includePath, const juce::String& treeBm, juce::String& text,
                         juce::String& includedBase, juce::String& includedTreeDir, juce::String& identity);
    void addWarning(const juce::String& text);

    SfzDocument& document;
    Header header = Header::none;
    SfzOpcodeMap globalOpcodes, masterOpcodes, groupOpcodes, regionOpcodes;
    juce::String defaultPath, baseDirectory, treeBookmark, treeDirectory;
    juce::String mainDirectory;            // local folder of the main file; empty in a tree
    std::vector<juce::String> includeStack; // files being parsed, main first: path or bookmark
    std::map<juce::String, juce::String, SfzByteOrder> defines;
    struct Macro
    {
        std::string name, value;  // UTF-8
        std::uint64_t bytes[4]{}; // the set of byte values in the name
    };
    std::vector<Macro> macroList; // defines in replacement order
    bool macroListStale = false;
    bool regionPending = false;
    int noteOffset = 0, octaveOffset = 0; // from <control>; a later value replaces an earlier one

    // Recorded at the <region> header.
    juce::String regionBaseDirectory, regionTreeBookmark, regionTreeDirectory;

    // Hostile-input accounting for this load.
    int includeFilesRead = 0;
    bool includeLimitWarned = false;
    std::int64_t totalTextBytes = 0;
    std::int64_t macroWork = 0;
    std::int64_t opcodeEntries = 0;
    bool entryLimitHit = false;
};
} // namespace mvs
