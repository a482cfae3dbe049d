/*
 * Builds the row from icon buttons and two hotspots, forwards their clicks to the owner's
 * callbacks and paints what is not a button: the brand, the preset box and the MIDI-learn markers.
 * The setters that affect the arrangement store a flag and call resized, which hands the flags to
 * ActionBarLayout::compute and spreads the resulting rectangles over the children. The painting
 * then reads the areas that resized stored, so those must be up to date before a repaint.
 */
#include "ui/screen/ActionBarComponent.h"

#include "ui/controls/BrandWordmark.h"
#include "ui/controls/MidiLearnMenu.h"
#include "ui/controls/Theme.h"
#include "ui/screen/ActionBarLayout.h"

namespace mvs
{
namespace
{
namespace icon
{
constexpr int folder = 0, floppy = 2, gear = 4, slashedCircle = 6, chevronLeft = 7, chevronRight = 8, keyboard = 14,
              plug = 15, wave = 16, sharp = 18;
}

// The plain char constructor of juce::String expects ASCII, so text with escaped multi-byte
// characters has to come through here.
juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

// The brand block of the compact form: wordmark, gap and the word "player".
int brandBlockWidth(float height)
{
    const float wordWidth = brandFont(height * 0.55f).getStringWidthFloat("player");
    // The factors 0.55 and 0.2 are the ones paint draws with; changed in one place only, the word
    // would be cut short or leave a gap. The 2 extra pixels make up for the fraction the cast
    // drops.
    return (int) (BrandWordmark::widthForHeight(height) + height * 0.2f + wordWidth + 2.0f);
}
} // namespace

const char* const ActionBarComponent::previousActionId = "action_preset_prev";
const char* const ActionBarComponent::nextActionId = "action_preset_next";

ActionBarComponent::Hotspot::Hotspot() : juce::Button("hotspot") {}

void ActionBarComponent::Hotspot::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    if (!highlighted && !down)
        return;
    // The cast selects the withAlpha overload that counts to 255, so a press gives about 8 % white
    // and hovering about 4 %.
    g.setColour(juce::Colours::white.withAlpha((juce::uint8) (down ? 20 : 10)));
    g.fillRoundedRectangle(0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 6.0f);
}

