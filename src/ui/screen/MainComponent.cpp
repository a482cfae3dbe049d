#include "ui/screen/MainComponent.h"

#include "devices/AudioDeviceHost.h"
#include "devices/MidiManager.h"
#include "engine/AudioEngine.h"
#include "files/AppSettings.h"
#include "files/BuildInfo.h"
#include "files/FileAccess.h"
#include "files/FileReference.h"
#include "formats/LoadPipeline.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "storage/LibraryManager.h"
#include "storage/PresetManager.h"
#include "ui/controls/BrandWordmark.h"
#include "ui/controls/Theme.h"

#include <cmath>

namespace mvs
{
namespace
{
namespace icon
{
constexpr int chevronRight = 8, plus = 12, minus = 13;
}

constexpr int maxLayers = MainScreenLayout::maxLayers;
constexpr const char* transposeKey = settingsKeys::transpose.name;
constexpr const char* presetBarKey = settingsKeys::presetBar.name;
constexpr const char* velocityCurveKey = settingsKeys::velocityCurve.name;

// Captions over the choosers and the tagline under the wordmark: small, bold, spaced, muted.
void styleCaption(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(themeFont(10.0f, true).withExtraKerningFactor(0.12f));
    label.setColour(juce::Label::textColourId, theme::textMuted);
    label.setInterceptsMouseClicks(false, false);
}

bool presetBarSetting(const AppSettings& settings)
{
    return static_cast<bool>(settings.getValue(presetBarKey, true));
}

void setShown(juce::Component& component, bool shown)
{
    if (component.isVisible() != shown)
        component.setVisible(shown);
}
} // namespace

const juce::String MainComponent::productName { "Marvessa Player" };
const juce::String MainComponent::productVersion { buildInfo::version };
const juce::String MainComponent::keyboardTagline { "SAMPLER PARA O PALCO" };
const juce::String MainComponent::footerTagline { juce::CharPointer_UTF8("CAMADAS \xc2\xb7 PADS \xc2\xb7 AO VIVO") };

MainComponent::MainComponent(SessionController& sessionController, AudioDeviceHost* host, LibraryManager& libraryManager,
                             FileAccess& fileAccess)
    : controller(sessionController), processor(sessionController.processor), deviceHost(host), library(libraryManager),
      presetBar(sessionController), master(sessionController.processor), padStrip(sessionController),
      addLayerButton(icon::plus, {}, theme::accent), removeLayerButton(icon::minus, {}, theme::accent),
      masterStrip(sessionController.processor), hideButton(icon::chevronRight, {}, theme::accent),
      pitchWheel(WheelComponent::pitchWheel, "PITCH"), modWheel(WheelComponent::modWheel, "MOD"),
      keyboard(sessionController.processor.engine), browser(sessionController, libraryManager, fileAccess),
      presetList(sessionController), pads(sessionController, fileAccess), settings(host, sessionController),
      layerDetail(sessionController), overlayMaster(sessionController.processor),
      libraryOverlay("BIBLIOTECA SF2/SFZ", browser), presetsOverlay("PRESETS", presetList),
      settingsOverlay("CONFIG", settings), layerOverlay("LAYER", layerDetail), masterOverlay("MASTER", overlayMaster),
      saveOverlay("SALVAR PRESET", savePreset), padsOverlay("PADS", pads), transposeOverlay("TRANSPOSE", transposePanel),
      saveNotice(sessionController.settings.getSaveStatus(), libraryManager.getSaveStatus())
{
    for (int i = 0; i < maxLayers; ++i)
    {
        layerRows.add(new LayerComponent(i, controller));
        mixerStrips.add(new MixerStripComponent(i, controller));
    }

    const std::pair<juce::Component*, const char*> ids[] = {
        { &header, "header" },          { &actionBar, "actionBar" },       { &presetBar, "presetBar" },
        { &rowsViewport, "rows" },       { &stripsViewport, "strips" },     { &master, "master" },
        { &masterStrip, "masterStrip" }, { &padStrip, "padStrip" },         { &addLayerButton, "addLayer" },
        { &removeLayerButton, "removeLayer" }, { &hideButton, "hidePadsAndMaster" }, { &pitchWheel, "pitchWheel" },
        { &modWheel, "modWheel" },       { &keyboard, "keyboard" },         { &velocityCombo, "velocityCurve" },
        { &outputCombo, "output" },      { &taglineLabel, "tagline" },
    };
    for (const auto& [component, id] : ids)
        component->setComponentID(id);

    hideButton.setTooltip(juce::String::fromUTF8("Esconde os pads e o master para dar espa\xc3\xa7o aos layers"));
    addLayerButton.setTooltip(juce::String::fromUTF8("Adicionar um layer (at\xc3\xa9 ") + juce::String(maxLayers) + "); fica salvo no preset");
    removeLayerButton.setTooltip(juce::String::fromUTF8("Remover o \xc3\xbaltimo layer (o timbre carregado nele \xc3\xa9 descarregado)"));

    overlays = { &libraryOverlay, &presetsOverlay, &settingsOverlay, &layerOverlay,
                 &masterOverlay,  &saveOverlay,    &padsOverlay,     &transposeOverlay };
    if (deviceHost != nullptr)
    {
        devices = std::make_unique<DevicesComponent>(*deviceHost);
        devicesOverlay = std::make_unique<OverlayPanel>("DISPOSITIVOS", *devices);
        overlays.push_back(devicesOverlay.get());
    }

    // Pop-up menus and message boxes have no parent to inherit the look from.
    setLookAndFeel(&lookAndFeel.get());

    addAndMakeVisible(header);

    actionBar.onLibrary = [this]
    {
        browser.getLibraryPanel().refresh();
        showOverlay(libraryOverlay);
    };
    actionBar.onSave = [this] { saveDialog(); };
    actionBar.onSettings = [this] { showSettings(); };
    actionBar.onPads = [this] { showPads(); };
    actionBar.onPresets = [this]
    {
        presetList.refresh();
        showOverlay(presetsOverlay);
    };
    actionBar.onPresetStep = [this](int delta) { controller.stepPreset(delta); };
    actionBar.onDevices = [this]
    {
        if (devicesOverlay != nullptr)
            showOverlay(*devicesOverlay);
    };
    actionBar.onKeyboardToggled = [this](bool shown)
    {
        keyboardShown = shown;
        resized();
        // The computer keys play as soon as the keyboard is there.
        if (keyboardShown && keyboard.isShowing())
            keyboard.grabKeyboardFocus();
    };
    actionBar.onNew = [this] { confirmNewPreset(); };
    actionBar.setDevicesAvailable(deviceHost != nullptr);
    addAndMakeVisible(actionBar);

    hideButton.setClickingTogglesState(true);
    hideButton.onClick = [this]
    {
        hidePadsAndMaster = hideButton.getToggleState();
        resized();
    };
    addChildComponent(hideButton);

    presetBar.setVisible(presetBarSetting(controller.settings));
    addChildComponent(presetBar);

    for (auto* row : layerRows)
    {
        row->onChooseInstrument = [this](int layer) { chooseInstrument(layer); };
        row->onOpenDetail = [this](int layer) { openLayerDetail(layer); };
        rowsContent.addAndMakeVisible(row);
    }
    rowsViewport.setViewedComponent(&rowsContent, false);
    rowsViewport.setScrollBarsShown(false, false, false, true);
    rowsViewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::nonHover);
    addAndMakeVisible(rowsViewport);

