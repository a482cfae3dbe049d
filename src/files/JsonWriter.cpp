#include "files/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace mvs
{
namespace
{
constexpr int indentSize = 2;
constexpr int maxDecimals = 15;
constexpr int maxIntegerDigitsInFixedForm = 15;
constexpr const char* lineEnd = "\r\n";

void appendEscaped(std::string& out, const juce::String& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // juce::String holds UTF-8, so multi-byte sequences are copied unchanged: only the quote,
    // the backslash and control characters need escapes in JSON.
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = static_cast<unsigned char>(*p);
        switch (c)
        {
            case '"':  out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20)
                {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0x0f];
                }
                else
                {
                    out += static_cast<char>(c);
                }
                break;
        }
    }
    out += '"';
}

int countDecimals(std::string_view number)
{
    const auto point = number.find('.');
    if (point == std::string_view::npos)
        return 0;
    const auto exponent = number.find_first_of("eE", point);
    const auto end = exponent == std::string_view::npos ? number.size() : exponent;
    return static_cast<int>(end - point - 1);
}

size_t integerDigits(const std::string& number)
{
    const auto end = number.find_first_of(".eE");
    const auto length = end == std::string::npos ? number.size() : end;
    return number[0] == '-' ? length - 1 : length;
}

std::string formatDouble(double value)
{
    if (!std::isfinite(value))
        return "null";

    // A value that came from a float (every parameter and gain) is written in the shortest form
    // that reads back to the same float, so 0.01f stays "0.01" instead of its double expansion.
    // Whole numbers beyond 2^24 are written exactly instead: there the float's short form
    // would read back as another whole number (2^53 as 9007199000000000).
    const auto asFloat = static_cast<float>(value);
    const bool fromFloat = std::isfinite(asFloat) && static_cast<double>(asFloat) == value
                        && !(std::trunc(value) == value && std::abs(value) >= 16777216.0);

    // Shortest form when no format is given; otherwise that format, shortest or to a precision.
    const auto print = [&](std::optional<std::chars_format> format, int precision) {
        char buffer[64];
        std::to_chars_result result {};
        const auto end = buffer + sizeof(buffer);
        if (!format)
            result = fromFloat ? std::to_chars(buffer, end, asFloat) : std::to_chars(buffer, end, value);
        else if (precision >= 0)
            result = std::to_chars(buffer, end, value, *format, precision);
        else
            result = fromFloat ? std::to_chars(buffer, end, asFloat, *format) : std::to_chars(buffer, end, value, *format);
        return std::string(buffer, result.ptr);
    };

    auto text = print(std::nullopt, -1);
    bool scientific = text.find_first_of("eE") != std::string::npos;

    // Long integer parts go to exponent form: the reader refuses integer parts beyond 18 digits
    // (the library parser would overflow on them), so the writer never produces them.
    if (!scientific && integerDigits(text) > static_cast<size_t>(maxIntegerDigitsInFixedForm))
    {
        text = print(std::chars_format::scientific, -1);
        scientific = true;
    }
    // The decimal cap applies to plain notation (0.1 + 0.2 is written "0.3"); an exponent form
    // keeps its shortest exact mantissa, which rounding could push past the largest double.
    if (!fromFloat && !scientific && countDecimals(text) > maxDecimals)
        text = print(std::chars_format::fixed, maxDecimals);

    // Drop trailing zeros of a fixed precision mantissa ("0.300000000000000" -> "0.3").
    const auto exponentAt = text.find_first_of("eE");
    std::string mantissa = text.substr(0, exponentAt);
    const std::string exponent = exponentAt == std::string::npos ? std::string() : text.substr(exponentAt);
    if (mantissa.find('.') != std::string::npos)
    {
        while (!mantissa.empty() && mantissa.back() == '0')
            mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.')
            mantissa.pop_back();
    }
    text = mantissa + exponent;

    // Keep it a floating-point number when read back ("-6.0", not the integer "-6").
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    return text;
}

void appendIndent(std::string& out, int level)
{
    out.append(static_cast<size_t>(level), ' ');
}

void appendValue(std::string& out, const juce::var& value, int indent, bool multiLine);

void appendArray(std::string& out, const juce::Array<juce::var>& items, int indent, bool multiLine)
{
    if (items.isEmpty())
    {
        out += "[]";
        return;
    }
    out += '[';
    if (multiLine)
        out += lineEnd;
    for (int i = 0; i < items.size(); ++i)
    {
        if (multiLine)
            appendIndent(out, indent + indentSize);
        appendValue(out, items.getReference(i), indent + indentSize, multiLine);
        if (i < items.size() - 1)
            out += multiLine ? "," : ", ";
        if (multiLine)
            out += lineEnd;
    }
    if (multiLine)
        appendIndent(out, indent);
    out += ']';
}

void appendObject(std::string& out, const juce::NamedValueSet& properties, int indent, bool multiLine)
{
    if (properties.isEmpty())
    {
        out += "{}";
        return;
    }
    out += '{';
    if (multiLine)
        out += lineEnd;
    for (int i = 0; i < properties.size(); ++i)
    {
        if (multiLine)
            appendIndent(out, indent + indentSize);
        appendEscaped(out, properties.getName(i).toString());
        out += ": ";
        appendValue(out, properties.getValueAt(i), indent + indentSize, multiLine);
        if (i < properties.size() - 1)
            out += multiLine ? "," : ", ";
        if (multiLine)
            out += lineEnd;
    }
    if (multiLine)
        appendIndent(out, indent);
    out += '}';
}

void appendValue(std::string& out, const juce::var& value, int indent, bool multiLine)
{
    if (value.isString())
        appendEscaped(out, value.toString());
    else if (value.isBool())
        out += static_cast<bool>(value) ? "true" : "false";
    else if (value.isInt())
        out += std::to_string(static_cast<int>(value));
    else if (value.isInt64())
        out += std::to_string(static_cast<juce::int64>(value));
    else if (value.isDouble())
        out += formatDouble(static_cast<double>(value));
    else if (const auto* items = value.getArray())
        appendArray(out, *items, indent, multiLine);
    else if (auto* object = value.getDynamicObject())
        appendObject(out, object->getProperties(), indent, multiLine);
    else
        out += "null"; // void, undefined, methods and binary data have no JSON form
}

juce::String write(const juce::var& value, bool multiLine)
{
    std::string out;
    out.reserve(256);
    appendValue(out, value, 0, multiLine);
    return juce::String::fromUTF8(out.data(), static_cast<int>(out.size()));
}
} // namespace

juce::String JsonWriter::toMultiLine(const juce::var& value)
{
    return write(value, true);
}

juce::String JsonWriter::toSingleLine(const juce::var& value)
{
    return write(value, false);
}
} // namespace mvs
