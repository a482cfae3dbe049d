/*
 * Checks how a Preset travels to JSON text and back, and what happens when that text is odd,
 * damaged or not a preset at all. The rule throughout is that a wrong header or broken JSON
 * refuses the whole text and leaves the destination alone, while a bad value inside a valid preset
 * is replaced by its default or moved to the nearest limit. A preset with distinct values in its
 * fields serves as the reference for round trips, key order, refusals, damaged texts and equality.
 * Equality skips some fields and tolerates tiny float differences, so tests that need more compare
 * those fields directly. The rest covers the display name and the JSON form of file references.
 */
#include "files/JsonReader.h"
#include "storage/Preset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using mvs::LayerPreset;
using mvs::Preset;

namespace
{
// A preset with a distinct, in-range value in every field, so a field that is dropped or
// swapped on the way through the file shows up.
Preset makeVariedPreset()
{
    Preset p;
    // The quotes and the tab need escaping in JSON, and the accented letters need UTF-8 to
    // survive.
    p.name = juce::String::fromUTF8("Órgão \"Gospel\"");
    p.description = "Piano + Strings\tlive";
    p.layerCount = 7;
    // Fills all the layers although layerCount is 7, so losing the layers past the count would be
    // noticed.
    for (int i = 0; i < Preset::numLayers; ++i)
    {
        auto& l = p.layers[(size_t) i];
        const float f = (float) i;
        l.file.path = "/sons/inst" + juce::String(i) + ".sf2";
        l.file.fileName = "inst" + juce::String(i) + ".sf2";
        // The two conditions give layer 0 both bookmarks and layer 1 neither; the key order test
        // relies on those two layers.
        if (i % 2 == 0)
            l.file.bookmark = "content://bm/" + juce::String(i);
        if (i % 3 == 0)
            l.file.treeBookmark = "content://tree/" + juce::String(i);
        l.presetIndex = i * 3;
        // Bank runs from 128 down to 119 and program from 0 down to -9, so negative numbers pass
        // through the file as well.
        l.bank = 128 - i;
        l.program = -i;
        l.instrumentName = "Instrument " + juce::String(i);
        l.volumeDb = -1.5f * f;
        l.pan = -50.0f + 10.0f * f;
        l.tune = 12.0f - 2.0f * f;
        l.reverb = 5.0f + f;
        l.delay = 10.0f + f;
        l.cutoffHz = 500.0f + 1000.0f * f;
        l.releaseSec = 0.01f + 0.1f * f;
        l.chorus = 20.0f + f;
        l.autoPan = 30.0f + f;
        l.autoPanRate = 0.05f + 0.3f * f;
        l.tremolo = 40.0f + f;
        l.tremoloRate = 0.1f + 0.7f * f;
        l.vibe = 50.0f + f;
        l.vibeRate = 0.2f + 0.5f * f;
        l.comp = 60.0f + f;
        l.lowDb = -6.0f + f;
        // Values such as 3.3f have no exact binary form, so they come back equal only if enough
        // digits are written.
        l.midDb = 3.3f - f;
        l.highDb = 0.7f * f - 4.0f;
        l.enabled = i % 2 == 1;
        l.solo = i == 3;
        l.mute = i == 4;
        // Runs from 7 to 16, so the last layer sits on the upper limit and must not be clamped.
        l.midiChannel = i + 7;
    }
    // The values are positional and follow the declaration order of the master's fields;
    // reordering those fields would shift the numbers silently.
    p.master = { -3.3f, 1.1f, -2.2f, 4.4f, 12.0f, 34.0f, 777.0f, 6543.0f, 21.0f, false };
    return p;
}

// A failure is recorded, but the value is still returned, so the calling test goes on and its
// later checks may fail too.
juce::var parseJson(const juce::String& text)
{
    const auto v = mvs::JsonReader::parse(text);
    EXPECT_FALSE(v.isVoid());
    return v;
}

// Returns the keys in the order the object holds them, which is what the file order checks
// compare. Something that is not an object gives an empty list.
juce::StringArray keysOf(const juce::var& v)
{
    juce::StringArray keys;
    if (auto* o = v.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add(p.name.toString());
    return keys;
}

// A valid minimal file text with one layer object whose body the case supplies.
juce::String withLayer(const juce::String& layerBody, const juce::String& extraRoot = {})
{
    // extraRoot goes directly after the version, so it has to bring its own leading comma. An
    // empty body gives "{}", a layer with defaults throughout.
    return "{\"format\":\"mvs-preset\",\"version\":1" + extraRoot + ",\"layers\":[{" + layerBody + "}]}";
}

// For texts that must be accepted. A refusal is reported together with the text, and the caller
// then gets whatever p holds.
Preset parsed(const juce::String& text)
{
    Preset p;
    EXPECT_TRUE(Preset::parse(text, p)) << text;
    return p;
}
} // namespace

TEST(Preset, DefaultsAndInit)
{
    const Preset p;
    EXPECT_TRUE(p.name.isEmpty());
    EXPECT_TRUE(p.description.isEmpty());
    EXPECT_EQ(p.layerCount, 5);
    for (const auto& l : p.layers)
    {
        EXPECT_TRUE(l.file.path.isEmpty() && l.file.fileName.isEmpty() && l.file.bookmark.isEmpty() && l.file.treeBookmark.isEmpty());
        EXPECT_EQ(l.cutoffHz, 20000.0f);
        // The default release time is also the lowest value that reading allows, as the clamping
        // cases further down show.
        EXPECT_EQ(l.releaseSec, 0.01f);
        EXPECT_EQ(l.autoPanRate, 1.0f);
        EXPECT_EQ(l.tremoloRate, 5.0f);
        EXPECT_EQ(l.vibeRate, 3.0f);
        EXPECT_TRUE(l.enabled);
        EXPECT_FALSE(l.solo || l.mute);
        EXPECT_EQ(l.midiChannel, 0);
    }
    EXPECT_EQ(p.master.reverb, 50.0f);
    EXPECT_EQ(p.master.delay, 50.0f);
    EXPECT_EQ(p.master.delayTime, 380.0f);
    EXPECT_EQ(p.master.delayTail, 2500.0f);
    EXPECT_EQ(p.master.chorus, 100.0f);
    EXPECT_TRUE(p.master.limiter);

    auto init = Preset::makeInit();
    EXPECT_EQ(init.name, "Init");
    // With the name cleared, the init preset must equal a default one, so the name is the one
    // difference that equality can see.
    init.name = {};
    EXPECT_TRUE(init == p);
}

TEST(Preset, TextRoundTripKeepsEveryField)
{
    const auto original = makeVariedPreset();
    Preset back;
    ASSERT_TRUE(Preset::parse(original.toText(), back));
    EXPECT_TRUE(back == original);
    // Fields that equality does not look at survive too.
    for (size_t i = 0; i < original.layers.size(); ++i)
    {
        EXPECT_EQ(back.layers[i].file.fileName, original.layers[i].file.fileName);
        EXPECT_EQ(back.layers[i].file.treeBookmark, original.layers[i].file.treeBookmark);
        EXPECT_EQ(back.layers[i].releaseSec, original.layers[i].releaseSec); // exact, not just within 0.0001
    }
    EXPECT_EQ(back.name, original.name);

    // Defaults take the same trip, which covers empty strings and absent bookmarks.
    Preset defaultsBack;
    ASSERT_TRUE(Preset::parse(Preset().toText(), defaultsBack));
    EXPECT_TRUE(defaultsBack == Preset());
}

TEST(Preset, WritesKeysInFileOrder)
{
    const auto json = parseJson(makeVariedPreset().toText());
    EXPECT_EQ(keysOf(json), juce::StringArray({ "format", "version", "name", "description", "layerCount", "layers", "master" }));
    EXPECT_EQ(json["format"].toString(), "mvs-preset");
    // Type matters, not just value: a version stored as text would be refused on reading.
    EXPECT_TRUE(json["version"].isInt());
    EXPECT_EQ((int) json["version"], 1);
    EXPECT_TRUE(json["layerCount"].isInt());
    // Ten layers are written although this preset's layerCount is 7.
    ASSERT_EQ(json["layers"].size(), 10);
    EXPECT_EQ(keysOf(json["layers"][0]),
              juce::StringArray({ "file", "presetIndex", "bank", "program", "instrumentName", "volumeDb", "pan", "tune",
                                  "reverb", "delay", "cutoffHz", "releaseSec", "chorus", "autoPan", "autoPanRate", "tremolo",
                                  "tremoloRate", "vibe", "vibeRate", "comp", "lowDb", "midDb", "highDb", "enabled", "solo",
                                  "mute", "midiChannel" }));
    EXPECT_EQ(keysOf(json["layers"][0]["file"]), juce::StringArray({ "path", "fileName", "bookmark", "treeBookmark" }));
    // Empty bookmarks are left out of the file instead of being written as empty strings.
    EXPECT_EQ(keysOf(json["layers"][1]["file"]), juce::StringArray({ "path", "fileName" }));
    EXPECT_EQ(keysOf(json["master"]), juce::StringArray({ "volumeDb", "lowDb", "midDb", "highDb", "reverb", "delay",
                                                          "delayTime", "delayTail", "chorus", "limiter" }));
    // A real true or false is expected, not 0 or 1, although reading accepts whole numbers too.
    EXPECT_TRUE(json["layers"][0]["enabled"].isBool());
    EXPECT_TRUE(json["master"]["limiter"].isBool());
    EXPECT_TRUE(json["layers"][0]["midiChannel"].isInt());
}

TEST(Preset, StoredTextUsesCrLfAndShortFloats)
{
    const auto text = Preset().toText();
    const std::string raw = text.toStdString();
    // Without a line feed the loop below would have nothing to check and would pass for the wrong
    // reason.
    ASSERT_NE(raw.find('\n'), std::string::npos); // multi-line
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] == '\n')
        {
            ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare LF at " << i;
        }
    }
    // 0.01f is really 0.0099999997..., and that is what appears if the float is widened to double
    // and printed in full. The writer must pick the short decimal that reads back as the same
    // float.
    EXPECT_NE(raw.find("0.01"), std::string::npos);
    EXPECT_EQ(raw.find("0.0099999"), std::string::npos);
}

