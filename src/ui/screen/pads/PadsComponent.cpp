/*
 * Runs the pads panel: choosing the folder, starting and stopping keys, and storing the volume.
 * The key, stop and folder buttons change the controller or its pad library and then call
 * refresh(), which reads the folder, the files and the current key again and derives the folder
 * and status texts, the lights and the enabled states from them. Because the engine may take a key
 * later than the click, timerCallback() watches the current key and refreshes again when it
 * changes. The volume takes another path: the attachment moves the parameter, while
 * volumeChangedByUser() and the drag callbacks decide what reaches the settings.
 */
#include "ui/screen/pads/PadsComponent.h"

#include "files/AppSettings.h"
#include "files/FileAccess.h"
#include "formats/PadLibrary.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "ui/controls/MidiLearnMenu.h"
#include "ui/controls/Theme.h"
#include "ui/screen/common/LearnMenuOpener.h"

namespace mvs
{
namespace
{
void styleLabel(juce::Label& label, float height, bool bold, juce::Colour colour)
{
    label.setFont(themeFont(height, bold));
    label.setColour(juce::Label::textColourId, colour);
    label.setJustificationType(juce::Justification::centredLeft);
    label.setInterceptsMouseClicks(false, false);
}
} // namespace

PadsComponent::PadsComponent(SessionController& sessionController, FileAccess& access,
                             std::function<juce::File()> defaultFolderSource)
    : controller(sessionController),
      fileAccess(access),
      defaultFolder(defaultFolderSource ? std::move(defaultFolderSource) : std::function<juce::File()>(defaultPadsFolder)),
      volumeLongPress(learnMenuOpener(*this, volumeParameter)),
      stopLongPress(learnMenuOpener(*this, onParameter))
{
    auto& params = controller.processor.params;
    volumeParameter = params.padsVolume;
    onParameter = params.padsOn;

    hint.setText(juce::String::fromUTF8("Escolha o tom \xe2\x80\x94 o pad toca continuamente, sem depender do teclado."),
                 juce::dontSendNotification);
    styleLabel(hint, 12.5f, false, theme::textDim);
    styleLabel(folderLine, 11.5f, false, theme::textMuted);
    folderLine.setMinimumHorizontalScale(0.8f);
    volumeCaption.setText("VOLUME", juce::dontSendNotification);
    styleLabel(volumeCaption, 10.0f, true, theme::textMuted);
    // Has to follow styleLabel(), which sets a font without the extra letter spacing and would
    // replace this one.
    volumeCaption.setFont(themeFont(10.0f, true).withExtraKerningFactor(0.12f));
    styleLabel(statusLine, 11.5f, false, theme::textMuted);
    statusLine.setComponentID("status");
    for (auto* label : { &hint, &folderLine, &volumeCaption, &statusLine })
        addAndMakeVisible(*label);

    chooseButton.setComponentID("chooseFolder");
    chooseButton.onClick = [this] { chooseFolder(); };
    includedButton.setComponentID("includedPads");
    includedButton.setTooltip("Volta para os pads que vem com o Marvessa Player.");
    includedButton.onClick = [this] { useIncludedPads(); };
    stopButton.setComponentID("stop");
    stopButton.setTooltip(juce::String::fromUTF8("Para os pads (fade). Clique direito (ou toque longo) para mapear num bot\xc3\xa3o ou pedal: ele "
                                                 "toca e para a se\xc3\xa7\xc3\xa3o."));
    stopButton.onClick = [this] { stop(); };
    stopButton.addMouseListener(&stopLongPress, false);
    addAndMakeVisible(chooseButton);
    // Added without being made visible; refresh() shows it when there is an included folder to go
    // back to.
    addChildComponent(includedButton);
    addAndMakeVisible(stopButton);

    for (int key = 0; key < PadKeys::numKeys; ++key)
    {
        auto button = std::make_unique<juce::TextButton>(PadKeys::name(key));
        button->setComponentID("key" + juce::String(key));
        button->setColour(juce::TextButton::buttonColourId, theme::panel);
        button->setColour(juce::TextButton::buttonOnColourId, theme::accent.withAlpha(static_cast<juce::uint8>(0xD9)));
        button->setColour(juce::TextButton::textColourOffId, theme::textDim);
        button->setColour(juce::TextButton::textColourOnId, juce::Colours::white);
        // A click does not toggle the button by itself. The light is set in refresh() from the
        // controller's key, so a key that has not been taken yet stays unlit.
        button->onClick = [this, key] { pressKey(key); };
        addAndMakeVisible(*button);
        keyButtons[static_cast<size_t>(key)] = std::move(button);
    }

    volumeSlider.setComponentID("volume");
    volumeSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle(juce::Slider::TextBoxRight, true, 70, 22);
    volumeSlider.setTextValueSuffix(" dB");
    volumeSlider.setTooltip(juce::String::fromUTF8("Volume da se\xc3\xa7\xc3\xa3o PADS. Clique direito (ou toque longo) para mapear num knob do controlador."));
    if (volumeParameter != nullptr)
        volumeAttachment = std::make_unique<juce::SliderParameterAttachment>(*volumeParameter, volumeSlider);
    volumeSlider.onDragStart = [this] { volumeGesture = true; };
    // Set after the attachment is built, because building it pushes the parameter's value into the
    // slider, and that first value is not a change by the user.
    volumeSlider.onValueChange = [this] { volumeChangedByUser(); };
    volumeSlider.onDragEnd = [this]
    {
        volumeGesture = false;
        // A drag may change the value many times but saves once, here. A drag that ends without
        // having changed anything leaves volumeUnsaved false and saves nothing.
        if (volumeUnsaved)
        {
            volumeUnsaved = false;
            controller.settings.save();
        }
    };
    volumeSlider.addMouseListener(&volumeLongPress, false);
    addAndMakeVisible(volumeSlider);

    // Must come after the loop that fills keyButtons: refresh(), and the resized() it may call,
    // dereference all twelve without a null test.
    refresh();
    startTimer(timerPeriodMs);
}

PadsComponent::~PadsComponent()
{
    stopTimer();
    // The long-press detectors are declared after the controls they listen to and are destroyed
    // first, so they are unhooked while both sides still exist.
    volumeSlider.removeMouseListener(&volumeLongPress);
    stopButton.removeMouseListener(&stopLongPress);
}

juce::File PadsComponent::includedFolder() const
{
    return defaultFolder ? defaultFolder() : juce::File();
}

bool PadsComponent::keyPlayable(int key) const
{
    return PadKeys::isPlayable(controller.padLibrary.fileForKey(key));
}

void PadsComponent::refresh()
{
    const auto folder = controller.padLibrary.getFolder();
    int count = 0;
    std::array<bool, PadKeys::numKeys> playable {};
    for (int key = 0; key < PadKeys::numKeys; ++key)
    {
        // Tested once per key and kept, since the test looks at the disk and both the count and
        // the button loop below need the answer.
        playable[static_cast<size_t>(key)] = keyPlayable(key);
        count += playable[static_cast<size_t>(key)] ? 1 : 0;
    }

    const auto included = includedFolder();
    const bool includedExists = included != juce::File() && included.isDirectory();
    // Compares path text exactly, and does not ask whether the folder exists; that is what
    // includedExists is for.
    const bool usingIncluded = folder.isNotEmpty() && included != juce::File() && folder == included.getFullPathName();

    if (folder.isEmpty())
        folderText = juce::String::fromUTF8(
            "Nenhuma pasta escolhida \xe2\x80\x94 use arquivos nomeados pelo tom (C.ogg, F#.wav\xe2\x80\xa6)");
    else
        folderText = (usingIncluded ? juce::String::fromUTF8("Pads do Marvessa (inclu\xc3\xad" "dos)   (") : folder + "   (")
                     + juce::String(count) + " de 12 tons)";
    // With the folder "/pads" and seven playable keys the line reads "/pads   (7 de 12 tons)".
    folderLine.setText(folderText, juce::dontSendNotification);

    const bool showIncluded = !usingIncluded && includedExists;
    // Showing or hiding the button changes the row but not the panel's size, so the layout has to
    // be run by hand. The visible button takes 150 px plus a gap of 8 from the folder line.
    if (includedButton.isVisible() != showIncluded)
    {
        includedButton.setVisible(showIncluded);
        resized();
    }

    const int k = controller.currentPadKey();
    for (int key = 0; key < PadKeys::numKeys; ++key)
    {
        auto& button = *keyButtons[static_cast<size_t>(key)];
        // Light and enabled state are independent: the key that plays stays lit even if its file
        // is no longer there, and is then disabled.
        button.setToggleState(key == k, juce::dontSendNotification);
        button.setEnabled(playable[static_cast<size_t>(key)]);
    }
    stopButton.setEnabled(k >= 0);

    // Key 7 gives "Tocando em G". With nothing playing the line says "Parado" if at least one key
    // could play, and is empty if none can.
    if (k >= 0)
        statusText = "Tocando em " + PadKeys::name(std::min(k, 11));
    else
        statusText = count > 0 ? juce::String("Parado") : juce::String();
    statusLine.setText(statusText, juce::dontSendNotification);
}

void PadsComponent::timerCallback()
{
    const int k = controller.currentPadKey();
    // refresh() tests twelve files, so it runs on a change of key and not at each tick.
    // lastSeenKey starts at -1 and is updated only here, so a key already playing when the panel
    // is built causes one more refresh at the first tick.
    if (k != lastSeenKey)
    {
        lastSeenKey = k;
        refresh();
    }
}

void PadsComponent::chooseFolder()
{
    // The chooser may answer after the panel is gone; the folder is then left alone.
    fileAccess.pickFolder(
        [safe = juce::Component::SafePointer<PadsComponent>(this)](juce::File folder, juce::String)
        {
            // The pointer becomes null when the panel is deleted, so it is tested before anything
            // is reached through it. An empty answer or a path that is not a folder keeps the
            // present pads.
            if (safe == nullptr || folder == juce::File() || !folder.isDirectory())
                return;
            safe->controller.padLibrary.setFolder(folder);
            safe->refresh();
        });
}

void PadsComponent::useIncludedPads()
{
    const auto included = includedFolder();
    // Tested again because the folder may have gone since refresh() showed the button.
    if (included != juce::File() && included.isDirectory())
    {
        controller.padLibrary.setFolder(included);
        refresh();
    }
}

void PadsComponent::pressKey(int key)
{
    // Pressing the key that plays stops it: with 4 playing, a press on 4 sends -1 and a press on 5
    // sends 5. The refresh after it may still see the old key; the timer then catches the change.
    controller.setPadsKey(controller.currentPadKey() == key ? -1 : key);
    refresh();
}

void PadsComponent::stop()
{
    controller.setPadsKey(-1);
    refresh();
}

void PadsComponent::volumeChangedByUser()
{
    // The attachment has already set "pads_volume"; only the user's own changes are stored.
    const bool typedOrStepped = volumeSlider.hasKeyboardFocus(false);
    // When automation or a mapped controller moves the parameter, the slider follows it and this
    // callback runs too. Without a gesture or keyboard focus such a change ends here and leaves
    // the settings alone.
    if (!volumeGesture && !typedOrStepped)
        return;
    controller.settings.set(settingsKeys::padsVolume, volumeSlider.getValue());
    // Within a gesture the save waits for onDragEnd. A keyboard step has no such end, so it is
    // saved at once.
    if (volumeGesture)
        volumeUnsaved = true;
    else
        controller.settings.save();
}

void PadsComponent::resized()
{
    // Depends on the button's visibility as well as on the size. While the button is hidden its
    // rectangle is empty and the folder line starts in its place.
    const auto l = PadsLayout::panel(getWidth(), getHeight(), includedButton.isVisible());
    hint.setBounds(l.hint);
    chooseButton.setBounds(l.chooseFolder);
    includedButton.setBounds(l.includedPads);
    folderLine.setBounds(l.folderLine);
    for (int key = 0; key < PadKeys::numKeys; ++key)
        keyButtons[static_cast<size_t>(key)]->setBounds(l.keys[static_cast<size_t>(key)]);
    stopButton.setBounds(l.stop);
    volumeCaption.setBounds(l.volumeCaption);
    volumeSlider.setBounds(l.volume);
    statusLine.setBounds(l.status);
}

void PadsComponent::paintOverChildren(juce::Graphics& g)
{
    // Drawn after the children, so that the slider and the stop button do not cover their markers.
    if (volumeParameter != nullptr)
        drawMidiLearnMarker(g, *this, volumeParameter->getParameterID(),
                            volumeSlider.getPosition().toFloat() + juce::Point<float>(4.0f, 4.0f), 7.0f);
    if (onParameter != nullptr)
        drawMidiLearnMarker(g, *this, onParameter->getParameterID(),
                            stopButton.getPosition().toFloat() + juce::Point<float>(4.0f, 4.0f), 7.0f);
}
} // namespace mvs