ActionBarComponent::ActionBarComponent()
    : libraryButton(icon::folder, {}, theme::brightGreen),
      prevButton(icon::chevronLeft, {}, theme::brightGreen),
      nextButton(icon::chevronRight, {}, theme::brightGreen),
      newButton(icon::slashedCircle, {}, theme::redOrange),
      saveButton(icon::floppy, {}, theme::brightGreen),
      settingsButton(icon::gear, {}, theme::brightGreen),
      keyboardButton(icon::keyboard, {}, theme::accent),
      devicesButton(icon::plug, {}, theme::brightGreen),
      padsButton(icon::wave, {}, theme::accent),
      transposeButton(icon::sharp, "0", theme::redOrange),
      prevLongPress([this](juce::Point<int> at) { showLearnMenu(previousActionId, at); }),
      nextLongPress([this](juce::Point<int> at) { showLearnMenu(nextActionId, at); })
{
    libraryButton.flat = true;
    libraryButton.repaint();

    const std::pair<juce::Component*, const char*> ids[] = {
        { &presetHotspot, "presetHotspot" }, { &libraryHotspot, "libraryHotspot" }, { &libraryButton, "library" },
        { &prevButton, "presetPrev" },       { &nextButton, "presetNext" },         { &newButton, "new" },
        { &saveButton, "save" },             { &settingsButton, "settings" },       { &keyboardButton, "keyboard" },
        { &devicesButton, "devices" },       { &padsButton, "pads" },               { &transposeButton, "transpose" },
    };
    for (const auto& [component, id] : ids)
        component->setComponentID(id);

    // The lambda reads the callback at the moment of the click, so the owner can fill or replace
    // it at any time after construction.
    libraryButton.onClick = [this] { callIfSet(onLibrary); };
    prevButton.onClick = [this]
    {
        if (onPresetStep)
            onPresetStep(-1);
    };
    nextButton.onClick = [this]
    {
        if (onPresetStep)
            onPresetStep(1);
    };

    // The false limits the detector to events on the arrow itself, leaving out any children of it.
    prevButton.addMouseListener(&prevLongPress, false);
    nextButton.addMouseListener(&nextLongPress, false);

    prevButton.setTooltip(utf8("Preset anterior \xe2\x80\x94 segure para mapear um bot\xc3\xa3o MIDI"));
    nextButton.setTooltip(utf8("Pr\xc3\xb3ximo preset \xe2\x80\x94 segure para mapear um bot\xc3\xa3o MIDI"));
    newButton.setTooltip("Novo: esvazia todas as layers para montar um timbre do zero");
    saveButton.setTooltip("Salvar o preset");
    // The literal is split because a hex escape swallows every hex digit after it: joined up, the
    // e would become part of \xb5. The same goes for the "da" in setAudioStopped's tooltip.
    settingsButton.setTooltip(utf8("Configura\xc3\xa7\xc3\xb5" "es"));
    devicesButton.setTooltip(utf8("Dispositivos: alto-falante / interface USB / controlador MIDI"));
    padsButton.setTooltip("Pads");
    transposeButton.setTooltip("Transpose: abre a tela com os semitons");
    // The button flips its own state before onClick runs, so the handler below reads the new
    // state, not the one before the click.
    keyboardButton.setClickingTogglesState(true);

    saveButton.onClick = [this] { callIfSet(onSave); };
    settingsButton.onClick = [this] { callIfSet(onSettings); };
    padsButton.onClick = [this] { callIfSet(onPads); };
    newButton.onClick = [this] { callIfSet(onNew); };
    keyboardButton.onClick = [this]
    {
        if (onKeyboardToggled)
            onKeyboardToggled(keyboardButton.getToggleState());
    };
    devicesButton.onClick = [this] { callIfSet(onDevices); };
    transposeButton.onClick = [this] { callIfSet(onTranspose); };

    // Added without being shown, in line with transposeVisible starting as false.
    addChildComponent(transposeButton);
    for (auto* button : { &libraryButton, &prevButton, &nextButton, &newButton, &saveButton, &settingsButton,
                          &keyboardButton, &devicesButton, &padsButton })
        addAndMakeVisible(*button);
    // Stays hidden until setWideLayout or setCompactLayout turns on a mode that has the toggle.
    keyboardButton.setVisible(false);

    presetHotspot.onClick = [this] { callIfSet(onPresets); };
    libraryHotspot.onClick = [this] { callIfSet(onLibrary); };
    // Added last, the hotspots lie in front of the buttons. In the form with captions the library
    // hotspot covers the library button and takes its clicks; both call onLibrary, so the result
    // is the same.
    addAndMakeVisible(presetHotspot);
    addAndMakeVisible(libraryHotspot);
}

// Members are destroyed in reverse order of declaration, which takes the detectors first. Removing
// them here keeps the arrows from holding pointers to listeners that are already gone.
ActionBarComponent::~ActionBarComponent()
{
    // The detectors go before the buttons they watch.
    prevButton.removeMouseListener(&prevLongPress);
    nextButton.removeMouseListener(&nextLongPress);
}

void ActionBarComponent::setAudioStopped(bool stopped)
{
    if (stopped == audioStopped)
        return;
    audioStopped = stopped;
    devicesButton.accent = stopped ? theme::red : theme::brightGreen;
    devicesButton.setTooltip(stopped ? utf8("\xc3\x81udio parado: escolha a sa\xc3\xad""da em Dispositivos ou ao lado do teclado")
                                     : utf8("Dispositivos: alto-falante / interface USB / controlador MIDI"));
    devicesButton.repaint();
}

void ActionBarComponent::callIfSet(const std::function<void()>& callback) const
{
    if (callback)
        callback();
}

// Both detectors end up here with their own action id. paintOverChildren uses the same two ids, so
// the menu and the marker on an arrow refer to the same action.
void ActionBarComponent::showLearnMenu(const char* actionId, juce::Point<int> screenPosition)
{
    showMidiLearnMenuForId(*this, actionId, screenPosition);
}

