#include "formats/LoadPipeline.h"

#include "files/BuildInfo.h"
#include "formats/LoadCancellation.h"
#include "formats/Sf2File.h"
#include "formats/SfzParser.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace mvs
{
namespace
{
constexpr std::int64_t bytesPerMegabyte = 1048576;

juce::String middleDot() { return juce::String::fromUTF8(" \xc2\xb7 "); }

juce::String oneDecimal(double value) { return juce::String(value, 1); }

void appendSpaced(juce::String& text, const juce::String& addition)
{
    if (addition.isEmpty())
        return;
    if (text.isNotEmpty())
        text << " ";
    text << addition;
}

void logLoadError(const FileReference& file, std::int32_t presetIndex, const juce::String& tag)
{
    juce::Logger::writeToLog("MVS erro: \"" + file.fileName + "\" preset=" + juce::String(presetIndex) + " " + tag);
}

void loadSoundFont(const FileReference& file, const LoadRequest& request, std::int64_t ceiling,
                   LoadResult& result)
{
    Sf2File sf2;
    const double openStart = juce::Time::getMillisecondCounterHiRes();
    LoadError code = LoadError::ok;
    try
    {
        code = sf2.open(file);
    }
    catch (const std::bad_alloc&)
    {
        code = LoadError::outOfMemory;
    }
    const double openMs = juce::Time::getMillisecondCounterHiRes() - openStart;
    if (code != LoadError::ok)
    {
        result.code = code;
        return;
    }
    if (sf2.hasCompressedSamples)
    {
        result.code = LoadError::unsupported;
        return;
    }
    if (loadCancellationRequested())
    {
        result.code = LoadError::cancelled;
        return;
    }

    std::shared_ptr<Instrument> instrument;
    const double buildStart = juce::Time::getMillisecondCounterHiRes();
    try
    {
        code = sf2.buildInstrument(request.presetIndex, instrument, ceiling);
    }
    catch (const std::bad_alloc&)
    {
        instrument.reset();
        code = LoadError::outOfMemory;
    }
    const double buildMs = juce::Time::getMillisecondCounterHiRes() - buildStart;
    const bool mapped = sf2.mappedFile != nullptr;

    juce::Logger::writeToLog("MVS fases: cabecalhos=" + oneDecimal(openMs) + " ms  construir=" + oneDecimal(buildMs)
                             + " ms  " + (mapped ? "mapeado" : "copiado"));

    result.code = code;
    if (code == LoadError::tooLarge || code == LoadError::outOfMemory)
        result.detail = memoryFitMessage(ceiling);
    if (code != LoadError::ok)
        appendSpaced(result.detail, cloudPlaceholderMessage(file));
    if (code != LoadError::ok && code != LoadError::cancelled)
    {
        const auto tag = describeLoadDiagnostics(code, file, mapped, ceiling);
        appendSpaced(result.detail, tag);
        logLoadError(file, request.presetIndex, tag);
    }
    if (code == LoadError::ok && instrument != nullptr)
    {
        instrument->sourcePath = file.path.isNotEmpty() ? file.path : file.bookmark;
        instrument->file = file;
        result.instrument = std::move(instrument);
    }
}

void loadSfz(const FileReference& file, std::int64_t ceiling, LoadResult& result)
{
    try
    {
        SfzDocument document;
        result.code = SfzParser::load(file, document);
        result.warnings = document.warnings;
        if (result.code != LoadError::ok)
            return;
        if (loadCancellationRequested())
        {
            result.code = LoadError::cancelled;
            return;
        }

        std::shared_ptr<Instrument> instrument;
        result.code = SfzParser::buildInstrument(document, ceiling, instrument, result.warnings);
        if (result.code == LoadError::ok && instrument != nullptr)
        {
            instrument->file = file;
            result.instrument = std::move(instrument);
        }
    }
    catch (const std::bad_alloc&)
    {
        result.instrument.reset();
        result.code = LoadError::outOfMemory;
    }
}
} // namespace

LoadResult loadInstrument(const LoadRequest& request)
{
    return loadInstrument(request, instrumentMemoryCeiling());
}

LoadResult loadInstrument(const LoadRequest& request, std::int64_t ceilingBytes)
{
    LoadResult result(request);
    try
    {
        if (loadCancellationRequested())
        {
            result.code = LoadError::cancelled;
            return result;
        }

        const auto file = request.effectiveFile();
        if (!file.existsAsFile())
        {
            result.code = LoadError::fileNotFound;
            const auto tag = describeLoadDiagnostics(LoadError::fileNotFound, file, false, ceilingBytes);
            result.detail = cloudPlaceholderMessage(file);
            appendSpaced(result.detail, tag);
            logLoadError(file, request.presetIndex, tag);
            return result;
        }

        switch (detectInstrumentFormat(file))
        {
            case InstrumentFormat::soundFont2: loadSoundFont(file, request, ceilingBytes, result); break;
            case InstrumentFormat::sfz: loadSfz(file, ceilingBytes, result); break;
            case InstrumentFormat::unknown: result.code = LoadError::invalidFormat; break;
        }
    }
    catch (const std::bad_alloc&)
    {
        result.instrument.reset();
        result.code = LoadError::outOfMemory;
    }
    catch (const std::length_error&)
    {
        // A container asked for more elements than it can hold: memory, as far as the user can tell.
        result.instrument.reset();
        result.code = LoadError::outOfMemory;
    }
    return result;
}

InstrumentFormat detectInstrumentFormat(const FileReference& file)
{
    const auto name = file.displayName();
    if (name.containsChar('.'))
    {
        const auto extension = name.fromLastOccurrenceOf(".", true, false).toLowerCase();
        if (extension == ".sf2" || extension == ".sf3")
            return InstrumentFormat::soundFont2;
        if (extension == ".sfz")
            return InstrumentFormat::sfz;
    }

    auto stream = file.createInputStream();
    if (stream == nullptr)
        return InstrumentFormat::unknown;
    char header[12] = {};
    if (stream->read(header, sizeof(header)) < static_cast<int>(sizeof(header)))
        return InstrumentFormat::unknown;
    if (std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "sfbk", 4) == 0)
        return InstrumentFormat::soundFont2;
    return InstrumentFormat::unknown;
}

