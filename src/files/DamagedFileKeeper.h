#pragma once

#include <juce_core/juce_core.h>

namespace mvs
{
// Keeps a stored file that could not be read instead of letting the next save overwrite it:
// before that save the file is renamed to "<name>.damaged-<yyyymmdd-hhmmss>" beside it (only
// the newest five such copies stay) and one log line says why. Message thread.
class DamagedFileKeeper
{
public:
    static constexpr int maxKeptCopies = 5;

    // After a read: the file exists but could not be used, for the given reason.
    void noteUnreadable(const juce::File& file, const juce::String& reason);
    // After a read that worked or found no file.
    void clear() noexcept { pending = false; }
    bool hasUnreadableFile() const noexcept { return pending; }

    // Called right before the file is overwritten. Moves it aside when it is still the file
    // that could not be read (one replaced meanwhile by another process is not ours to keep).
    // 0 when the save may go on, else the error of the rename: the save must not happen.
    int keepBeforeOverwrite(const juce::File& file, juce::Time now = juce::Time::getCurrentTime());

    static juce::String copyNameFor(const juce::String& fileName, juce::Time when);
    // The reason a JSON store could not be read, for the log: the file as it is on disk and
    // what the bounded reader made of it (void when it refused or could not parse it).
    static juce::String reasonForUnreadableJson(const juce::File& file, juce::int64 maxBytes, const juce::var& parsed);

private:
    void removeOldCopies(const juce::File& file) const;

    bool pending = false;
    juce::String reason;
    juce::int64 size = 0;
    juce::Time modified;
};
} // namespace mvs
