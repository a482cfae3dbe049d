#include "plugin/PluginScreenHost.h"

#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace mvs
{
namespace
{
struct Listened : ScreenHost::Listener
{
    void midiSetupChanged() override { ++midi; }
    void audioDeviceChanged() override { ++audio; }
    int midi = 0, audio = 0;
};

TEST(PluginScreenHost, TheVelocityCurveGoesToTheEngineAndIsSavedAtOnce)
{
    test::SessionRig rig;
    PluginScreenHost host(*rig.controller);
    Listened listened;
    host.addListener(&listened);

    for (const int curve : { 2, 3, 0, 1 })
    {
        host.setVelocityCurve(curve);
        EXPECT_EQ(rig.processor->engine.velocityCurve.load(), curve);
        EXPECT_EQ(host.getVelocityCurve(), curve);
        EXPECT_EQ(static_cast<int>(rig.settings->getValue("midi.velocityCurve", -1)), curve);
        AppSettings onDisk(rig.settings->getFile());
        EXPECT_EQ(static_cast<int>(onDisk.getValue("midi.velocityCurve", -1)), curve) << "saved at once";
    }
    // The screens that wrote it update themselves; nothing else changed under them.
    EXPECT_EQ(listened.midi, 0);
    EXPECT_EQ(listened.audio, 0);
    host.removeListener(&listened);

    // A curve set elsewhere (a restored state, the program's MIDI manager) is what it reads.
    rig.processor->engine.velocityCurve.store(2);
    EXPECT_EQ(host.getVelocityCurve(), 2);
}
} // namespace
} // namespace mvs
