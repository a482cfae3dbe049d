#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// A delayed call (juce::Timer::callAfterDelay) that has not fired when the process exits is
// never deleted by JUCE. Ours hold only weak liveness tokens, so what is left is a few bytes
// of bookkeeping at exit, not a fault; LeakSanitizer is told so here.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:juce::Timer::callAfterDelay\n";
}

// Every test binary runs with HOME pointing at a fresh temporary folder, so nothing a test
// does can touch the real user's application-data folder.
int main(int argc, char** argv)
{
    // Started again by a test as a helper process: it keeps the parent's HOME, so both share
    // one application-data folder.
    if (argc >= 3 && std::strcmp(argv[1], mvs::test::childRoleFlag) == 0)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        return mvs::test::runChildRole(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    }

    char homeTemplate[] = "/tmp/mvs-test-home-XXXXXX";
    if (const char* home = ::mkdtemp(homeTemplate))
        ::setenv("HOME", home, 1);

    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const int rc = RUN_ALL_TESTS();
    juce::File(homeTemplate).deleteRecursively();
    return rc;
}
