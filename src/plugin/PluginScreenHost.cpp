/*
 * Gives the screens fixed answers about audio output, while the velocity curve is read from and
 * written to the engine directly.
 */
#include "plugin/PluginScreenHost.h"

#include "files/AppSettings.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"

namespace mvs
{
const juce::String PluginScreenHost::outputName { "DAW" };

PluginScreenHost::PluginScreenHost(SessionController& sessionController) : session(sessionController) {}

ScreenHost::OutputChoices PluginScreenHost::getOutputChoices()
{
    OutputChoices choices;
    choices.names.add(outputName);
    choices.current = outputName;
    choices.choosable = false;
    return choices;
}

int PluginScreenHost::getVelocityCurve() const { return session.processor.engine.velocityCurve.load(); }

void PluginScreenHost::setVelocityCurve(int curve)
{
    // The engine comes first: getVelocityCurve reads from there, so the new curve already shows
    // before the settings are written.
    session.processor.engine.velocityCurve.store(curve);
    session.settings.set(settingsKeys::velocityCurve, curve);
    session.settings.save();
}
} // namespace mvs
