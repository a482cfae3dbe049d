// SfzParser's builder half: regions with their opcodes -> a playable mvs::Instrument.
#include "formats/SfzParser.h"

#include "files/BookmarkResolver.h"
#include "files/PathUtils.h"
#include "formats/SampleFileDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace mvs
{
namespace
{
// Below the largest 32-bit int, so a frame count that passes the check in buildInstrument can be
// cast to int for allocate.
constexpr std::int64_t maxSampleFrames = 2147483639;

// What later regions need from a sample that is already decoded. index points into the
// instrument's samples; a negative root key or loop start means the file gave none.
struct DecodedEntry
{
    std::int32_t index = 0;
    std::int32_t rootKey = -1;
    std::int64_t loopStart = -1;
    std::int64_t loopEnd = -1; // frame after the loop
    bool hasLoop() const noexcept { return loopStart >= 0 && loopEnd > loopStart; }
};

// Keys whose decoding already failed in this build, so a sample shared by many regions is
// not read again: the same warning is given as if it had been.
enum class DecodeFailure
{
    invalid,
    readFailed
};

// NaN is tested first because std::clamp would let it through. The clamp keeps the narrowing
// defined, since converting a double beyond float's range is undefined behaviour.
float toFloat(double v)
{
    if (std::isnan(v))
        return 0.0f;
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Repeats are recognised by tag, not by text: after the first "fil" warning, one naming another
// filter type is dropped. Returns true just when the text was added.
bool warnOnce(std::set<juce::String>& warnedOnce, const char* tag, juce::StringArray& warnings, const juce::String& text)
{
    if (warnedOnce.insert(tag).second)
    {
        warnings.add(text);
        return true;
    }
    return false;
}

// Leading white space, optional sign, digits; saturates at the 64-bit range.
std::int64_t leadingInteger(const juce::String& text)
{
    const char* s = text.toRawUTF8();
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f')
        ++s;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // turn a good number into a limit. "12.7" reads as 12, and text without leading digits reads
    // as 0.
    errno = 0;
    const long long v = std::strtoll(s, nullptr, 10);
    if (errno == ERANGE)
        return v < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return v;
}

// An absolute path ignores the folder. A relative one needs an absolute folder, otherwise the
// result is an empty File, which callers then reject with isRegularFile.
juce::File childOf(const juce::String& folder, const juce::String& relative)
{
    if (juce::File::isAbsolutePath(relative))
        return juce::File(relative);
    if (folder.isEmpty() || !juce::File::isAbsolutePath(folder))
        return {};
    return juce::File(folder).getChildFile(relative);
}

// Of an alias pair the first name wins when both are present.
std::optional<juce::String> eitherOpcode(const SfzOpcodeMap& opcodes, const char* first, const char* second)
{
    if (auto v = SfzParser::getOpcode(opcodes, first))
        return v;
    return SfzParser::getOpcode(opcodes, second);
}

// The second name's value serves as the default of the first, so with loop_start=10 and
// loopstart=20 the result is 10, and the fallback is used when both are absent.
std::int64_t eitherInt(const SfzOpcodeMap& opcodes, const char* first, const char* second, std::int64_t fallback)
{
    return SfzParser::getIntOpcode(opcodes, first, SfzParser::getIntOpcode(opcodes, second, fallback));
}

// The prefix selects the amplitude or filter opcodes. Negative times become 0, sustain goes from
// percent to 0..1, and a missing release is 1 ms rather than 0.
void readEnvelope(const SfzOpcodeMap& op, const juce::String& prefix, EnvelopeParams& env)
{
    const auto seconds = [&](const char* stage, double fallback) {
        return toFloat(std::max(0.0, SfzParser::getFloatOpcode(op, prefix + stage, fallback)));
    };
    env.delay = seconds("delay", 0.0);
    env.attack = seconds("attack", 0.0);
    env.hold = seconds("hold", 0.0);
    env.decay = seconds("decay", 0.0);
    env.sustain = toFloat(std::clamp(SfzParser::getFloatOpcode(op, prefix + "sustain", 100.0) / 100.0, 0.0, 1.0));
    env.release = seconds("release", 0.001);
    // Regions from SFZ files use mode 1, while sf2ZoneToRegion sets 0 for both of its envelopes.
    env.decayMode = 1;
}

// Converts one region's opcodes; false when "end" is -1 (the region is dropped).
bool buildRegion(const SfzOpcodeMap& op, int keyOffset, const DecodedEntry& entry, std::int64_t frames, Region& r,
                 juce::StringArray& warnings, std::set<juce::String>& warnedOnce)
{
    // Clamps in 64 bits before narrowing: 300 becomes 127, where a bare cast to 8 bits would give
    // 44.
    const auto clampKey = [](std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 127)); };
    // A key number the file gives, moved by the file's note and octave offsets; -1 when absent
    // or invalid. Defaults that the file does not give (the full keyboard, the sample's own
    // root key, 60) stay where they are.
    const auto fileKey = [&](const char* name) {
        const int key = SfzParser::getNoteOpcode(op, name, -1);
        // The clamp also keeps a moved key from going below 0, where it would be mistaken for an
        // absent one: key 5 with an offset of -12 becomes 0.
        return key >= 0 ? std::clamp(key + keyOffset, 0, 127) : -1;
    };

    // "key" stands in for the low key, the high key and the root, and each specific opcode
    // overrides it. key=60 with lokey=58 gives the range 58 to 60 with root 60.
    const int key = fileKey("key");
    const int loKey = fileKey("lokey"), hiKey = fileKey("hikey"), keyCenter = fileKey("pitch_keycenter");
    r.loKey = clampKey(loKey >= 0 ? loKey : (key >= 0 ? key : 0));
    r.hiKey = clampKey(hiKey >= 0 ? hiKey : (key >= 0 ? key : 127));
    r.loVel = clampKey(SfzParser::getIntOpcode(op, "lovel", 0));
    r.hiVel = clampKey(SfzParser::getIntOpcode(op, "hivel", 127));
    // The root is taken from pitch_keycenter, then key, then the sample file's own root, then 60.
    r.rootKey = keyCenter >= 0 ? keyCenter : (key >= 0 ? key : (entry.rootKey >= 0 ? entry.rootKey : 60));
    r.keytrack = static_cast<std::int32_t>(std::clamp<std::int64_t>(SfzParser::getIntOpcode(op, "pitch_keytrack", 100), -1200, 1200));
    // tune is in cents and transpose in semitones, so tune=-20 with transpose=2 gives 180.
    r.tune = toFloat(SfzParser::getFloatOpcode(op, "tune", 0.0)
                     + static_cast<double>(SfzParser::getIntOpcode(op, "transpose", 0)) * 100.0);

    double volume = std::clamp(SfzParser::getFloatOpcode(op, "volume", 0.0), -144.0, 48.0);
    const double amplitude = SfzParser::getFloatOpcode(op, "amplitude", 100.0);
    // Amplitude is a percentage and is added in decibels after volume has been clamped: 50 adds
    // about -6.02 dB. Zero or less has no logarithm and adds -144 dB instead.
    if (amplitude != 100.0)
        volume += amplitude > 0.0 ? 20.0 * std::log10(amplitude / 100.0) : -144.0;
    r.volumeDb = toFloat(volume);
    r.pan = toFloat(std::clamp(SfzParser::getFloatOpcode(op, "pan", 0.0) / 100.0, -1.0, 1.0));
    r.ampVelTrack = toFloat(std::clamp(SfzParser::getFloatOpcode(op, "amp_veltrack", 100.0), -100.0, 100.0));

    const auto filterType = SfzParser::getOpcode(op, "fil_type");
    // A missing type counts as low-pass. Any other type leaves cutoff and resonance at the
    // Region's defaults, though the filter envelope is still read below.
    if (!filterType.has_value() || filterType->startsWith("lpf"))
    {
        r.cutoff = toFloat(std::clamp(SfzParser::getFloatOpcode(op, "cutoff", 20000.0), 20.0, 20000.0));
        r.resonanceDb = toFloat(std::clamp(SfzParser::getFloatOpcode(op, "resonance", 0.0), 0.0, 40.0));
    }
    else
    {
        warnOnce(warnedOnce, "fil", warnings, "Tipo de filtro '" + *filterType + "' nao suportado (apenas low-pass).");
    }

    readEnvelope(op, "ampeg_", r.ampEnv);
    readEnvelope(op, "fileg_", r.filterEnv);
    r.filterEnvDepth = toFloat(std::clamp(SfzParser::getFloatOpcode(op, "fileg_depth", 0.0), -12000.0, 12000.0));

    // This and the loop clamp below need frames to be at least 1, because their upper bound is
    // frames - 1. Stopping there leaves one frame to play even for a huge offset.
    r.start = std::clamp<std::int64_t>(SfzParser::getIntOpcode(op, "offset", 0), 0, frames - 1);
    // The file's end is the last frame played, while Region::end is the frame after it: end=999
    // gives 1000. The default -2 cannot be confused with -1, which drops the region, and other
    // negative values play to the end of the sample.
    const auto end = SfzParser::getIntOpcode(op, "end", -2);
    if (end == -1)
        return false;
    if (end >= 0)
        r.end = std::max(std::min(end, frames - 1) + 1, r.start + 1);
    else
        r.end = frames;

    // Without a loop mode the sample file's own loop decides. An explicit value other than the two
    // loop modes turns looping off, even if the file has a loop, and the loop points are then not
    // read.
    const auto mode = eitherOpcode(op, "loop_mode", "loopmode");
    bool readLoop = false;
    if (!mode.has_value() || mode->isEmpty())
    {
        r.loopMode = entry.hasLoop() ? LoopMode::continuous : LoopMode::none;
        readLoop = r.loopMode != LoopMode::none;
    }
    else if (*mode == "loop_continuous")
    {
        r.loopMode = LoopMode::continuous;
        readLoop = true;
    }
    else if (*mode == "loop_sustain")
    {
        r.loopMode = LoopMode::sustain;
        readLoop = true;
    }
    else
    {
        r.loopMode = LoopMode::none;
    }
    if (readLoop)
    {
        const auto loopStart = eitherInt(op, "loop_start", "loopstart", entry.hasLoop() ? entry.loopStart : 0);
        r.loopStart = std::clamp<std::int64_t>(loopStart, 0, frames - 1);
        // loop_end names the last frame inside the loop, whereas the decoded loopEnd is one past
        // it, hence the - 1 here and the + 1 below. A file loop of 100 to 500 passes through as
        // 499 and is stored as 500 again. The outer max keeps at least one frame in the loop if
        // the points are reversed.
        const auto loopLast = eitherInt(op, "loop_end", "loopend", entry.hasLoop() ? entry.loopEnd - 1 : frames - 1);
        r.loopEnd = std::max(std::min(loopLast, frames - 1) + 1, r.loopStart + 1);
    }

    // Both numbers are 0 when the file gives none. Values are converted modulo 2^32, so group=-1
    // is stored as 4294967295.
    r.group = static_cast<std::uint32_t>(SfzParser::getIntOpcode(op, "group", 0));
    r.offBy = static_cast<std::uint32_t>(eitherInt(op, "off_by", "offby", 0));
    return true;
}
} // namespace

