/*
 * Connects a slider to a parameter and decides when a press may change the value. DetentSlider
 * holds a left press back until it travels or is released, then replays it to juce::Slider;
 * opening the MIDI-learn menu abandons the press instead. The fader keeps the custom detent and
 * the disabled flag, and updateDetent() turns them into the fields that snapValue() and paint()
 * read. attach() has to run before the value text, the automatic detent or the menu can work,
 * since they need the parameter.
 */
#include "ui/controls/Fader.h"

#include "ui/controls/MidiLearnMenu.h"
#include "ui/controls/Theme.h"

#include <cmath>

namespace mvs
{
double Fader::DetentSlider::snapValue(double attemptedValue, DragMode dragMode)
{
    if (!hasDetent || dragMode == notDragging)
        return attemptedValue;
    const double range = getMaximum() - getMinimum();
    if (range <= 0.0)
        return attemptedValue;

    const double interval = getInterval();
    // Steps coarser than 1 % of the range use a window of 0.9 step, so the neighbouring values
    // stay reachable. On a range of -12 to 12 in steps of 1, a drag to 0.85 lands on a detent at
    // 0, while 0.95 passes and can round to 1.
    if (interval > 0.0 && interval / range > 0.01)
        return std::abs(attemptedValue - detentValue) <= 0.9 * interval ? detentValue : attemptedValue;

    // Within 3 % of the travel (skew included), and within the window when there is one.
    if (std::abs(valueToProportionOfLength(attemptedValue) - valueToProportionOfLength(detentValue)) > 0.03)
        return attemptedValue;
    // This test comes on top of the 3 % one, so a window can narrow the catch but not widen it.
    if (detentWindow > 0.0 && std::abs(attemptedValue - detentValue) > detentWindow)
        return attemptedValue;
    return detentValue;
}

void Fader::DetentSlider::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;
    // The event is copied because it is needed after this call returns, when the press is replayed
    // or abandoned.
    pendingPress = std::make_unique<juce::MouseEvent>(e);
    gestureStarted = false;
    pressAbandoned = false;
}

// Replays the stored press at its original position, so the slider measures the drag from where
// the button went down and not from where the travel limit was passed.
void Fader::DetentSlider::startPendingGesture()
{
    gestureStarted = true;
    if (pendingPress != nullptr)
        juce::Slider::mouseDown(*pendingPress);
}

void Fader::DetentSlider::mouseDrag(const juce::MouseEvent& e)
{
    // The last condition covers drags without a recorded left press, which juce::Slider has not
    // been told about either.
    if (e.mods.isPopupMenu() || pressAbandoned || (pendingPress == nullptr && !gestureStarted))
        return;
    if (!gestureStarted)
    {
        // The same measure as the long-press detector: whole pixels, distance truncated.
        const auto travel = e.getPosition() - pendingPress->getPosition();
        // A travel of (5, 3) is 5.83 and counts as 5. A distance equal to the limit still waits,
        // so the value cannot move while the detector may yet open the menu.
        if (static_cast<int>(std::hypot(static_cast<double>(travel.x), static_cast<double>(travel.y)))
            <= LongPressDetector::maximumTravel)
            return;
        startPendingGesture();
    }
    juce::Slider::mouseDrag(e);
}

void Fader::DetentSlider::mouseUp(const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;
    if (!pressAbandoned && (pendingPress != nullptr || gestureStarted))
    {
        if (!gestureStarted)
        {
            // A plain click: it acts now, as a press and release in place would have.
            startPendingGesture();
            // The release can lie a few pixels from the press without having passed the limit;
            // this drag carries the value to the release point.
            if (e.position != pendingPress->position)
                juce::Slider::mouseDrag(e);
        }
        juce::Slider::mouseUp(e);
    }
    // Cleared last, because both the replay above and abandonPress() use the stored event. It is
    // kept through the whole gesture for that reason.
    pendingPress.reset();
    gestureStarted = false;
    pressAbandoned = false;
}

void Fader::DetentSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!e.mods.isPopupMenu())
        juce::Slider::mouseDoubleClick(e);
}

