/*
 * Checks the text the JSON writer produces for scalars, strings and nested values, in single-line
 * and multi-line form. One group of tests compares the output with exact expected text. Another
 * sends numbers and text through the writer and then a parser, and compares the type and value
 * that come back. The number tests go through one helper that wraps the output in an array, so a
 * bare scalar is parsed as an array element. The cases share no state and can run in any order.
 */
#include "files/JsonReader.h"
#include "files/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using mvs::JsonWriter;

// The new object goes straight into a var, whose reference count then owns it, so nobody deletes
// it by hand. Properties are set in list order, and the layout test depends on that order being
// kept.
juce::var objectOf(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : members)
        object->setProperty(key, value);
    return juce::var(object);
}

struct ScalarCase
{
    const char* label;
    juce::var value;
    const char* expected;
};

TEST(JsonWriter, WritesScalarsInTheirShortestReadableForm)
{
    // The casts matter: 0.01f widened to double is about 0.00999999977648, yet "0.01" is expected,
    // so a double that equals a float must get the float's short form. Other doubles are cut to 15
    // decimals: 0.1 + 0.2 is 0.30000000000000004 and becomes "0.3". Fifteen integer digits stay
    // plain, while 2^53 has sixteen and goes to exponent form. JSON has no NaN or infinity, hence
    // "null".
    const ScalarCase cases[] = {
        { "float 0.01 keeps its short form", juce::var(static_cast<double>(0.01f)), "0.01" },
        { "float 0.1", juce::var(static_cast<double>(0.1f)), "0.1" },
        { "float 1e-7 in exponent form", juce::var(static_cast<double>(3.0e-7f)), "3e-07" },
        { "whole double stays floating point", juce::var(-6.0), "-6.0" },
        { "zero double", juce::var(0.0), "0.0" },
        { "double with more than 15 decimals is cut", juce::var(0.1 + 0.2), "0.3" },
        { "a third as a double", juce::var(1.0 / 3.0), "0.333333333333333" },
        { "double that is not a float", juce::var(0.123456789012), "0.123456789012" },
        { "large double", juce::var(1.0e20), "1e+20" },
        { "long integer part goes to exponent form", juce::var(1.2345678901234567e18), "1.2345678901234568e+18" },
        { "a whole float beyond 2^24 is written exactly", juce::var(9007199254740992.0), "9.007199254740992e+15" },
        { "tiny doubles keep their exact exponent form", juce::var(1.2345678901234566e-7), "1.2345678901234566e-07" },
        { "fifteen integer digits stay plain", juce::var(123456789012345.0), "123456789012345.0" },
        { "not a number", juce::var(std::numeric_limits<double>::quiet_NaN()), "null" },
        { "infinity", juce::var(std::numeric_limits<double>::infinity()), "null" },
        { "int", juce::var(-42), "-42" },
        { "int64", juce::var(static_cast<juce::int64>(12345678901234LL)), "12345678901234" },
        { "true", juce::var(true), "true" },
        { "false", juce::var(false), "false" },
        { "void", juce::var(), "null" },
        { "undefined", juce::var::undefined(), "null" },
        { "empty array", juce::var(juce::Array<juce::var>()), "[]" },
        { "empty object", juce::var(new juce::DynamicObject()), "{}" },
    };
    for (const auto& c : cases)
    {
        // Scalars and empty containers have nothing to indent, so both layouts must give the same
        // text.
        EXPECT_EQ(JsonWriter::toSingleLine(c.value), juce::String(c.expected)) << c.label;
        EXPECT_EQ(JsonWriter::toMultiLine(c.value), juce::String(c.expected)) << c.label;
    }
}

juce::var readBackSingle(const juce::var& value)
{
    // Through the bounded reader: the writer must never write what the reader refuses.
    return mvs::JsonReader::parse("[" + JsonWriter::toSingleLine(value) + "]")[0];
}

