#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace mvs::test
{
// The shared real-world instrument files that live beside the project (never copied in):
// ../shared/testdata, or the folder MVS_TESTDATA_DIR names (a worktree elsewhere).
inline juce::File testDataDir()
{
    if (const char* dir = std::getenv("MVS_TESTDATA_DIR"); dir != nullptr && *dir != 0)
        return juce::File(juce::String::fromUTF8(dir));
    return juce::File(MVS_TESTDATA_DIR);
}

// CI runs with CI=true: there a missing test-data folder fails the test instead of skipping it.
inline bool isCiRun()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && juce::String(ci).equalsIgnoreCase("true");
}

inline std::string missingTestDataMessage()
{
    return "test data folder absent: " + testDataDir().getFullPathName().toStdString()
           + " (a clone on its own skips the tests that read it; CI=true fails them)";
}

// First statement of a test that reads testDataDir(): skips it, or fails it under CI, when
// the folder is absent.
#define MVS_REQUIRE_TESTDATA()                                                 \
    do                                                                         \
    {                                                                          \
        if (!::mvs::test::testDataDir().isDirectory())                         \
        {                                                                      \
            if (::mvs::test::isCiRun())                                        \
                FAIL() << ::mvs::test::missingTestDataMessage();               \
            else                                                               \
                GTEST_SKIP() << ::mvs::test::missingTestDataMessage();         \
        }                                                                      \
    } while (false)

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