LoadError probeInstrument(const FileReference& file, InstrumentProbe& probe)
{
    try
    {
        if (detectInstrumentFormat(file) == InstrumentFormat::sfz)
        {
            if (!file.existsAsFile())
                return LoadError::fileNotFound;
            InstrumentProbe fresh;
            fresh.name = file.displayName().upToLastOccurrenceOf(".", false, false);
            fresh.instruments.push_back({ 0, 0, 0, fresh.name });
            probe = std::move(fresh);
            return LoadError::ok;
        }

        Sf2File sf2;
        const auto code = sf2.open(file);
        if (code != LoadError::ok)
            return code;
        InstrumentProbe fresh;
        fresh.name = sf2.name;
        fresh.engine = sf2.engine;
        fresh.notice = sf2.notice;
        fresh.comment = sf2.comment;
        fresh.versionMajor = sf2.versionMajor;
        fresh.versionMinor = sf2.versionMinor;
        fresh.sampleDataBytes = sf2.sampleDataBytes;
        fresh.hasCompressedSamples = sf2.hasCompressedSamples;
        fresh.instruments = sf2.presets;
        probe = std::move(fresh);
        return LoadError::ok;
    }
    catch (const std::bad_alloc&)
    {
        return LoadError::outOfMemory;
    }
    catch (const std::length_error&)
    {
        return LoadError::outOfMemory;
    }
}

juce::String cloudPlaceholderMessage(const FileReference& file)
{
    const auto where = file.locationName();
    if (where == "Google Drive" || where == "OneDrive" || where == "Dropbox" || where == "Box" || where == "MEGA")
        return juce::String::fromUTF8("Este timbre está sendo lido do ") + where
               + juce::String::fromUTF8(", não da memória do aparelho.");
    return {};
}

juce::String describeLoadDiagnostics(LoadError code, const FileReference& file, bool mapped, std::int64_t ceilingBytes)
{
    const auto dot = middleDot();
    juce::String tag;
    tag << "[" << loadErrorName(code) << dot << (mapped ? "mapeado" : "copiado")
        << dot << "arquivo " << juce::String(file.sizeInBytes() / bytesPerMegabyte) << " MB"
        << dot << "teto " << juce::String(ceilingBytes / bytesPerMegabyte) << " MB";

    // A file on this computer names no location: the tag only says where when it is elsewhere.
    const auto where = file.locationName();
    if (where.isNotEmpty() && where != juce::String::fromUTF8("este computador"))
        tag << dot << "em " << where;

    tag << dot << "v" << buildInfo::version << "+" << buildInfo::buildNumber << "]";
    return tag;
}

juce::String memoryFitMessage(std::int64_t bytes)
{
    return "Cabem " + juce::String(bytes / bytesPerMegabyte) + " MB por timbre agora.";
}
} // namespace mvs
