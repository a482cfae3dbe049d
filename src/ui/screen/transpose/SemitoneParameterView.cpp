/*
 * Links a view to one parameter in both directions: writes go out as a clamped host gesture, and
 * changes come back through the listener, which defers the repaint to the message thread.
 */
#include "ui/screen/transpose/SemitoneParameterView.h"

namespace mvs
{
SemitoneParameterView::~SemitoneParameterView()
{
    detachParameter();
}

void SemitoneParameterView::detachParameter()
{
    // Listening stops before the pending update is cancelled; in the other order a notification in
    // between could queue a new one. A second call finds null and does no harm.
    if (parameter != nullptr)
        parameter->removeListener(this);
    parameter = nullptr;
    cancelPendingUpdate();
}

void SemitoneParameterView::setParameter(juce::RangedAudioParameter* newParameter)
{
    if (parameter != nullptr)
        parameter->removeListener(this);
    parameter = newParameter;
    if (parameter != nullptr)
        parameter->addListener(this);
    repaint();
}

int SemitoneParameterView::currentSemitones() const
{
    if (parameter == nullptr)
        return 0;
    // Converting from the 0 to 1 range can land slightly off a whole number, hence rounding rather
    // than truncation.
    return juce::roundToInt(parameter->convertFrom0to1(parameter->getValue()));
}

bool SemitoneParameterView::writeSemitones(int semitones)
{
    if (parameter == nullptr)
        return false;
    const auto& range = parameter->getNormalisableRange();
    const int lo = (int) range.start;
    // Keeps the upper limit from falling below the lower one, which jlimit requires.
    const int hi = juce::jmax((int) range.start, (int) range.end);
    const int target = juce::jlimit(lo, hi, semitones);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(parameter->convertTo0to1(range.snapToLegalValue((float) target)));
    parameter->endChangeGesture();
    return true;
}

void SemitoneParameterView::parameterValueChanged(int, float)
{
    triggerAsyncUpdate();
}

void SemitoneParameterView::parameterGestureChanged(int, bool) {}

void SemitoneParameterView::handleAsyncUpdate()
{
    repaint();
}
} // namespace mvs
