/*
 * Builds and drives the settings screen, whose controls all sit in one scrolled content component.
 * Whether the host owns the devices is asked once and splits the behaviour: with devices, refresh
 * starts a timer that renews the figures and watches for changed outputs; without them the audio
 * controls are hidden and refresh starts no timer. Changes to the selector, the device rows or the
 * mapping list end in layoutContent, which measures, computes and then places the children. Hiding
 * the screen stops the timer, so refresh has to be called again when it is shown.
 */
#include "ui/screen/settings/SettingsComponent.h"

#include "files/AppSettings.h"
#include "files/BuildInfo.h"
#include "files/DiagnosticsLog.h"
#include "formats/LoadRecords.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "ui/controls/MidiLearnMenu.h"
#include "ui/controls/Theme.h"
#include "ui/screen/settings/SettingsLayout.h"

#include <cmath>

namespace mvs
{
namespace
{
constexpr std::int64_t bytesPerMegabyte = 1048576;

// JUCE reads a plain char literal as ASCII, so texts with accented letters pass through here.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

void styleHeader(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(themeFont(13.0f, true).withExtraKerningFactor(0.08f));
    label.setColour(juce::Label::textColourId, theme::textDim);
}

void styleNote(juce::Label& label, float height)
{
    label.setFont(themeFont(height, false));
    label.setColour(juce::Label::textColourId, theme::textMuted);
    label.setJustificationType(juce::Justification::topLeft);
}

// Whether two scans found the same devices. The order does not count: the open device is added
// to a scan that missed it, at the end, and that alone must not look like a new device.
bool sameDevices(juce::StringArray a, juce::StringArray b)
{
    // The arrays are taken by value, so sorting leaves the caller's lists as they were. "A, B"
    // equals "B, A", while two devices with the same name still count as two.
    a.sort(false);
    b.sort(false);
    return a == b;
}

// The part of an id after its first "_", in upper case.
juce::String suffixAfterFirstUnderscore(const juce::String& id)
{
    // "master_volume" gives "VOLUME"; an id without an underscore gives an empty text.
    return id.fromFirstOccurrenceOf("_", false, false).toUpperCase();
}
} // namespace

// The watcher handles only hiding, by stopping the timer. Showing the screen again does not
// restart it here; refresh does.
SettingsComponent::SettingsComponent(ScreenHost& screenHost, SessionController& controllerToUse)
    : host(screenHost), showsDevices(screenHost.ownsDevices()), controller(controllerToUse), shownWatcher(*this, [this](bool shown)
                                                                   {
                                                                       if (!shown)
                                                                           stopTimer();
                                                                   })
{
    viewport.setComponentID("settingsViewport");
    // The false keeps ownership here: content is a member, and the viewport must not delete it.
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport);

    styleHeader(audioHeader, "AUDIO");
    styleHeader(midiHeader, showsDevices ? "MIDI" : "TECLADO");
    styleHeader(learnHeader, "MIDI LEARN");
    midiHeader.setComponentID("settingsMidiHeader");
    audioStatus.setComponentID("settingsAudioStatus");
    memoryLine.setComponentID("settingsMemory");
    for (auto* line : { &audioStatus, &memoryLine })
    {
        line->setFont(themeFont(11.0f, false));
        line->setColour(juce::Label::textColourId, theme::textMuted);
    }
    velocityLabel.setText("Curva de velocidade", juce::dontSendNotification);
    channelLabel.setText("Canal de entrada", juce::dontSendNotification);
    for (auto* label : { &velocityLabel, &channelLabel })
        label->setColour(juce::Label::textColourId, theme::textDim);