TEST(Preset, RejectedTextsLeaveTheDestinationUnchanged)
{
    // Covers broken JSON, a root that is not an object, missing or mistyped layers, and a wrong
    // format or version. The format must match exactly, so a capital or a trailing space is enough
    // to refuse it, and the version must be the number 1.
    const juce::String cases[] = {
        "",
        "not json",
        "[1,2,3]",
        "\"mvs-preset\"",
        "{\"format\":\"mvs-preset\",\"version\":1}",                                   // no layers
        "{\"format\":\"mvs-preset\",\"version\":1,\"layers\":{}}",                     // layers not an array
        "{\"format\":\"mvs-preset\",\"version\":1,\"layers\":5}",
        "{\"format\":\"MVS-preset\",\"version\":1,\"layers\":[]}",                     // case matters
        "{\"format\":\"mvs-preset \",\"version\":1,\"layers\":[]}",
        "{\"version\":1,\"layers\":[]}",
        "{\"format\":\"mvs-preset\",\"version\":2,\"layers\":[]}",
        "{\"format\":\"mvs-preset\",\"version\":0,\"layers\":[]}",
        "{\"format\":\"mvs-preset\",\"layers\":[]}",                                   // version missing
        "{\"format\":\"mvs-preset\",\"version\":\"1\",\"layers\":[]}",                 // version as text
        "{\"format\":\"mvs-preset\",\"version\":1,\"layers\":[]",                      // truncated
    };
    // Its fields differ from the defaults, so a parse that reset or half filled the destination
    // before refusing would be caught.
    const auto sentinel = makeVariedPreset();
    for (const auto& text : cases)
    {
        Preset out = sentinel;
        EXPECT_FALSE(Preset::parse(text, out)) << text;
        EXPECT_TRUE(out == sentinel) << text;
        // Checked separately because equality ignores treeBookmark.
        EXPECT_EQ(out.layers[0].file.treeBookmark, sentinel.layers[0].file.treeBookmark);
    }

    Preset out = sentinel;
    // fromJson() has to refuse values that are not objects by itself, since it can be called
    // without parse().
    EXPECT_FALSE(Preset::fromJson(juce::var(), out));
    EXPECT_FALSE(Preset::fromJson(juce::var(3), out));
    EXPECT_TRUE(out == sentinel);
}

