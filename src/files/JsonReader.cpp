#include "files/JsonReader.h"

#include "files/PathUtils.h"
#include "files/Utf8.h"

#include <array>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace mvs
{
namespace
{
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* skipSpaces(const char* p)
{
    while (isSpace(*p))
        ++p;
    return p;
}

int countDigits(const char*& p)
{
    int count = 0;
    while (isDigit(*p))
    {
        ++p;
        ++count;
    }
    return count;
}
} // namespace

bool JsonReader::isWithinBounds(const juce::String& text)
{
    struct Level
    {
        bool isObject = false;
        int members = 0;
    };
    std::array<Level, maxNestingDepth + 1> levels {};
    int depth = 0;
    std::unordered_set<std::string_view> keys;

    // The scan below reads bytes and the library's parser reads decoded characters: only on
    // strict UTF-8 do the two see the same text (an overlong 0xC0 0xAD is '-' to the parser,
    // which then takes the terminator as a digit and reads on past it).
    const char* p = text.toRawUTF8();
    if (!isStrictUtf8(p, std::strlen(p)))
        return false;
    while (*p != 0)
    {
        const char c = *p;
        if (c == '"' || c == '\'')
        {
            // The parser takes single-quoted strings as values too, so both quotes open strings.
            const char* start = ++p;
            while (*p != 0 && *p != c)
                p += (*p == '\\' && p[1] != 0) ? 2 : 1;
            if (*p == 0)
                return true; // unterminated: the parser reports it
            const std::string_view content(start, static_cast<size_t>(p - start));
            ++p;
            if (depth > 0 && levels[static_cast<size_t>(depth)].isObject && *skipSpaces(p) == ':')
            {
                // An empty name can make no identifier; the parser would assert on it.
                if (content.empty() || ++levels[static_cast<size_t>(depth)].members > maxObjectMembers)
                    return false;
                keys.insert(content);
                if (static_cast<int>(keys.size()) > maxDistinctKeys)
                    return false;
            }
            continue;
        }
        if (c == '{' || c == '[')
        {
            if (++depth > maxNestingDepth)
                return false;
            levels[static_cast<size_t>(depth)] = { c == '{', 0 };
        }
        else if (c == '}' || c == ']')
        {
            if (depth > 0)
                --depth;
        }
        else if (c == '-' || isDigit(c))
        {
            if (c == '-')
            {
                // The parser takes the character after a minus as a digit unchecked: at the end
                // of the text it would read past the terminator.
                p = skipSpaces(p + 1);
                if (!isDigit(*p))
                    return false;
            }
            if (countDigits(p) > maxIntegerDigits)
                return false;
            if (*p == '.')
            {
                ++p;
                countDigits(p);
            }
            if (*p == 'e' || *p == 'E')
            {
                ++p;
                if (*p == '+' || *p == '-')
                    ++p;
                if (countDigits(p) > maxExponentDigits)
                    return false;
            }
            continue;
        }
        ++p;
    }
    return true;
}

juce::var JsonReader::parse(const juce::String& text)
{
    if (!isWithinBounds(text))
        return {};
    juce::var result;
    if (!juce::JSON::parse(text, result).wasOk())
        return {};
    return result;
}

juce::var JsonReader::readFile(const juce::File& file, juce::int64 maxBytes)
{
    maxBytes = juce::jmin(maxBytes, static_cast<juce::int64>(std::numeric_limits<int>::max() - 1));
    if (!isRegularFile(file) || file.getSize() > maxBytes)
        return {};

    juce::FileInputStream stream(file);
    if (stream.failedToOpen())
        return {};
    // Read at most one byte beyond the bound: the file may have grown since it was measured.
    juce::MemoryBlock bytes;
    const auto numRead = stream.readIntoMemoryBlock(bytes, maxBytes + 1);
    if (static_cast<juce::int64>(numRead) > maxBytes)
        return {};

    const auto* data = static_cast<const char*>(bytes.getData());
    auto size = bytes.getSize();
    if (size >= 3 && static_cast<unsigned char>(data[0]) == 0xef && static_cast<unsigned char>(data[1]) == 0xbb
        && static_cast<unsigned char>(data[2]) == 0xbf)
    {
        data += 3;
        size -= 3;
    }
    if (!isStrictUtf8(data, size))
        return {};
    return parse(juce::String::fromUTF8(data, static_cast<int>(size)));
}
} // namespace mvs
