/*
 * Turns the processor's parameters and the current setup into a value tree, the tree into bytes,
 * and back again. Saving goes through makeTree and then write. Restoring starts with read, whose
 * tree is handed to applyParameters, sessionToRestore and presetFileOf; these take their own part
 * and tolerate a tree that lacks it. The functions keep no state between calls, so the parts can
 * be restored independently.
 */
#include "session/ProcessorState.h"

#include "session/StateTreeReader.h"

#include <cmath>

namespace mvs
{
const char* const ProcessorState::treeType = "MVSState";
const char* const ProcessorState::paramsType = "params";
const char* const ProcessorState::presetFileKey = "presetFile";

namespace
{
const juce::Identifier versionId { "version" };
const juce::Identifier sessionId { "session" };

// Gives an empty text for a parameter that carries no ID. Saving and restoring both skip such a
// parameter, because there is no property name to keep its value under.
juce::String idOf(const juce::AudioProcessorParameter* parameter)
{
    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*>(parameter))
        return withId->paramID;
    return {};
}
} // namespace

juce::ValueTree ProcessorState::makeTree(const juce::AudioProcessor& processor, const Preset& session)
{
    juce::ValueTree state { juce::Identifier(treeType) };
    state.setProperty(versionId, version, nullptr);

    juce::ValueTree params { juce::Identifier(paramsType) };
    for (const auto* parameter : processor.getParameters())
    {
        const auto id = idOf(parameter);
        if (id.isNotEmpty())
            params.setProperty(juce::Identifier(id), static_cast<double>(parameter->getValue()), nullptr);
    }
    state.appendChild(params, nullptr);
    state.setProperty(sessionId, session.toText(), nullptr);
    return state;
}

void ProcessorState::write(const juce::AudioProcessor& processor, const Preset& session,
                           juce::MemoryBlock& destination)
{
    write(makeTree(processor, session), destination);
}

void ProcessorState::write(const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    destination.reset();
    // The false makes the stream start at the beginning of the block instead of appending. The
    // flush further down trims the block to the bytes really written, since the stream may have
    // reserved more.
    juce::MemoryOutputStream out(destination, false);
    tree.writeToStream(out);
    out.flush();
}

juce::ValueTree ProcessorState::read(const void* data, int numBytes)
{
    if (data == nullptr || numBytes <= 0)
        return {};
    return StateTreeReader::read(data, static_cast<std::size_t>(numBytes), treeType);
}

void ProcessorState::applyParameters(const juce::ValueTree& state, juce::AudioProcessor& processor)
{
    const auto params = state.getChildWithName(juce::Identifier(paramsType));
    if (!params.isValid())
        return;
    for (auto* parameter : processor.getParameters())
    {
        const auto id = idOf(parameter);
        if (id.isEmpty())
            continue;
        const juce::Identifier name(id);
        if (!params.hasProperty(name))
            continue;
        // A text counts as the number at its start (0 without one), as the var conversion does.
        const auto stored = static_cast<double>(params.getProperty(name));
        // Tested before the clamp because jlimit compares, and every comparison with NaN is false,
        // so NaN would pass through it. Other values are limited: 1.7 becomes 1.0 and -0.2 becomes
        // 0.0.
        if (std::isnan(stored))
            continue;
        parameter->setValueNotifyingHost(static_cast<float>(juce::jlimit(0.0, 1.0, stored)));
    }
}

bool ProcessorState::sessionToRestore(const juce::ValueTree& state, Preset& session)
{
    // Only text is a session: turning a stored number into text is undefined for a NaN.
    const auto& stored = state.getProperty(sessionId);
    if (!stored.isString())
        return false;
    // Parsed into a local copy, so the caller's session stays untouched whenever the result is
    // false.
    Preset parsed;
    if (!Preset::parse(stored.toString(), parsed))
        return false;
    for (const auto& layer : parsed.layers)
    {
        if (layer.file.path.isNotEmpty() || layer.file.bookmark.isNotEmpty())
        {
            session = parsed;
            return true;
        }
    }
    return false;
}
juce::File ProcessorState::presetFileOf(const juce::ValueTree& state)
{
    const auto& stored = state.getProperty(juce::Identifier(presetFileKey));
    if (!stored.isString() || !juce::File::isAbsolutePath(stored.toString()))
        return {};
    return juce::File(stored.toString());
}
} // namespace mvs