TEST(Preset, LenientReadingDefaultsAndClamps)
{
    struct Case
    {
        const char* body;
        std::function<bool(const LayerPreset&)> check;
    };
    // A number out of range moves to the nearest limit, even one too large for a double such as
    // -1e400, which gives -60. A value of the wrong type takes the default: "-12" as text gives 0,
    // not -12. Fractions in whole-number fields are cut towards zero, so 9.9 gives 9 and -7.9
    // gives -7. Flags accept true, false and whole numbers. A missing fileName is taken from the
    // path after its last slash or backslash, but a stored one wins.
    const Case cases[] = {
        { "\"cutoffHz\":5", [](auto& l) { return l.cutoffHz == 20.0f; } },
        { "\"cutoffHz\":1e300", [](auto& l) { return l.cutoffHz == 20000.0f; } },
        { "\"releaseSec\":0", [](auto& l) { return l.releaseSec == 0.01f; } },
        { "\"volumeDb\":\"-12\"", [](auto& l) { return l.volumeDb == 0.0f; } },
        { "\"volumeDb\":-1e400", [](auto& l) { return l.volumeDb == -60.0f; } },
        { "\"volumeDb\":true", [](auto& l) { return l.volumeDb == 0.0f; } },
        { "\"pan\":-3", [](auto& l) { return l.pan == -3.0f; } },
        { "\"tune\":2.5", [](auto& l) { return l.tune == 2.5f; } },
        { "\"tune\":99", [](auto& l) { return l.tune == 24.0f; } },
        { "\"autoPanRate\":0", [](auto& l) { return l.autoPanRate == 0.05f; } },
        { "\"tremoloRate\":null", [](auto& l) { return l.tremoloRate == 5.0f; } },
        { "\"highDb\":[1]", [](auto& l) { return l.highDb == 0.0f; } },
        { "\"midiChannel\":-3", [](auto& l) { return l.midiChannel == 0; } },
        { "\"midiChannel\":17", [](auto& l) { return l.midiChannel == 16; } },
        { "\"midiChannel\":9.9", [](auto& l) { return l.midiChannel == 9; } },
        { "\"midiChannel\":\"4\"", [](auto& l) { return l.midiChannel == 0; } },
        { "\"enabled\":0", [](auto& l) { return !l.enabled; } },
        { "\"enabled\":2", [](auto& l) { return l.enabled; } },
        { "\"enabled\":false", [](auto& l) { return !l.enabled; } },
        { "\"enabled\":0.0", [](auto& l) { return l.enabled; } },   // a fraction point takes the default
        { "\"solo\":1.0", [](auto& l) { return !l.solo; } },
        { "\"mute\":\"true\"", [](auto& l) { return !l.mute; } },
        { "\"presetIndex\":-7.9", [](auto& l) { return l.presetIndex == -7; } },
        { "\"bank\":99999999999", [](auto& l) { return l.bank == 2147483647; } },
        { "\"program\":-1e300", [](auto& l) { return l.program == -2147483647 - 1; } },
        { "\"instrumentName\":42", [](auto& l) { return l.instrumentName == "42"; } },
        { "\"instrumentName\":{}", [](auto& l) { return l.instrumentName.isEmpty(); } },
        { "\"file\":{\"path\":\"C:\\\\Sons\\\\Piano.sf2\"}",
          [](auto& l) { return l.file.path == "C:\\Sons\\Piano.sf2" && l.file.fileName == "Piano.sf2"; } },
        { "\"file\":{\"path\":\"Piano.sf2\"}", [](auto& l) { return l.file.fileName == "Piano.sf2"; } },
        { "\"file\":{\"path\":\"/a/b.sfz\",\"fileName\":\"shown\"}", [](auto& l) { return l.file.fileName == "shown"; } },
        { "\"file\":{\"bookmark\":\"bm\",\"treeBookmark\":\"tb\"}",
          [](auto& l) { return l.file.bookmark == "bm" && l.file.treeBookmark == "tb" && l.file.fileName.isEmpty(); } },
        { "\"file\":\"/a/b.sf2\"", [](auto& l) { return l.file.path.isEmpty(); } },
        { "\"unknown\":{\"deep\":[1,2]},\"cutoffHz\":100", [](auto& l) { return l.cutoffHz == 100.0f; } },
    };
    for (const auto& c : cases)
    {
        // Parsing has to succeed for each case: a bad field never costs the user the rest of the
        // preset.
        const auto p = parsed(withLayer(c.body));
        EXPECT_TRUE(c.check(p.layers[0])) << c.body;
    }
}

