#include "formats/SfzParser.h"

#include "files/BookmarkResolver.h"
#include "files/PathUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

namespace mvs
{
namespace
{
// The parser scans UTF-8 bytes: every delimiter it looks for is ASCII, so cuts never
// split a multi-byte character, and no index lookup walks a juce::String.
bool isSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string& s, size_t from, size_t to)
{
    while (from < to && isSpace(s[from]))
        ++from;
    while (to > from && isSpace(s[to - 1]))
        --to;
    return s.substr(from, to - from);
}

std::string trimmed(const std::string& s) { return trimmed(s, 0, s.size()); }

juce::String toJuce(const std::string& s) { return juce::String::fromUTF8(s.data(), static_cast<int>(s.size())); }

bool startsWithIgnoringCase(const std::string& s, size_t at, const char* prefix)
{
    for (size_t i = 0; prefix[i] != 0; ++i)
    {
        if (at + i >= s.size())
            return false;
        const char c = s[at + i] >= 'A' && s[at + i] <= 'Z' ? static_cast<char>(s[at + i] - 'A' + 'a') : s[at + i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool startsWithIgnoringCase(const std::string& s, const char* prefix) { return startsWithIgnoringCase(s, 0, prefix); }

// A leading quote removed, and then the last character too when it is a quote.
std::string unquoted(std::string s)
{
    if (!s.empty() && (s.front() == '"' || s.front() == '\''))
    {
        s.erase(0, 1);
        if (!s.empty() && (s.back() == '"' || s.back() == '\''))
            s.pop_back();
    }
    return s;
}

std::string replaceAll(std::string s, char from, char to)
{
    for (auto& c : s)
        if (c == from)
            c = to;
    return s;
}

// Removes comments, reading left to right: "//" outside a block comment ends the line (its
// line end stays), "/*" outside a line comment opens a block comment that becomes one space
// (an unterminated one swallows the rest of the text). So a "//*****" banner stays a line
// comment. A closing marker must begin two characters after its opener.
std::string withoutComments(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    const size_t size = text.size();
    while (pos < size)
    {
        if (text[pos] == '/' && pos + 1 < size && text[pos + 1] == '/')
        {
            while (pos < size && text[pos] != '\n' && text[pos] != '\r')
                ++pos;
            continue;
        }
        if (text[pos] == '/' && pos + 1 < size && text[pos + 1] == '*')
        {
            out.push_back(' ');
            const auto close = text.find("*/", pos + 2);
            if (close == std::string::npos)
                break;
            pos = close + 2;
            continue;
        }
        out.push_back(text[pos++]);
    }
    return out;
}

// Reads at most limit bytes; false when the stream holds more (or fails).
bool readBounded(juce::InputStream& stream, std::int64_t limit, juce::MemoryBlock& out)
{
    const auto total = stream.getTotalLength();
    if (total > limit)
        return false;
    juce::MemoryOutputStream sink(out, false);
    const auto copied = sink.writeFromInputStream(stream, limit + 1);
    sink.flush();
    return copied <= limit;
}

// Where the next "#define" or "#include" at or after from begins a word (after white space
// or a header's ">"); the line's size when none does.
size_t nextDirective(const std::string& line, size_t from)
{
    for (auto hash = line.find('#', from); hash != std::string::npos; hash = line.find('#', hash + 1))
    {
        if (hash == 0 || !(isSpace(line[hash - 1]) || line[hash - 1] == '>'))
            continue;
        if (startsWithIgnoringCase(line, hash, "#define") || startsWithIgnoringCase(line, hash, "#include"))
            return hash;
    }
    return line.size();
}

// A leading integer (no digits: 0), held far beyond any key shift so sums cannot overflow.
int offsetValue(const juce::String& text)
{
    constexpr long long limit = 100000;
    const std::string digits = trimmed(text.toStdString());
    const long long v = std::strtoll(digits.c_str(), nullptr, 10); // saturates on overflow
    return static_cast<int>(std::clamp<long long>(v, -limit, limit));
}

juce::String textFromBytes(const juce::MemoryBlock& bytes)
{
    // Honours UTF-8 and UTF-16 byte-order marks; invalid UTF-8 reads as Windows-1252.
    return juce::String::createStringFromData(bytes.getData(), static_cast<int>(bytes.getSize()));
}
} // namespace

//==============================================================================
LoadError SfzParser::load(const FileReference& reference, SfzDocument& document)
{
    try
    {
        if (!reference.existsAsFile())
            return LoadError::fileNotFound;
        auto stream = reference.createInputStream();
        if (stream == nullptr)
            return LoadError::cannotOpen;

        juce::MemoryBlock bytes;
        if (!readBounded(*stream, maxTextBytes, bytes))
            return LoadError::invalidFormat;
        stream.reset();
        const auto text = textFromBytes(bytes);
        bytes.reset();

        document.regions.clear();
        document.warnings.clear();
        document.source = reference;
        document.sfzPath = {};
        if (reference.path.isNotEmpty())
            document.sfzPath = fileFromStoredPath(reference.path).getFullPathName();

        SfzParser parser(document);
        parser.totalTextBytes = text.getNumBytesAsUTF8();
        parser.includeStack.push_back(document.sfzPath.isNotEmpty() ? document.sfzPath : reference.bookmark);
        const juce::String baseDir = document.sfzPath.isNotEmpty()
                                         ? juce::File(document.sfzPath).getParentDirectory().getFullPathName()
                                         : juce::String();
        const juce::String treeBm = reference.usesBookmark() ? reference.treeBookmark : juce::String();

        parser.mainDirectory = baseDir;
        if (baseDir.isEmpty() && treeBm.isEmpty())
            document.warnings.add("Pasta do SFZ desconhecida: importe a pasta inteira para que os samples sejam encontrados.");

        parser.parse(text, baseDir, treeBm, {}, 0);
        parser.flushRegion();

        if (parser.entryLimitHit)
        {
            // Far beyond any real instrument: refuse rather than hand over a partial one.
            document.regions.clear();
            return LoadError::invalidFormat;
        }
        if (!document.regions.empty())
            return LoadError::ok;
        if (text.containsIgnoreCase("<region>") || text.containsIgnoreCase("<group>")
            || text.containsIgnoreCase("<global>"))
            return LoadError::noSamples;
        return LoadError::invalidFormat;
    }
    catch (const std::bad_alloc&)
    {
        document.regions.clear();
        return LoadError::outOfMemory;
    }
}

void SfzParser::addWarning(const juce::String& text)
{
    if (document.warnings.size() < maxParserWarnings)
        document.warnings.add(text);
}

void SfzParser::parse(const juce::String& text, const juce::String& baseDir, const juce::String& treeBm,
                      const juce::String& treeDir, int depth)
{
    // This file's folders, recorded into each region at its <region> header.
    baseDirectory = baseDir;
    treeBookmark = treeBm;
    treeDirectory = treeDir;
    const std::string source = withoutComments(text.toStdString());

    size_t pos = 0;
    const size_t size = source.size();
    while (pos <= size)
    {
        size_t end = pos;
        while (end < size && source[end] != '\n' && source[end] != '\r')
            ++end;

        std::string line = source.substr(pos, end - pos);
        if (end < size && source[end] == '\r' && end + 1 < size && source[end + 1] == '\n')
            pos = end + 2;
        else
            pos = end + 1;

        line = trimmed(line);
        if (line.empty())
            continue;

        // Real instruments also write directives after a header or an opcode on the same
        // line ("<region> #define $KEY 60 #include "key.sfz""): each directive runs to the
        // next one, and the text between is read as if it stood on a line of its own.
        size_t from = 0;
        while (from < line.size())
        {
            const auto to = nextDirective(line, from + 1);
            const auto piece = trimmed(line, from, to);
            from = to;
            if (piece.empty())
                continue;
            if (startsWithIgnoringCase(piece, "#define"))
            {
                handleDefine(toJuce(piece));
                continue;
            }
            std::string text = piece;
            if (startsWithIgnoringCase(piece, "#include"))
            {
                text.clear();
                handleInclude(piece, depth, text);
                if (text.empty())
                    continue;
            }

            auto expanded = toJuce(text);
            if (!defines.empty() && text.find('$') != std::string::npos && !expandMacros(expanded))
                continue;
            parseLine(expanded);
        }
    }
}

void SfzParser::handleDefine(const juce::String& lineText)
{
    const std::string rest = trimmed(lineText.toStdString().substr(7));

    std::vector<std::string> tokens;
    std::string current;
    bool inQuote = false;
    for (const char c : rest)
    {
        if (c == '"')
            inQuote = !inQuote;
        if (!inQuote && (c == ' ' || c == '\t'))
        {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
            if (tokens.size() >= 2)
                break;
            continue;
        }
        current.push_back(c);
    }
    if (!current.empty() && tokens.size() < 2)
        tokens.push_back(current);

    if (tokens.size() < 2)
        return;
    const auto name = trimmed(tokens[0]);
    if (name.empty())
        return;
    defines[toJuce(name)] = toJuce(unquoted(trimmed(tokens[1])));
    macroListStale = true;
}

bool SfzParser::expandMacros(juce::String& lineText)
{
    if (macroWork > maxMacroWork)
        return true; // budget spent on hostile input: later lines are taken as written

    const auto byteSet = [](const std::string& text, std::uint64_t (&set)[4]) {
        set[0] = set[1] = set[2] = set[3] = 0;
        for (const char c : text)
        {
            const auto b = static_cast<unsigned char>(c);
            set[b >> 6] |= std::uint64_t{1} << (b & 63);
        }
    };

    if (macroListStale)
    {
        macroList.clear();
        for (const auto& [name, value] : defines)
        {
            Macro m;
            m.name = name.toStdString();
            m.value = value.toStdString();
            byteSet(m.name, m.bytes);
            macroList.push_back(std::move(m));
        }
        macroListStale = false;
    }

    std::string line = lineText.toStdString();
    std::uint64_t lineBytes[4];
    byteSet(line, lineBytes);
    for (const auto& macro : macroList)
    {
        // A name with a byte the line lacks cannot occur in it.
        ++macroWork;
        if ((macro.bytes[0] & ~lineBytes[0]) != 0 || (macro.bytes[1] & ~lineBytes[1]) != 0
            || (macro.bytes[2] & ~lineBytes[2]) != 0 || (macro.bytes[3] & ~lineBytes[3]) != 0)
            continue;
        macroWork += static_cast<std::int64_t>(line.size() + macro.name.size());
        if (macroWork > maxMacroWork)
            break;
        auto hit = line.find(macro.name);
        if (hit == std::string::npos)
            continue;

        std::string replaced;
        replaced.reserve(line.size());
        size_t from = 0;
        while (hit != std::string::npos)
        {
            replaced.append(line, from, hit - from);
            replaced.append(macro.value);
            if (replaced.size() > static_cast<size_t>(maxExpandedLineLength))
                return false;
            from = hit + macro.name.size();
            hit = line.find(macro.name, from);
        }
        replaced.append(line, from, std::string::npos);
        if (replaced.size() > static_cast<size_t>(maxExpandedLineLength))
            return false;
        line = std::move(replaced);
        byteSet(line, lineBytes);
    }
    lineText = toJuce(line);
    return true;
}

void SfzParser::parseLine(const juce::String& lineText)
{
    const std::string line = lineText.toStdString();
    const size_t size = line.size();
    size_t pos = 0;
    while (true)
    {
        while (pos < size && isSpace(line[pos]))
            ++pos;
        if (pos >= size)
            return;

        if (line[pos] == '<')
        {
            const auto close = line.find('>', pos + 1);
            if (close == std::string::npos)
                return;
            const auto name = toJuce(trimmed(line, pos + 1, close)).toLowerCase();
            pos = close + 1;
            flushRegion();
            applyHeader(name);
            continue;
        }

        const auto equals = line.find('=', pos);
        if (equals == std::string::npos)
            return;
        const auto name = toJuce(trimmed(line, pos, equals)).toLowerCase();

        // The value runs to a '<', the line's end, or the last white space before a later
        // '=' (what follows that space names the next opcode); an '=' with no white space
        // before it belongs to the value.
        const size_t valueStart = equals + 1;
        size_t valueEnd = size;
        size_t lastSpace = std::string::npos;
        for (size_t i = valueStart; i < size; ++i)
        {
            const char c = line[i];
            if (c == '<')
            {
                valueEnd = i;
                break;
            }
            if (c == '=' && lastSpace != std::string::npos)
            {
                valueEnd = lastSpace + 1;
                break;
            }
            if (isSpace(c))
                lastSpace = i;
        }
        const auto value = toJuce(trimmed(line, valueStart, valueEnd));
        pos = valueEnd;
        if (name.isNotEmpty())
            storeOpcode(name, value);
    }
}

void SfzParser::applyHeader(const juce::String& name)
{
    if (name == "control")
        header = Header::control;
    else if (name == "global")
    {
        header = Header::global;
        globalOpcodes.clear();
        masterOpcodes.clear();
        groupOpcodes.clear();
    }
    else if (name == "master")
    {
        header = Header::master;
        masterOpcodes.clear();
        groupOpcodes.clear();
    }
    else if (name == "group")
    {
        header = Header::group;
        groupOpcodes.clear();
    }
    else if (name == "region")
    {
        header = Header::region;
        regionPending = true;
        regionOpcodes.clear();
        regionBaseDirectory = baseDirectory;
        regionTreeBookmark = treeBookmark;
        regionTreeDirectory = treeDirectory;
    }
    else if (name == "curve" || name == "effect" || name == "midi" || name == "sample")
        header = Header::none;
    else
    {
        header = Header::none;
        addWarning("Header desconhecido: <" + name + ">");
    }
}

void SfzParser::storeOpcode(const juce::String& name, const juce::String& value)
{
    switch (header)
    {
        case Header::none:
            return;
        case Header::control:
            if (name == "default_path")
                defaultPath = value.replaceCharacter('\\', '/');
            else if (name == "note_offset")
                noteOffset = offsetValue(value);
            else if (name == "octave_offset")
                octaveOffset = offsetValue(value);
            return;
        case Header::global: globalOpcodes[name] = value; return;
        case Header::master: masterOpcodes[name] = value; return;
        case Header::group: groupOpcodes[name] = value; return;
        case Header::region: regionOpcodes[name] = value; return;
    }
}

void SfzParser::flushRegion()
{
    if (header != Header::region || !regionPending)
        return;
    regionPending = false;

    SfzRegion region;
    region.opcodes = globalOpcodes;
    for (const auto* level : { &masterOpcodes, &groupOpcodes, &regionOpcodes })
        for (const auto& [name, value] : *level)
            region.opcodes.insert_or_assign(name, value);
    region.baseDirectory = regionBaseDirectory;
    region.treeBookmark = regionTreeBookmark;
    region.treeDirectory = regionTreeDirectory;
    region.mainDirectory = mainDirectory;
    region.defaultPath = defaultPath;
    // A shift of 127 or more moves every key to an end of the keyboard already.
    region.keyOffset = std::clamp(noteOffset + 12 * octaveOffset, -127, 127);
    regionOpcodes.clear();

    // Inherited opcodes are copied into every region; bound the total on hostile input.
    opcodeEntries += static_cast<std::int64_t>(region.opcodes.size()) + 1;
    if (opcodeEntries > maxOpcodeEntries)
    {
        entryLimitHit = true;
        return;
    }
    if (!entryLimitHit)
        document.regions.push_back(std::move(region));
}

void SfzParser::handleInclude(const std::string& directive, int depth, std::string& after)
{
    // A quoted path ends at its closing quote; what follows on the line is read after the
    // included text, as real instruments write opcodes there too.
    const auto written = trimmed(directive.substr(8));
    std::string path;
    const auto close = written.size() > 1 && written[0] == '"' ? written.find('"', 1) : std::string::npos;
    if (close != std::string::npos)
    {
        path = written.substr(1, close - 1);
        after = trimmed(written.substr(close + 1));
    }
    else
        path = unquoted(written);
    const auto includePath = toJuce(replaceAll(path, '\\', '/'));

    if (depth >= maxIncludeDepth)
    {
        addWarning("#include ignorado (profundidade maxima): " + includePath);
        return;
    }
    if (includeFilesRead >= maxIncludeFiles || totalTextBytes >= maxTotalTextBytes)
    {
        if (!includeLimitWarned)
            addWarning("#include ignorado (limite de arquivos incluidos): " + includePath);
        includeLimitWarned = true;
        return;
    }

    juce::String text, includedBase, includedTreeDir, identity;
    if (!readIncludeText(includePath, treeBookmark, text, includedBase, includedTreeDir, identity))
        return;
    ++includeFilesRead;

    const auto savedBase = baseDirectory;
    const auto savedTreeDir = treeDirectory;
    // The included text stands where the line stood: a region open here takes its opcodes,
    // and one it leaves open goes on in this file.
    includeStack.push_back(identity);
    parse(text, includedBase, treeBookmark, includedTreeDir, depth + 1);
    includeStack.pop_back();
    baseDirectory = savedBase;
    treeDirectory = savedTreeDir;
}

bool SfzParser::readIncludeText(const juce::String& includePath, const juce::String& treeBm, juce::String& text,
                                juce::String& includedBase, juce::String& includedTreeDir, juce::String& identity)
{
    const auto remaining = juce::jmin(maxTextBytes, maxTotalTextBytes - totalTextBytes);
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::InputStream> stream;

    // Beside the including file first; then, as real instruments write their paths,
    // relative to the main file's folder.
    if (treeBm.isEmpty())
    {
        const auto locate = [&includePath](const juce::String& folder) {
            if (juce::File::isAbsolutePath(includePath))
                return juce::File(includePath);
            if (folder.isNotEmpty() && juce::File::isAbsolutePath(folder))
                return juce::File(folder).getChildFile(includePath);
            return juce::File();
        };
        auto file = locate(baseDirectory);
        if (!isRegularFile(file) && mainDirectory != baseDirectory)
            file = locate(mainDirectory);
        if (isRegularFile(file))
        {
            identity = file.getFullPathName();
            includedBase = file.getParentDirectory().getFullPathName();
            includedTreeDir = {};
            stream = openRegularFile(file);
        }
    }
    else if (auto resolver = getBookmarkResolver())
    {
        const auto find = [&](const juce::String& folder) -> juce::String {
            const auto q = normaliseTreePath(folder + "/" + includePath);
            if (!q.has_value())
                return {};
            const auto documentBookmark = resolver->findChild(treeBm, *q);
            if (documentBookmark.isNotEmpty())
            {
                const int slash = q->lastIndexOfChar('/');
                includedTreeDir = slash < 0 ? juce::String() : q->substring(0, slash);
            }
            return documentBookmark;
        };
        auto documentBookmark = find(treeDirectory);
        if (documentBookmark.isEmpty() && treeDirectory.isNotEmpty())
            documentBookmark = find({}); // the main file sits at the tree's root
        if (documentBookmark.isNotEmpty())
        {
            identity = documentBookmark;
            includedBase = {};
            stream = resolver->createInputStream(documentBookmark);
        }
    }

    if (identity.isNotEmpty() && std::find(includeStack.begin(), includeStack.end(), identity) != includeStack.end())
    {
        // A file that includes itself, directly or further down, would repeat its regions
        // once per level up to the depth limit: each repetition is the same sound stacked.
        addWarning("#include recursivo ignorado: " + includePath);
        return false;
    }
    if (stream == nullptr || !readBounded(*stream, maxTextBytes, bytes))
    {
        addWarning("#include nao encontrado: " + includePath);
        return false;
    }
    if (static_cast<std::int64_t>(bytes.getSize()) > remaining)
    {
        if (!includeLimitWarned)
            addWarning("#include ignorado (limite de arquivos incluidos): " + includePath);
        includeLimitWarned = true;
        return false;
    }
    totalTextBytes += static_cast<std::int64_t>(bytes.getSize());
    text = textFromBytes(bytes);
    return true;
}

//==============================================================================
std::optional<juce::String> SfzParser::normaliseTreePath(const juce::String& path)
{
    juce::StringArray parts;
    parts.addTokens(path.replaceCharacter('\\', '/'), "/", "");
    juce::StringArray kept;
    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
        {
            if (kept.isEmpty())
                return std::nullopt;
            kept.remove(kept.size() - 1);
            continue;
        }
        kept.add(part);
    }
    return kept.joinIntoString("/");
}

int SfzParser::parseNote(const juce::String& input)
{
    const std::string text = input.trim().toLowerCase().toStdString();
    if (text.empty())
        return -1;

    const auto isNumberChar = [](char c) { return c == '-' || (c >= '0' && c <= '9'); };
    const auto readInteger = [](const std::string& s) -> long long {
        errno = 0;
        const long long v = std::strtoll(s.c_str(), nullptr, 10);
        return errno == ERANGE ? std::numeric_limits<long long>::max() : v;
    };

    bool allNumber = true;
    for (const char c : text)
        allNumber = allNumber && isNumberChar(c);
    if (allNumber)
    {
        const auto v = readInteger(text);
        return v >= 0 && v <= 127 ? static_cast<int>(v) : -1;
    }

    static constexpr int semitones[] = { 9, 11, 0, 2, 4, 5, 7 }; // a b c d e f g
    if (text[0] < 'a' || text[0] > 'g')
        return -1;
    long long key = semitones[text[0] - 'a'];
    size_t rest = 1;
    if (text.size() > 1 && text[1] == '#')
    {
        key += 1;
        rest = 2;
    }
    else if (text.size() > 1 && text[1] == 'b')
    {
        key -= 1;
        rest = 2;
    }
    const std::string octaveText = text.substr(rest);
    if (octaveText.empty())
        return -1;
    for (const char c : octaveText)
        if (!isNumberChar(c))
            return -1;
    const auto octave = readInteger(octaveText);
    if (octave < -100 || octave > 100)
        return -1;
    key += (octave + 1) * 12;
    return key >= 0 && key <= 127 ? static_cast<int>(key) : -1;
}
} // namespace mvs