    addAndMakeVisible(master);
    padStrip.onOpen = [this] { showPads(); };
    addAndMakeVisible(padStrip);

    addLayerButton.onClick = [this] { controller.setLayerCount(controller.layerCount + 1); };
    removeLayerButton.onClick = [this] { controller.setLayerCount(controller.layerCount - 1); };
    addAndMakeVisible(addLayerButton);
    addAndMakeVisible(removeLayerButton);

    for (auto* strip : mixerStrips)
    {
        strip->onChooseInstrument = [this](int layer) { chooseInstrument(layer); };
        strip->onOpenDetail = [this](int layer) { openLayerDetail(layer); };
        stripsContent.addAndMakeVisible(strip);
    }
    stripsViewport.setViewedComponent(&stripsContent, false);
    stripsViewport.setScrollBarsShown(false, false, false, true);
    stripsViewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::nonHover);
    addChildComponent(stripsViewport);

    masterStrip.onOpenDetail = [this] { openMasterDetail(); };
    master.onOpenDetail = [this] { openMasterDetail(); };
    actionBar.onTranspose = [this] { showOverlay(transposeOverlay); };
    layerDetail.onChanged = [this] { layerOverlay.setTitle(layerDetail.getTitle()); };
    layerDetail.onChooseInstrument = [this](int layer) { chooseInstrument(layer); };
    layerOverlay.contentBesideTitle = true;
    layerOverlay.resized();
    addChildComponent(masterStrip);

    if (devices != nullptr)
    {
        devices->onClose = [this] { closeOverlays(); };
        devices->onOpenSettings = [this] { showSettings(); };
    }

    savePreset.onSave = [this](const juce::String& name, const juce::String& description)
    {
        if (pendingNameHandler != nullptr)
        {
            // The handler may replace itself; call a copy.
            auto handler = pendingNameHandler;
            handler(name, description);
            return;
        }
        FileWriteResult outcome;
        if (!controller.saveCurrentPreset(name, description, &outcome))
        {
            // The form stays open with the cause; the session keeps its name.
            savePreset.showError(juce::String::fromUTF8("Não foi possível salvar: ")
                                 + (outcome.ok() ? juce::String::fromUTF8("o arquivo não foi gravado")
                                                 : describeWriteError(outcome.errorCode)));
            return;
        }
        closeOverlays();
    };
    savePreset.onCancel = [this] { closeOverlays(); };
    presetList.onAskName = [this](const juce::String& title, const juce::String& initialName,
                                  PresetListComponent::NameCallback onName)
    { askPresetName(title, initialName, std::move(onName)); };
    pitchWheel.onValueChange = [this](int v) { sendPitchWheel(v); };
    modWheel.onValueChange = [this](int v) { sendModWheel(v); };

    // The stored transposition is applied once when the program starts, never here: a screen
    // opened later must not overwrite what the session or a host restored.
    if (processor.params.transpose != nullptr)
        transposePanel.setParameter(processor.params.transpose);
    addAndMakeVisible(pitchWheel);
    addAndMakeVisible(modWheel);
    addAndMakeVisible(keyboard);
    keyboard.lowestNote = 36;
    keyboard.layoutKeys();

    styleCaption(velocityLabel, "VELOCITY CURVE");
    styleCaption(outputLabel, "OUTPUT");
    addAndMakeVisible(velocityLabel);
    addAndMakeVisible(outputLabel);
    velocityCombo.addItemList({ "Normal", "Soft", "Hard", "Fixa" }, 1);
    selectCurrentVelocityCurve();
    velocityCombo.onChange = [this] { velocityChosen(); };
    addAndMakeVisible(velocityCombo);
    outputCombo.onChange = [this] { selectOutputDevice(); };
    addAndMakeVisible(outputCombo);
    refreshOutputChoices();
    styleCaption(taglineLabel, keyboardTagline);
    taglineLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(taglineLabel);

    for (auto* overlay : overlays)
    {
        overlay->onClose = [this] { closeOverlays(); };
        addChildComponent(overlay);
    }
    addChildComponent(saveNotice); // over everything, it shows itself when a save fails
    browser.onLoaded = [this](int) { closeOverlays(); };
    presetList.onLoaded = [this] { closeOverlays(); };

    controller.addChangeListener(this);
    controller.midiLearn.onMappingsChanged = [this]
    {
        repaint();
        settings.refreshMappings();
    };
    settings.onVelocityCurveChanged = [this] { selectCurrentVelocityCurve(); };
    settings.onPresetBarChanged = [this]
    {
        presetBar.setVisible(presetBarSetting(controller.settings));
        controller.presets.rescan();
        presetBar.rebuild();
        resized();
    };
    if (deviceHost != nullptr)
    {
        if (deviceHost->midiManager != nullptr)
            deviceHost->midiManager->addChangeListener(this);
        deviceHost->onDeviceChanged = [this] { refreshOutputChoices(); };
    }

    updatePresetDisplay();
    selectCurrentVelocityCurve();
    if (controller.layerCount != 5)
        resized();

    setSize(startWidth, startHeight);
    startTimer(timerPeriodMs);
}

