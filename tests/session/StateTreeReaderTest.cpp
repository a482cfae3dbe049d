/*
 * Checks that StateTreeReader::read rebuilds the tree that juce::ValueTree::writeToStream wrote,
 * and answers damaged or foreign input with an invalid tree. Good bytes come from richTree through
 * encode; bad ones are cut from them, mutated, or written by hand with nestedBytes and
 * withRawProperty. The hand-written bytes follow the framework's stream layout: a NUL-terminated
 * type, a property count, name and value pairs, then a child count and the children.
 */
#include "session/StateTreeReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using mvs::StateTreeReader;

juce::MemoryBlock encode(const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    tree.writeToStream(out);
    // The stream may grow the block ahead of what it has written; flush cuts it to the written
    // size. Spare bytes at the end would spoil the truncation test, which takes getSize() as the
    // end of the tree.
    out.flush();
    return block;
}

juce::ValueTree read(const juce::MemoryBlock& bytes, const char* type = "MVSState")
{
    return StateTreeReader::read(bytes.getData(), bytes.getSize(), type);
}

// Covers value kinds that are stored differently: int, 64-bit int, both booleans, double, text,
// empty text, binary and nested arrays, plus a child with properties and one without.
juce::ValueTree richTree()
{
    juce::ValueTree state("MVSState");
    state.setProperty("version", 2, nullptr);
    state.setProperty("big", (juce::int64) 1 << 40, nullptr);
    state.setProperty("flag", true, nullptr);
    state.setProperty("off", false, nullptr);
    state.setProperty("session", juce::String::fromUTF8("Arquivo n\xc3\xa3o encontrado"), nullptr);
    state.setProperty("empty", juce::String(), nullptr);
    const std::uint8_t raw[] = { 0, 1, 2, 250 };
    state.setProperty("blob", juce::var(juce::MemoryBlock(raw, sizeof(raw))), nullptr);
    juce::Array<juce::var> inner { 1, "two" };
    juce::Array<juce::var> outer { 0.5, juce::var(inner) };
    state.setProperty("list", juce::var(outer), nullptr);
    juce::ValueTree params("params");
    params.setProperty("layer1_volume", 0.25, nullptr);
    params.setProperty("pads_on", 1.0, nullptr);
    state.appendChild(params, nullptr);
    state.appendChild(juce::ValueTree("other"), nullptr);
    return state;
}

// A tree of the given depth: each level has one child.
juce::MemoryBlock nestedBytes(int depth)
{
    juce::MemoryOutputStream out;
    // The levels are written flat, since an only child follows directly after its parent's child
    // count. Depth 3 gives MVSState with 0 properties and 1 child, n with 0 and 1, then n with 0
    // and 0. No ValueTree is built, so a huge depth costs no recursion here.
    for (int i = 0; i < depth; ++i)
    {
        out.writeString(i == 0 ? "MVSState" : "n");
        out.writeCompressedInt(0); // properties
        out.writeCompressedInt(i + 1 < depth ? 1 : 0);
    }
    return out.getMemoryBlock();
}

// "MVSState" with one property whose encoded var is given raw.
juce::MemoryBlock withRawProperty(const std::vector<std::uint8_t>& varBytes)
{
    juce::MemoryOutputStream out;
    out.writeString("MVSState");
    out.writeCompressedInt(1);
    out.writeString("p");
    out.write(varBytes.data(), varBytes.size());
    out.writeCompressedInt(0);
    return out.getMemoryBlock();
}
} // namespace

TEST(StateTreeReader, ReadsBackEveryKindTheFrameworkWrites)
{
    const auto tree = richTree();
    const auto back = read(encode(tree));
    ASSERT_TRUE(back.isValid());
    EXPECT_TRUE(back.isEquivalentTo(tree));
    EXPECT_EQ(back.getChildWithName("params").getProperty("layer1_volume"), juce::var(0.25));
    EXPECT_EQ(back.getProperty("session").toString(), juce::String::fromUTF8("Arquivo n\xc3\xa3o encontrado"));
}

TEST(StateTreeReader, IgnoresBytesAfterTheRootTree)
{
    auto bytes = encode(richTree());
    bytes.append("trailing", 8);
    EXPECT_TRUE(read(bytes).isEquivalentTo(richTree()));
}