//==============================================================================
std::optional<juce::String> SfzParser::getOpcode(const SfzOpcodeMap& opcodes, const juce::String& name)
{
    const auto it = opcodes.find(name);
    if (it == opcodes.end())
        return std::nullopt;
    return it->second;
}

int SfzParser::getNoteOpcode(const SfzOpcodeMap& opcodes, const juce::String& name, int defaultValue)
{
    const auto value = getOpcode(opcodes, name);
    if (!value.has_value())
        return defaultValue;
    // A value that is not a note is treated like a missing one, so callers can pass -1 as the
    // default and test for a negative result.
    const int key = parseNote(*value);
    return key >= 0 ? key : defaultValue;
}

// The default covers a missing opcode only. A value without leading digits gives 0, so hivel with
// unreadable text becomes 0 and not 127.
std::int64_t SfzParser::getIntOpcode(const SfzOpcodeMap& opcodes, const juce::String& name, std::int64_t defaultValue)
{
    const auto value = getOpcode(opcodes, name);
    return value.has_value() ? leadingInteger(*value) : defaultValue;
}

// As with integers, text that is no number reads as 0. The default is used for a missing opcode or
// a result that is not finite.
double SfzParser::getFloatOpcode(const SfzOpcodeMap& opcodes, const juce::String& name, double defaultValue)
{
    const auto value = getOpcode(opcodes, name);
    if (!value.has_value())
        return defaultValue;
    const double v = value->getDoubleValue();
    // "1e999" or "inf" would carry an infinity into the voice's arithmetic.
    return std::isfinite(v) ? v : defaultValue;
}