void ActionBarComponent::setPreset(const juce::String& name, const juce::String& detail, bool isModified)
{
    presetName = name;
    presetDetail = detail;
    modified = isModified;
    // No rectangle depends on the text, so a repaint is enough and the layout stays as it is.
    repaint();
}

void ActionBarComponent::setTranspose(int semitones)
{
    const auto text = semitones > 0 ? "+" + juce::String(semitones) : juce::String(semitones);
    // Each semitone count gives a different text, so the text doubles as the remembered value. It
    // starts as "0" with the toggle off, which already matches a count of 0.
    if (text == transposeButton.getButtonText())
        return;
    transposeButton.setButtonText(text);
    transposeButton.setToggleState(semitones != 0, juce::dontSendNotification);
}

void ActionBarComponent::setCompactLabels(bool compact)
{
    compactLabels = compact;
    saveButton.setButtonText(compact ? juce::String() : juce::String("SALVAR"));
    settingsButton.setButtonText(compact ? juce::String() : juce::String("CONFIG"));
    padsButton.setButtonText(compact ? juce::String() : juce::String("PADS"));
    // The size of the bar has not changed, so JUCE would not call this by itself; the flag affects
    // gaps, the brand and which buttons get space.
    resized();
}

void ActionBarComponent::setWideLayout(bool wide, bool keyboardShown)
{
    wideLayout = wide;
    // Either mode is enough, so leaving one does not hide the button while the other is still on.
    keyboardButton.setVisible(wideLayout || compactLayout);
    // Sent without notification, or the owner's own update would come back to it as
    // onKeyboardToggled.
    keyboardButton.setToggleState(keyboardShown, juce::dontSendNotification);
    resized();
}

void ActionBarComponent::setCompactLayout(bool compact, bool keyboardShown)
{
    compactLayout = compact;
    keyboardButton.setVisible(compactLayout || wideLayout);
    // The same condition as devicesVisible in ActionBarLayout::compute, which resized applies
    // again a moment later. The two have to stay in step, and the layout's has the last word.
    devicesButton.setVisible(devicesAvailable && (compactLayout || !compactLabels));
    keyboardButton.setToggleState(keyboardShown, juce::dontSendNotification);
    resized();
}

void ActionBarComponent::setShowBrand(bool show)
{
    showBrand = show;
    resized();
    // The brand is painted by the bar itself and is not a child, so moving the children would not
    // be sure to redraw it.
    repaint();
}

void ActionBarComponent::setDevicesAvailable(bool available)
{
    devicesAvailable = available;
    resized();
}

void ActionBarComponent::setTransposeVisible(bool visible)
{
    transposeVisible = visible;
    // Has to be set here because resized only places this button. The devices button differs: its
    // visibility comes out of the layout.
    transposeButton.setVisible(visible);
    resized();
}

void ActionBarComponent::resized()
{
    ActionBarLayout::Options options;
    options.compactLabels = compactLabels;
    options.compactLayout = compactLayout;
    options.wideLayout = wideLayout;
    options.showBrand = showBrand;
    options.devicesAvailable = devicesAvailable;
    options.transposeVisible = transposeVisible;
    // Measuring the font here leaves the layout to work with plain numbers. In the other cases the
    // width stays 0, and compute does not read it.
    if (compactLabels && showBrand)
        options.brandWidth = brandBlockWidth(ActionBarLayout::brandHeightFor(getHeight()));
    const auto layout = ActionBarLayout::compute(getWidth(), getHeight(), options);

    // An item the layout gave no space keeps an empty rectangle, so its button ends up with no
    // size.
    devicesButton.setVisible(layout.devicesVisible);
    brandArea = layout.brandArea;
    libraryButton.setBounds(layout.library);
    libraryArea = layout.libraryArea;
    settingsButton.setBounds(layout.settings);
    padsButton.setBounds(layout.pads);
    devicesButton.setBounds(layout.devices);
    keyboardButton.setBounds(layout.keyboard);
    newButton.setBounds(layout.newButton);
    transposeButton.setBounds(layout.transpose);
    saveButton.setBounds(layout.save);
    newButton.setVisible(true);
    prevButton.setBounds(layout.prev);
    nextButton.setBounds(layout.next);
    nameArea = layout.nameArea;
    // The hotspot gets the very rectangle that paint fills, so the clickable area is the box the
    // user sees.
    presetHotspot.setBounds(nameArea);
    libraryHotspot.setBounds(libraryArea);
    // Hidden in the compact form, where the library button then receives its clicks directly.
    libraryHotspot.setVisible(layout.libraryHotspotVisible);
}