    aboutLabel.setComponentID("settingsAbout");
    // A host that does not own the devices is presented as the plugin form in the about text.
    aboutLabel.setText(aboutText(!showsDevices), juce::dontSendNotification);
    styleNote(aboutLabel, 11.5f);
    mappingsText.setComponentID("settingsMappings");
    styleNote(mappingsText, 11.5f);
    programChangeHint.setText(utf8("Program Change 1..128 do teclado ou da DAW carrega o preset de mesmo n\xc3\xbamero na "
                                   "lista (ordem das setas < >)."),
                              juce::dontSendNotification);
    styleNote(programChangeHint, 11.0f);
    diagnosticsHint.setComponentID("settingsDiagnosticsHint");
    diagnosticsHint.setText(utf8("Texto puro: nomes de arquivos, tempos, mem\xc3\xb3ria e erros. Sem \xc3\xa1udio e sem "
                                 "dados pessoais \xe2\x80\x94 d\xc3\xa1 para ler antes de enviar."),
                            juce::dontSendNotification);
    styleNote(diagnosticsHint, 11.0f);
    diagnosticsButton.setButtonText(utf8("Enviar diagn\xc3\xb3stico"));
    diagnosticsButton.setComponentID("settingsDiagnostics");
    diagnosticsButton.setTooltip(utf8("Gera um arquivo de texto com o que o app registrou (timbres, tempos, "
                                      "mem\xc3\xb3ria, erros) para voc\xc3\xaa enviar ao suporte."));
    clearMappingsButton.setComponentID("settingsClearMappings");
    programChangeToggle.setComponentID("settingsProgramChange");
    presetBarToggle.setComponentID("settingsPresetBar");
    bluetoothButton.setComponentID("settingsBluetooth");

    velocityBox.setComponentID("settingsVelocity");
    // An id is the curve's index plus 1, because a combo box keeps id 0 for "nothing selected":
    // "Hard" is curve 2 with id 3. Reading the box subtracts the 1 again.
    velocityBox.addItem("Normal", 1);
    velocityBox.addItem("Soft", 2);
    velocityBox.addItem("Hard", 3);
    velocityBox.addItem("Fixa", 4);
    channelBox.setComponentID("settingsInputChannel");
    // The same shift holds for channels: 0 means all channels and has id 1, channel 16 has id 17.
    channelBox.addItem("Omni (todos os canais)", 1);
    for (int channel = 1; channel <= 16; ++channel)
        channelBox.addItem("Canal " + juce::String(channel), channel + 1);

    for (auto* child : std::initializer_list<juce::Component*> {
             &audioHeader, &audioStatus, &memoryLine, &midiHeader, &velocityLabel, &channelLabel, &aboutLabel,
             &learnHeader, &mappingsText, &clearMappingsButton, &diagnosticsButton, &diagnosticsHint,
             &programChangeToggle, &presetBarToggle, &programChangeHint, &velocityBox, &channelBox,
             &bluetoothButton })
        content.addAndMakeVisible(child);

    createAudioSelector();

    velocityBox.onChange = [this] { velocityCurveChosen(); };
    channelBox.onChange = [this] { host.setInputChannel(channelBox.getSelectedId() - 1); };
    // Pairing has no meaning on this platform's MIDI; the button stays as a place for it.
    bluetoothButton.onClick = [] {};
    clearMappingsButton.onClick = [this] { clearMappings(); };

    // The saved state is shown without notification, as displaying it is not a change by the user.
    presetBarToggle.setToggleState(controller.settings.get(settingsKeys::presetBar),
                                   juce::dontSendNotification);
    presetBarToggle.onClick = [this]
    {
        controller.settings.set(settingsKeys::presetBar, presetBarToggle.getToggleState());
        // Stored before the owner is told, so an owner that reads the setting in
        // onPresetBarChanged finds the new value.
        controller.settings.save();
        if (onPresetBarChanged)
            onPresetBarChanged();
    };
    programChangeToggle.setToggleState(controller.isProgramChangeEnabled(), juce::dontSendNotification);
    programChangeToggle.onClick = [this] { controller.setProgramChangeEnabled(programChangeToggle.getToggleState()); };

    refreshMappings();
    diagnosticsButton.onClick = [this] { exportDiagnostics(); };

    // Registered once the controls exist, because a MIDI setup change rebuilds the device rows.
    host.addListener(this);
    if (!showsDevices)
    {
        for (auto* hidden : std::initializer_list<juce::Component*> { &audioHeader, &audioStatus, &memoryLine,
                                                                      &channelLabel, &channelBox })
            hidden->setVisible(false);
    }
    // Needed without devices as well: it also selects the current velocity curve.
    rebuildDeviceToggles();
}