TEST(Preset, LenientReadingOfRootLayersAndMaster)
{
    struct CountCase { const char* root; int expected; };
    // The count is held between 1 and 10: 0 gives 1, 12 gives 10, and 3.7 is cut to 3. Text such
    // as "7" is not converted and gives the default of 5.
    const CountCase counts[] = {
        { ",\"layerCount\":0", 1 }, { ",\"layerCount\":12", 10 }, { "", 5 }, { ",\"layerCount\":3.7", 3 },
        { ",\"layerCount\":\"7\"", 5 }, { ",\"layerCount\":-99999999999", 1 },
    };
    for (const auto& c : counts)
        EXPECT_EQ(parsed(withLayer("", c.root)).layerCount, c.expected) << c.root;

    // Three objects, a number in fourth place, then a fifth object; extra elements are ignored.
    const auto p = parsed("{\"format\":\"mvs-preset\",\"version\":1.0,\"name\":\"N\",\"layers\":["
                          "{\"pan\":1},{\"pan\":2},{\"pan\":3},7,{\"pan\":5},{},{},{},{},{},{\"pan\":11},{\"pan\":12}]}");
    // The version above is written as 1.0 and is accepted, because the number counts and not its
    // spelling.
    EXPECT_EQ(p.name, "N");
    EXPECT_EQ(p.layers[0].pan, 1.0f);
    EXPECT_EQ(p.layers[2].pan, 3.0f);
    EXPECT_EQ(p.layers[3].pan, 0.0f);
    // The number in fourth place uses up its position, so the fifth element still lands in layer 4
    // and does not slide forward.
    EXPECT_EQ(p.layers[4].pan, 5.0f);
    // The tenth element is an empty object; 11 or 12 here would mean that a surplus element had
    // overwritten it.
    EXPECT_EQ(p.layers[9].pan, 0.0f);

    // A shorter array is valid too, and the layers without an element keep their defaults.
    const auto three = parsed("{\"format\":\"mvs-preset\",\"version\":1,\"layers\":[{\"comp\":1},{\"comp\":2},{\"comp\":3}]}");
    EXPECT_EQ(three.layers[2].comp, 3.0f);
    for (size_t i = 3; i < 10; ++i)
        EXPECT_EQ(three.layers[i].comp, 0.0f);

    const auto master = parsed(withLayer("", ",\"master\":{\"delayTime\":5000,\"delayTail\":1,\"reverb\":\"x\",\"limiter\":0,\"chorus\":-5}"));
    // 5000 comes down to 1200 and 1 goes up to 500, so each delay setting has limits of its own.
    // The unreadable reverb falls back to 50.
    EXPECT_EQ(master.master.delayTime, 1200.0f);
    EXPECT_EQ(master.master.delayTail, 500.0f);
    EXPECT_EQ(master.master.reverb, 50.0f);
    EXPECT_EQ(master.master.chorus, 0.0f);
    EXPECT_FALSE(master.master.limiter);

    // A master of the wrong type is treated like a missing one, and the preset still loads.
    const auto notObject = parsed(withLayer("", ",\"master\":[1,2]"));
    EXPECT_TRUE(notObject.master.limiter);
    EXPECT_EQ(notObject.master.delayTime, 380.0f);

    // A number given as the name is turned into its text, and a null description does not refuse
    // the file.
    EXPECT_EQ(parsed(withLayer("", ",\"name\":12.5,\"description\":null")).name, "12.5");
}