// Called while the button is still down. If the press was not replayed yet, the slider knows
// nothing of it and there is nothing to close. The abandoned flag then holds off further drags
// until mouseUp() clears it.
void Fader::DetentSlider::abandonPress()
{
    if (pendingPress == nullptr && !gestureStarted)
        return;
    if (gestureStarted)
        juce::Slider::mouseUp(*pendingPress); // ends the host gesture that was begun
    pressAbandoned = true;
}

Fader::Fader()
{
    slider.setSliderStyle(juce::Slider::LinearVertical);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setDoubleClickReturnValue(true, 0.0, juce::ModifierKeys::altModifier);
    slider.onValueChange = [this] { updateValueLabel(); };
    addAndMakeVisible(slider);
    slider.addMouseListener(&longPress, false);

    valueLabel.setFont(themeFont(12.0f, false));
    valueLabel.setColour(juce::Label::textColourId, theme::text);
    valueLabel.setJustificationType(juce::Justification::centred);
    // Centred anyway: the default side borders would only cut "-12.0 dB" in a narrow strip.
    valueLabel.setBorderSize({ 1, 1, 1, 1 });
    valueLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(valueLabel);
}

Fader::~Fader()
{
    // longPress is declared after slider and so is destroyed before it; without this the slider
    // would be left with a dangling listener.
    slider.removeMouseListener(&longPress);
}

double Fader::defaultValueOf(const juce::RangedAudioParameter& p)
{
    return static_cast<double>(p.convertFrom0to1(juce::jlimit(0.0f, 1.0f, p.getDefaultValue())));
}

void Fader::attach(juce::RangedAudioParameter& p)
{
    parameter = &p;
    // The old attachment goes first. Otherwise it would still be listening while the new one sets
    // the slider's range and value, and could write them into the earlier parameter.
    attachment.reset();
    attachment = std::make_unique<juce::SliderParameterAttachment>(p, slider);
    slider.setDoubleClickReturnValue(true, defaultValueOf(p), juce::ModifierKeys::altModifier);
    // Has to follow the attachment, as the automatic detent is judged from the range the
    // attachment gives the slider.
    updateDetent();
    updateValueLabel();
}

// The value and window are remembered even while detents are disabled, so setDetentEnabled(true)
// brings them back through updateDetent().
void Fader::setDetent(double value, double window)
{
    customDetentValue = value;
    customDetentWindow = window;
    hasCustomDetent = true;
    slider.detentWindow = window;
    slider.hasDetent = !detentDisabled;
    if (!detentDisabled)
        slider.detentValue = value;
    repaint();
}

void Fader::clearCustomDetent()
{
    hasCustomDetent = false;
    customDetentValue = 0.0;
    customDetentWindow = 0.0;
    updateDetent();
    repaint();
}

void Fader::setDetentToDefault(double window)
{
    if (parameter != nullptr)
        setDetent(defaultValueOf(*parameter), window);
}

void Fader::setDetentEnabled(bool enabled)
{
    detentDisabled = !enabled;
    updateDetent();
    repaint();
}

// Picks the detent by priority: disabled beats custom, custom beats automatic, and without a
// parameter there is none. Anything that changes one of these inputs must call this again.
void Fader::updateDetent()
{
    slider.detentWindow = customDetentWindow;
    if (detentDisabled)
    {
        slider.hasDetent = false;
    }
    else if (hasCustomDetent)
    {
        slider.detentValue = customDetentValue;
        slider.hasDetent = true;
    }
    else if (parameter != nullptr)
    {
        // Pan, tune and the equaliser bands: a range symmetric about a default of zero.
        const bool symmetric = std::abs(slider.getMinimum() + slider.getMaximum()) < 1e-6;
        slider.detentValue = 0.0;
        // A range of -1 to 1 with default 0 gets a detent; 0 to 1, or -1 to 1 with default 0.5,
        // does not.
        slider.hasDetent = symmetric && std::abs(defaultValueOf(*parameter)) < 1e-6;
    }
    else
    {
        slider.hasDetent = false;
    }
}