MainComponent::~MainComponent()
{
    stopTimer();
    // Closed mid-bend (a plug-in editor can close at any time): the sound must not stay bent.
    if (pitchWheel.isBeingMoved())
        sendPitchWheel(8192);
    controller.midiLearn.onMappingsChanged = nullptr;
    if (deviceHost != nullptr)
    {
        deviceHost->onDeviceChanged = nullptr;
        if (deviceHost->midiManager != nullptr)
            deviceHost->midiManager->removeChangeListener(this);
    }
    controller.removeChangeListener(this);
    setLookAndFeel(nullptr);
}

MidiLearn* MainComponent::getMidiLearn() { return &controller.midiLearn; }

// ---------------------------------------------------------------------------------------------
// Overlays

void MainComponent::showOverlay(OverlayPanel& overlay)
{
    closeOverlays();
    overlay.setBounds(getLocalBounds());
    overlay.setVisible(true);
    overlay.toFront(true);
    if (saveNotice.isVisible())
        saveNotice.toFront(false);
}

void MainComponent::closeOverlays()
{
    for (auto* overlay : overlays)
        overlay->setVisible(false);
    controller.presets.rescan();
    presetBar.rebuild();
    if (keyboard.isShowing())
        keyboard.grabKeyboardFocus();
}

OverlayPanel* MainComponent::getVisibleOverlay() const
{
    for (auto* overlay : overlays)
        if (overlay->isVisible())
            return overlay;
    return nullptr;
}

