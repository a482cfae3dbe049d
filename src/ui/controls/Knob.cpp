/*
 * Binds a slider to one parameter, dropping the old attachment before a new one is made or the
 * slider is destroyed.
 */
#include "ui/controls/Knob.h"

namespace mvs
{
Knob::Knob(const juce::String& knobCaption) : caption(knobCaption), slider(knobCaption)
{
    setComponentID(knobCaption);
    addChildComponent(slider);
}

Knob::~Knob()
{
    attachment.reset();
}

void Knob::attach(juce::RangedAudioParameter& p)
{
    attachment.reset();
    parameter = &p;
    attachment = std::make_unique<juce::SliderParameterAttachment>(p, slider);
}
} // namespace mvs