TEST(Preset, HostileTextsNeverCrash)
{
    const auto valid = makeVariedPreset().toText().toStdString();
    // The fixed seed makes each run try the same damaged texts, so a failure can be repeated.
    juce::Random random(1234);
    for (int round = 0; round < 3000; ++round)
    {
        // Each round starts from the intact text again, so damage does not pile up from one round
        // to the next and many texts stay close to valid.
        std::string text = valid;
        const int edits = 1 + random.nextInt(8);
        for (int e = 0; e < edits; ++e)
        {
            const auto at = (size_t) random.nextInt((int) text.size());
            // Four kinds of damage: overwrite a byte, delete up to 39, insert up to five copies of
            // a character that means something in JSON, or cut off the rest. Bytes are edited, not
            // characters, so an accented letter can be left as broken UTF-8.
            switch (random.nextInt(4))
            {
                case 0: text[at] = (char) (1 + random.nextInt(126)); break;
                case 1: text.erase(at, (size_t) random.nextInt(40)); break;
                case 2: text.insert(at, std::string((size_t) random.nextInt(6), "[{\"-9e,:]}"[random.nextInt(10)])); break;
                default: text.resize(at); break;
            }
        }
        Preset out;
        const bool ok = Preset::parse(juce::String::fromUTF8(text.data(), (int) text.size()), out);
        // Both outcomes are allowed, since an edit inside a name or a digit can leave a valid
        // preset. What was accepted must still respect the limits that playback values are clamped
        // to.
        if (ok)
        {
            EXPECT_GE(out.layerCount, 1);
            EXPECT_LE(out.layerCount, 10);
            for (const auto& l : out.layers)
            {
                EXPECT_GE(l.cutoffHz, 20.0f);
                EXPECT_LE(l.cutoffHz, 20000.0f);
                EXPECT_GE(l.midiChannel, 0);
                EXPECT_LE(l.midiChannel, 16);
            }
        }
    }

    const std::string prefix = "{\"format\":\"mvs-preset\",\"version\":1,\"layers\":[";
    // The long runs of brackets would exhaust the stack of a reader that recursed without a depth
    // limit. Many others stop in the middle of a token, where a reader could run past the end.
    // Three are complete but refused as well: an empty key, a number of 400 digits and an exponent
    // of eleven digits.
    const std::string hostile[] = {
        std::string(200000, '['),
        prefix + std::string(100000, '{'),
        prefix + "-", // a minus at the very end, with every alignment of the text's end
        prefix + " -",
        prefix + "  -",
        prefix + "   -",
        prefix + "- ",
        prefix + "{\"pan\":-",
        prefix + "{\"pan\":1e",
        prefix + "{\"pan\":\"\\",
        prefix + "{\"pan\":\"\\u12",
        prefix + "{\"\":1}]}",
        prefix + "{\"pan\":" + std::string(400, '9') + "}]}",
        prefix + "{\"pan\":1e99999999999}]}",
        prefix + "{\"pan\":tru",
        prefix + "{\"pan\":'x",
    };
    Preset out;
    for (const auto& text : hostile)
        EXPECT_FALSE(Preset::parse(juce::String::fromUTF8(text.data(), (int) text.size()), out)) << text.substr(0, 60);
    // A huge number with an ordinary exponent is not an error: it parses and is clamped, here to
    // 100 and -24.
    EXPECT_TRUE(Preset::parse(withLayer("\"pan\":1e300,\"tune\":-1e300"), out));
    EXPECT_EQ(out.layers[0].pan, 100.0f);
    EXPECT_EQ(out.layers[0].tune, -24.0f);
}