void MainComponent::openLayerDetail(int layer)
{
    layerDetail.setLayer(layer);
    layerOverlay.setTitle(layerDetail.getTitle());
    showOverlay(layerOverlay);
}

void MainComponent::chooseInstrument(int layer)
{
    browser.setTargetLayer(layer);
    browser.getLibraryPanel().refresh();
    showOverlay(libraryOverlay);
}

void MainComponent::openMasterDetail()
{
    overlayMaster.layoutVariant = MasterLayout::detail;
    overlayMaster.compact = true;
    overlayMaster.resized();
    showOverlay(masterOverlay);
}

void MainComponent::showSettings()
{
    settings.refresh();
    showOverlay(settingsOverlay);
}

void MainComponent::showPads()
{
    pads.refresh();
    showOverlay(padsOverlay);
}

// ---------------------------------------------------------------------------------------------
// Session, timer and listeners

void MainComponent::updatePresetDisplay()
{
    actionBar.setPreset(controller.currentPresetName, controller.currentDisplayName(), controller.isModified());
}

void MainComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updatePresetDisplay();
    selectCurrentVelocityCurve();
    if (juce::jlimit(1, maxLayers, controller.layerCount) != lastLayerCount)
        resized();
}

void MainComponent::timerCallback()
{
    updatePresetDisplay();

    if (auto* transpose = processor.params.transpose)
    {
        const int semitones = transpose->get();
        if (semitones != lastTranspose)
        {
            // In memory only: it reaches the file with the next save of the settings.
            lastTranspose = semitones;
            controller.settings.setValue(transposeKey, semitones);
        }
        actionBar.setTranspose(semitones);
    }

    auto& engine = processor.engine;
    auto& padPlayer = engine.getPadPlayer();
    const int padKey = padPlayer.currentKey.load(std::memory_order_relaxed);
    const bool padsSounding = padPlayer.playing.load(std::memory_order_relaxed) || padKey >= 0;
    actionBar.getPadsButton().setToggleState(padsSounding, juce::dontSendNotification);
    padStrip.setShownKey(padKey);

    // MIDI input moves the wheels on screen; nothing is sent back while following it.
    const auto follow = [](WheelComponent& wheel, float target)
    {
        if (!wheel.isBeingMoved() && std::abs(target - wheel.value) >= 0.0001f)
            wheel.setValue(target, false);
    };
    follow(pitchWheel, juce::jlimit(0.0f, 1.0f, static_cast<float>(engine.pitchWheelValue.load()) / 16383.0f));
    follow(modWheel, juce::jlimit(0.0f, 1.0f, static_cast<float>(engine.modWheelValue.load()) / 127.0f));

    if (deviceHost != nullptr)
    {
        const auto status = deviceHost->getStatus();
        const bool lit = (status.isPlaying && status.isUsb) || !status.enabledMidiInputs.isEmpty() || !status.isPlaying;
        actionBar.getDevicesButton().setToggleState(lit, juce::dontSendNotification);
        actionBar.setAudioStopped(!status.isPlaying);
        if (status.isPlaying == outputShowsStopped)
            refreshOutputChoices();
    }
}