TEST(StateTreeReader, RefusesOtherTypesAndHeaders)
{
    const auto good = encode(richTree());
    struct Case
    {
        const char* label;
        juce::MemoryBlock bytes;
        const char* type;
    };
    // The 8 bytes of MVSState are its letters without a terminator, whereas the 8 of MVSStat
    // include it. MVSStateX shows that a matching start is not enough: the whole name must agree.
    const std::vector<Case> cases {
        { "empty", juce::MemoryBlock(), "MVSState" },
        { "type without its NUL", juce::MemoryBlock("MVSState", 8), "MVSState" },
        { "type prefix", juce::MemoryBlock("MVSStat", 8), "MVSState" },
        { "another tree", encode(juce::ValueTree("PLUGINSTATE")), "MVSState" },
        { "longer type name", encode(juce::ValueTree("MVSStateX")), "MVSState" },
        { "right bytes, other expected type", good, "Other" },
        { "text", juce::MemoryBlock("{\"format\":\"mvs-preset\"}", 23), "MVSState" },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(read(c.bytes, c.type).isValid()) << c.label;
    EXPECT_FALSE(StateTreeReader::read(nullptr, 100, "MVSState").isValid());
}

TEST(StateTreeReader, RefusesEveryTruncation)
{
    const auto bytes = encode(richTree());
    // The buffer keeps its full contents and only the stated length shrinks, so a reader that
    // looks past the length would find valid data and wrongly succeed. The last byte is the last
    // child's child count, so even the longest cut leaves something unread.
    for (size_t length = 0; length < bytes.getSize(); ++length)
        EXPECT_FALSE(StateTreeReader::read(bytes.getData(), length, "MVSState").isValid()) << length;
}

TEST(StateTreeReader, RefusesLyingCountsAndLengths)
{
    struct Case
    {
        const char* label;
        std::vector<std::uint8_t> var;
    };
    // A value starts with its length as a compressed int: a count byte, then that many bytes,
    // lowest first. So 4, 0xff, 0xff, 0xff, 0x7f is 0x7fffffff, one short of 2 GiB, with a few
    // bytes behind it; the length must be compared with what remains before it is used. The top
    // bit of the count byte marks a negative number, which makes 0x81, 5 a length of -5.
    const std::vector<Case> cases {
        { "string claims 2 GiB", { 4, 0xff, 0xff, 0xff, 0x7f, 5, 'a', 0 } },
        { "binary claims 1 GiB", { 4, 0x00, 0x00, 0x00, 0x40, 8, 1, 2 } },
        { "length beyond an int", { 4, 0xff, 0xff, 0xff, 0xff, 8 } },
        { "negative length", { 0x81, 5, 5, 'a', 0 } },
        { "five-byte count", { 5, 1, 0, 0, 0, 0, 5 } },
        { "int with short payload", { 3, 1, 7, 0 } },
        { "double with long payload", { 10, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "array claims a million items", { 5, 7, 3, 0x40, 0x42, 0x0f } },
        { "invalid UTF-8 text", { 4, 5, 0xc3, 0x28, 0 } },
        { "overlong UTF-8 form", { 5, 5, 0xc0, 0x8b, 'a', 0 } },
        { "UTF-16 surrogate as UTF-8", { 5, 5, 0xed, 0xa0, 0x80, 0 } },
        { "beyond U+10FFFF", { 6, 5, 0xf4, 0x90, 0x80, 0x80, 0 } },
        { "text cut inside a character", { 3, 5, 0xe2, 0x82 } },
        { "bool with payload", { 2, 2, 1 } },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(read(withRawProperty(c.var)).isValid()) << c.label;

    // Counts of properties and children larger than the bytes that remain.
    juce::MemoryOutputStream props;
    props.writeString("MVSState");
    props.writeCompressedInt(0x7fffffff);
    EXPECT_FALSE(read(props.getMemoryBlock()).isValid());

    juce::MemoryOutputStream children;
    children.writeString("MVSState");
    children.writeCompressedInt(0);
    children.writeCompressedInt(1000000);
    children.writeString("c");
    EXPECT_FALSE(read(children.getMemoryBlock()).isValid());

    juce::MemoryOutputStream emptyName;
    emptyName.writeString("MVSState");
    emptyName.writeCompressedInt(1);
    // The rest is well formed: an empty value and no children follow, so the empty name is the
    // reason to refuse.
    emptyName.writeString("");
    emptyName.writeCompressedInt(0);
    emptyName.writeCompressedInt(0);
    EXPECT_FALSE(read(emptyName.getMemoryBlock()).isValid());
}

// The framework never writes a name twice in one tree; setting it again would compare the
// two values, which for empty binary ones is memcmp on null pointers (fuzz find).
TEST(StateTreeReader, RefusesARepeatedPropertyName)
{
    juce::MemoryOutputStream fuzzFind;
    ASSERT_TRUE(juce::Base64::convertFromBase64(fuzzFind, "TVZTU3RhdGUAAQJzAAEBCHMAAQEI"));
    EXPECT_FALSE(read(fuzzFind.getMemoryBlock()).isValid());

    juce::MemoryOutputStream twice;
    twice.writeString("MVSState");
    twice.writeCompressedInt(2);
    for (int value : { 1, 2 })
    {
        twice.writeString("version");
        juce::var(value).writeToStream(twice);
    }
    twice.writeCompressedInt(0);
    EXPECT_FALSE(read(twice.getMemoryBlock()).isValid());

    // One empty binary value on its own is a tree the framework can write.
    juce::ValueTree emptyBlob("MVSState");
    emptyBlob.setProperty("s", juce::var(juce::MemoryBlock()), nullptr);
    EXPECT_TRUE(read(encode(emptyBlob)).isValid());
}

TEST(StateTreeReader, BoundsNesting)
{
    EXPECT_TRUE(read(nestedBytes(StateTreeReader::maxDepth)).isValid());
    EXPECT_FALSE(read(nestedBytes(StateTreeReader::maxDepth + 1)).isValid());
    EXPECT_FALSE(read(nestedBytes(100000)).isValid()); // would exhaust the stack unbounded

    // Arrays nested inside arrays, each a var of its own length.
    std::vector<std::uint8_t> var { 1, 0 }; // an empty var
    // Each round wraps the value so far in an array of one item: 7 marks an array and 1, 1 is a
    // compressed count of 1. The first round makes the payload 7, 1, 1, 1, 0 and, with its length
    // of 5 in front, the value 1, 5, 7, 1, 1, 1, 0. Lengths and counts agree at every level, so
    // depth is left as the ground for refusal.
    for (int i = 0; i < 200; ++i)
    {
        std::vector<std::uint8_t> payload { 7, 1, 1 };
        payload.insert(payload.end(), var.begin(), var.end());
        std::vector<std::uint8_t> next;
        juce::MemoryOutputStream length;
        length.writeCompressedInt(static_cast<int>(payload.size()));
        const auto* lengthBytes = static_cast<const std::uint8_t*>(length.getData());
        next.assign(lengthBytes, lengthBytes + length.getDataSize());
        next.insert(next.end(), payload.begin(), payload.end());
        var = next;
    }
    EXPECT_FALSE(read(withRawProperty(var)).isValid());
}

// The fixed seed repeats the same inputs in each run, so a failure can be reproduced.
TEST(StateTreeReader, RandomAndMutatedBytesNeverCrash)
{
    // A bounded smoke loop (the fuzz target goes further): random bytes behind a valid
    // header, and single-byte mutations of a valid state.
    juce::Random random(1234);
    const auto good = encode(richTree());
    int accepted = 0;
    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock bytes;
        if (round % 2 == 0)
        {
            // Nine bytes take in the NUL, so the random part is read as counts, names and values
            // and not refused at the type.
            bytes.append("MVSState", 9);
            const auto extra = static_cast<size_t>(random.nextInt(200));
            for (size_t i = 0; i < extra; ++i)
            {
                const auto b = static_cast<char>(random.nextInt(256));
                bytes.append(&b, 1);
            }
        }
        else
        {
            bytes = good;
            const auto flips = 1 + random.nextInt(4);
            for (int i = 0; i < flips; ++i)
                bytes[static_cast<size_t>(random.nextInt(static_cast<int>(bytes.getSize())))]
                    = static_cast<char>(random.nextInt(256));
        }
        const auto tree = read(bytes);
        if (tree.isValid())
        {
            ++accepted;
            EXPECT_TRUE(tree.hasType("MVSState"));
        }
    }
    // The number accepted is not asserted, because random or changed bytes may still form a tree.
    // What counts is that the reader returns and that the root has the expected type.
    SUCCEED() << accepted << " inputs formed a tree";
}