SettingsComponent::~SettingsComponent()
{
    stopTimer();
    // The host outlives this component and would otherwise go on calling a destroyed listener.
    host.removeListener(this);
}

// ---------------------------------------------------------------------------------------------
// Texts

juce::String SettingsComponent::describeMidiTarget(const juce::String& id)
{
    if (id == "action_preset_next")
        return utf8("Preset - PR\xc3\x93XIMO (seta >)");
    if (id == "action_preset_prev")
        return "Preset - ANTERIOR (seta <)";
    // This exact match has to come before the "pads_" prefix test, which would describe it as a
    // volume.
    if (id == "pads_on")
        return "PADS - TOCAR/PARAR";
    if (id.startsWith("pads_"))
        return "PADS - VOLUME";
    if (id.startsWith("master_"))
        return "Master - " + suffixAfterFirstUnderscore(id);

    // What is left is read as a layer id. For "layer2_cutoff" the text after "layer" is
    // "2_cutoff", cut at the underscore to "2"; the suffix is "cutoff", so the result is "Layer 2
    // - CUTOFF". "layer2_enabled" becomes "Layer 2 - ON/OFF".
    juce::String number;
    if (id.contains("layer"))
    {
        number = id.fromFirstOccurrenceOf("layer", false, false);
        if (number.containsChar('_'))
            number = number.upToFirstOccurrenceOf("_", false, false);
    }
    const auto suffix = id.fromFirstOccurrenceOf("_", false, false);
    if (suffix == "enabled")
        return "Layer " + number + " - ON/OFF";
    return "Layer " + number + " - " + suffix.toUpperCase();
}

juce::String SettingsComponent::mappingLine(const MidiLearn::MappingInfo& mapping)
{
    auto line = describeMidiTarget(mapping.id) + "  -  " + describeMidiMapping(mapping);
    const bool follow = mapping.mode == MidiLearn::Mode::follow;
    // Only on/off targets and actions get a note on how the button behaves. Other targets, such as
    // volumes, end after the mapping itself.
    if (MidiLearn::isToggleTarget(mapping.id))
        line << (follow ? utf8("  (segue o bot\xc3\xa3o)") : "  (alterna)");
    else if (MidiLearn::isActionId(mapping.id))
        line << (follow ? utf8("  (bot\xc3\xa3o que alterna)") : "  (a cada toque)");
    return line;
}

juce::String SettingsComponent::noMappingsText()
{
    return utf8("Nenhum controle mapeado. Clique com o bot\xc3\xa3o direito (ou segure o dedo) num knob de volume, reverb, "
                "delay, cutoff, release, no bot\xc3\xa3o ON/OFF do layer ou numa das setas < > de preset, e escolha "
                "\"Aprender MIDI\".");
}

juce::String SettingsComponent::memoryText(std::int64_t loadedSampleBytes, std::int64_t ceilingBytes)
{
    // The integer division rounds down: 5000000 bytes are shown as 4 MB.
    return utf8("Timbres na mem\xc3\xb3ria: ") + juce::String(loadedSampleBytes / bytesPerMegabyte) + " MB"
           + utf8("   \xc2\xb7   cabem ") + juce::String(ceilingBytes / bytesPerMegabyte) + " MB" + " por timbre";
}

juce::String SettingsComponent::audioStatusText(const AudioFigures& f)
{
    if (!f.playing)
        return utf8("\xc3\x81udio parado");
    // The length of one buffer: 512 samples at 48000 Hz are shown as 10.7 ms. A rate of 0 gives 0
    // instead of a division by zero.
    const double latencyMs = f.sampleRate > 0.0 ? f.bufferSize * 1000.0 / f.sampleRate : 0.0;
    juce::String text;
    // The rate is cut to a whole number for display. The CPU figure is a fraction, so 0.256 is
    // shown as 26 %.
    text << f.deviceName << "   " << static_cast<juce::int64>(f.sampleRate) << " Hz   " << f.bufferSize
         << " amostras (" << juce::String(latencyMs, 1) << " ms)   CPU "
         << static_cast<int>(std::lround(f.cpu * 100.0)) << " %   falhas " << f.xruns;
    return text;
}

