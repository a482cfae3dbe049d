/*
 * Builds the strip of playing controls and moves values both ways between it, the engine and the
 * screen host. User input leaves through the callbacks set in the constructor: wheel moves are
 * posted to the engine, chooser picks go to the host. Values come back when the owner calls the
 * follow and refresh methods, which write to the controls without notification so that nothing
 * echoes to its source. A flag remembers whether the output chooser was last filled as stopped,
 * which lets a periodic call refill it on a change alone. The owner calls addTo once, then layout
 * or hide for each new arrangement.
 */
#include "ui/screen/KeyboardDeck.h"

#include "engine/AudioEngine.h"
#include "ui/controls/Theme.h"
#include "ui/screen/ScreenHost.h"

#include <cmath>

namespace mvs
{
namespace
{
// Captions over the choosers and the tagline under the wordmark: small, bold, spaced, muted.
void styleCaption(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(themeFont(10.0f, true).withExtraKerningFactor(0.12f));
    label.setColour(juce::Label::textColourId, theme::textMuted);
    label.setInterceptsMouseClicks(false, false);
}

void setShown(juce::Component& component, bool shown)
{
    if (component.isVisible() != shown)
        component.setVisible(shown);
}
} // namespace

KeyboardDeck::KeyboardDeck(AudioEngine& audioEngine, ScreenHost& screenHost, const juce::String& tagline)
    : engine(audioEngine), host(screenHost), pitchWheel(WheelComponent::pitchWheel, "PITCH"),
      modWheel(WheelComponent::modWheel, "MOD"), keyboard(audioEngine)
{
    pitchWheel.setComponentID("pitchWheel");
    modWheel.setComponentID("modWheel");
    keyboard.setComponentID("keyboard");
    velocityCombo.setComponentID("velocityCurve");
    outputCombo.setComponentID("output");
    taglineLabel.setComponentID("tagline");

    // Both callbacks carry raw MIDI units, the same scales followEngine divides by: up to 16383
    // for pitch and up to 127 for modulation.
    pitchWheel.onValueChange = [this](int v) { engine.postPitchWheel(v); };
    modWheel.onValueChange = [this](int v) { engine.postModWheel(v); };
    keyboard.lowestNote = 36;
    keyboard.layoutKeys();

    styleCaption(velocityLabel, "VELOCITY CURVE");
    styleCaption(outputLabel, "OUTPUT");
    // Item ids start at 1 because a JUCE combo box uses id 0 for "nothing selected". The curve
    // number is therefore the id minus one: "Hard" has id 3 and is curve 2.
    velocityCombo.addItemList({ "Normal", "Soft", "Hard", "Fixa" }, 1);
    selectCurrentVelocityCurve();
    velocityCombo.onChange = [this] { velocityChosen(); };
    outputCombo.onChange = [this] { selectOutputDevice(); };
    refreshOutputChoices();
    styleCaption(taglineLabel, tagline);
    taglineLabel.setJustificationType(juce::Justification::centred);
}

KeyboardDeck::~KeyboardDeck()
{
    // 8192 is the centre of the 14-bit pitch range. It is posted only when this wheel is held, so
    // closing the screen leaves a bend that came from MIDI input alone.
    if (pitchWheel.isBeingMoved())
        engine.postPitchWheel(8192);
}

void KeyboardDeck::addTo(juce::Component& screen)
{
    for (auto* piece : std::initializer_list<juce::Component*> { &pitchWheel, &modWheel, &keyboard, &velocityLabel,
                                                                 &outputLabel, &velocityCombo, &outputCombo,
                                                                 &taglineLabel })
        screen.addAndMakeVisible(piece);
}

void KeyboardDeck::layout(const MainScreenLayout::KeyboardArea& area)
{
    // The keyboard and wheels show in every layout, while the choosers, captions and tagline need
    // a full area. In a smaller area those five keep their old bounds, which does no harm while
    // they are hidden.
    setShown(keyboard, true);
    setShown(pitchWheel, true);
    setShown(modWheel, true);
    pitchWheel.setBounds(area.pitchWheel);
    modWheel.setBounds(area.modWheel);
    for (auto* c : std::initializer_list<juce::Component*> { &velocityLabel, &outputLabel, &velocityCombo, &outputCombo,
                                                             &taglineLabel })
        setShown(*c, area.full);
    if (area.full)
    {
        velocityLabel.setBounds(area.velocityLabel);
        velocityCombo.setBounds(area.velocityCombo);
        outputLabel.setBounds(area.outputLabel);
        outputCombo.setBounds(area.outputCombo);
        taglineLabel.setBounds(area.tagline);
    }
    wordmarkArea = area.wordmark;
    keyboard.setBounds(area.keyboard);
}

void KeyboardDeck::hide()
{
    for (auto* c : std::initializer_list<juce::Component*> { &keyboard, &pitchWheel, &modWheel, &velocityLabel,
                                                             &outputLabel, &velocityCombo, &outputCombo,
                                                             &taglineLabel })
        setShown(*c, false);
    wordmarkArea = {};
}

void KeyboardDeck::followEngine()
{
    const auto follow = [](WheelComponent& wheel, float target)
    {
        // A wheel in the user's hand is left alone, or the engine's value would pull against the
        // drag. The threshold ignores tiny differences: one pitch step is 1/16383, about 0.00006,
        // and does not move the wheel, while two steps, about 0.00012, do.
        if (!wheel.isBeingMoved() && std::abs(target - wheel.value) >= 0.0001f)
            wheel.setValue(target, false);
    };
    // Scales the MIDI value to the wheel's 0 to 1 range: pitch 8192 becomes about 0.50003 and
    // modulation 64 about 0.504. The clamp keeps an out-of-range value on the scale.
    follow(pitchWheel, juce::jlimit(0.0f, 1.0f, static_cast<float>(engine.pitchWheelValue.load()) / 16383.0f));
    follow(modWheel, juce::jlimit(0.0f, 1.0f, static_cast<float>(engine.modWheelValue.load()) / 127.0f));
}

void KeyboardDeck::selectCurrentVelocityCurve()
{
    // Clamped so that an unknown curve still selects an item: a host value of 2 selects id 3,
    // "Hard", and 7 becomes 3 and selects id 4, "Fixa".
    velocityCombo.setSelectedId(juce::jlimit(0, 3, host.getVelocityCurve()) + 1, juce::dontSendNotification);
}

void KeyboardDeck::velocityChosen()
{
    // With nothing selected the id is 0 and the curve -1, which must not reach the host.
    const int curve = velocityCombo.getSelectedId() - 1;
    if (curve < 0)
        return;
    host.setVelocityCurve(curve);
}

void KeyboardDeck::refreshOutputChoices()
{
    outputCombo.clear(juce::dontSendNotification);
    const auto choices = host.getOutputChoices();
    const auto& names = choices.names;
    // Id 1 stands when the current output is not among the names. If two names equal the current
    // one, the later is selected.
    int selected = 1;
    for (int i = 0; i < names.size(); ++i)
    {
        if (names[i].isEmpty())
            continue; // the id stays taken, so ids keep matching the device list
        outputCombo.addItem(names[i], i + 1);
        if (names[i] == choices.current)
            selected = i + 1;
    }
    if (names.isEmpty())
        outputCombo.addItem("Stereo", 1);
    outputCombo.setSelectedId(selected, juce::dontSendNotification);
    outputCombo.setEnabled(choices.choosable);

    // No sound: seen from the stage, in the warning colour, until a device plays again.
    // Choosing the stored output from here opens it again.
    outputShowsStopped = !host.getOutputStatus().playing;
    if (outputShowsStopped)
    {
        // This text matches no list item, so JUCE drops the selected id to 0. Picking the stored
        // output afterwards then counts as a change and fires onChange, which it would not do if
        // that item were still selected. It has to come after setSelectedId, which would replace
        // the text.
        outputCombo.setText(juce::String::fromUTF8("\xc3\x81udio parado"), juce::dontSendNotification);
        outputCombo.setColour(juce::ComboBox::backgroundColourId, theme::red);
        outputCombo.setColour(juce::ComboBox::textColourId, theme::text);
        outputCombo.setColour(juce::ComboBox::arrowColourId, theme::text);
    }
    else
    {
        // Without its own colours the chooser falls back to those of the look and feel.
        outputCombo.removeColour(juce::ComboBox::backgroundColourId);
        outputCombo.removeColour(juce::ComboBox::textColourId);
        outputCombo.removeColour(juce::ComboBox::arrowColourId);
    }
}

void KeyboardDeck::selectOutputDevice()
{
    if (outputCombo.getSelectedId() == 0)
        return;
    host.chooseOutput(outputCombo.getText());
}

void KeyboardDeck::followOutput(bool playing)
{
    // The two flags have opposite senses, so equal values mean the chooser is out of date: playing
    // is true while it shows stopped, or false while it shows a device. Otherwise the list is left
    // as it is, which makes this cheap to call on every timer tick.
    if (playing == outputShowsStopped)
        refreshOutputChoices();
}
} // namespace mvs