//==============================================================================
bool SfzParser::warnUnsupported(const SfzOpcodeMap& opcodes, juce::StringArray& warnings, std::set<juce::String>& warnedOnce)
{
    // A false result makes buildInstrument skip the region before its sample is looked up. Each
    // group of opcodes has its own tag, so a load gives at most one warning per kind.
    if (const auto trigger = getOpcode(opcodes, "trigger"))
        if (*trigger != "attack" && *trigger != "first" && *trigger != "legato")
        {
            warnOnce(warnedOnce, "trigger", warnings, "Regioes 'trigger=" + *trigger + "' nao sao suportadas e foram ignoradas.");
            return false;
        }

    // A missing seq_position counts as 1, so plain regions and the first of a sequence both stay.
    if (getIntOpcode(opcodes, "seq_position", 1) >= 2)
    {
        warnOnce(warnedOnce, "seq", warnings, "Round-robin (seq_position) nao suportado: apenas a primeira variacao e usada.");
        return false;
    }

    const double loRand = getFloatOpcode(opcodes, "lorand", 0.0);
    const double hiRand = getFloatOpcode(opcodes, "hirand", 1.0);
    // Acts as if the random draw were always 0.5, with the upper bound excluded. Of two layers
    // 0..0.5 and 0.5..1 just the second passes, so adjoining layers never sound together or leave
    // a gap.
    if (!(loRand <= 0.5 && 0.5 < hiRand))
    {
        warnOnce(warnedOnce, "rand", warnings, "Camadas aleatorias (lorand/hirand) nao suportadas: apenas uma camada e usada.");
        return false;
    }

    // The warning is given even when the region is kept. Notes are compared after parsing, so a
    // note name and a number for the same key match. Without sw_default no articulation is chosen
    // and the region is dropped.
    if (const auto swLast = getOpcode(opcodes, "sw_last"))
    {
        warnOnce(warnedOnce, "sw", warnings, "Keyswitches nao suportados: apenas a articulacao padrao (sw_default) e usada.");
        const auto swDefault = getOpcode(opcodes, "sw_default");
        if (!swDefault.has_value() || parseNote(*swLast) != parseNote(*swDefault))
            return false;
    }

    for (const auto& [name, value] : opcodes)
    {
        const bool isLo = name.startsWith("locc");
        const bool isHi = name.startsWith("hicc");
        if (!isLo && !isHi)
            continue;
        const auto controller = leadingInteger(name.substring(4));
        // Conditions are tested once, at load, against fixed controller values: 100 for CC 7, 64
        // for CC 10, 127 for CC 11 and 0 for the rest. So locc64=64 drops the region, since 0 is
        // below 64, while hicc64=63 keeps it.
        const std::int64_t state = controller == 7 ? 100 : controller == 10 ? 64 : controller == 11 ? 127 : 0;
        const auto bound = leadingInteger(value);
        if ((isLo && bound > state) || (isHi && bound < state))
        {
            warnOnce(warnedOnce, "cc", warnings, "Regioes condicionadas a controladores (locc/hicc) usam o estado padrao dos CCs.");
            return false;
        }
    }
    return true;
}

