/*
 * Checks that mvs::JsonReader scans a text before parsing it. isWithinBounds limits nesting,
 * digits, members and distinct keys, and refuses malformed UTF-8; for a refused text parse must
 * give void. Small helpers build the large or malformed texts, and the last test sends raw bytes
 * through readFile.
 */
#include "files/JsonReader.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using mvs::JsonReader;

// A depth of 2 gives "[[]]".
juce::String nested(int depth, const juce::String& open = "[", const juce::String& close = "]")
{
    return juce::String::repeatedString(open, depth) + juce::String::repeatedString(close, depth);
}

juce::String objectWithKeys(int count, const juce::String& prefix)
{
    juce::StringArray members;
    for (int i = 0; i < count; ++i)
        members.add("\"" + prefix + juce::String(i) + "\": 0");
    return "{" + members.joinIntoString(", ") + "}";
}

// The object's number goes into each key, so keys differ across objects: 8 objects of 512 keys
// make 4096 distinct ones. The underscore keeps object 1, key 11 apart from object 11, key 1.
juce::String arrayOfObjects(int objects, int keysEach)
{
    juce::StringArray items;
    for (int i = 0; i < objects; ++i)
        items.add(objectWithKeys(keysEach, "o" + juce::String(i) + "_"));
    return "[" + items.joinIntoString(", ") + "]";
}

struct BoundsCase
{
    const char* label;
    juce::String text;
    bool withinBounds;
};