void Fader::updateValueLabel()
{
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    // Snapped first, so the text shows a value the parameter can take; getText() then expects it
    // normalised to 0..1.
    const float value = range.snapToLegalValue(static_cast<float>(slider.getValue()));
    valueLabel.setText(parameter->getText(parameter->convertTo0to1(value), 0), juce::dontSendNotification);
}

void Fader::openMidiLearnMenu(juce::Point<int> screenPosition)
{
    // Whatever the press was doing to the value stops here: the menu never moves it.
    slider.abandonPress();
    if (parameter != nullptr)
        showMidiLearnMenuForId(*this, parameter->getParameterID(), screenPosition);
}

void Fader::paint(juce::Graphics& g)
{
    if (!slider.hasDetent)
        return;
    const bool linear = slider.getSliderStyle() == juce::Slider::LinearVertical
                        || slider.getSliderStyle() == juce::Slider::LinearHorizontal
                        || slider.getSliderStyle() == juce::Slider::LinearBar
                        || slider.getSliderStyle() == juce::Slider::LinearBarVertical;
    // The position is relative to the slider, so its own x or y is added below. Half a pixel is
    // taken off to centre the one-pixel tick on it.
    const float position = linear ? slider.getPositionOfValue(slider.detentValue) : 0.0f;
    g.setColour(theme::textMuted.withAlpha(static_cast<juce::uint8>(0xD9)));
    if (horizontal)
    {
        // Ticks above and below the track, where the detent lies.
        const float x = static_cast<float>(slider.getX()) + position - 0.5f;
        const float height = static_cast<float>(getHeight());
        // A quarter of the height up to 7 pixels: 20 gives 5, 40 gives 7.
        const float tick = std::min(height * 0.25f, 7.0f);
        g.fillRect(juce::Rectangle<float>(x, 0.0f, 1.0f, tick));
        g.fillRect(juce::Rectangle<float>(x, height - tick, 1.0f, tick));
        return;
    }
    const float y = static_cast<float>(slider.getY()) + position - 0.5f;
    const float width = static_cast<float>(getWidth());
    const float length = std::min(width * 0.25f, 7.0f);
    g.fillRect(juce::Rectangle<float>(0.0f, y, length, 1.0f));
    g.fillRect(juce::Rectangle<float>(width - length, y, length, 1.0f));
}

// Drawn here and not in paint(), where the slider would cover the marker.
void Fader::paintOverChildren(juce::Graphics& g)
{
    if (parameter == nullptr)
        return;
    const auto centre = juce::Point<float>(static_cast<float>(slider.getBounds().getCentreX()),
                                           static_cast<float>(slider.getY()) + 5.0f);
    drawMidiLearnMarker(g, *this, parameter->getParameterID(), centre, 7.0f);
}

// The layout flags are plain fields, so whoever changes one must call this or resize the fader.
// Lengths are clamped at zero for very small bounds. Lying across at a width of 200, the label
// takes 156 to 200 and the slider 0 to 152, which leaves a gap of 4.
void Fader::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const auto style = horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical;
    if (slider.getSliderStyle() != style)
        slider.setSliderStyle(style);
    if (horizontal)
    {
        const int labelWidth = std::min(w, 44);
        valueLabel.setBounds(w - labelWidth, 0, labelWidth, h);
        slider.setBounds(0, 0, std::max(w - labelWidth - 4, 0), h);
        return;
    }
    const int labelHeight = std::min(h, inBank ? 17 : (narrow ? 14 : 18));
    valueLabel.setBounds(0, h - labelHeight, w, labelHeight);
    // In the narrow layout at 40 by 100, the label takes the bottom 14 pixels, leaving 86. The
    // slider is then 22 wide at x 9 and 78 high from y 4.
    const int rest = h - labelHeight;
    if (inBank)
    {
        slider.setBounds(2, 4, std::max(w - 4, 0), std::max(rest - 8, 0));
    }
    else if (narrow)
    {
        const int sliderWidth = std::min(w, 22);
        slider.setBounds((w - sliderWidth) / 2, 4, sliderWidth, std::max(rest - 8, 0));
    }
    else
    {
        slider.setBounds(0, 4, w, std::max(rest - 8, 0));
    }
}
} // namespace mvs