juce::String SettingsComponent::aboutText(bool plugin)
{
    juce::StringArray lines;
    lines.add(juce::String("Marvessa Player") + (plugin ? "  (plugin)" : "") + "  v" + buildInfo::version);
    lines.add("Marvessa");
    // The literal is split after \xb3 because a hex escape takes in every hex digit that follows,
    // and the "d" of the next letters is one.
    lines.add(utf8("Motor de \xc3\xa1udio em c\xc3\xb3" "digo nativo; seus arquivos SF2/SFZ ficam onde est\xc3\xa3o e nenhum dado \xc3\xa9 enviado "
                   "a servidor algum."));
    lines.add("Fonte Poppins sob SIL Open Font License 1.1.");
    return lines.joinIntoString("\n");
}

// ---------------------------------------------------------------------------------------------
// Actions

void SettingsComponent::velocityCurveChosen()
{
    const int curve = velocityBox.getSelectedId() - 1;
    // With nothing selected the id is 0 and the curve -1, which must not reach the host.
    if (curve < 0)
        return;
    // The host has the new curve before the owner is told, so the owner can read it back from
    // there.
    host.setVelocityCurve(curve);
    if (onVelocityCurveChanged)
        onVelocityCurveChanged();
}

void SettingsComponent::clearMappings()
{
    // Clears, saves the map and tells MIDI learn's listener, or does nothing when empty.
    controller.midiLearn.clearAll();
}

void SettingsComponent::exportDiagnostics()
{
    const auto file = diagnostics::exportLog();
    // A missing or empty file counts as nothing recorded; the message then replaces the hint under
    // the button.
    if (file.existsAsFile() && file.getSize() > 0)
    {
        file.revealToUser();
        return;
    }
    diagnosticsHint.setText(utf8("Ainda n\xc3\xa3o h\xc3\xa1 nada registrado nesta sess\xc3\xa3o."),
                            juce::dontSendNotification);
}

void SettingsComponent::refreshMappings()
{
    const auto mappings = controller.midiLearn.allMappings();
    juce::StringArray lines;
    for (const auto& mapping : mappings)
        lines.add(mappingLine(mapping));
    mappingsText.setText(lines.isEmpty() ? noMappingsText() : lines.joinIntoString("\n"), juce::dontSendNotification);
    // Set before layoutContent, which reads the button's visibility to decide whether it needs
    // room.
    clearMappingsButton.setVisible(!mappings.empty());
    // An empty list still counts as one line, since the explanatory text stands in its place.
    mappingLineCount = juce::jmax(static_cast<int>(mappings.size()), 1);
    layoutContent();
}

// ---------------------------------------------------------------------------------------------
// Devices and figures

void SettingsComponent::refresh()
{
    updateMemoryStats();
    if (!showsDevices)
    {
        // Without devices this only renews the velocity curve and the layout.
        rebuildDeviceToggles();
        return;
    }
    // The names present now are the baseline for the timer's comparison, so they are taken before
    // it starts; otherwise the first check could take known outputs for a change.
    knownOutputNames = currentOutputNames();
    createAudioSelector();
    rebuildDeviceToggles();
    updateAudioStats();
    startTimer(timerIntervalMs);
}

juce::StringArray SettingsComponent::currentOutputNames() const
{
    // A fresh scan of the current type; the open device always counts as present.
    return host.scanOutputNames();
}

void SettingsComponent::createAudioSelector()
{
    auto selector = host.createAudioSelector();
    // When the host supplies no selector, an existing one stays in place.
    if (selector == nullptr)
        return;
    selector->setComponentID("settingsAudioSelector");
    selector->setItemHeight(28);
    // The assignment destroys the previous selector, and a JUCE component leaves its parent when
    // it is deleted, so content never holds two.
    audioSelector = std::move(selector);
    content.addAndMakeVisible(*audioSelector);
    layoutContent();
}