TEST(JsonWriter, NumbersReadBackWithTheirTypeAndValue)
{
    // Includes the edges of the float range: 1.17549435e-38f is the smallest normal value and
    // 1.0e-45f rounds to the smallest denormal. The comparison is exact, so the short form may not
    // lose a single bit of a float.
    const float floats[] = { 0.01f, -6.0f, 0.5f, 1.0e-7f, 3.4e38f, 1.17549435e-38f, 1.0e-45f, 20000.0f, 0.3333333f, 1.0e18f };
    for (const float f : floats)
    {
        const auto parsed = readBackSingle(static_cast<double>(f));
        ASSERT_TRUE(parsed.isDouble()) << f;
        EXPECT_EQ(static_cast<float>(static_cast<double>(parsed)), f);
    }
    // Plain doubles keep at most 15 decimals, so they read back to within that precision.
    const double doubles[] = { 0.123456789012, 123456.789, -1.0e-300, 1.0e300, 44100.0, 1.2345678901234567e18,
                               9007199254740993.0, std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::min(), 0.1 + 0.2, -2.0 / 3.0 };
    for (const double d : doubles)
    {
        const auto parsed = readBackSingle(d);
        ASSERT_TRUE(parsed.isDouble()) << d;
        // The tolerance scales with the value. For -2/3, cutting at 15 decimals is off by about
        // 3e-16, well inside the allowed 7e-15. For 1e-300 the allowance is about 1e-314, so a
        // writer that rounded it to 0.0 would fail.
        EXPECT_NEAR(static_cast<double>(parsed), d, std::abs(d) * 1.0e-14) << d;
    }
    // 2^40 does not fit 32 bits, so it has to come back as an int64 and not as an int or a double.
    const auto big = readBackSingle(static_cast<juce::int64>(1) << 40);
    EXPECT_TRUE(big.isInt64());
    EXPECT_EQ(static_cast<juce::int64>(big), static_cast<juce::int64>(1) << 40);
    // This value is above 2^53 and has no exact double, so a detour through floating point would
    // change its last digits.
    const auto largest = readBackSingle(std::numeric_limits<juce::int64>::max() / 10); // 18 digits
    EXPECT_EQ(static_cast<juce::int64>(largest), std::numeric_limits<juce::int64>::max() / 10);
}

TEST(JsonWriter, TextStaysUtf8WithOnlyTheEscapesJsonRequires)
{
    // Holds two-, three- and four-byte UTF-8 sequences, the short escapes, and control character
    // 1, which has no short escape. The slash and 0x7f need no escape in JSON and must come out as
    // they are.
    const auto text = juce::String::fromUTF8("Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb9 \"a\\b\"\n\t\r\b\f") + juce::String::charToString(1) + "/\x7f";
    const auto written = JsonWriter::toSingleLine(juce::var(text));
    EXPECT_EQ(written, "\"" + juce::String::fromUTF8("Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb9")
                           + " \\\"a\\\\b\\\"\\n\\t\\r\\b\\f\\u0001/\x7f\"");
    EXPECT_FALSE(written.contains("\\u00e9"));
    EXPECT_EQ(juce::JSON::parse("[" + written + "]")[0].toString(), text);
}

TEST(JsonWriter, MultiLineLayoutKeepsKeyOrderWithCrLf)
{
    juce::Array<juce::var> list { juce::var(1), juce::var("x") };
    // The pointer from toRawUTF8() belongs to a temporary String that lives until this whole
    // statement ends, long enough for objectOf to make its own copy of the key.
    const auto value = objectOf({ { "zeta", juce::var(list) },
                                  { "alpha", objectOf({ { "n", juce::var(0.25) } }) },
                                  { juce::String::fromUTF8("cl\xc3\xa9").toRawUTF8(), juce::var(new juce::DynamicObject()) },
                                  { "empty", juce::var(juce::Array<juce::var>()) } });

    // "zeta" comes before "alpha", so sorted keys would fail here. Empty containers stay on one
    // line at any depth, and no line break follows the last brace.
    EXPECT_EQ(JsonWriter::toMultiLine(value),
              juce::String::fromUTF8("{\r\n"
                                     "  \"zeta\": [\r\n"
                                     "    1,\r\n"
                                     "    \"x\"\r\n"
                                     "  ],\r\n"
                                     "  \"alpha\": {\r\n"
                                     "    \"n\": 0.25\r\n"
                                     "  },\r\n"
                                     "  \"cl\xc3\xa9\": {},\r\n"
                                     "  \"empty\": []\r\n"
                                     "}"));
    EXPECT_EQ(JsonWriter::toSingleLine(value),
              juce::String::fromUTF8("{\"zeta\": [1, \"x\"], \"alpha\": {\"n\": 0.25}, \"cl\xc3\xa9\": {}, \"empty\": []}"));
}
} // namespace
