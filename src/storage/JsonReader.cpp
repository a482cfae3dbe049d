/*
 * Stored bytes become a juce::var in two stages: decodeUtf8 checks them and makes a string, then
 * parse runs a one-shot Parser over that string's UTF-8 form. The parser is a recursive descent
 * reader whose methods share one cursor, pos, and move it forward as they accept characters. The
 * first character of a value picks the method, and objects and arrays call back into parseValue
 * for what they hold. A false from any level is passed straight up and ends the parse, so the
 * cursor is not restored on failure.
 */
#include "storage/JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace mvs
{
namespace
{
// Holds two borrowed pointers and no copy of the text, so the text must outlive the parser. An
// instance serves one document, because nothing sets pos back to the start.
class Parser
{
public:
    Parser(const char* text, size_t length) : pos(text), end(text + length) {}

    bool parseDocument(juce::var& out)
    {
        skipSpace();
        if (!parseValue(out, 0))
            return false;
        // Only white space may follow the value: "1 2" parses the 1 and then fails because pos has
        // not reached end.
        skipSpace();
        return pos == end;
    }

private:
    const char* pos;
    const char* end;

    bool atEnd() const { return pos >= end; }
    // The '\0' at the end matches none of the characters the callers test for, so truncated input
    // is refused without a separate end check at each place.
    char peek() const { return atEnd() ? '\0' : *pos; }

    void skipSpace()
    {
        while (!atEnd() && (*pos == ' ' || *pos == '\t' || *pos == '\n' || *pos == '\r'))
            ++pos;
    }

    bool matchWord(const char* word)
    {
        const size_t n = std::strlen(word);
        // The length is compared first so that memcmp cannot read beyond end. What follows the
        // word is left to the caller: "truex" matches here, then fails because x is neither a
        // separator nor the end.
        if ((size_t) (end - pos) < n || std::memcmp(pos, word, n) != 0)
            return false;
        pos += n;
        return true;
    }

    // depth is the number of containers around this value: 0 for the document itself. Only an
    // object or array adds one. Unknown characters and the end of the text fall to parseNumber,
    // which refuses them.
    bool parseValue(juce::var& out, int depth)
    {
        switch (peek())
        {
            case '{': return parseObject(out, depth + 1);
            case '[': return parseArray(out, depth + 1);
            case '"':
            {
                std::string s;
                if (!parseString(s))
                    return false;
                out = juce::String::fromUTF8(s.data(), (int) s.size());
                return true;
            }
            case 't': if (!matchWord("true")) return false; out = true; return true;
            case 'f': if (!matchWord("false")) return false; out = false; return true;
            case 'n': if (!matchWord("null")) return false; out = juce::var(); return true;
            default: return parseNumber(out);
        }
    }

    bool parseObject(juce::var& out, int depth)
    {
        // Tested before anything is allocated or recursed into. The outermost container has depth
        // 1, so 64 nested levels pass and the 65th fails, which bounds the stack used.
        if (depth > JsonReader::maxDepth)
            return false;
        ++pos; // '{'
        // The counted pointer frees the object on each early return below; on success the var
        // takes its own reference.
        juce::DynamicObject::Ptr object = new juce::DynamicObject();
        skipSpace();
        // The empty object is handled apart because the loop demands a key each time round. That
        // is also why {"a":1,} fails: after the comma a quote must follow.
        if (peek() == '}')
        {
            ++pos;
            out = juce::var(object.get());
            return true;
        }
        for (;;)
        {
            skipSpace();
            if (peek() != '"')
                return false;
            std::string key;
            if (!parseString(key))
                return false;
            skipSpace();
            if (peek() != ':')
                return false;
            ++pos;
            skipSpace();
            juce::var value;
            if (!parseValue(value, depth))
                return false;
            // A value under an empty key has still been parsed, so its syntax counts even though
            // it is dropped. A repeated key replaces the earlier value: {"a":1,"a":2} gives 2.
            if (!key.empty())
                object->setProperty(juce::Identifier(juce::String::fromUTF8(key.data(), (int) key.size())), value);
            skipSpace();
            // At the end of the text c is '\0', which is neither a brace nor a comma, so the
            // method returns false and pos is not used again.
            const char c = peek();
            ++pos;
            if (c == '}')
                break;
            if (c != ',')
                return false;
        }
        out = juce::var(object.get());
        return true;
    }

    bool parseArray(juce::var& out, int depth)
    {
        if (depth > JsonReader::maxDepth)
            return false;
        ++pos; // '['
        juce::Array<juce::var> items;
        skipSpace();
        if (peek() == ']')
        {
            ++pos;
            out = juce::var(items);
            return true;
        }
        for (;;)
        {
            skipSpace();
            juce::var value;
            // A trailing comma fails here: in [1,] the next value starts with ']', which
            // parseNumber refuses.
            if (!parseValue(value, depth))
                return false;
            items.add(std::move(value));
            skipSpace();
            const char c = peek();
            ++pos;
            if (c == ']')
                break;
            if (c != ',')
                return false;
        }
        out = juce::var(std::move(items));
        return true;
    }

    // A code point takes at most four bytes in UTF-8, so the buffer has room. The writer's advance
    // gives the byte count: U+00E9 appends two bytes.
    static void appendUtf8(std::string& s, juce::juce_wchar c)
    {
        char buffer[8] = {};
        juce::CharPointer_UTF8 writer(buffer);
        writer.write(c);
        s.append(buffer, (size_t) (writer.getAddress() - buffer));
    }

    // pos moves only when all four digits are valid, but value may hold a partial number after a
    // failure. For "00E9" it goes 0, 0, 0xE, 0xE9.
    bool readHex4(unsigned& value)
    {
        if (end - pos < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            // Going through unsigned char keeps bytes of 0x80 and above from turning into negative
            // character codes.
            const int digit = juce::CharacterFunctions::getHexDigitValue((juce::juce_wchar) (unsigned char) pos[i]);
            if (digit < 0)
                return false;
            value = (value << 4) | (unsigned) digit;
        }
        pos += 4;
        return true;
    }

    // The caller must have seen the opening quote, since it is skipped unchecked. On success pos
    // is just after the closing quote. Bytes of 0x80 and above are copied as they stand, so UTF-8
    // sequences pass through whole.
    bool parseString(std::string& out)
    {
        ++pos; // opening quote
        for (;;)
        {
            if (atEnd())
                return false;
            const auto c = (unsigned char) *pos++;
            if (c == '"')
                return true;
            // Raw control characters, line breaks included, must be written as escapes in JSON.
            if (c < 0x20)
                return false;
            if (c != '\\')
            {
                out.push_back((char) c);
                continue;
            }
            if (atEnd())
                return false;
            switch (*pos++)
            {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u':
                {
                    unsigned code = 0;
                    if (!readHex4(code))
                        return false;
                    if (code >= 0xD800 && code <= 0xDBFF && end - pos >= 6 && pos[0] == '\\' && pos[1] == 'u')
                    {
                        const char* save = pos;
                        pos += 2;
                        unsigned low = 0;
                        if (readHex4(low) && low >= 0xDC00 && low <= 0xDFFF)
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        else
                            pos = save;
                    }
                    // A lone surrogate cannot be encoded; keep the text readable instead.
                    if (code >= 0xD800 && code <= 0xDFFF)
                        code = 0xFFFD;
                    if (code == 0)
                        return false; // juce::String cannot hold a NUL
                    appendUtf8(out, (juce::juce_wchar) code);
                    break;
                }
                default: return false;
            }
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool parseNumber(juce::var& out)
    {
        const char* start = pos;
        if (peek() == '-')
            ++pos;
        // A leading zero ends the integer part. "012" is read as 0, and the caller then refuses
        // the leftover 12.
        if (peek() == '0')
            ++pos;
        else if (isDigit(peek()))
            while (isDigit(peek()))
                ++pos;
        else
            return false;

        bool integral = true;
        if (peek() == '.')
        {
            integral = false;
            ++pos;
            if (!isDigit(peek()))
                return false;
            while (isDigit(peek()))
                ++pos;
        }
        if (peek() == 'e' || peek() == 'E')
        {
            integral = false;
            ++pos;
            if (peek() == '+' || peek() == '-')
                ++pos;
            if (!isDigit(peek()))
                return false;
            while (isDigit(peek()))
                ++pos;
        }

        // A fraction or exponent makes the value a double even when it is whole, as in 1.0 or 1e3.
        // Integers too long for int64 fail this attempt and fall through to the double conversion:
        // 9223372036854775808 is one.
        if (integral)
        {
            juce::int64 value = 0;
            const auto r = std::from_chars(start, pos, value);
            if (r.ec == std::errc() && r.ptr == pos)
            {
                // The narrower type is preferred: 2147483647 is stored as int and 2147483648 as
                // int64.
                if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                    out = (int) value;
                else
                    out = value;
                return true;
            }
        }

        double value = 0.0;
        const auto r = std::from_chars(start, pos, value);
        // from_chars stores no result on this error, so value has to be chosen here. An integer of
        // 400 digits arrives here too, after failing as int64.
        if (r.ec == std::errc::result_out_of_range)
        {
            // Too large becomes the largest finite number with its sign; too small becomes zero.
            const bool negative = *start == '-';
            const char* e = start;
            while (e < pos && *e != 'e' && *e != 'E')
                ++e;
            const bool tiny = e < pos && e + 1 < pos && e[1] == '-';
            value = tiny ? 0.0 : (negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max());
        }
        else if (r.ec != std::errc() || r.ptr != pos || !std::isfinite(value))
            return false;
        out = value;
        return true;
    }
};
} // namespace

bool JsonReader::parse(const juce::String& text, juce::var& result)
{
    const char* utf8 = text.toRawUTF8();
    juce::var parsed;
    // The parser needs a byte count, while juce::String::length counts characters, so strlen
    // measures the UTF-8 form.
    Parser parser(utf8, std::strlen(utf8));
    if (!parser.parseDocument(parsed))
        return false;
    result = std::move(parsed);
    return true;
}

bool JsonReader::decodeUtf8(const juce::MemoryBlock& bytes, juce::String& text)
{
    auto* data = static_cast<const char*>(bytes.getData());
    size_t size = bytes.getSize();
    // The size test comes first so that short blocks are not read past their end. The casts matter
    // where char is signed, since a negative value would never equal 0xEF.
    if (size >= 3 && (unsigned char) data[0] == 0xEF && (unsigned char) data[1] == 0xBB && (unsigned char) data[2] == 0xBF)
    {
        data += 3;
        size -= 3;
    }
    // An empty block, or one holding just the mark, succeeds with empty text. Passing that on to
    // parse gives false, as no value is there.
    if (size == 0)
    {
        text = {};
        return true;
    }
    // A NUL would end the string early in the C-string calls below, and the rest of the file would
    // vanish unnoticed.
    if (std::memchr(data, 0, size) != nullptr)
        return false;
    // The block has no terminator of its own; the std::string copy supplies one for c_str.
    const std::string copy(data, size);
    if (!juce::CharPointer_UTF8::isValidString(copy.c_str(), (int) copy.size()))
        return false;
    text = juce::String::fromUTF8(copy.c_str(), (int) copy.size());
    return true;
}
} // namespace mvs