void SettingsComponent::rebuildDeviceToggles()
{
    // Set without notification, here and below: the boxes show the host's values and must not
    // write them back to it.
    velocityBox.setSelectedId(host.getVelocityCurve() + 1, juce::dontSendNotification);
    if (!showsDevices)
    {
        layoutContent();
        return;
    }
    channelBox.setSelectedId(host.getInputChannel() + 1, juce::dontSendNotification);

    // Both lists are emptied together and filled in step, so index i means the same device in
    // each.
    deviceToggles.clear();
    deviceChannelBoxes.clear();
    {
        for (const auto& entry : host.getMidiInputs())
        {
            const auto identifier = entry.identifier;
            auto toggle = std::make_unique<juce::ToggleButton>(entry.name);
            toggle->setComponentID("settingsDevice:" + identifier);
            toggle->setToggleState(entry.enabled, juce::dontSendNotification);
            // The pointer stays valid when the unique_ptr moves into the vector, since the toggle
            // itself does not move. The lambda is held by that toggle and is destroyed with it.
            auto* togglePointer = toggle.get();
            toggle->onClick = [this, identifier, togglePointer]
            { host.setMidiInputEnabled(identifier, togglePointer->getToggleState()); };

            auto box = std::make_unique<juce::ComboBox>();
            box->setComponentID("settingsDeviceChannel:" + identifier);
            box->addItem("Canal orig.", 1);
            for (int channel = 1; channel <= 16; ++channel)
                box->addItem("Canal " + juce::String(channel), channel + 1);
            // Channel 0 selects "Canal orig.", which keeps the device's own channel; channel 10
            // selects id 11.
            box->setSelectedId(entry.channel + 1, juce::dontSendNotification);
            box->setTooltip(utf8("Reescreve o canal MIDI deste controlador (configura\xc3\xa7\xc3\xa3o do aparelho, n\xc3\xa3o entra no preset)"));
            auto* boxPointer = box.get();
            box->onChange = [this, identifier, boxPointer]
            { host.setMidiInputChannel(identifier, boxPointer->getSelectedId() - 1); };

            content.addAndMakeVisible(*toggle);
            content.addAndMakeVisible(*box);
            deviceToggles.push_back(std::move(toggle));
            deviceChannelBoxes.push_back(std::move(box));
        }
    }
    // The placeholder gets a toggle but no channel box, so the two lists differ in length here.
    // The layout code compares against the box count for this reason.
    if (deviceToggles.empty())
    {
        auto placeholder = std::make_unique<juce::ToggleButton>("(nenhum dispositivo MIDI conectado)");
        placeholder->setComponentID("settingsNoDevice");
        placeholder->setClickingTogglesState(true);
        placeholder->setEnabled(false);
        content.addAndMakeVisible(*placeholder);
        deviceToggles.push_back(std::move(placeholder));
    }
    layoutContent();
}

void SettingsComponent::updateMemoryStats()
{
    memoryLine.setText(memoryText(controller.loadedSampleBytes(), instrumentMemoryCeiling()), juce::dontSendNotification);
}

void SettingsComponent::updateAudioStats()
{
    if (!showsDevices)
        return;
    audioStatus.setText(audioStatusText(host.getAudioFigures()), juce::dontSendNotification);
}

void SettingsComponent::midiSetupChanged()
{
    rebuildDeviceToggles();
}