// ---------------------------------------------------------------------------------------------
// Actions

void MainComponent::confirmNewPreset()
{
    const auto message = juce::String::fromUTF8("Esvaziar todas as layers para montar um timbre novo?\n\n"
                                                "Os presets que voc\xc3\xaa salvou continuam na biblioteca. S\xc3\xb3 o que est\xc3\xa1 montado agora \xc3\xa9 perdido.");
    juce::Component::SafePointer<MainComponent> safe(this);
    juce::NativeMessageBox::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, "Novo", message, this,
                                            juce::ModalCallbackFunction::create(
                                                [safe](int result)
                                                {
                                                    if (safe != nullptr && result == 1)
                                                        safe->controller.newInitPreset();
                                                }));
}

void MainComponent::saveDialog()
{
    const bool existing = controller.currentPresetFile != juce::File() && controller.currentPresetFile.existsAsFile();
    pendingNameHandler = nullptr;
    saveOverlay.setTitle("SALVAR PRESET");
    saveOverlay.repaint();
    savePreset.reset(existing ? controller.currentPresetName : juce::String(), controller.currentDisplayName(), true,
                     "SALVAR");
    showOverlay(saveOverlay);
    focusNameFieldSoon();
}

void MainComponent::askPresetName(const juce::String& title, const juce::String& initialName,
                                  std::function<void(const juce::String&)> onOk)
{
    pendingNameHandler = [this, onOk = std::move(onOk)](const juce::String& name, const juce::String&)
    {
        // Copied first: clearing the handler destroys this lambda and what it captured.
        auto callback = onOk;
        auto self = pendingNameHandler;
        pendingNameHandler = nullptr;
        if (callback)
            callback(name);
        if (const auto error = presetList.takePromptError(); error.isNotEmpty())
        {
            // Nothing was stored: the prompt stays, with its cause, for another try.
            pendingNameHandler = self;
            savePreset.showError(error);
            return;
        }
        presetList.refresh();
        showOverlay(presetsOverlay);
    };
    saveOverlay.setTitle(title.toUpperCase());
    saveOverlay.repaint();
    savePreset.reset(initialName, {}, false, "OK");
    showOverlay(saveOverlay);
    focusNameFieldSoon();
}