TEST(Preset, EqualityToleranceAndComparedFields)
{
    const auto base = makeVariedPreset();
    struct Case { const char* what; std::function<void(Preset&)> change; bool equal; };
    // Floats count as equal when they differ by less than 0.0001; a difference of exactly 0.0001
    // is already unequal. That case uses layer 0 because its volume is zero, so the sum is exactly
    // 0.0001f with no rounding to blur the limit. fileName and treeBookmark are not compared at
    // all, whereas layer 9 is, even though layerCount is 7.
    const Case cases[] = {
        { "fileName", [](Preset& p) { p.layers[2].file.fileName = "other"; }, true },
        { "treeBookmark", [](Preset& p) { p.layers[2].file.treeBookmark = "other"; }, true },
        { "float by 0.00005", [](Preset& p) { p.layers[9].highDb += 0.00005f; }, true },
        { "master float by 0.00005", [](Preset& p) { p.master.delayTail += 0.0001f * 0.5f; }, true },
        { "float by 0.0001", [](Preset& p) { p.layers[0].volumeDb += 0.0001f; }, false }, // exactly: 0 + 0.0001
        { "name", [](Preset& p) { p.name = p.name.toUpperCase(); }, false },
        { "description", [](Preset& p) { p.description += " "; }, false },
        { "layerCount", [](Preset& p) { p.layerCount = 3; }, false },
        { "path", [](Preset& p) { p.layers[9].file.path = "/x"; }, false },
        { "bookmark", [](Preset& p) { p.layers[8].file.bookmark = "b"; }, false },
        { "presetIndex", [](Preset& p) { p.layers[0].presetIndex++; }, false },
        { "bank", [](Preset& p) { p.layers[0].bank++; }, false },
        { "program", [](Preset& p) { p.layers[0].program++; }, false },
        { "instrumentName", [](Preset& p) { p.layers[0].instrumentName = "i"; }, false },
        { "layer beyond layerCount", [](Preset& p) { p.layers[9].vibeRate = 7.0f; }, false },
        { "enabled", [](Preset& p) { p.layers[5].enabled = !p.layers[5].enabled; }, false },
        { "solo", [](Preset& p) { p.layers[5].solo = !p.layers[5].solo; }, false },
        { "mute", [](Preset& p) { p.layers[5].mute = !p.layers[5].mute; }, false },
        { "midiChannel", [](Preset& p) { p.layers[5].midiChannel = 1; }, false },
        { "master volume", [](Preset& p) { p.master.volumeDb = 0.0f; }, false },
        { "master chorus", [](Preset& p) { p.master.chorus = 0.0f; }, false },
        { "limiter", [](Preset& p) { p.master.limiter = !p.master.limiter; }, false },
    };
    for (const auto& c : cases)
    {
        // A fresh copy per case keeps an earlier change from hiding or causing a later result.
        auto other = base;
        c.change(other);
        EXPECT_EQ(other == base, c.equal) << c.what;
        // The comparison has to give the same answer with the sides swapped.
        EXPECT_EQ(base == other, c.equal) << c.what;
    }
}