juce::String ActionBarComponent::titleText() const
{
    return modified ? presetName + " *" : presetName;
}

void ActionBarComponent::paint(juce::Graphics& g)
{
    g.fillAll(theme::window);

    // The flag alone is not enough: in the form with captions the layout leaves brandArea empty,
    // and then neither the brand nor the gradient bar is drawn.
    if (showBrand && brandArea.getWidth() > 0 && brandArea.getHeight() > 0)
    {
        const auto area = brandArea.toFloat();
        const float bh = area.getHeight();
        const float ww = juce::jmin(area.getWidth(), BrandWordmark::widthForHeight(bh));
        BrandWordmark::draw(g, area.withWidth(ww), theme::text,
                            juce::RectanglePlacement(juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid));
        // The ascent's share of the font height tells how far the baseline lies below the top of
        // the text box; taking it off the wanted baseline gives that top. For a brand 26 pixels
        // high the baseline is 19.24 pixels below the brand's upper edge.
        const auto font = brandFont(bh * 0.55f);
        // The word's baseline sits at 74 % of the brand's height, level with the wordmark's.
        const float ty = area.getY() + bh * 0.74f - font.getHeight() * font.getAscent() / (font.getAscent() + font.getDescent());
        g.setColour(theme::text);
        g.setFont(font);
        g.drawText("player", juce::Rectangle<float>(area.getX() + ww + bh * 0.2f, ty, area.getWidth() - ww, font.getHeight()),
                   juce::Justification::centredLeft, true);
        const int barHeight = juce::jmin(getHeight(), 2);
        drawBrandGradientBar(g, juce::Rectangle<int>(0, getHeight() - barHeight, getWidth(), barHeight).toFloat(), false);
    }

    drawPanelBackground(g, nameArea.toFloat(), theme::fillDark, 6.0f);
    // Insets the text by 8 pixels at the sides and 2 above and below; the lower limits keep a
    // squeezed box from getting a negative size.
    const juce::Rectangle<int> textBox(nameArea.getX() + 8, nameArea.getY() + 2, juce::jmax(nameArea.getWidth() - 16, 0),
                                       juce::jmax(nameArea.getHeight() - 4, 0));
    g.setColour(theme::text);
    g.setFont(themeFont(compactLabels ? 13.0f : 15.0f, true));
    // Without a detail line the title has the whole height and is centred in it.
    if (presetDetail.isEmpty())
    {
        g.drawText(titleText(), textBox, juce::Justification::centred, true);
        return;
    }
    auto box = textBox.toFloat();
    // removeFromTop also shrinks box, so what is left of it is the detail's part. A text box 36
    // pixels high gives 20.88 to the title and 15.12 to the detail. The title sits at the bottom
    // of its part and the detail at the top of its own, so the two lines stay close together.
    const auto top = box.removeFromTop(box.getHeight() * 0.58f);
    g.drawText(titleText(), top, juce::Justification::centredBottom, true);
    g.setColour(theme::textMuted);
    g.setFont(themeFont(compactLabels ? 10.0f : 11.5f, false));
    g.drawText(presetDetail, box, juce::Justification::centredTop, true);
}

void ActionBarComponent::paintOverChildren(juce::Graphics& g)
{
    // Drawn after the children because a marker drawn in paint would be hidden behind the arrow
    // buttons.
    for (const auto& [button, id] : { std::pair<juce::Button*, const char*> { &prevButton, previousActionId },
                                      std::pair<juce::Button*, const char*> { &nextButton, nextActionId } })
    {
        if (!button->isVisible())
            continue;
        const auto b = button->getBounds();
        // getBounds is in the bar's coordinates, the same ones g uses here, so the marker lands 4
        // pixels inside the arrow's lower right corner.
        drawMidiLearnMarker(g, *this, id, { (float) (b.getRight() - 4), (float) (b.getBottom() - 4) }, 6.0f);
    }
}
} // namespace mvs