//==============================================================================
const SfzParser::FolderListing& SfzParser::listFolder(const juce::File& folder, FolderListingCache* cache,
                                                     FolderListing& scratch)
{
    const auto fill = [&folder](FolderListing& listing) {
        for (const auto& child : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        {
            if (child.isDirectory())
                listing.folders.add(child.getFileName());
            else if (isRegularFile(child))
                listing.files.add(child.getFileName());
        }
    };
    // Without a cache the returned reference points at the caller's scratch and is overwritten by
    // the next call that uses it. With one it points into the map, whose elements stay put when
    // other folders are added.
    if (cache == nullptr)
    {
        scratch = {};
        fill(scratch);
        return scratch;
    }
    const auto key = folder.getFullPathName();
    auto it = cache->find(key);
    if (it == cache->end())
    {
        // An empty or unreadable folder is stored too, so its failed lookup does not read the disk
        // again during this build.
        FolderListing fresh;
        fill(fresh);
        it = cache->emplace(key, std::move(fresh)).first;
    }
    return it->second;
}

juce::File SfzParser::findFileIgnoringCase(const juce::File& folder, const juce::String& relativePath,
                                           FolderListingCache* cache)
{
    const auto path = relativePath.replaceCharacter('\\', '/');
    // An absolute path is walked from the root and the given folder is ignored. Otherwise the walk
    // needs an existing folder, and an empty File ends it here.
    auto current = juce::File::isAbsolutePath(path) ? juce::File("/") : folder;
    if (current.getFullPathName().isEmpty() || !current.isDirectory())
        return {};

    // Empty parts and "." are removed first, so "a//./b.wav" becomes the two steps a and b.wav,
    // and the last index is sure to be the file name.
    juce::StringArray steps;
    steps.addTokens(path, "/", "");
    steps.removeEmptyStrings();
    steps.removeString(".");
    if (steps.isEmpty())
        return {};

    FolderListing scratch;
    for (int i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        const bool last = i == steps.size() - 1;
        // A parent step may occur inside the path but cannot end it, because the result must be a
        // file.
        if (step == "..")
        {
            if (last)
                return {};
            current = current.getParentDirectory();
            continue;
        }
        // The exact name first; otherwise the first entry of the listing equal ignoring case.
        const auto exact = current.getChildFile(step);
        // Inner steps must be folders and the last a regular file. An exact name of the wrong kind
        // does not match and goes on to the listing, which is searched by the same kind.
        if (last ? isRegularFile(exact) : exact.isDirectory())
        {
            current = exact;
            continue;
        }
        const auto& listing = listFolder(current, cache, scratch);
        const auto& names = last ? listing.files : listing.folders;
        const auto wanted = step.toLowerCase();
        juce::String match;
        for (const auto& name : names)
        {
            if (name.toLowerCase() == wanted)
            {
                match = name;
                break;
            }
        }
        if (match.isEmpty())
            return {};
        current = current.getChildFile(match);
    }
    // Checked against the disk again, since a cached listing may name a file that has gone since
    // it was read.
    return isRegularFile(current) ? current : juce::File();
}

juce::File SfzParser::findLocalSample(const SfzRegion& region, const juce::String& sampleValue, FolderListingCache* cache)
{
    const auto s = sampleValue.replaceCharacter('\\', '/').trim();
    if (s.isEmpty())
        return {};
    // Tries one folder in a fixed order: default_path plus the value, exact and then ignoring
    // case, followed by the value alone in the same two ways. Absolute values skip default_path.
    const auto lookIn = [&](const juce::String& folderPath) -> juce::File {
        // A folder path that is not absolute becomes an empty File, which findFileIgnoringCase
        // rejects unless the value itself is absolute.
        const auto folder = juce::File::isAbsolutePath(folderPath) ? juce::File(folderPath) : juce::File();
        if (region.defaultPath.isNotEmpty() && !juce::File::isAbsolutePath(s))
        {
            const auto relative = region.defaultPath + "/" + s;
            if (const auto a = childOf(folderPath, relative); isRegularFile(a))
                return a;
            if (const auto a2 = findFileIgnoringCase(folder, relative, cache); isRegularFile(a2))
                return a2;
        }
        if (const auto b = childOf(folderPath, s); isRegularFile(b))
            return b;
        return findFileIgnoringCase(folder, s, cache);
    };

    // Beside the file that holds the region first; then, as real instruments write their
    // paths, relative to the main file's folder.
    if (const auto found = lookIn(region.baseDirectory); isRegularFile(found))
        return found;
    if (region.mainDirectory.isNotEmpty() && region.mainDirectory != region.baseDirectory)
        return lookIn(region.mainDirectory);
    return {};
}

juce::String SfzParser::findInTree(const SfzRegion& region, const juce::String& relativePath)
{
    // A path that cannot be normalised gives an empty bookmark, the same result as a missing
    // resolver, so findSample needs a single test for failure.
    const auto normalised = normaliseTreePath(relativePath);
    if (!normalised.has_value())
        return {};
    if (auto resolver = getBookmarkResolver())
        return resolver->findChild(region.treeBookmark, *normalised);
    return {};
}

// Three outcomes are possible: no key when nothing was found, a key without a stream when the
// sample was found but could not be opened, or both. The caller owns the stream.
SfzParser::FoundSample SfzParser::findSample(const SfzRegion& region, const juce::String& sampleValue, FolderListingCache* cache)
{
    FoundSample found;
    if (region.treeBookmark.isEmpty())
    {
        const auto p = findLocalSample(region, sampleValue, cache);
        if (!isRegularFile(p))
            return found;
        found.key = p.getFullPathName();
        found.displayName = fileNamePart(found.key);
        auto stream = std::make_unique<juce::FileInputStream>(p);
        if (stream->openedOk())
            found.stream = std::move(stream);
        return found;
    }

    auto resolver = getBookmarkResolver();
    if (resolver == nullptr)
        return found;
    const auto s = sampleValue.replaceCharacter('\\', '/').trim();
    juce::String bookmark;
    // The same preference as for local files: default_path first, then the value alone. There is
    // no second search from the main file's folder here.
    if (region.defaultPath.isNotEmpty())
        bookmark = findInTree(region, region.treeDirectory + "/" + region.defaultPath + "/" + s);
    if (bookmark.isEmpty())
        bookmark = findInTree(region, region.treeDirectory + "/" + s);
    if (bookmark.isEmpty())
        return found;
    found.key = bookmark;
    const int slash = s.lastIndexOfChar('/');
    found.displayName = slash < 0 ? s : s.substring(slash + 1);
    found.stream = resolver->createInputStream(bookmark);
    return found;
}

//==============================================================================
LoadError SfzParser::buildInstrument(const SfzDocument& document, std::int64_t memoryBudget,
                                     std::shared_ptr<Instrument>& out, juce::StringArray& warnings)
{
    // Cleared first and assigned just before returning ok, so the early returns below leave the
    // caller with no half-built instrument.
    out.reset();
    try
    {
        auto instrument = std::make_shared<Instrument>();
        auto name = document.source.displayName();
        // Cuts at the last dot only, so "Piano.v2.sfz" becomes "Piano.v2". The local path is used
        // when the source has no display name.
        if (name.containsChar('.'))
            name = name.upToLastOccurrenceOf(".", false, false);
        if (name.isEmpty() && document.sfzPath.isNotEmpty())
            name = juce::File(document.sfzPath).getFileNameWithoutExtension();
        instrument->name = name;
        instrument->sourcePath = document.sfzPath.isNotEmpty() ? document.sfzPath : document.source.bookmark;
        instrument->file = document.source;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        // Samples are keyed by full path or bookmark, so regions that share a file share one
        // decoded copy.
        std::map<juce::String, DecodedEntry> decoded;       // sample key -> decoded sample
        std::map<juce::String, DecodeFailure> failedKeys;   // sample key -> how it failed
        std::map<juce::String, juce::String> localLookups;  // folder + default_path + value -> path
        FolderListingCache listings;
        std::set<juce::String> warnedOnce;
        std::vector<int> scratch;
        std::int32_t tried = 0, failures = 0;
        std::int64_t bytesDecoded = 0;

        // Every failure is counted, but those marked as limited add their text only while the
        // count is at most 5. The total after the loop reports the rest in one line.
        const auto fail = [&](const juce::String& text, bool limited) {
            ++failures;
            if (!limited || failures <= 5)
                warnings.add(text);
        };

        for (const auto& sfzRegion : document.regions)
        {
            // Checked once per region, so a cancelled load still finishes the sample it is
            // decoding.
            if (juce::Thread::currentThreadShouldExit())
                return LoadError::cancelled;

            const auto& op = sfzRegion.opcodes;
            const auto sampleValue = getOpcode(op, "sample");
            if (!sampleValue.has_value() || sampleValue->isEmpty())
                continue;
            if (sampleValue->startsWithChar('*'))
            {
                warnOnce(warnedOnce, "gen", warnings, "Geradores internos (" + *sampleValue + ") nao sao suportados.");
                continue;
            }
            if (!warnUnsupported(op, warnings, warnedOnce))
                continue;
            // Counts regions that passed all filters above. The final result compares it with
            // failures, so skipped regions must not be included.
            ++tried;

            // Resolve the sample's key first: a key already decoded needs no stream.
            FoundSample found;
            juce::String key, displayName;
            if (sfzRegion.treeBookmark.isEmpty())
            {
                // The newlines keep the three parts apart: without them, folder "a" with value
                // "bc" and folder "ab" with value "c" could produce the same lookup text.
                const auto lookup = sfzRegion.baseDirectory + "\n" + sfzRegion.defaultPath + "\n" + *sampleValue;
                auto it = localLookups.find(lookup);
                if (it == localLookups.end())
                {
                    const auto p = findLocalSample(sfzRegion, *sampleValue, &listings);
                    // A failed search is stored as an empty path, so later regions with the same
                    // value go straight to the not-found warning.
                    it = localLookups.emplace(lookup, isRegularFile(p) ? p.getFullPathName() : juce::String()).first;
                }
                key = it->second;
                displayName = fileNamePart(key);
                // A stream is opened only for a file not seen before. If opening fails the key is
                // cleared, which reports the sample as not found and leaves it out of failedKeys.
                if (key.isNotEmpty() && decoded.count(key) == 0 && failedKeys.count(key) == 0)
                {
                    auto stream = std::make_unique<juce::FileInputStream>(juce::File(key));
                    if (stream->openedOk())
                        found.stream = std::move(stream);
                    else
                        key = {};
                }
            }
            else
            {
                // Tree lookups are not cached here: the stream is opened for each region and is
                // dropped unused if the key turns out to be decoded already.
                found = findSample(sfzRegion, *sampleValue);
                key = found.stream != nullptr ? found.key : juce::String();
                displayName = found.displayName;
            }

            if (key.isEmpty())
            {
                fail("Sample nao encontrado: " + *sampleValue, true);
                continue;
            }

            auto entryIt = decoded.find(key);
            if (entryIt == decoded.end())
            {
                // Must come before decoding, because a key that failed earlier arrives here
                // without a stream when the sample is local.
                if (const auto failed = failedKeys.find(key); failed != failedKeys.end())
                {
                    if (failed->second == DecodeFailure::invalid)
                        fail("Sample invalido ou formato nao suportado: " + displayName, true);
                    else
                        fail("Falha ao ler o sample: " + displayName, false);
                    continue;
                }

                SampleFileDecoder decoder(formats);
                if (!decoder.open(std::move(found.stream)))
                {
                    failedKeys[key] = DecodeFailure::invalid;
                    fail("Sample invalido ou formato nao suportado: " + displayName, true);
                    continue;
                }

                const auto bytes = decoder.bytesNeeded();
                // Tested before allocation, so the budget is not exceeded even briefly. One sample
                // over the limit ends the whole load, and a budget of 0 or less means no limit.
                // With 100 bytes allowed and 80 used, a sample needing 30 gives tooLarge.
                if (decoder.frames() >= maxSampleFrames || (memoryBudget > 0 && bytesDecoded + bytes > memoryBudget))
                    return LoadError::tooLarge;

                Sample sample;
                sample.name = displayName;
                sample.sampleRate = decoder.sampleRate();
                // Any exception from the allocation, not just bad_alloc, is reported as lack of
                // memory.
                try
                {
                    sample.allocate(decoder.storesFloat(), decoder.channels(), static_cast<int>(decoder.frames()));
                }
                catch (...)
                {
                    return LoadError::outOfMemory;
                }

                // On failure the local sample is discarded before it joins the instrument, so the
                // indices stay without gaps and its bytes are not charged to the budget.
                if (!decoder.decode(sample, scratch))
                {
                    failedKeys[key] = DecodeFailure::readFailed;
                    fail("Falha ao ler o sample: " + displayName, false);
                    continue;
                }

                bytesDecoded += bytes;
                DecodedEntry entry;
                // Taken before the push, so it is the position the sample will get. Regions keep
                // an index because the vector may move its elements as it grows.
                entry.index = static_cast<std::int32_t>(instrument->samples.size());
                entry.rootKey = decoder.rootKey();
                entry.loopStart = decoder.loopStart();
                entry.loopEnd = decoder.loopEnd();
                instrument->samples.push_back(std::move(sample));
                entryIt = decoded.emplace(key, entry).first;
            }

            const auto& entry = entryIt->second;
            Region region;
            region.sampleIndex = entry.index;
            const std::int64_t frames = instrument->samples[static_cast<size_t>(entry.index)].frames;
            // A region dropped by end=-1 counts neither as a failure nor as a region, and its
            // decoded sample stays in the instrument.
            if (buildRegion(op, sfzRegion.keyOffset, entry, frames, region, warnings, warnedOnce))
                instrument->regions.push_back(region);
        }

        if (failures > 5)
            warnings.add(juce::String(failures - 5) + " outros samples nao encontrados.");

        instrument->finalizeRegions();
        // sampleMissing means that every region tried had a failing sample. If none was tried, or
        // some decoded but their regions were dropped, the result is noSamples.
        if (instrument->regions.empty() || instrument->samples.empty())
            return tried > 0 && failures >= tried ? LoadError::sampleMissing : LoadError::noSamples;

        out = std::move(instrument);
        return LoadError::ok;
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory outside Sample::allocate, for example while a list grows, ends
        // here with the same code.
        out.reset();
        return LoadError::outOfMemory;
    }
}
} // namespace mvs