void SettingsComponent::timerCallback()
{
    updateMemoryStats();
    // A timer running without devices ends itself after this one tick.
    if (!showsDevices)
    {
        stopTimer();
        return;
    }
    updateAudioStats();
    ++tickCount;
    // The figures are renewed on each tick, the outputs scanned only on every
    // outputCheckEveryTicks-th: if that were 4, on ticks 4, 8 and 12.
    if (tickCount % outputCheckEveryTicks != 0)
        return;
    const auto names = currentOutputNames();
    if (!sameDevices(names, knownOutputNames))
    {
        // Remembered before reopening, so the same change does not trigger another reopening at
        // the next check.
        knownOutputNames = names;
        host.rescanAndReopen();
        // Recreated after the rescan, so that the new selector is built from the updated devices.
        createAudioSelector();
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

void SettingsComponent::resized()
{
    // The viewport gets its size first, because layoutContent reads whether its scroll bar is
    // visible.
    viewport.setBounds(getLocalBounds());
    layoutContent();
}

void SettingsComponent::layoutContent()
{
    auto& bar = viewport.getVerticalScrollBar();
    const bool barWasShown = bar.isVisible();
    // Starts from the bar's present state: a component 600 wide with a visible bar 10 thick leaves
    // 590 for the content.
    const int width = juce::jmax(0, getWidth() - (barWasShown ? viewport.getScrollBarThickness() : 0));

    SettingsLayout::Input input;
    input.width = width;
    input.hasHost = showsDevices;
    // The columns are needed ahead of the full layout: the selector must be measured at its final
    // width before its height can go into the input.
    const auto columns = SettingsLayout::columns(width, input.hasHost);
    if (audioSelector != nullptr)
    {
        // The selector sizes its own height to what its rows need at that width.
        audioSelector->setBounds(columns.audioX, SettingsLayout::measureTop, columns.audioWidth, 10);
        input.selectorHeight = juce::jmax(SettingsLayout::minSelectorHeight, audioSelector->getHeight());
    }
    // Each device row reports whether it has a channel box; the placeholder row reports false.
    for (size_t i = 0; i < deviceToggles.size(); ++i)
        input.deviceRowHasChannelBox.push_back(i < deviceChannelBoxes.size());
    input.mappingLineCount = mappingLineCount;
    input.clearButtonVisible = clearMappingsButton.isVisible();

    const auto layout = SettingsLayout::compute(input);
    // The viewport shows or hides its scroll bar in response to this new size, which is why the
    // bar is compared with its earlier state only after this call.
    content.setSize(width, layout.contentHeight);
    placeChildren(layout);

    // A content that now needs the scroll bar (or no longer does) gets the width that is left.
    if (bar.isVisible() != barWasShown && !relayoutGuard)
    {
        // The guard allows a single second pass. Without it, a narrower width that changes the
        // height could switch the bar on and off in endless recursion.
        const juce::ScopedValueSetter<bool> guard(relayoutGuard, true);
        layoutContent();
    }
}

void SettingsComponent::placeChildren(const SettingsLayout& l)
{
    audioHeader.setBounds(l.audioHeader);
    audioStatus.setBounds(l.audioStatus);
    memoryLine.setBounds(l.memory);
    // Only position and width come from the layout; the height stays the one the selector chose
    // for itself when it was measured.
    if (audioSelector != nullptr)
        audioSelector->setBounds(l.selector.getX(), l.selector.getY(), l.selector.getWidth(), audioSelector->getHeight());

    midiHeader.setBounds(l.midiHeader);
    velocityLabel.setBounds(l.velocityLabel);
    velocityBox.setBounds(l.velocityBox);
    channelLabel.setBounds(l.channelLabel);
    channelBox.setBounds(l.channelBox);
    for (size_t i = 0; i < deviceToggles.size(); ++i)
    {
        // A row for which the layout has no rectangle gets empty bounds and so cannot be seen.
        deviceToggles[i]->setBounds(i < l.deviceToggles.size() ? l.deviceToggles[i] : juce::Rectangle<int>());
        // This needs the layout to hold a box rectangle at the same index for every row that has a
        // channel box.
        if (i < deviceChannelBoxes.size())
            deviceChannelBoxes[i]->setBounds(l.deviceChannelBoxes[i]);
    }
    bluetoothButton.setBounds(l.bluetooth);
    learnHeader.setBounds(l.learnHeader);
    mappingsText.setBounds(l.mappings);
    clearMappingsButton.setBounds(l.clearMappings);
    programChangeToggle.setBounds(l.programChange);
    programChangeHint.setBounds(l.programChangeHint);
    presetBarToggle.setBounds(l.presetBar);
    diagnosticsButton.setBounds(l.diagnostics);
    diagnosticsHint.setBounds(l.diagnosticsHint);
    aboutLabel.setBounds(l.about);
}
} // namespace mvs
