/*
 * Turns presets into JSON and back, and compares them. Writing runs from toText through toJson,
 * which builds the layers with layerToJson; reading runs from parse through fromJson, which fills
 * them with layerFromJson. Two tables pair a float's JSON key with a member pointer and a range,
 * and the writing, reading and comparing loops share them, so a float field added to a struct also
 * needs its table row. Ranges are applied on reading, not on writing. Reading is strict about the
 * tag, the version and the layers array, and falls back to defaults for other values.
 */
#include "storage/Preset.h"

#include "files/JsonReader.h"
#include "files/JsonWriter.h"
#include "files/PathUtils.h"

#include <cmath>
#include <limits>

namespace mvs
{
namespace
{
// fromJson demands an exact match of this tag and of the version below, so changing either one
// makes it refuse files written before.
const juce::String formatTag { "mvs-preset" };
constexpr int formatVersion = 1;
constexpr float floatTolerance = 0.0001f;

// Booleans are left out on purpose of the callers: readFloat gives its fallback for true rather
// than 1.
bool isNumber(const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

// Integers accept a fraction (truncated toward zero); values beyond 32 bits are pinned to the
// nearer bound rather than wrapped.
std::int32_t readInt(const juce::var& v, std::int32_t fallback)
{
    // Both bounds are exact as doubles, so casting them to 64 bits below loses nothing.
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (v.isInt())
        return (int) v;
    // A stored 3000000000 becomes 2147483647 here.
    if (v.isInt64())
        return (std::int32_t) juce::jlimit((juce::int64) lo, (juce::int64) hi, (juce::int64) v);
    if (v.isDouble())
    {
        const double d = (double) v;
        // NaN has to go before the clamp, because converting it to an integer is undefined. After
        // the clamp the conversion always fits: 2.9 gives 2, -2.9 gives -2 and 1e12 gives
        // 2147483647.
        if (std::isnan(d))
            return fallback;
        return (std::int32_t) std::trunc(juce::jlimit(lo, hi, d));
    }
    return fallback;
}

// The clamp is done in double so that a huge stored number never overflows the float.
float readFloat(const juce::var& v, float fallback, float min, float max)
{
    // The fallback passes through the same clamp as a stored value. With the pan range, 250
    // becomes 100, while a missing key or a text gives the default.
    double d = fallback;
    if (isNumber(v))
    {
        d = (double) v;
        if (std::isnan(d))
            d = fallback;
    }
    return (float) juce::jlimit((double) min, (double) max, d);
}

// Whole numbers count as booleans, 0 being false and others true; a fraction, a text or a missing
// value gives the fallback.
bool readBool(const juce::var& v, bool fallback)
{
    if (v.isBool())
        return (bool) v;
    if (v.isInt() || v.isInt64())
        return (juce::int64) v != 0;
    return fallback;
}

// Numbers and booleans are taken as their text, so a name stored as 12 reads as "12"; objects,
// arrays and missing values give an empty string.
juce::String readString(const juce::var& v)
{
    if (v.isString() || isNumber(v) || v.isBool())
        return v.toString();
    return {};
}

// The tolerance is absolute. Above 1024 neighbouring floats lie further apart than 0.0001, so
// cutoff values near 20000 must match exactly. NaN equals nothing, itself included.
bool nearlyEqual(float a, float b)
{
    return std::abs(a - b) < floatTolerance;
}

// The eighteen float fields of a layer, in file order, with their ranges on reading.
struct LayerFloat
{
    const char* key;
    float LayerPreset::*field;
    float min, max;
};

// The minimum and maximum take effect in layerFromJson. A default in LayerPreset should lie inside
// its range here, since readFloat clamps fallbacks too.
const LayerFloat layerFloats[] = {
    { "volumeDb", &LayerPreset::volumeDb, -60.0f, 6.0f },
    { "pan", &LayerPreset::pan, -100.0f, 100.0f },
    { "tune", &LayerPreset::tune, -24.0f, 24.0f },
    { "reverb", &LayerPreset::reverb, 0.0f, 100.0f },
    { "delay", &LayerPreset::delay, 0.0f, 100.0f },
    { "cutoffHz", &LayerPreset::cutoffHz, 20.0f, 20000.0f },
    { "releaseSec", &LayerPreset::releaseSec, 0.01f, 10.0f },
    { "chorus", &LayerPreset::chorus, 0.0f, 100.0f },
    { "autoPan", &LayerPreset::autoPan, 0.0f, 100.0f },
    { "autoPanRate", &LayerPreset::autoPanRate, 0.05f, 8.0f },
    { "tremolo", &LayerPreset::tremolo, 0.0f, 100.0f },
    { "tremoloRate", &LayerPreset::tremoloRate, 0.1f, 12.0f },
    { "vibe", &LayerPreset::vibe, 0.0f, 100.0f },
    { "vibeRate", &LayerPreset::vibeRate, 0.1f, 8.0f },
    { "comp", &LayerPreset::comp, 0.0f, 100.0f },
    { "lowDb", &LayerPreset::lowDb, -12.0f, 12.0f },
    { "midDb", &LayerPreset::midDb, -12.0f, 12.0f },
    { "highDb", &LayerPreset::highDb, -12.0f, 12.0f },
};

// The master's counterpart of LayerFloat; a member pointer is tied to its class, so one table
// cannot serve both structs.
struct MasterFloat
{
    const char* key;
    float MasterPreset::*field;
    float min, max;
};

// The limiter is a bool and has no row, so operator==, toJson and fromJson each handle it next to
// their loop over this table.
const MasterFloat masterFloats[] = {
    { "volumeDb", &MasterPreset::volumeDb, -60.0f, 6.0f },
    { "lowDb", &MasterPreset::lowDb, -12.0f, 12.0f },
    { "midDb", &MasterPreset::midDb, -12.0f, 12.0f },
    { "highDb", &MasterPreset::highDb, -12.0f, 12.0f },
    { "reverb", &MasterPreset::reverb, 0.0f, 100.0f },
    { "delay", &MasterPreset::delay, 0.0f, 100.0f },
    { "delayTime", &MasterPreset::delayTime, 40.0f, 1200.0f },
    { "delayTail", &MasterPreset::delayTail, 500.0f, 8000.0f },
    { "chorus", &MasterPreset::chorus, 0.0f, 100.0f },
};

// Layers that differ just in fileName or treeBookmark count as equal, as those two are not
// compared.
bool layersEqual(const LayerPreset& a, const LayerPreset& b)
{
    if (a.file.path != b.file.path || a.file.bookmark != b.file.bookmark)
        return false;
    if (a.presetIndex != b.presetIndex || a.bank != b.bank || a.program != b.program)
        return false;
    if (a.instrumentName != b.instrumentName)
        return false;
    for (const auto& f : layerFloats)
        if (!nearlyEqual(a.*(f.field), b.*(f.field)))
            return false;
    return a.enabled == b.enabled && a.solo == b.solo && a.mute == b.mute && a.midiChannel == b.midiChannel;
}

juce::var layerToJson(const LayerPreset& layer)
{
    auto* o = new juce::DynamicObject();
    // The var takes shared ownership of the new object at once, so it is freed without a delete.
    juce::var result(o);
    o->setProperty("file", FileReference::toJson(layer.file));
    o->setProperty("presetIndex", (int) layer.presetIndex);
    o->setProperty("bank", (int) layer.bank);
    o->setProperty("program", (int) layer.program);
    o->setProperty("instrumentName", layer.instrumentName);
    for (const auto& f : layerFloats)
        o->setProperty(f.key, (double) (layer.*(f.field)));
    o->setProperty("enabled", layer.enabled);
    o->setProperty("solo", layer.solo);
    o->setProperty("mute", layer.mute);
    o->setProperty("midiChannel", (int) layer.midiChannel);
    return result;
}

// Leaves the layer untouched when the value is not an object; fromJson passes a fresh layer, which
// then keeps its defaults.
void layerFromJson(const juce::var& json, LayerPreset& layer)
{
    auto* o = json.getDynamicObject();
    if (o == nullptr)
        return;
    // Fallbacks come from a default layer, so the values read do not depend on what the target
    // held before.
    const LayerPreset defaults;
    layer.file = FileReference::fromJson(o->getProperty("file"));
    // These three numbers are limited to 32 bits but not to a narrower range, so a negative index
    // can come through.
    layer.presetIndex = readInt(o->getProperty("presetIndex"), 0);
    layer.bank = readInt(o->getProperty("bank"), 0);
    layer.program = readInt(o->getProperty("program"), 0);
    layer.instrumentName = readString(o->getProperty("instrumentName"));
    for (const auto& f : layerFloats)
        layer.*(f.field) = readFloat(o->getProperty(f.key), defaults.*(f.field), f.min, f.max);
    layer.enabled = readBool(o->getProperty("enabled"), defaults.enabled);
    layer.solo = readBool(o->getProperty("solo"), defaults.solo);
    layer.mute = readBool(o->getProperty("mute"), defaults.mute);
    // Out-of-range channels are pinned: 17 becomes 16, and -1 becomes 0, which means every
    // channel.
    layer.midiChannel = juce::jlimit(0, 16, (int) readInt(o->getProperty("midiChannel"), 0));
}
} // namespace

juce::var FileReference::toJson(const FileReference& reference)
{
    auto* o = new juce::DynamicObject();
    juce::var result(o);
    o->setProperty("path", reference.path);
    o->setProperty("fileName", reference.fileName);
    // Empty bookmarks are left out; fromJson reads the absent key as an empty string, so nothing
    // is lost.
    if (reference.bookmark.isNotEmpty())
        o->setProperty("bookmark", reference.bookmark);
    if (reference.treeBookmark.isNotEmpty())
        o->setProperty("treeBookmark", reference.treeBookmark);
    return result;
}

FileReference FileReference::fromJson(const juce::var& json)
{
    FileReference reference;
    auto* o = json.getDynamicObject();
    if (o == nullptr)
        return reference;
    reference.path = readString(o->getProperty("path"));
    reference.fileName = readString(o->getProperty("fileName"));
    reference.bookmark = readString(o->getProperty("bookmark"));
    reference.treeBookmark = readString(o->getProperty("treeBookmark"));
    // A reference stored without a file name takes it from the path; one that has just a bookmark
    // keeps an empty name.
    if (reference.fileName.isEmpty() && reference.path.isNotEmpty())
        reference.fileName = fileNamePart(reference.path);
    return reference;
}

Preset Preset::makeInit()
{
    Preset p;
    p.name = "Init";
    return p;
}

// Because floats match within a tolerance, equality does not carry over: 0 matches 0.00008 and
// that matches 0.00016, yet 0 does not match 0.00016.
bool Preset::operator==(const Preset& other) const
{
    if (name != other.name || description != other.description)
        return false;
    if (layerCount != other.layerCount)
        return false;
    for (size_t i = 0; i < layers.size(); ++i)
        if (!layersEqual(layers[i], other.layers[i]))
            return false;
    for (const auto& f : masterFloats)
        if (!nearlyEqual(master.*(f.field), other.master.*(f.field)))
            return false;
    return master.limiter == other.master.limiter;
}

juce::String Preset::displayName() const
{
    if (description.isNotEmpty())
        return description;
    juce::StringArray names;
    // layerCount is a plain public field that may hold any number, so it is limited before it
    // serves as an index bound.
    const int used = juce::jlimit(0, numLayers, (int) layerCount);
    for (int i = 0; i < used; ++i)
    {
        const auto& layer = layers[(size_t) i];
        // Either a path or a bookmark counts as a file. Two such layers named "Piano" and
        // "Strings" give "Piano + Strings"; mute and solo play no part, and no match gives an
        // empty string.
        const bool hasFile = layer.file.path.isNotEmpty() || layer.file.bookmark.isNotEmpty();
        if (layer.enabled && hasFile && layer.instrumentName.isNotEmpty())
            names.add(layer.instrumentName);
    }
    return names.joinIntoString(" + ");
}

juce::var Preset::toJson() const
{
    auto* o = new juce::DynamicObject();
    juce::var result(o);
    o->setProperty("format", formatTag);
    o->setProperty("version", formatVersion);
    o->setProperty("name", name);
    o->setProperty("description", description);
    o->setProperty("layerCount", (int) layerCount);

    juce::Array<juce::var> layerArray;
    // All ten layers are written whatever layerCount says, so the settings of unused layers
    // survive a save.
    for (const auto& layer : layers)
        layerArray.add(layerToJson(layer));
    o->setProperty("layers", layerArray);

    auto* m = new juce::DynamicObject();
    juce::var masterJson(m);
    for (const auto& f : masterFloats)
        m->setProperty(f.key, (double) (master.*(f.field)));
    m->setProperty("limiter", master.limiter);
    o->setProperty("master", masterJson);
    return result;
}

juce::String Preset::toText() const
{
    return JsonWriter::toMultiLine(toJson());
}

bool Preset::fromJson(const juce::var& json, Preset& out)
{
    auto* o = json.getDynamicObject();
    if (o == nullptr)
        return false;
    const auto& format = o->getProperty("format");
    if (!format.isString() || format.toString() != formatTag)
        return false;
    // A missing version reads as 0 and is refused. A fraction is truncated first, so 1.5 passes as
    // 1.
    if (readInt(o->getProperty("version"), 0) != formatVersion)
        return false;
    // The array must be there, but it may be empty, which leaves ten default layers.
    const auto* layerArray = o->getProperty("layers").getArray();
    if (layerArray == nullptr)
        return false;

    // Everything is read into a local preset, so no refusal above can leave out half filled.
    Preset p;
    p.name = readString(o->getProperty("name"));
    p.description = readString(o->getProperty("description"));
    // A missing count gives 5, a stored 0 becomes 1 and 99 becomes 10.
    p.layerCount = juce::jlimit(1, numLayers, (int) readInt(o->getProperty("layerCount"), defaultLayerCount));

    // Elements past the tenth are ignored and absent ones keep the defaults. An element that is
    // not an object still takes up its position.
    for (int i = 0; i < numLayers && i < layerArray->size(); ++i)
        layerFromJson(layerArray->getReference(i), p.layers[(size_t) i]);

    // The master section is optional; without it the master keeps its defaults, and an absent key
    // inside it does the same.
    if (auto* m = o->getProperty("master").getDynamicObject())
    {
        const MasterPreset defaults;
        for (const auto& f : masterFloats)
            p.master.*(f.field) = readFloat(m->getProperty(f.key), defaults.*(f.field), f.min, f.max);
        p.master.limiter = readBool(m->getProperty("limiter"), true);
    }

    out = std::move(p);
    return true;
}

bool Preset::parse(const juce::String& text, Preset& out)
{
    // The bounded reader gives a void value for malformed or hostile text, which fromJson refuses.
    return fromJson(JsonReader::parse(text), out);
}
} // namespace mvs