void MainComponent::focusNameFieldSoon()
{
    juce::Component::SafePointer<MainComponent> safe(this);
    juce::MessageManager::callAsync(
        [safe]
        {
            if (safe == nullptr || !safe->saveOverlay.isVisible())
                return;
            auto& editor = safe->savePreset.getNameEditor();
            editor.grabKeyboardFocus();
            editor.selectAll();
        });
}

int MainComponent::currentVelocityCurve() const
{
    if (deviceHost != nullptr && deviceHost->midiManager != nullptr)
        return deviceHost->midiManager->velocityCurve;
    return processor.engine.velocityCurve.load();
}

void MainComponent::selectCurrentVelocityCurve()
{
    velocityCombo.setSelectedId(juce::jlimit(0, 3, currentVelocityCurve()) + 1, juce::dontSendNotification);
}

void MainComponent::velocityChosen()
{
    const int curve = velocityCombo.getSelectedId() - 1;
    if (curve < 0)
        return;
    if (deviceHost != nullptr && deviceHost->midiManager != nullptr)
    {
        deviceHost->midiManager->setVelocityCurve(curve);
        return;
    }
    processor.engine.velocityCurve.store(curve);
    controller.settings.setValue(velocityCurveKey, curve);
    controller.settings.save();
}

void MainComponent::refreshOutputChoices()
{
    outputCombo.clear(juce::dontSendNotification);
    if (deviceHost == nullptr)
    {
        outputCombo.addItem("DAW", 1);
        outputCombo.setSelectedId(1, juce::dontSendNotification);
        outputCombo.setEnabled(false);
        return;
    }

    const auto names = deviceHost->getOutputDeviceNames();
    const auto current = deviceHost->deviceManager.getAudioDeviceSetup().outputDeviceName;
    int selected = 1;
    for (int i = 0; i < names.size(); ++i)
    {
        if (names[i].isEmpty())
            continue; // the id stays taken, so ids keep matching the device list
        outputCombo.addItem(names[i], i + 1);
        if (names[i] == current)
            selected = i + 1;
    }
    if (names.isEmpty())
        outputCombo.addItem("Stereo", 1);
    outputCombo.setSelectedId(selected, juce::dontSendNotification);

    // No sound: seen from the stage, in the warning colour, until a device plays again.
    // Choosing the stored output from here opens it again.
    outputShowsStopped = !deviceHost->getStatus().isPlaying;
    if (outputShowsStopped)
    {
        outputCombo.setText(juce::String::fromUTF8("\xc3\x81udio parado"), juce::dontSendNotification);
        outputCombo.setColour(juce::ComboBox::backgroundColourId, theme::red);
        outputCombo.setColour(juce::ComboBox::textColourId, theme::text);
        outputCombo.setColour(juce::ComboBox::arrowColourId, theme::text);
    }
    else
    {
        outputCombo.removeColour(juce::ComboBox::backgroundColourId);
        outputCombo.removeColour(juce::ComboBox::textColourId);
        outputCombo.removeColour(juce::ComboBox::arrowColourId);
    }
}

void MainComponent::selectOutputDevice()
{
    if (deviceHost == nullptr || outputCombo.getSelectedId() == 0)
        return;
    auto& manager = deviceHost->deviceManager;
    auto setup = manager.getAudioDeviceSetup();
    const auto chosen = outputCombo.getText();
    // The output that is already chosen opens again when it does not play (a server that
    // came back, a device that failed).
    if (chosen == setup.outputDeviceName && deviceHost->getStatus().isPlaying)
        return;
    setup.outputDeviceName = chosen;
    // The error text is not shown: the host's change handling saves what opened and refills
    // the chooser with what the device manager then reports.
    manager.setAudioDeviceSetup(setup, true);
}

void MainComponent::sendPitchWheel(int value) { processor.engine.postPitchWheel(value); }

