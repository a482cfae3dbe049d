/*
 * Turns the state of the audio host and its MIDI manager into three status cards and draws them.
 * The visibility watcher starts a refresh and the timer that repeats it; refresh gathers the
 * inputs, lets the static describe decide the wording and lights, copies the outcome into rows and
 * asks for a repaint. Painting reads rows and never queries the host. Card bounds live in the same
 * rows but come from resized, so status and layout can change independently.
 */
#include "app/DevicesComponent.h"

#include "ui/controls/Theme.h"

#include <cmath>

namespace mvs
{
namespace
{
// The escaped bytes in the literals are UTF-8, which a juce::String built directly from a char
// pointer would not decode.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// The current type's output names as last scanned (no new scan here: the settings panel and
// the device host scan), with the open device always among them.
juce::StringArray outputNamesWithoutScan(AudioDeviceHost& host)
{
    juce::StringArray names;
    auto* type = host.deviceManager.getCurrentDeviceTypeObject();
    if (type == nullptr)
        return names;
    names = type->getDeviceNames(false);
    // The open device is added only when it belongs to the current type, since the list describes
    // that type's outputs.
    if (auto* device = host.deviceManager.getCurrentAudioDevice())
        if (device->getTypeName() == type->getTypeName())
            names.addIfNotAlreadyThere(device->getName());
    names.removeEmptyStrings();
    return names;
}
} // namespace

// The watcher is the last member in the class, so it is constructed after the rows and controls
// its callback relies on and destroyed before them.
DevicesComponent::DevicesComponent(AudioDeviceHost& deviceHost)
    : host(deviceHost), shownWatcher(*this, [this](bool shown)
                                     {
                                         if (shown)
                                         {
                                             // Refreshing before the timer starts avoids showing
                                             // stale cards for the first second.
                                             refresh();
                                             startTimer(timerIntervalMs);
                                         }
                                         else
                                         {
                                             stopTimer();
                                         }
                                     })
{
    // Kind and title are fixed here, because refresh copies neither. describe holds the same
    // texts, so a title changed there alone would not reach the screen.
    rows[0] = { 0, "Alto-falante / fone", {}, false, {} };
    rows[1] = { 1, utf8("Interface de \xc3\xa1udio USB"), {}, false, {} };
    rows[2] = { 2, "Controlador MIDI", {}, false, {} };

    okButton.setComponentID("devicesOk");
    configButton.setComponentID("devicesConfig");
    // The callback is looked up at the click, so the owner may set it after construction or leave
    // it empty.
    okButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    configButton.onClick = [this]
    {
        if (onOpenSettings)
            onOpenSettings();
    };
    addAndMakeVisible(okButton);
    addAndMakeVisible(configButton);

    hint.setComponentID("devicesHint");
    // The literal is split inside "saída" because a hex escape takes in all hex digits that
    // follow: unsplit, the "da" would become part of the escape.
    hint.setText(utf8("Conecte o controlador MIDI ou a interface de \xc3\xa1udio USB: a luz verde indica que est\xc3\xa1 "
                      "ativo. Uma interface USB \xc3\xa9 escolhida como sa\xc3\xad" "da automaticamente; outra sa\xc3\xad"
                      "da pode ser escolhida em CONFIG."),
                 juce::dontSendNotification);
    hint.setJustificationType(juce::Justification::centred);
    hint.setFont(themeFont(11.5f, false));
    hint.setColour(juce::Label::textColourId, theme::textMuted);
    addAndMakeVisible(hint);
}

DevicesComponent::~DevicesComponent()
{
    // The timer callback goes through refresh to the rows and the host, so it stops before the
    // members are destroyed.
    stopTimer();
}

std::array<DevicesComponent::StatusRow, 3> DevicesComponent::describe(const AudioDeviceHost::Status& status,
                                                                      const juce::StringArray& outputNames,
                                                                      const std::vector<MidiInput>& midiInputs)
{
    // The result depends on the arguments alone, so any device situation can be described without
    // hardware. Bounds stay empty here.
    std::array<StatusRow, 3> r;
    r[0] = { 0, "Alto-falante / fone", {}, false, {} };
    r[1] = { 1, utf8("Interface de \xc3\xa1udio USB"), {}, false, {} };
    r[2] = { 2, "Controlador MIDI", {}, false, {} };

    bool anyUsbOutput = false;
    for (const auto& name : outputNames)
        anyUsbOutput = anyUsbOutput || AudioDeviceHost::isUsbDeviceName(name);

    // Both output cards need a playing device and opposite isUsb values, so at most one is lit,
    // and neither when nothing plays.
    r[0].active = status.isPlaying && !status.isUsb;
    r[0].detail = status.isPlaying ? status.deviceName : juce::String("sem dispositivo");

    r[1].active = status.isPlaying && status.isUsb;
    // Three cases: playing through USB shows the device name, a USB output that is present but not
    // in use points to the settings, and otherwise the card says not connected.
    if (r[1].active)
        r[1].detail = status.deviceName;
    else
        r[1].detail = anyUsbOutput ? "conectada (escolha em CONFIG)" : utf8("n\xc3\xa3o conectada");

    // Enabled inputs "A" and "B" give a lit card reading "A, B". When none is enabled, the text
    // tells an empty list from inputs that are merely switched off.
    juce::StringArray enabled;
    for (const auto& input : midiInputs)
        if (input.enabled)
            enabled.add(input.name);
    r[2].active = !enabled.isEmpty();
    if (r[2].active)
        r[2].detail = enabled.joinIntoString(", ");
    else
        r[2].detail = midiInputs.empty() ? "nenhum controlador" : "desativado em CONFIG";
    return r;
}

void DevicesComponent::refresh()
{
    std::vector<MidiInput> inputs;
    // Without a MIDI manager the list stays empty and the card reads as no controller.
    if (host.midiManager != nullptr)
        for (const auto& entry : host.midiManager->devices)
            inputs.push_back({ entry.name, entry.enabled });
    const auto described = describe(host.getStatus(), outputNamesWithoutScan(host), inputs);
    // Assigning whole rows would wipe the bounds set by resized, as describe leaves them empty.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        rows[i].detail = described[i].detail;
        rows[i].active = described[i].active;
    }
    repaint();
}

