#include "session/StateTreeReader.h"

#include "files/Utf8.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace mvs
{
namespace
{
// Markers of the framework's var encoding.
enum Marker : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
    markerUndefined = 9
};

// A cursor over [pos, end); every read checks what remains first and fails without moving.
class Cursor
{
public:
    Cursor(const std::uint8_t* begin, const std::uint8_t* endOfData) : pos(begin), end(endOfData) {}

    std::size_t remaining() const { return static_cast<std::size_t>(end - pos); }
    const std::uint8_t* position() const { return pos; }

    bool readByte(std::uint8_t& out)
    {
        if (remaining() < 1)
            return false;
        out = *pos++;
        return true;
    }

    bool skip(std::size_t n)
    {
        if (n > remaining())
            return false;
        pos += n;
        return true;
    }

    // writeCompressedInt: a size byte (count of value bytes, 0x80 for negative), then the
    // magnitude little-endian. Only non-negative values fitting an int are accepted here.
    bool readCount(std::size_t& out)
    {
        std::uint8_t sizeByte = 0;
        if (!readByte(sizeByte))
            return false;
        const int numBytes = sizeByte & 0x7f;
        if (numBytes > 4 || static_cast<std::size_t>(numBytes) > remaining())
            return false;
        std::uint32_t magnitude = 0;
        for (int i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t>(pos[i]) << (8 * i);
        pos += numBytes;
        if (magnitude > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            return false;
        if ((sizeByte & 0x80) != 0 && magnitude != 0)
            return false;
        out = magnitude;
        return true;
    }

    // writeString: UTF-8 bytes and a terminating NUL.
    bool readString(juce::String& out)
    {
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(pos, 0, remaining()));
        if (nul == nullptr)
            return false;
        const auto length = static_cast<std::size_t>(nul - pos);
        if (!textFrom(pos, length, out))
            return false;
        pos = nul + 1;
        return true;
    }

    static bool textFrom(const std::uint8_t* bytes, std::size_t length, juce::String& out)
    {
        if (length > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return false;
        const auto* chars = reinterpret_cast<const char*>(bytes);
        if (length == 0)
        {
            out = {};
            return true;
        }
        if (!isStrictUtf8(bytes, length))
            return false;
        out = juce::String::fromUTF8(chars, static_cast<int>(length));
        return true;
    }

    template <typename T>
    bool readLittleEndian(T& out)
    {
        if (remaining() < sizeof(T))
            return false;
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<std::uint64_t>(pos[i]) << (8 * i);
        pos += sizeof(T);
        if constexpr (sizeof(T) == 4)
        {
            const auto narrow = static_cast<std::uint32_t>(bits);
            std::memcpy(&out, &narrow, sizeof(T));
        }
        else
        {
            std::memcpy(&out, &bits, sizeof(T));
        }
        return true;
    }

private:
    const std::uint8_t* pos;
    const std::uint8_t* end;
};

bool readVar(Cursor& in, juce::var& out, int arrayDepth);

// The payload of one var: exactly `length` bytes that start with the marker.
bool readVarPayload(Cursor payload, juce::var& out, int arrayDepth)
{
    std::uint8_t marker = 0;
    if (!payload.readByte(marker))
        return false;
    const auto rest = payload.remaining();
    switch (marker)
    {
    case markerInt:
    {
        std::int32_t value = 0;
        if (rest != 4 || !payload.readLittleEndian(value))
            return false;
        out = value;
        return true;
    }
    case markerInt64:
    {
        std::int64_t value = 0;
        if (rest != 8 || !payload.readLittleEndian(value))
            return false;
        out = static_cast<juce::int64>(value);
        return true;
    }
    case markerDouble:
    {
        double value = 0.0;
        if (rest != 8 || !payload.readLittleEndian(value))
            return false;
        out = value;
        return true;
    }
    case markerBoolTrue:
    case markerBoolFalse:
        if (rest != 0)
            return false;
        out = (marker == markerBoolTrue);
        return true;
    case markerString:
    {
        // Written with its NUL; the text ends at the first NUL inside the payload.
        const auto* start = payload.position();
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, rest));
        const auto length = nul != nullptr ? static_cast<std::size_t>(nul - start) : rest;
        juce::String text;
        if (!Cursor::textFrom(start, length, text))
            return false;
        out = text;
        return true;
    }
    case markerBinary:
    {
        // The length was already checked against the bytes present, so this copy is bounded.
        out = juce::var(juce::MemoryBlock(payload.position(), rest));
        return true;
    }
    case markerArray:
    {
        if (arrayDepth >= StateTreeReader::maxArrayDepth)
            return false;
        std::size_t count = 0;
        if (!payload.readCount(count) || count > payload.remaining())
            return false; // every element takes at least one byte
        juce::Array<juce::var> items;
        for (std::size_t i = 0; i < count; ++i)
        {
            juce::var item;
            if (!readVar(payload, item, arrayDepth + 1))
                return false;
            items.add(std::move(item));
        }
        if (payload.remaining() != 0)
            return false;
        out = juce::var(std::move(items));
        return true;
    }
    case markerUndefined:
        if (rest != 0)
            return false;
        out = juce::var::undefined();
        return true;
    default:
        // Unknown kinds are skipped as the framework does: their length is known.
        out = juce::var();
        return true;
    }
}

bool readVar(Cursor& in, juce::var& out, int arrayDepth)
{
    std::size_t length = 0;
    if (!in.readCount(length) || length > in.remaining())
        return false;
    if (length == 0)
    {
        out = juce::var();
        return true;
    }
    Cursor payload(in.position(), in.position() + length);
    if (!readVarPayload(payload, out, arrayDepth))
        return false;
    return in.skip(length);
}

bool readTree(Cursor& in, juce::ValueTree& out, int depth)
{
    if (depth > StateTreeReader::maxDepth)
        return false;
    juce::String type;
    if (!in.readString(type) || type.isEmpty())
        return false;
    juce::ValueTree tree { juce::Identifier(type) };

    // A property takes at least three bytes (a one-character name, its NUL, a length byte).
    std::size_t numProperties = 0;
    if (!in.readCount(numProperties) || numProperties > in.remaining() / 3
        || numProperties > static_cast<std::size_t>(StateTreeReader::maxPropertiesPerTree))
        return false;
    for (std::size_t i = 0; i < numProperties; ++i)
    {
        juce::String name;
        if (!in.readString(name) || name.isEmpty())
            return false;
        juce::var value;
        if (!readVar(in, value, 0))
            return false;
        // The framework never writes a name twice. Setting it again would compare the two
        // values, and an empty binary one compares through memcmp on a null pointer.
        const juce::Identifier id(name);
        if (tree.hasProperty(id))
            return false;
        tree.setProperty(id, value, nullptr);
    }

    // A child takes at least four bytes (a one-character type, its NUL, two counts).
    std::size_t numChildren = 0;
    if (!in.readCount(numChildren) || numChildren > in.remaining() / 4)
        return false;
    for (std::size_t i = 0; i < numChildren; ++i)
    {
        juce::ValueTree child;
        if (!readTree(in, child, depth + 1))
            return false;
        tree.appendChild(child, nullptr);
    }
    out = tree;
    return true;
}
} // namespace

bool StateTreeReader::startsWithTreeType(const void* data, std::size_t numBytes, const char* rootType)
{
    if (data == nullptr || rootType == nullptr)
        return false;
    const auto typeBytes = std::strlen(rootType) + 1; // with its NUL
    return typeBytes > 1 && numBytes >= typeBytes && std::memcmp(data, rootType, typeBytes) == 0;
}

juce::ValueTree StateTreeReader::read(const void* data, std::size_t numBytes, const char* rootType)
{
    if (!startsWithTreeType(data, numBytes, rootType))
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Cursor in(bytes, bytes + numBytes);
    juce::ValueTree tree;
    if (!readTree(in, tree, 1))
        return {};
    return tree;
}
} // namespace mvs