void MainComponent::sendModWheel(int value) { processor.engine.postModWheel(value); }

LoadError MainComponent::openFile(const juce::File& file)
{
    const FileReference reference(file);
    InstrumentProbe probe;
    if (const auto code = probeInstrument(reference, probe); code != LoadError::ok)
        return code;
    if (probe.instruments.empty())
        return LoadError::noSamples;
    library.importFile(reference, {});
    library.save();
    // The panel lists entries of the library it last read; it must not show a stale list.
    browser.getLibraryPanel().refresh();
    controller.loadInstrument(0, reference, 0, probe.instruments.front().name);
    return LoadError::ok;
}

// ---------------------------------------------------------------------------------------------
// Layout

void MainComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    for (auto* overlay : overlays)
        overlay->setBounds(0, 0, w, h);

    MainScreenLayout::Options options;
    options.layerCount = controller.layerCount;
    options.keyboardShown = keyboardShown;
    options.hidePadsAndMaster = hidePadsAndMaster;
    options.presetBarVisible = presetBar.isVisible();
    options.scrollBarThickness = rowsViewport.getLookAndFeel().getDefaultScrollbarWidth();
    options.lastStripCount = lastStripCount;
    const auto l = MainScreenLayout::compute(w, h, options);

    layoutMode = l.mode;
    if (header.compact != l.compact)
    {
        header.compact = l.compact;
        header.repaint();
    }
    actionBar.setCompactLabels(l.compactLabels);
    actionBar.setCompactLayout(l.actionBarCompactLayout, keyboardShown);
    actionBar.setWideLayout(l.actionBarWideLayout, keyboardShown);

    lastLayerCount = l.layerCount;
    setShown(rowsViewport, !l.usesStrips);
    setShown(stripsViewport, l.usesStrips);
    setShown(master, l.masterVisible);
    setShown(masterStrip, l.masterStripVisible);
    setShown(padStrip, l.padStripVisible);
    setShown(hideButton, l.hideButtonVisible);
    hideButton.setToggleState(hidePadsAndMaster, juce::dontSendNotification);
    updateLayerVisibility(l);
    rowsViewport.setScrollOnDragMode(l.rowsDragToScroll ? juce::Viewport::ScrollOnDragMode::nonHover
                                                        : juce::Viewport::ScrollOnDragMode::never);
    bottomStrip = l.bottomStrip;

    setShown(header, l.headerVisible);
    actionBar.setShowBrand(l.showBrand);
    if (l.header)
        header.setBounds(*l.header);
    actionBar.setTransposeVisible(true);
    actionBar.setBounds(l.actionBar);
    saveNotice.placeIn({ 12, l.actionBar.getBottom() + 8, w - 24, SaveFailureNotice::preferredHeight });
    actionBar.resized();
    actionBar.repaint();
    if (l.presetBar)
        presetBar.setBounds(*l.presetBar);

    if (l.keyboardArea)
        layoutKeyboardArea(*l.keyboardArea);
    else
        hideKeyboardArea();

    if (l.master)
    {
        master.layoutVariant = l.masterVariant;
        master.compact = l.masterCompact;
        master.setBounds(*l.master);
        master.resized();
    }
    if (l.padStrip)
        padStrip.setBounds(*l.padStrip);
    if (l.masterStrip)
        masterStrip.setBounds(*l.masterStrip);
    if (l.hideButton)
        hideButton.setBounds(*l.hideButton);
    addLayerButton.setBounds(l.addButton);
    removeLayerButton.setBounds(l.removeButton);

    if (l.rows)
        applyLayers(rowsViewport, rowsContent, *l.rows, true, l.rowLayoutMode);
    if (l.strips)
        applyLayers(stripsViewport, stripsContent, *l.strips, false, 0);
    if (l.stripsScrollX)
        stripsViewport.setViewPosition(*l.stripsScrollX, 0);
    lastStripCount = l.nextLastStripCount;
    repaint();
}

