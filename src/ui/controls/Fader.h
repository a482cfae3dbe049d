#pragma once

#include "ui/controls/LongPressDetector.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace mvs
{
// The linear fader of the layer rows, strips, master section, pads strip and fader banks: a
// vertical slider attached to one processor parameter, its value text, an optional detent that
// catches the thumb while it is dragged (with tick marks), the MIDI-learn marker, and the
// MIDI-learn menu on a right click or a long press, neither of which ever moves the value.
// Message thread only.
class Fader : public juce::Component
{
public:
    // A slider that catches its detent only while the user drags it: values from the host,
    // MIDI learn, the mouse wheel or the keyboard arrive unsnapped.
    //
    // A right-button press never reaches the slider (it opens the menu). A left press starts
    // moving the value only once it travels further than a long press allows, or when it is
    // released: a press held still can become the menu without the value having jumped to
    // the pointer first.
    class DetentSlider : public juce::Slider
    {
    public:
        double snapValue(double attemptedValue, DragMode dragMode) override;

        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;

        // The press under way opened the menu: the rest of it changes nothing.
        void abandonPress();

        // Written by the fader; read here only.
        double detentValue = 0.0;
        bool hasDetent = false;
        double detentWindow = 0.0; // real units either side of the detent; 0 = no window

    private:
        void startPendingGesture();

        std::unique_ptr<juce::MouseEvent> pendingPress; // a left press not passed on yet
        bool gestureStarted = false;
        bool pressAbandoned = false;
    };

    Fader();
    ~Fader() override;

    // Attaches to the parameter (replacing any earlier one): range, interval and skew come
    // from it, and a double click or Alt and click returns to its default.
    void attach(juce::RangedAudioParameter& parameter);

    void setDetent(double value, double window);
    // Forgets the detent set with setDetent: the automatic one (or none) applies again.
    void clearCustomDetent();
    // A detent at the attached parameter's default; nothing without a parameter.
    void setDetentToDefault(double window);
    void setDetentEnabled(bool enabled);
    void updateDetent();
    void updateValueLabel();

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    bool hasCustomDetentSet() const noexcept { return hasCustomDetent; }
    double getCustomDetentValue() const noexcept { return customDetentValue; }
    double getCustomDetentWindow() const noexcept { return customDetentWindow; }
    bool isDetentEnabled() const noexcept { return !detentDisabled; }
    // The parameter's default in its own units, snapped to a value it can take.
    static double defaultValueOf(const juce::RangedAudioParameter& parameter);

    DetentSlider slider;
    juce::Label valueLabel;
    bool narrow = false; // 22-pixel slider, 14-pixel label (the pads strip)
    bool inBank = false; // 17-pixel label, slider inset 2 pixels (fader banks)
    bool horizontal = false; // lying across, the value at its right (a wide, short strip)

private:
    void openMidiLearnMenu(juce::Point<int> screenPosition);

    double customDetentValue = 0.0;
    double customDetentWindow = 0.0;
    bool hasCustomDetent = false;
    bool detentDisabled = false;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    LongPressDetector longPress { [this](juce::Point<int> p) { openMidiLearnMenu(p); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Fader)
};
} // namespace mvs
