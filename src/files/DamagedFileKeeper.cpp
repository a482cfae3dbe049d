/*
 * Remembers the size and modification time of a file that failed to load and, before the next
 * save, renames it aside if both still match. The note is taken by noteUnreadable after the read;
 * keepBeforeOverwrite then has to return 0 before anything is written. A failed rename leaves the
 * note pending, so the next save tries again.
 */
#include "files/DamagedFileKeeper.h"

#include "files/PathUtils.h"

#include <cerrno>
#include <cstdio>

namespace mvs
{
namespace
{
juce::String copyPrefixFor(const juce::String& fileName) { return fileName + ".damaged-"; }
} // namespace

juce::String DamagedFileKeeper::copyNameFor(const juce::String& fileName, juce::Time when)
{
    // Zero-padded fields from year down to second make name order equal time order, which
    // removeOldCopies relies on.
    return copyPrefixFor(fileName) + when.formatted("%Y%m%d-%H%M%S");
}

juce::String DamagedFileKeeper::reasonForUnreadableJson(const juce::File& file, juce::int64 maxBytes,
                                                         const juce::var& parsed)
{
    // A value that is not void did parse, so only its content can be wrong; the later checks look
    // for why nothing was parsed.
    if (!parsed.isVoid())
        return "conteudo inesperado";
    if (file.getSize() > maxBytes)
        return "maior que " + juce::String(maxBytes) + " bytes";
    if (file.getSize() == 0)
        return "arquivo vazio";
    if (juce::FileInputStream(file).failedToOpen())
        return "sem permissao de leitura";
    return "JSON invalido ou incompleto";
}

void DamagedFileKeeper::noteUnreadable(const juce::File& file, const juce::String& why)
{
    pending = true;
    reason = why;
    size = file.getSize();
    modified = file.getLastModificationTime();
}

int DamagedFileKeeper::keepBeforeOverwrite(const juce::File& file, juce::Time now)
{
    if (!pending)
        return 0;
    if (!isRegularFile(file) || file.getSize() != size || file.getLastModificationTime() != modified)
    {
        pending = false;
        return 0;
    }

    auto copy = file.getSiblingFile(copyNameFor(file.getFileName(), now));
    // A second copy within the same second gets "-2", then "-3": a POSIX rename would silently
    // replace an existing copy.
    for (int n = 2; copy.exists(); ++n)
        copy = file.getSiblingFile(copyNameFor(file.getFileName(), now) + "-" + juce::String(n));
    // EIO stands in when errno is 0, so a failed rename can never read as success.
    if (std::rename(file.getFullPathName().toRawUTF8(), copy.getFullPathName().toRawUTF8()) != 0)
        return errno != 0 ? errno : EIO;

    pending = false;
    juce::Logger::writeToLog("MVS arquivo: " + file.getFileName() + " ilegivel (" + reason + "), guardado como "
                             + copy.getFileName());
    removeOldCopies(file);
    return 0;
}

void DamagedFileKeeper::removeOldCopies(const juce::File& file) const
{
    const auto prefix = copyPrefixFor(file.getFileName());
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator(file.getParentDirectory(), false, "*", juce::File::findFiles))
        if (entry.getFile().getFileName().startsWith(prefix))
            names.add(entry.getFile().getFileName());
    // The time stamp sorts them oldest first.
    names.sort(false);
    // With 7 names, 7 - 5 = 2, so indices 0 and 1 are deleted; with five or fewer the loop does
    // not run.
    for (int i = 0; i < names.size() - maxKeptCopies; ++i)
        file.getSiblingFile(names[i]).deleteFile();
}
} // namespace mvs