// ---------------------------------------------------------------------------------------------
// Icons

juce::Path DevicesComponent::buildDeviceIcon(int kind)
{
    juce::Path path;
    switch (kind)
    {
        case 0:
        {
            // Headphones: the band over the top, and two ear cups.
            juce::Path band;
            // Angles run clockwise from the top, so the arc goes from the left, at x = 12, over
            // the top to the right, at x = 88. Both ends meet the cups, which span 4 to 24 and 76
            // to 96.
            band.addCentredArc(50.0f, 52.0f, 38.0f, 38.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                               juce::MathConstants<float>::halfPi, true);
            // Stroking replaces what the target path holds, so the cups are added afterwards.
            juce::PathStrokeType(8.0f).createStrokedPath(path, band);
            path.addRoundedRectangle(4.0f, 52.0f, 20.0f, 34.0f, 6.0f);
            path.addRoundedRectangle(76.0f, 52.0f, 20.0f, 34.0f, 6.0f);
            break;
        }
        case 1:
        {
            // USB plug: head with its two contact holes, and the body.
            path.setUsingNonZeroWinding(false);
            path.addRoundedRectangle(30.0f, 4.0f, 40.0f, 36.0f, 4.0f);
            path.addRectangle(20.0f, 40.0f, 60.0f, 56.0f);
            // With even-odd filling, an area covered twice is empty, which makes these squares
            // holes in the head. Head and body meet at y = 40 without overlapping, so no hole
            // appears there.
            path.addRectangle(40.0f, 14.0f, 8.0f, 8.0f);
            path.addRectangle(52.0f, 14.0f, 8.0f, 8.0f);
            break;
        }
        default:
        {
            // MIDI keyboard: the case, seven white keys cut out, black keys filled back where
            // they lie over a white key's hole (between two keys the case is filled already, so
            // each black key reads as one solid key), and four knobs cut out.
            path.setUsingNonZeroWinding(false);
            path.addRoundedRectangle(4.0f, 20.0f, 92.0f, 60.0f, 6.0f);
            std::vector<juce::Rectangle<float>> whiteKeys;
            for (int i = 0; i < 7; ++i)
            {
                // Keys 10 wide at steps of 12 leave gaps of 2; the last spans 82 to 92, inside the
                // case that ends at 96.
                whiteKeys.emplace_back(10.0f + 12.0f * static_cast<float>(i), 44.0f, 10.0f, 30.0f);
                path.addRectangle(whiteKeys.back());
            }
            // Leaving out 2 gives the keyboard's groups of two and three black keys.
            for (const int i : { 0, 1, 3, 4, 5 })
            {
                const juce::Rectangle<float> blackKey(17.0f + 12.0f * static_cast<float>(i), 44.0f, 6.0f, 18.0f);
                for (const auto& white : whiteKeys)
                {
                    // The first black key spans 17 to 23 and the white keys beside it 10 to 20 and
                    // 22 to 32. Adding 17 to 20 and 22 to 23 covers those parts a third time,
                    // which fills them; adding the whole key would turn the gap from 20 to 22 into
                    // a hole.
                    const auto inHole = blackKey.getIntersection(white);
                    if (!inHole.isEmpty())
                        path.addRectangle(inHole);
                }
            }
            for (int i = 0; i < 4; ++i)
                path.addEllipse(14.0f + 20.0f * static_cast<float>(i), 26.0f, 10.0f, 10.0f);
            break;
        }
    }
    return path;
}