void MainComponent::applyLayers(juce::Viewport& viewport, juce::Component& content, const MainScreenLayout::Layers& layers,
                                bool rows, int rowLayoutMode)
{
    // Sideways: a bar where the wide mode's content overflows, the wheel without one. Stacked
    // rows scroll up and down under a thin bar.
    viewport.setScrollBarThickness(layers.verticalScrollBarThickness);
    viewport.setScrollBarsShown(layers.verticalScrollBar, layers.horizontalScrollBar, layers.verticalScrolling,
                                !layers.verticalScrolling);
    viewport.setBounds(layers.viewport);
    content.setBounds(layers.content);
    for (int i = 0; i < maxLayers; ++i)
    {
        if (rows)
        {
            layerRows[i]->setLayoutMode(rowLayoutMode);
            layerRows[i]->setBounds(layers.items[static_cast<size_t>(i)]);
        }
        else
        {
            mixerStrips[i]->setBounds(layers.items[static_cast<size_t>(i)]);
        }
    }
}

void MainComponent::updateLayerVisibility(const MainScreenLayout& l)
{
    for (int i = 0; i < maxLayers; ++i)
    {
        setShown(*layerRows[i], l.rowVisible[static_cast<size_t>(i)]);
        setShown(*mixerStrips[i], l.stripVisible[static_cast<size_t>(i)]);
    }
    addLayerButton.setEnabled(l.addEnabled);
    removeLayerButton.setEnabled(l.removeEnabled);
}

void MainComponent::layoutKeyboardArea(const MainScreenLayout::KeyboardArea& area)
{
    setShown(keyboard, true);
    setShown(pitchWheel, true);
    setShown(modWheel, true);
    pitchWheel.setBounds(area.pitchWheel);
    modWheel.setBounds(area.modWheel);
    for (juce::Component* c : { static_cast<juce::Component*>(&velocityLabel), static_cast<juce::Component*>(&outputLabel),
                                static_cast<juce::Component*>(&velocityCombo), static_cast<juce::Component*>(&outputCombo),
                                static_cast<juce::Component*>(&taglineLabel) })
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

void MainComponent::hideKeyboardArea()
{
    for (juce::Component* c : { static_cast<juce::Component*>(&keyboard), static_cast<juce::Component*>(&pitchWheel),
                                static_cast<juce::Component*>(&modWheel), static_cast<juce::Component*>(&velocityLabel),
                                static_cast<juce::Component*>(&outputLabel), static_cast<juce::Component*>(&velocityCombo),
                                static_cast<juce::Component*>(&outputCombo), static_cast<juce::Component*>(&taglineLabel) })
        setShown(*c, false);
    wordmarkArea = {};
}

void MainComponent::paint(juce::Graphics& g)
{
    // Every meter frame repaints through here (the screen is not opaque): only what the clip reaches.
    g.fillAll(theme::window);
    if (wordmarkArea.getWidth() >= 1 && wordmarkArea.getHeight() >= 1 && g.clipRegionIntersects(wordmarkArea))
        BrandWordmark::draw(g, wordmarkArea.toFloat(), theme::text, juce::RectanglePlacement::centred);

    if (bottomStrip.isEmpty() || !g.clipRegionIntersects(bottomStrip))
        return;
    g.setColour(theme::textMuted);
    g.setFont(themeFont(10.5f, false).withExtraKerningFactor(0.12f));
    const juce::Rectangle<int> left { bottomStrip.getX() + 24, bottomStrip.getY(), juce::jmax(bottomStrip.getWidth() - 48, 0),
                                      bottomStrip.getHeight() };
    g.drawText(productName.toUpperCase() + "   v" + productVersion, left, juce::Justification::centredLeft, true);
    if (layoutMode != MainScreenLayout::portrait)
        g.drawText(footerTagline, bottomStrip, juce::Justification::centred, true);
}
} // namespace mvs
