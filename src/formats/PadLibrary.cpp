/*
 * Maps the recordings in a pads folder to twelve pitch classes by file name and decodes them to
 * 16-bit samples in the background. requestKey() answers from the cache when it can; otherwise it
 * puts one request in a slot under the lock and wakes run(), which decodes and posts the result to
 * handleDecoded() on the message thread. A generation number travels with the request, so an
 * answer that has been overtaken can be told from the current one. The folder and the key map are
 * kept in the settings store and read back by the constructor before the thread starts.
 */
#include "formats/PadLibrary.h"

#include "files/AppSettings.h"
#include "files/PathUtils.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace mvs
{
namespace
{
// Two-letter names come first so "G#" is never read as "G".
struct NoteName
{
    const char* text;
    // Semitones above C, 0 to 11; also the index into the library's files and cache arrays.
    int pitchClass;
};
// Flats are written in capitals because the file name is upper-cased before the search. Spellings
// not listed here find nothing: "Pad Cb" gives -1, since neither its C nor its B stands alone.
constexpr NoteName noteNames[] = {
    { "C#", 1 }, { "DB", 1 }, { "D#", 3 }, { "EB", 3 }, { "F#", 6 }, { "GB", 6 },
    { "G#", 8 }, { "AB", 8 }, { "A#", 10 }, { "BB", 10 },
    { "C", 0 }, { "D", 2 }, { "E", 4 }, { "F", 5 }, { "G", 7 }, { "A", 9 }, { "B", 11 },
};

// Digits and brackets are not delimiters, so "C4 Pad" does not count as a C.
bool isNameDelimiter(juce::juce_wchar c) noexcept { return c == ' ' || c == '-' || c == '_'; }

bool hasPadExtension(const juce::File& file)
{
    static const char* const extensions[] = { ".wav", ".ogg", ".mp3", ".flac", ".aiff", ".aif" };
    const auto extension = file.getFileExtension();
    return std::any_of(std::begin(extensions), std::end(extensions),
                       [&](const char* e) { return extension.equalsIgnoreCase(e); });
}

// The integer that starts the text (after optional spaces and a sign); false when none does.
bool parseLeadingInt(const juce::String& text, int& value)
{
    auto t = text.trimStart();
    auto p = t.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    // getIntValue() returns 0 for text without digits, which would pass for key 0, so a digit is
    // demanded first.
    if (!juce::CharacterFunctions::isDigit(*p))
        return false;
    value = t.getIntValue();
    return true;
}

constexpr const char* noFileMessage = "Nenhum arquivo para este tom.";
constexpr const char* unreadablePrefix = "Nao foi possivel ler ";
} // namespace

int padPitchClassFromName(const juce::String& fileName)
{
    // The extension has to go because a dot is no delimiter: in "Pad C.wav" the C would not stand
    // alone. Only the last dot counts.
    const int dot = fileName.lastIndexOfChar('.');
    const auto base = (dot >= 0 ? fileName.substring(0, dot) : fileName).toUpperCase();
    const int length = base.length();

    // When a name holds several notes, table order decides, not position: "C - G#.wav" gives 8,
    // because "G#" is tried before "C".
    for (const auto& note : noteNames)
    {
        const int noteLength = (int) std::strlen(note.text);
        // A rejected hit does not end the search. In "EPIC E" the E at 0 fails because P follows
        // it, then the E at 5 passes and gives 4.
        for (int at = base.indexOfIgnoreCase(note.text); at >= 0;
             at = base.indexOfIgnoreCase(at + 1, note.text))
        {
            const bool startOk = at == 0 || isNameDelimiter(base[at - 1]);
            const int after = at + noteLength;
            const bool endOk = after >= length || isNameDelimiter(base[after]);
            if (startOk && endOk)
                return note.pitchClass;
        }
    }
    return -1;
}

juce::File defaultPadsFolderFor(const juce::File& binaryFile, const juce::File& sharedDataFolder)
{
    if (binaryFile != juce::File())
    {
        const auto beside = binaryFile.getParentDirectory().getChildFile("Pads");
        if (beside.isDirectory())
            return beside;
    }
    if (sharedDataFolder != juce::File())
    {
        const auto shared = sharedDataFolder.getChildFile("Marvessa").getChildFile("Pads");
        if (shared.isDirectory())
            return shared;
    }
    return {};
}

juce::File defaultPadsFolder()
{
    // On Linux currentExecutableFile names the shared object that holds this code, so a
    // plug-in looks beside its own library file.
    return defaultPadsFolderFor(juce::File::getSpecialLocation(juce::File::currentExecutableFile),
                                juce::File::getSpecialLocation(juce::File::commonApplicationDataDirectory));
}

PadLibrary::PadLibrary(AppSettings& settingsStore, const juce::File& defaultFolderToUse)
    : juce::Thread("MVS Pad Loader"),
      settings(settingsStore),
      defaultFolder(defaultFolderToUse),
      aliveToken(std::make_shared<PadLibrary*>(this)),
      weakSelf(aliveToken)
{
    // Both this and the settings must be ready before startThread(), since the decoder uses the
    // format manager from the loader thread.
    formatManager.registerBasicFormats();
    loadSettings();
    startThread();
}

PadLibrary::~PadLibrary()
{
    // The decoder checks for exit between chunks, so the wait ends well before the time-out.
    signalThreadShouldExit();
    // Wakes the thread if it sleeps in wait(-1), so that it sees the exit flag.
    notify();
    stopThread(stopTimeoutMs);
    // Calls already posted to the message queue may still run after this object is gone; with the
    // token released their weak pointer no longer locks and they do nothing.
    aliveToken.reset();
    cache = {};
    onFolderChanged = nullptr;
    onPadReady = nullptr;
    onError = nullptr;
}

void PadLibrary::requestKey(int key)
{
    if (key < 0 || key >= numKeys)
        return;

    if (cache[(size_t) key] != nullptr)
    {
        // Withdrawn before the callback, not after: an older decode can no longer arrive on top of
        // this answer, and a new request made inside the callback is not cancelled.
        withdrawRequests();
        if (onPadReady)
            onPadReady(key, cache[(size_t) key]);
        return;
    }

    const auto& path = files[(size_t) key];
    // The file is checked on each request, so one that was deleted after the folder was scanned
    // ends in the "no file" error below.
    if (path.isNotEmpty() && isRegularFile(fileFromStoredPath(path)))
    {
        // Asked again while its decode is queued or running (the "pads_on" listener asks for
        // the key that was just chosen): decoding it twice would double the wait.
        if (key == outstandingKey && path == outstandingPath)
            return;
        // Makes any decode still running stale: if generation 4 is being decoded and this request
        // becomes 5, the answer carrying 4 is dropped in handleDecoded().
        ++latestGeneration;
        {
            const std::scoped_lock sl(lock);
            // There is one slot, not a queue, so this overwrites a request the thread has not
            // taken yet.
            requestedKey = key;
            requestedPath = path;
            requestedGeneration = latestGeneration;
        }
        outstandingKey = key;
        outstandingPath = path;
        notify();
        return;
    }

    // An earlier key's decode must not start sounding after the user was told that this key has no
    // file.
    withdrawRequests();
    if (onError)
        onError(key, noFileMessage);
}

void PadLibrary::withdrawRequests()
{
    ++latestGeneration;
    // Without this reset, asking for the same key again would return early in requestKey() and
    // wait for an answer that will be dropped.
    outstandingKey = -1;
    outstandingPath = {};
    const std::scoped_lock sl(lock);
    requestedKey = -1; // a request the thread has not taken yet
}

void PadLibrary::run()
{
    while (!threadShouldExit())
    {
        int key = -1;
        juce::String path;
        std::uint64_t generation = 0;
        {
            // The request is copied out and marked as taken in one locked step. Decoding then runs
            // without the lock, so the message thread is not held up by it.
            const std::scoped_lock sl(lock);
            key = requestedKey;
            path = requestedPath;
            generation = requestedGeneration;
            requestedKey = -1;
        }

        if (key < 0)
        {
            // A notify() that comes between the check above and this wait is remembered by the
            // thread's event, so the wait returns at once and the request is not missed.
            wait(-1);
            continue;
        }

        startedDecodes.fetch_add(1, std::memory_order_release);
        std::shared_ptr<const PadFile> recording = decodePadFile(fileFromStoredPath(path));
        if (threadShouldExit())
            break;

        // The lambda holds a weak pointer instead of this, since it may run after the library is
        // destroyed. The samples are shared, not copied.
        juce::MessageManager::callAsync(
            [guard = weakSelf, key, path, generation, recording]
            {
                if (const auto self = guard.lock())
                    (*self)->handleDecoded(key, recording, path, generation);
            });
        // Counted after the post, so whoever sees the new count knows that the answer is already
        // in the message queue. A decode ended by thread exit is never counted here.
        finishedDecodes.fetch_add(1, std::memory_order_release);
    }
}

void PadLibrary::handleDecoded(int key, std::shared_ptr<const PadFile> recording, const juce::String& path,
                               std::uint64_t generation)
{
    // A newer request has been answered or queued since, or the requests were withdrawn:
    // this answer is dropped.
    if (generation != latestGeneration || key < 0 || key >= numKeys)
        return;
    // Cleared before the callbacks run, so a callback can request the same key again.
    outstandingKey = -1;
    outstandingPath = {};

    // A failure caches nothing, so the next request for this key decodes the file again.
    if (recording != nullptr && recording->sample.frames > minimumFrames)
    {
        cache[(size_t) key] = recording;
        if (onPadReady)
            onPadReady(key, recording);
        return;
    }

    if (onError)
        onError(key, unreadablePrefix + fileNamePart(path));
}

std::shared_ptr<PadFile> PadLibrary::decodePadFile(const juce::File& file)
{
    if (!isRegularFile(file))
        return nullptr;

    // Ten minutes of stereo at 48 kHz take 28,800,000 x 2 x 2 = 115.2 MB. A failed allocation
    // becomes a null result here instead of an exception that escapes the thread.
    try
    {
        std::unique_ptr<juce::AudioFormatReader> reader(formatManager.createReaderFor(file));
        if (reader == nullptr || reader->numChannels < 1)
            return nullptr;

        std::int64_t available = reader->lengthInSamples;
        const auto formatName = reader->getFormatName();
        const auto fileBytes = file.getSize();
        if (formatName == "WAV file" || formatName == "AIFF file")
        {
            // A PCM header may promise more frames than the file holds; keep what is there.
            const std::int64_t bytesPerFrame =
                (std::int64_t) reader->numChannels * std::max(1, (int) reader->bitsPerSample / 8);
            // For 16-bit stereo a frame is 2 x 2 = 4 bytes, so a file of 4,000,000 bytes is held
            // to 1,000,000 frames whatever its header says.
            available = std::min<std::int64_t>(available, fileBytes / std::max<std::int64_t>(1, bytesPerFrame));
        }
        else if (available > fileBytes * 4096)
        {
            // No codec packs thousands of frames into one byte: the header is lying.
            return nullptr;
        }

        if (available < minimumFrames)
            return nullptr;

        const int channels = (int) std::min<unsigned int>(reader->numChannels, 2);
        // Limited while still 64-bit, so the cast to int cannot overflow.
        const int frames = (int) std::min<std::int64_t>(available, maximumFrames);

        auto recording = std::make_shared<PadFile>();
        recording->path = file.getFullPathName();
        recording->name = PadFile::nameFromPath(recording->path);
        const double rate = reader->sampleRate;
        // A zero, negative, infinite or NaN rate in the header is replaced by 44100.
        recording->sampleRate = (rate > 0.0 && std::isfinite(rate)) ? rate : 44100.0;
        recording->sample.name = recording->name;
        recording->sample.allocate(false, channels, frames);
        recording->sample.sampleRate = 44100.0;

        // One block per channel, reused for each chunk, so the working memory stays at 512 KiB
        // however long the file is.
        std::vector<int> work((size_t) 2 * chunkFrames);
        int* destinations[2] = { work.data(), work.data() + chunkFrames };
        const bool floatingPoint = reader->usesFloatingPointData;
        std::int16_t* out = recording->sample.int16Data.data();

        for (int start = 0; start < frames; start += chunkFrames)
        {
            if (threadShouldExit())
                return nullptr;

            // The last chunk may be shorter: 100,000 frames are read as 65,536 and then 34,464.
            const int count = std::min(chunkFrames, frames - start);
            if (!reader->read(destinations, 2, start, count, true))
                return nullptr;

            for (int c = 0; c < channels; ++c)
            {
                const int* source = destinations[c];
                // Channels lie one after the other, not interleaved. With 100,000 frames, the
                // second chunk of channel 1 starts at 100,000 + 65,536 = 165,536.
                std::int16_t* target = out + (size_t) c * (size_t) frames + (size_t) start;
                if (floatingPoint)
                {
                    // For floating-point formats the reader puts float bits into the int buffers,
                    // so they are reinterpreted, not converted.
                    const auto* values = reinterpret_cast<const float*>(source);
                    for (int i = 0; i < count; ++i)
                    {
                        const float v = values[i];
                        // NaN compares false both ways and lands on 0.
                        const float scaled = v == v ? std::round(v * 32767.0f) : 0.0f;
                        // Clamped before the cast, because casting a float outside the 16-bit
                        // range is undefined. A value of 1.5 scales to about 49,150 and is stored
                        // as 32767.
                        target[i] = (std::int16_t) std::clamp(scaled, -32768.0f, 32767.0f);
                    }
                }
                else
                {
                    for (int i = 0; i < count; ++i)
                        target[i] = (std::int16_t) (source[i] >> 16);
                }
            }
        }
        return recording;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void PadLibrary::setFolder(const juce::File& newFolder)
{
    folder = newFolder.getFullPathName();
    files = {};

    // A path that is no directory is still stored, with an empty map, so the previous folder's
    // assignments do not survive.
    if (!newFolder.isDirectory())
    {
        saveSettings();
        if (onFolderChanged)
            onFolderChanged();
        return;
    }

    // Listed with "*" and filtered here: wildcards are case-sensitive on Linux.
    auto listed = newFolder.findChildFiles(juce::File::findFiles, false, "*",
                                           juce::File::FollowSymlinks::noCycles);
    std::vector<juce::File> candidates;
    for (const auto& f : listed)
        if (hasPadExtension(f))
            candidates.push_back(f);

    // Directory listings come in no fixed order, and the first file for a key wins below. The
    // case-sensitive second comparison settles names that differ only in case, so the same folder
    // gives the same map each time.
    std::sort(candidates.begin(), candidates.end(),
              [](const juce::File& a, const juce::File& b)
              {
                  const int byCase = a.getFullPathName().compareIgnoreCase(b.getFullPathName());
                  return byCase != 0 ? byCase < 0 : a.getFullPathName() < b.getFullPathName();
              });

    for (const auto& f : candidates)
    {
        const int pitchClass = padPitchClassFromName(f.getFileName());
        // The first file in sorted order keeps the key: of "Bass C.wav" and "Pad C.wav", the
        // former gets key 0.
        if (pitchClass >= 0 && files[(size_t) pitchClass].isEmpty())
            files[(size_t) pitchClass] = f.getFullPathName();
    }

    saveSettings();
    if (onFolderChanged)
        onFolderChanged();
}

juce::String PadLibrary::fileForKey(int key) const
{
    return key >= 0 && key < numKeys ? files[(size_t) key] : juce::String();
}

std::shared_ptr<const PadFile> PadLibrary::cachedPad(int key) const
{
    return key >= 0 && key < numKeys ? cache[(size_t) key] : nullptr;
}

// Only the library's own references are dropped; a recording held elsewhere stays alive. A key
// outside 0..11 empties the whole cache.
void PadLibrary::keepOnlyCachedKey(int key)
{
    for (int k = 0; k < numKeys; ++k)
        if (k != key)
            cache[(size_t) k].reset();
}

void PadLibrary::saveSettings()
{
    juce::StringArray lines;
    for (int k = 0; k < numKeys; ++k)
        if (files[(size_t) k].isNotEmpty())
            lines.add(juce::String(k) + "=" + files[(size_t) k]);

    settings.set(settingsKeys::padsFolder, folder);
    settings.set(settingsKeys::padsMap, lines.joinIntoString("\n"));
    settings.save();
}

void PadLibrary::loadSettings()
{
    folder = settings.get(settingsKeys::padsFolder);
    files = {};

    // When the default folder is missing too, the stored map is still read below.
    if (!fileFromStoredPath(folder).isDirectory() && defaultFolder.isDirectory())
    {
        // First run, or the chosen folder went away: assign from the default folder's names.
        setFolder(defaultFolder);
        return;
    }

    juce::StringArray lines;
    lines.addLines(settings.get(settingsKeys::padsMap));
    for (const auto& line : lines)
    {
        // Split at the first '=', so a path may contain the sign itself: "7=/a=b.wav" gives key 7
        // and "/a=b.wav".
        const int equals = line.indexOfChar('=');
        const auto keyText = equals >= 0 ? line.substring(0, equals) : line;
        const auto path = equals >= 0 ? line.substring(equals + 1) : juce::String();
        int key = -1;
        // Malformed lines are skipped one by one, and a repeated key takes its last line. Whether
        // the file exists is left to requestKey().
        if (parseLeadingInt(keyText, key) && key >= 0 && key < numKeys && path.isNotEmpty())
            files[(size_t) key] = path;
    }
}
} // namespace mvs
