/*
 * Checks JsonReader from both ends: decodeUtf8 turns stored bytes into text or refuses them, and
 * parse turns text into a juce::var, returning false on malformed input. Success is judged by type
 * as well as value, and a failed parse must leave the caller's var as it was.
 */
#include "storage/JsonReader.h"

#include <gtest/gtest.h>

#include <string>

using mvs::JsonReader;

TEST(JsonReader, ReadsValuesWithJuceTypes)
{
    juce::var v;
    ASSERT_TRUE(JsonReader::parse(
        R"( { "i": 42, "neg": -7, "big": 12345678901, "d": 0.01, "e": 1e3, "t": true, "f": false, "n": null,
              "s": "a\"b\\c\/d\n\u00e9\ud83c\udfb9", "a": [1, [2, {}], []], "": 5 } )", v));
    auto* o = v.getDynamicObject();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->getProperty("i").isInt());
    EXPECT_EQ((int) o->getProperty("i"), 42);
    EXPECT_EQ((int) o->getProperty("neg"), -7);
    EXPECT_TRUE(o->getProperty("big").isInt64());
    EXPECT_EQ((juce::int64) o->getProperty("big"), 12345678901LL);
    EXPECT_TRUE(o->getProperty("d").isDouble());
    EXPECT_EQ((float) (double) o->getProperty("d"), 0.01f);
    EXPECT_DOUBLE_EQ((double) o->getProperty("e"), 1000.0);
    EXPECT_TRUE(o->getProperty("t").isBool());
    EXPECT_TRUE((bool) o->getProperty("t"));
    EXPECT_FALSE((bool) o->getProperty("f"));
    // A missing key would read as void too; that the null is really stored shows in the property
    // count below.
    EXPECT_TRUE(o->getProperty("n").isVoid());
    EXPECT_EQ(o->getProperty("s").toString(), juce::String::fromUTF8("a\"b\\c/d\n\xc3\xa9\xf0\x9f\x8e\xb9"));
    EXPECT_EQ(o->getProperty("a").size(), 3);
    EXPECT_EQ(o->getProperties().size(), 10); // the empty key is dropped
}

TEST(JsonReader, HugeNumbersAreFiniteAndNeverOverflow)
{
    juce::var v;
    // Thirty digits go beyond int64 and become a double, -1e400 is held at the lowest finite
    // double, 1e-400 falls to zero, and the largest int64 stays an integer.
    ASSERT_TRUE(JsonReader::parse("[123456789012345678901234567890, -1e400, 1e-400, 9223372036854775807]", v));
    EXPECT_TRUE(v[0].isDouble());
    EXPECT_GT((double) v[0], 1e29);
    EXPECT_EQ((double) v[1], -std::numeric_limits<double>::max());
    EXPECT_EQ((double) v[2], 0.0);
    EXPECT_TRUE(v[3].isInt64());
}

TEST(JsonReader, RejectsMalformedAndHostileTextsWithoutTouchingTheResult)
{
    // The unclosed run would fail anyway and is here for its length, which must not exhaust the
    // stack. justTooDeep is balanced, so its one level beyond maxDepth is the only thing wrong
    // with it.
    const std::string deep(100000, '[');
    std::string justTooDeep;
    for (int i = 0; i < JsonReader::maxDepth + 1; ++i)
        justTooDeep += '[';
    for (int i = 0; i < JsonReader::maxDepth + 1; ++i)
        justTooDeep += ']';

    const std::string cases[] = {
        "", "   ", "{", "[", "[-", "[- ", "-", "{\"a\":}", "{\"a\" 1}", "{a:1}", "[1,]", "[1 2]", "{\"a\":1,}",
        "01", "1.", ".5", "1e", "+1", "[1] x", "{} {}", "\"abc", "\"a\\x\"", "\"\\u12\"", "\"\\u0000\"",
        "\"tab\there\"", "tru", "nul", "[NaN]", "[Infinity]", "'single'", deep, justTooDeep,
        std::string("[\"") + std::string(50, '\\'),
    };
    for (const auto& text : cases)
    {
        juce::var v("untouched");
        EXPECT_FALSE(JsonReader::parse(juce::String::fromUTF8(text.data(), (int) text.size()), v)) << text.substr(0, 40);
        EXPECT_EQ(v.toString(), "untouched");
    }

    std::string deepestAllowed;
    for (int i = 0; i < JsonReader::maxDepth; ++i)
        deepestAllowed += '[';
    for (int i = 0; i < JsonReader::maxDepth; ++i)
        deepestAllowed += ']';
    juce::var v;
    EXPECT_TRUE(JsonReader::parse(deepestAllowed, v));
}

TEST(JsonReader, DecodesStoredBytes)
{
    struct Case { std::string bytes; bool ok; const char* text; };
    // A leading byte order mark is dropped, and no bytes at all give an empty text; both count as
    // success. The explicit length of 5 carries the NUL into the string, where a plain literal
    // would end at it.
    const Case cases[] = {
        { "{\"a\":1}", true, "{\"a\":1}" },
        { "\xEF\xBB\xBF{}", true, "{}" },
        { "", true, "" },
        { "\xEF\xBB\xBF", true, "" },
        { "{\"a\":\"\xff\"}", false, "" },
        { std::string("{}\0{}", 5), false, "" },
        { "\xc3", false, "" },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock block(c.bytes.data(), c.bytes.size());
        juce::String text("untouched");
        EXPECT_EQ(JsonReader::decodeUtf8(block, text), c.ok) << c.bytes;
        if (c.ok)
        {
            EXPECT_EQ(text, juce::String(c.text));
        }
    }
}
