#pragma once

#include "formats/Sf2File.h"
#include "support/LogCapture.h"
#include "support/Sf2Writer.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <set>

namespace mvs::test
{
inline std::unique_ptr<juce::InputStream> memoryStream(const juce::MemoryBlock& bytes)
{
    // By pointer: JUCE's MemoryBlock copy passes null to memcpy for an empty block.
    return std::make_unique<juce::MemoryInputStream>(bytes.getData(), bytes.getSize(), true);
}

inline LoadError openBytes(Sf2File& file, const juce::MemoryBlock& bytes)
{
    return file.openStream(memoryStream(bytes));
}

inline LoadError openWriter(Sf2File& file, const Sf2Writer& writer)
{
    return openBytes(file, writer.build());
}

// Opens the writer's file and builds preset 0 with a generous budget.
inline LoadError buildFirst(const Sf2Writer& writer, std::shared_ptr<Instrument>& out, std::int64_t budget = 1 << 24)
{
    Sf2File file;
    const auto code = openWriter(file, writer);
    if (code != LoadError::ok)
        return code;
    return file.buildInstrument(0, out, budget);
}

// Every code a SoundFont open or build may give.
inline bool isSf2Code(LoadError code)
{
    static const std::set<LoadError> codes { LoadError::ok, LoadError::fileNotFound, LoadError::cannotOpen, LoadError::invalidFormat,
                                             LoadError::corrupted, LoadError::readFailed, LoadError::unsupported,
                                             LoadError::presetNotFound, LoadError::noSamples, LoadError::tooLarge,
                                             LoadError::outOfMemory };
    return codes.count(code) != 0;
}

// A stream over bytes that cannot tell its length, like some document providers' streams.
class UnknownLengthStream : public juce::InputStream
{
public:
    explicit UnknownLengthStream(const juce::MemoryBlock& data) : inner(data.getData(), data.getSize(), true) {}
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return inner.isExhausted(); }
    int read(void* dest, int n) override { return inner.read(dest, n); }
    juce::int64 getPosition() override { return inner.getPosition(); }
    bool setPosition(juce::int64 p) override { return inner.setPosition(p); }

private:
    juce::MemoryInputStream inner;
};

// A stream whose reads stop short inside [failFrom, failTo), like a file that fails half-way.
class FailingStream : public juce::InputStream
{
public:
    FailingStream(const juce::MemoryBlock& data, juce::int64 failFrom, juce::int64 failTo)
        : inner(data.getData(), data.getSize(), true), from(failFrom), to(failTo)
    {
    }
    juce::int64 getTotalLength() override { return inner.getTotalLength(); }
    bool isExhausted() override { return inner.isExhausted(); }
    int read(void* dest, int n) override
    {
        const auto p = inner.getPosition();
        if (p >= from && p < to)
            return 0;
        const auto allowed = p < from ? from - p : static_cast<juce::int64>(n);
        return inner.read(dest, static_cast<int>(std::min<juce::int64>(n, allowed)));
    }
    juce::int64 getPosition() override { return inner.getPosition(); }
    bool setPosition(juce::int64 p) override { return inner.setPosition(p); }

private:
    juce::MemoryInputStream inner;
    juce::int64 from, to;
};

} // namespace mvs::test