// The name joins the instrument names with " + " in layer order. A layer takes part if it is below
// layerCount, enabled, refers to a file and has an instrument name.
TEST(Preset, DisplayName)
{
    Preset p;
    p.layerCount = 3;
    auto use = [&](int i, const char* name, bool enabled = true)
    {
        p.layers[(size_t) i].file.path = "/sons/x.sf2";
        p.layers[(size_t) i].instrumentName = name;
        p.layers[(size_t) i].enabled = enabled;
    };
    use(0, "A");
    use(1, "Hidden", false);
    use(2, "B");
    // Index 6 lies outside counts of 3 and 5, so this name first appears once the count is 10.
    use(6, "Beyond");
    EXPECT_EQ(p.displayName(), "A + B");

    p.layerCount = 5;
    EXPECT_EQ(p.displayName(), "A + B");
    p.layerCount = 10;
    EXPECT_EQ(p.displayName(), "A + B + Beyond");

    // Without path or bookmark the layer counts as empty, although its instrument name is still
    // set. Either of the two is enough to bring it back.
    p.layers[2].file.path = {};
    EXPECT_EQ(p.displayName(), "A + Beyond");
    p.layers[2].file.bookmark = "content://x";
    EXPECT_EQ(p.displayName(), "A + B + Beyond");
    // A layer without an instrument name is skipped entirely, leaving no stray " + " at the front.
    p.layers[0].instrumentName = {};
    EXPECT_EQ(p.displayName(), "B + Beyond");

    p.name = "ignored";
    // A description replaces the joined names completely, while the preset's own name plays no
    // part.
    p.description = "Only this";
    EXPECT_EQ(p.displayName(), "Only this");
    EXPECT_EQ(Preset().displayName(), "");
}

