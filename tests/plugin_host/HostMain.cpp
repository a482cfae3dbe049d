#include "support/BareXDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

// JUCE 7.0.5's VST3 wrapper keeps its edit controller's parameter values and its "in set state"
// flag as plain members. On Linux the plug-in's message thread (where a plug-in changes its own
// parameters, as a state restore or a program change does) is not the host's thread that calls
// the edit controller, so those members are touched from both without a lock. The race is the
// wrapper's, not ours, and harmless on x86-64 (aligned word stores); ThreadSanitizer is told so
// for those wrapper and SDK functions only, so a race in our code still stops the run.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:juce::JuceVST3EditController::audioProcessorParameterChanged\n"
           "race:juce::JuceVST3EditController::audioProcessorChanged\n"
           "race:juce::JuceVST3EditController::Param::setNormalized\n"
           "race:Steinberg::Vst::EditController::getParamNormalized\n"
           "race:Steinberg::Vst::Parameter::getNormalized\n";
}

// The host test's own main: the plug-in reads and writes its files under HOME, so every run
// gets a fresh temporary one, exactly as the other test binaries do.
int main(int argc, char** argv)
{
    char homeTemplate[] = "/tmp/mvs-host-home-XXXXXX";
    if (const char* home = ::mkdtemp(homeTemplate))
        ::setenv("HOME", home, 1);

    ::testing::InitGoogleTest(&argc, argv);
    // The editor tests open windows, of the host and of the plug-in, as on a desktop.
    mvs::test::createWindowManagerAtoms();
    int rc = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        rc = RUN_ALL_TESTS();
    }
    juce::File(homeTemplate).deleteRecursively();
    return rc;
}
