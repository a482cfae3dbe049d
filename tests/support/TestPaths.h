#pragma once

#include <juce_core/juce_core.h>

namespace mvs::test
{
// The shared real-world instrument files that live beside the project (never copied in).
inline juce::File testDataDir() { return juce::File(MVS_TESTDATA_DIR); }

// A fresh folder under the system temporary folder, removed when the object goes away.
class TempFolder
{
public:
    TempFolder()
        // A UUID in the name: test processes run in parallel and must never share a folder.
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("mvs-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const juce::File& get() const { return folder; }
    juce::File child(const juce::String& name) const { return folder.getChildFile(name); }

private:
    juce::File folder;
};
} // namespace mvs::test