TEST(Preset, FileReferenceJson)
{
    mvs::FileReference plain;
    plain.path = "/sons/Piano.sf2";
    plain.fileName = "Piano.sf2";
    EXPECT_EQ(keysOf(mvs::FileReference::toJson(plain)), juce::StringArray({ "path", "fileName" }));
    // path and fileName are written even when empty; the bookmark keys appear only when they hold
    // something.
    EXPECT_EQ(keysOf(mvs::FileReference::toJson({})), juce::StringArray({ "path", "fileName" }));

    auto marked = plain;
    marked.treeBookmark = "tree";
    // treeBookmark was set before bookmark here, yet the keys below still come out as bookmark,
    // then treeBookmark: the order is that of the writer.
    EXPECT_EQ(keysOf(mvs::FileReference::toJson(marked)), juce::StringArray({ "path", "fileName", "treeBookmark" }));
    marked.bookmark = "mark";
    EXPECT_EQ(keysOf(mvs::FileReference::toJson(marked)), juce::StringArray({ "path", "fileName", "bookmark", "treeBookmark" }));
    EXPECT_EQ(mvs::FileReference::fromJson(mvs::FileReference::toJson(marked)), marked);

    // Anything that is not an object yields an empty reference instead of an error.
    EXPECT_EQ(mvs::FileReference::fromJson(juce::var("text")), mvs::FileReference());
    // The backslashes are escaped once for C++ and once for JSON, so the path read is
    // D:\Sons\Org.sfz. It is split at backslashes on whatever system the test runs.
    EXPECT_EQ(mvs::FileReference::fromJson(parseJson("{\"path\":\"D:\\\\Sons\\\\Org.sfz\"}")).fileName, "Org.sfz");
    // A path that ends in a separator has nothing after it, so the derived name is empty and not
    // "Sons".
    EXPECT_EQ(mvs::FileReference::fromJson(parseJson("{\"path\":\"D:\\\\Sons\\\\\"}")).fileName, "");
}