// ---------------------------------------------------------------------------------------------
// Drawing and layout

void DevicesComponent::paint(juce::Graphics& g)
{
    for (const auto& row : rows)
        drawCard(g, row);
}

void DevicesComponent::drawCard(juce::Graphics& g, const StatusRow& row) const
{
    const auto card = row.bounds.toFloat();
    const float x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();
    drawPanelBackground(g, card, theme::surface, 8.0f);

    // The icon has the upper 55 percent of the card with 14 above and below: a card 200 by 200
    // gives a box 120 by 82. Small cards clamp to zero rather than go negative.
    const juce::Rectangle<float> iconBox(x + 0.2f * w, y + 14.0f, juce::jmax(0.6f * w, 0.0f),
                                         juce::jmax(juce::jmin(h, 0.55f * h) - 28.0f, 0.0f));
    auto icon = buildDeviceIcon(row.kind);
    // An empty box gives no usable scale, so the icon is left out.
    if (!iconBox.isEmpty() && !icon.isEmpty())
    {
        icon.applyTransform(icon.getTransformToScaleToFit(iconBox, true, juce::Justification::centred));
        g.setColour(row.active ? theme::brightGreen : theme::textMuted.withAlpha(static_cast<juce::uint8>(115)));
        g.fillPath(icon);
    }

    // The lower 45 percent is shared out in order: light, title, detail. At a height of 200 it is
    // 90, split into 18, 22 and 50; at 40 it is 18 and the light takes it all.
    const float A = juce::jmin(h, 0.45f * h);
    const float top = y + h - A;
    const float d = juce::jmin(A, 18.0f);

    const float lightX = x + (w - 12.0f) / 2.0f;
    const float lightY = top + (d - 12.0f) / 2.0f;
    g.setColour(row.active ? theme::brightGreen : theme::red.withAlpha(static_cast<juce::uint8>(153)));
    g.fillEllipse(lightX, lightY, 12.0f, 12.0f);
    if (row.active)
    {
        // The translucent halo is 22 wide, so an offset of 5 centres it on the light of 12.
        g.setColour(theme::brightGreen.withAlpha(static_cast<juce::uint8>(89)));
        g.fillEllipse(lightX - 5.0f, lightY - 5.0f, 22.0f, 22.0f);
    }

    const float t = juce::jmin(A - d, 22.0f);
    g.setColour(theme::text);
    g.setFont(themeFont(13.0f, true));
    g.drawText(row.title, juce::Rectangle<float>(x, top + d, w, t), juce::Justification::centred, true);

    // Fitted text takes whole pixels, hence the rounding; the width leaves 8 on either side.
    const juce::Rectangle<int> detailBox(static_cast<int>(std::lround(x + 8.0f)),
                                         static_cast<int>(std::lround(top + d + t)),
                                         static_cast<int>(std::lround(juce::jmax(w - 16.0f, 0.0f))),
                                         static_cast<int>(std::lround(juce::jmax(A - d - t, 0.0f))));
    g.setColour(row.active ? theme::brightGreen : theme::textMuted);
    g.setFont(themeFont(11.0f, false));
    // Wrapped onto a second line before anything is squeezed; what still does not fit is cut.
    g.drawFittedText(row.detail, detailBox, juce::Justification::centredTop, 2, 1.0f);
}

void DevicesComponent::resized()
{
    auto area = getLocalBounds();
    // Limits a wanted size to the space left, so a tiny window yields empty areas and not negative
    // ones.
    const auto take = [](int wanted, int available) { return juce::jlimit(0, available, wanted); };

    // Fixed parts are taken from the bottom up and the cards get the rest: of 300 pixels, 40 + 6 +
    // 34 + 6 = 86 go first and 214 remain.
    auto strip = area.removeFromBottom(take(40, area.getHeight()));
    okButton.setBounds(strip.removeFromRight(take(120, strip.getWidth())));
    strip.removeFromRight(take(8, strip.getWidth()));
    configButton.setBounds(strip.removeFromRight(take(120, strip.getWidth())));

    area.removeFromBottom(take(6, area.getHeight()));
    hint.setBounds(area.removeFromBottom(take(34, area.getHeight())));
    area.removeFromBottom(take(6, area.getHeight()));

    // The 20 is two gaps of 10. A width of 620 gives cards of 200 at 0, 210 and 420; a remainder
    // of the division stays free at the right.
    const int cardWidth = (getWidth() - 20) / 3;
    for (size_t k = 0; k < rows.size(); ++k)
        rows[k].bounds = { static_cast<int>(k) * (cardWidth + 10), 0, juce::jmax(0, cardWidth), area.getHeight() };
}
} // namespace mvs