TEST(JsonReader, RefusesTextsBeyondItsBoundsBeforeParsing)
{
    // Rows sit in pairs around a limit: 64 levels pass and 65 fail, with arrays and objects
    // counted together (one array around 64 objects is 65). Any 18-digit integer fits in 64 bits,
    // while one of 19 digits may not. Keys are counted by distinct name, so 5000 objects with
    // "name" and "size" add just two. Quote rows check that brackets are skipped inside strings
    // and counted outside them.
    const BoundsCase cases[] = {
        { "64 levels", nested(64), true },
        { "65 levels", nested(65), false },
        { "a huge nesting", nested(200000), false },
        { "65 object levels", "[" + juce::String::repeatedString("{\"a\":", 64) + "1" + juce::String::repeatedString("}", 64) + "]", false },
        { "brackets inside strings do not nest", "[\"" + juce::String::repeatedString("[{", 500) + "\"]", true },
        { "brackets inside single-quoted strings do not nest", "['" + juce::String::repeatedString("[", 500) + "\"']", true },
        { "an escaped quote does not end a string", "[\"\\\"" + juce::String::repeatedString("[", 500) + "\"]", true },
        { "a double quote inside single quotes hides nothing", "['\"', " + nested(70) + "]", false },
        { "18 integer digits", "[123456789012345678]", true },
        { "19 integer digits", "[1234567890123456789]", false },
        { "19 digits after a minus and spaces", "[-  1234567890123456789]", false },
        { "long integer part before a fraction", "[1234567890123456789.5]", false },
        { "a minus at the very end", "[-", false },
        { "a minus before spaces and the end", "[1, -  ", false },
        { "a minus before a letter", "[-x12345678901234567]", false },
        { "a minus before a point", "[-.5]", false },
        { "a minus inside a string", "[\"-\", \"a-b\"]", true },
        { "a long fraction", "[0." + juce::String::repeatedString("7", 400) + "]", true },
        { "9 exponent digits", "[1e123456789]", true },
        { "10 exponent digits", "[1e-1234567890]", false },
        { "digits inside strings", "[\"" + juce::String::repeatedString("9", 100) + "\"]", true },
        { "512 members", objectWithKeys(512, "k"), true },
        { "513 members", objectWithKeys(513, "k"), false },
        { "4096 distinct keys", arrayOfObjects(8, 512), true },
        { "4097 distinct keys", "[" + arrayOfObjects(8, 512) + ", {\"extra\": 1}]", false },
        { "an empty key", "{\"a\": {\"\": 1}}", false },
        { "an empty string value", "{\"a\": \"\"}", true },
        { "repeated key names count once", "[" + juce::String::repeatedString("{\"name\": 1, \"size\": 2}, ", 5000) + "{}]", true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(JsonReader::isWithinBounds(c.text), c.withinBounds) << c.label;
        // A text within bounds may still be bad JSON, so nothing is asked of parse for those rows.
        if (!c.withinBounds)
        {
            EXPECT_TRUE(JsonReader::parse(c.text).isVoid()) << c.label;
        }
    }
}

TEST(JsonReader, ParsesGoodTextAndGivesVoidForBadText)
{
    const auto good = JsonReader::parse(juce::String::fromUTF8("{\"a\": [1, 2.5, \"Caf\xc3\xa9\"], \"b\": {\"c\": null}}"));
    ASSERT_TRUE(good.isObject());
    EXPECT_EQ(good["a"].size(), 3);
    EXPECT_EQ(good["a"][2].toString(), juce::String::fromUTF8("Caf\xc3\xa9"));

    // The last text is well-formed JSON, yet its empty key makes it refused.
    for (const char* bad : { "", "{", "{\"a\": }", "nonsense", "{\"a\" 1}", "[1, 2", "{\"\": 1}" })
        EXPECT_TRUE(JsonReader::parse(bad).isVoid()) << bad;
}
// Text holding bytes exactly as given: a juce::String made from a byte count keeps embedded
// NULs and whatever follows them, as a file read into memory does.
juce::String rawText(const std::string& bytes)
{
    return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

juce::String fromBase64(const char* base64)
{
    juce::MemoryOutputStream bytes;
    // A damaged literal would decode to some other text that might be refused too, so the decoding
    // itself is checked.
    EXPECT_TRUE(juce::Base64::convertFromBase64(bytes, base64));
    return rawText(std::string(static_cast<const char*>(bytes.getData()), bytes.getDataSize()));
}

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The library's parser decodes overlong forms to other characters (0xC0 0xAD is '-') and
// then takes the terminator after that minus as a digit, reading on into what follows: such
// text must be refused before it sees it, or the scan and the parser read different texts.
TEST(JsonReader, RefusesTextTheLibraryParserWouldReadDifferently)
{
    // A literal "\0" added to a std::string would add nothing, because it is read as an empty C
    // string.
    const std::string nul(1, '\0');
    // Overlong pairs hide ASCII characters: 0xC0 0xB1 carries the bits of 0x31, the digit '1', so
    // 19 of them read as a 19-digit number, one over the limit. Likewise 0xC0 0xA2 gives 0x22, the
    // double quote. The bytes 0xED 0xA0 0x80 encode U+D800, a surrogate, which UTF-8 does not
    // allow.
    const struct
    {
        const char* label;
        juce::String text;
    } cases[] = {
        { "fuzz find: overlong minus, NUL, then a long run of digits",
          fromBase64("W1tbwK0AMDMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMz"
                     "MzMzMzMzY2LDAwMDVdXV1dJgoKCnspJyolJSUlJSc6KSknJRclJSUnOiUpJ1tbW8CtADA2NiwwMDA1XV1dXSYKCgp7KScqJSUlJSUnOikp"
                     "JyUXJSUlJzolKScdJSUlJ11dHSUlJSddXTo=") },
        { "overlong minus, NUL, digits, a good end", rawText("[\xc0\xad" + nul + std::string(30, '1') + "]") },
        { "19 overlong digits", rawText("[" + repeated("\xc0\xb1", 19) + "]") },
        // The parser's string ends at the overlong quote: the brackets after it nest for real.
        { "overlong quote ends a string early", rawText("[\"\xc0\xa2, " + nested(200000).toStdString() + "\"]") },
        { "a surrogate inside a string", rawText("[\"\xed\xa0\x80\"]") },
        { "a stray continuation byte", rawText("[\"\x80\"]") },
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(JsonReader::isWithinBounds(c.text)) << c.label;
        EXPECT_TRUE(JsonReader::parse(c.text).isVoid()) << c.label;
    }
    // Proper two-byte and four-byte characters must still pass, so a scan that refused everything
    // beyond ASCII would fail here.
    EXPECT_TRUE(JsonReader::isWithinBounds(rawText("[\"Caf\xc3\xa9 \xf0\x9f\x8e\xb9\"]")));
}

TEST(JsonReader, FileWithAnOverlongFormReadsAsVoid)
{
    mvs::test::TempFolder temp;
    const auto good = temp.child("good.json");
    const auto bad = temp.child("bad.json");
    const std::string goodBytes = "{\"name\": \"Caf\xc3\xa9\"}";
    // Differs from the good text in one byte: 0xC0 0xA9 is an overlong form of ')' where 0xC3 0xA9
    // is a valid letter.
    const std::string badBytes = "{\"name\": \"Caf\xc0\xa9\"}";
    ASSERT_TRUE(good.replaceWithData(goodBytes.data(), goodBytes.size()));
    ASSERT_TRUE(bad.replaceWithData(badBytes.data(), badBytes.size()));
    EXPECT_TRUE(JsonReader::readFile(good, 1000).isObject());
    EXPECT_TRUE(JsonReader::readFile(bad, 1000).isVoid());
}
} // namespace
