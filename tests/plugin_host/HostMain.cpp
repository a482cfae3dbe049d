#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

// The host test's own main: the plug-in reads and writes its files under HOME, so every run
// gets a fresh temporary one, exactly as the other test binaries do.
int main(int argc, char** argv)
{
    char homeTemplate[] = "/tmp/mvs-host-home-XXXXXX";
    if (const char* home = ::mkdtemp(homeTemplate))
        ::setenv("HOME", home, 1);

    ::testing::InitGoogleTest(&argc, argv);
    int rc = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        rc = RUN_ALL_TESTS();
    }
    juce::File(homeTemplate).deleteRecursively();
    return rc;
}
