/*
 * Assembles the main screen and keeps it in step with the session, the engine and the screen host.
 * Children report user actions through callbacks set in the constructor, which change the session
 * or open an overlay. Changes come back through the session's change messages, the host's listener
 * calls and a timer that polls engine values. Geometry has one path: resized gathers the view
 * states into options, has MainScreenLayout compute the rectangles and applies them, so code that
 * changes a view state must call resized afterwards. Some results, such as the layer and strip
 * counts, are kept for the next pass.
 */
#include "ui/screen/MainComponent.h"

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

namespace mvs
{
namespace
{
namespace icon
{
constexpr int chevronRight = 8, plus = 12, minus = 13;
}

constexpr int maxLayers = MainScreenLayout::maxLayers;

bool presetBarSetting(const AppSettings& settings)
{
    return settings.get(settingsKeys::presetBar);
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
// The middle dots are UTF-8 bytes, and a plain char literal given to juce::String is expected to
// be ASCII, hence the explicit UTF-8 pointer.
const juce::String MainComponent::footerTagline { juce::CharPointer_UTF8("CAMADAS \xc2\xb7 PADS \xc2\xb7 AO VIVO") };

// Members are built in the order the class declares them, not the order written here. The host
// must exist before the deck, the settings and the devices panel that use it, the panels before
// the overlay stack that collects them, and the stack before the save flow that refers to its
// overlays. The devices panel may be null, and then overlays.devices is checked before use. The
// lambdas capture a screen still under construction, so they must not be called until it is
// complete.
MainComponent::MainComponent(SessionController& sessionController, std::unique_ptr<ScreenHost> host,
                             LibraryManager& libraryManager, FileAccess& fileAccess)
    : controller(sessionController), processor(sessionController.processor), screenHost(std::move(host)),
      library(libraryManager),
      presetBar(sessionController), master(sessionController.processor), padStrip(sessionController),
      addLayerButton(icon::plus, {}, theme::accent), removeLayerButton(icon::minus, {}, theme::accent),
      masterStrip(sessionController.processor), hideButton(icon::chevronRight, {}, theme::accent),
      deck(sessionController.processor.engine, *screenHost, keyboardTagline), browser(sessionController, libraryManager, fileAccess),
      presetList(sessionController), pads(sessionController, fileAccess), settings(*screenHost, sessionController),
      layerDetail(sessionController), overlayMaster(sessionController.processor),
      devices(screenHost->createDevicesPanel([this] { closeOverlays(); }, [this] { showSettings(); })),
      overlays({ browser, presetList, settings, layerDetail, overlayMaster, savePreset, pads, transposePanel, devices.get() }),
      saveFlow(sessionController, savePreset, overlays.save, presetList, overlays.presets,
               [this](OverlayPanel& overlay) { showOverlay(overlay); }, [this] { closeOverlays(); }),
      saveNotice(sessionController.settings.getSaveStatus(), libraryManager.getSaveStatus())
{
    // Every row and strip is created once, up to the maximum. A change of layer count only shows,
    // hides and places them, so pointers and callbacks to them stay valid for the life of the
    // screen.
    for (int i = 0; i < maxLayers; ++i)
    {
        layerRows.add(new LayerComponent(i, controller));
        mixerStrips.add(new MixerStripComponent(i, controller));
        layerRows.getLast()->setComponentID("layerRow" + juce::String(i));
        mixerStrips.getLast()->setComponentID("mixerStrip" + juce::String(i));
    }

    const std::pair<juce::Component*, const char*> ids[] = {
        { &header, "header" },          { &actionBar, "actionBar" },       { &presetBar, "presetBar" },
        { &rowsViewport, "rows" },       { &stripsViewport, "strips" },     { &master, "master" },
        { &masterStrip, "masterStrip" }, { &padStrip, "padStrip" },         { &addLayerButton, "addLayer" },
        { &removeLayerButton, "removeLayer" }, { &hideButton, "hidePadsAndMaster" },
        { &browser, "browser" },         { &presetList, "presetList" },     { &pads, "padsPanel" },
        { &settings, "settings" },       { &layerDetail, "layerDetail" },   { &overlayMaster, "overlayMaster" },
        { &transposePanel, "transposePanel" }, { &savePreset, "savePreset" }, { &tooltips, "tooltips" },
    };
    for (const auto& [component, id] : ids)
        component->setComponentID(id);

    hideButton.setTooltip(juce::String::fromUTF8("Esconde os pads e o master para dar espa\xc3\xa7o aos layers"));
    addLayerButton.setTooltip(juce::String::fromUTF8("Adicionar um layer (at\xc3\xa9 ") + juce::String(maxLayers) + "); fica salvo no preset");
    removeLayerButton.setTooltip(juce::String::fromUTF8("Remover o \xc3\xbaltimo layer (o timbre carregado nele \xc3\xa9 descarregado)"));


    // Pop-up menus and message boxes have no parent to inherit the look from.
    setLookAndFeel(&lookAndFeel.get());

    addAndMakeVisible(header);

    // Sets no target layer, unlike chooseInstrument, which opens the same overlay for a given
    // layer. The list is refreshed before it is shown.
    actionBar.onLibrary = [this]
    {
        browser.getLibraryPanel().refresh();
        showOverlay(overlays.library);
    };
    actionBar.onSave = [this] { saveDialog(); };
    actionBar.onSettings = [this] { showSettings(); };
    actionBar.onPads = [this] { showPads(); };
    actionBar.onPresets = [this]
    {
        presetList.refresh();
        showOverlay(overlays.presets);
    };
    actionBar.onPresetStep = [this](int delta) { controller.stepPreset(delta); };
    actionBar.onDevices = [this]
    {
        if (overlays.devices != nullptr)
            showOverlay(*overlays.devices);
    };
    actionBar.onKeyboardToggled = [this](bool shown)
    {
        // The layout has to run before the focus test: it is what shows the keyboard, and
        // isShowing would still be false without it.
        keyboardShown = shown;
        resized();
        // The computer keys play as soon as the keyboard is there.
        if (keyboardShown && deck.getKeyboard().isShowing())
            deck.getKeyboard().grabKeyboardFocus();
    };
    actionBar.onNew = [this] { confirmNewPreset(); };
    actionBar.setDevicesAvailable(overlays.devices != nullptr);
    addAndMakeVisible(actionBar);

    // The button flips its own state before onClick runs, so the handler reads the new value
    // rather than inverting the old one.
    hideButton.setClickingTogglesState(true);
    hideButton.onClick = [this]
    {
        hidePadsAndMaster = hideButton.getToggleState();
        resized();
    };
    addChildComponent(hideButton);

    // addChildComponent leaves visibility alone, where addAndMakeVisible would override the stored
    // setting. The component's visible flag is the only copy of this state on the screen, and
    // resized reads it as a layout option.
    presetBar.setVisible(presetBarSetting(controller.settings));
    addChildComponent(presetBar);

    for (auto* row : layerRows)
    {
        row->onChooseInstrument = [this](int layer) { chooseInstrument(layer); };
        row->onOpenDetail = [this](int layer) { openLayerDetail(layer); };
        rowsContent.addAndMakeVisible(row);
    }
    // The false means the viewport does not delete its content, which is a member of this class.
    // The last true allows sideways scrolling although no bar is shown; applyLayers sets this
    // again to suit each layout.
    rowsViewport.setViewedComponent(&rowsContent, false);
    rowsViewport.setScrollBarsShown(false, false, false, true);
    rowsViewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::nonHover);
    addAndMakeVisible(rowsViewport);

    addAndMakeVisible(master);
    padStrip.onOpen = [this] { showPads(); };
    addAndMakeVisible(padStrip);

    // The step is not limited here. The layout decides whether another layer can be added or
    // removed, and updateLayerVisibility disables the button at the limit.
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
    actionBar.onTranspose = [this] { showOverlay(overlays.transpose); };
    // The overlay's title is derived from the panel's content, so it is read again whenever the
    // panel reports a change.
    layerDetail.onChanged = [this] { overlays.layer.setTitle(layerDetail.getTitle()); };
    layerDetail.onChooseInstrument = [this](int layer) { chooseInstrument(layer); };
    addChildComponent(masterStrip);

    presetList.onAskName = [this](const juce::String& title, const juce::String& initialName,
                                  PresetListComponent::NameCallback onName)
    { askPresetName(title, initialName, std::move(onName)); };

    // The stored transposition is applied once when the program starts, never here: a screen
    // opened later must not overwrite what the session or a host restored.
    if (processor.params.transpose != nullptr)
        transposePanel.setParameter(processor.params.transpose);
    deck.addTo(*this);

    // Children stack in the order they are added, so the overlays go in after the deck and the
    // rest of the screen in order to cover them.
    overlays.addTo(*this, [this] { closeOverlays(); });
    addChildComponent(saveNotice); // over everything, it shows itself when a save fails
    browser.onLoaded = [this](int) { closeOverlays(); };
    presetList.onLoaded = [this] { closeOverlays(); };

    // From here on the session can call into the screen. Each hook set on the controller or the
    // host is undone in the destructor, since both hold a way back to this object.
    controller.addChangeListener(this);
    controller.midiLearn.onMappingsChanged = [this]
    {
        repaint();
        settings.refreshMappings();
    };
    settings.onVelocityCurveChanged = [this] { deck.selectCurrentVelocityCurve(); };
    settings.onPresetBarChanged = [this]
    {
        // Visibility changes first because resized takes it from the component, and the rescan
        // precedes the rebuild so that the bar is built from the current presets.
        presetBar.setVisible(presetBarSetting(controller.settings));
        controller.presets.rescan();
        presetBar.rebuild();
        resized();
    };
    screenHost->addListener(this);

    updatePresetDisplay();
    deck.selectCurrentVelocityCurve();
    if (controller.layerCount != 5)
        resized();

    // The component has had no size until now, so this triggers the first layout at real
    // dimensions. Everything resized touches must already exist, which is why it comes near the
    // end.
    setSize(startWidth, startHeight);
    startTimer(timerPeriodMs);
}

MainComponent::~MainComponent()
{
    // The callers are cut off while the children still exist: the timer, the mapping callback that
    // captures this object, and both listener registrations. The look and feel is released here
    // because its holder is a member and is destroyed before the Component base that would still
    // point to it.
    stopTimer();
    controller.midiLearn.onMappingsChanged = nullptr;
    screenHost->removeListener(this);
    controller.removeChangeListener(this);
    setLookAndFeel(nullptr);
}

MidiLearn* MainComponent::getMidiLearn() { return &controller.midiLearn; }

// ---------------------------------------------------------------------------------------------
// Overlays

void MainComponent::showOverlay(OverlayPanel& overlay)
{
    // Closing first means one overlay replaces another instead of stacking on it. It also
    // refreshes the presets and may hand focus to the keyboard, so it has to run before the new
    // overlay is shown.
    closeOverlays();
    overlays.show(overlay, getLocalBounds());
    // A save notice already on screen is lifted above the new overlay; the false keeps it from
    // taking the keyboard focus.
    if (saveNotice.isVisible())
        saveNotice.toFront(false);
}

void MainComponent::closeOverlays()
{
    overlays.hideAll();
    controller.presets.rescan();
    presetBar.rebuild();
    // JUCE expects a component that takes focus to be showing, so nothing is grabbed while the
    // keyboard is hidden.
    if (deck.getKeyboard().isShowing())
        deck.getKeyboard().grabKeyboardFocus();
}

OverlayPanel* MainComponent::getVisibleOverlay() const { return overlays.getVisible(); }

void MainComponent::openLayerDetail(int layer)
{
    // The title comes from the panel, so the layer has to be set before it is read.
    layerDetail.setLayer(layer);
    overlays.layer.setTitle(layerDetail.getTitle());
    showOverlay(overlays.layer);
}

void MainComponent::chooseInstrument(int layer)
{
    // The target is set before the library opens, so that it belongs to the layer whose row, strip
    // or detail panel asked for it.
    browser.setTargetLayer(layer);
    browser.getLibraryPanel().refresh();
    showOverlay(overlays.library);
}

void MainComponent::openMasterDetail()
{
    // These fields are plain values that trigger no layout themselves, and showing the overlay at
    // an unchanged size would not either, hence the direct call to resized.
    overlayMaster.layoutVariant = MasterLayout::detail;
    overlayMaster.compact = true;
    overlayMaster.resized();
    showOverlay(overlays.master);
}

void MainComponent::showSettings()
{
    settings.refresh();
    showOverlay(overlays.settings);
}

void MainComponent::showPads()
{
    pads.refresh();
    showOverlay(overlays.pads);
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
    deck.selectCurrentVelocityCurve();
    // The count is limited to the supported range before it is compared with the one last laid
    // out, so with ten layers as the maximum a count of 12 compares as 10. Changes that leave the
    // count alone, such as a new preset name, skip the costly layout.
    if (juce::jlimit(1, maxLayers, controller.layerCount) != lastLayerCount)
        resized();
}

// The handler ignores its source argument, so null is fine here.
void MainComponent::midiSetupChanged() { changeListenerCallback(nullptr); }

void MainComponent::audioDeviceChanged() { refreshOutputChoices(); }

void MainComponent::timerCallback()
{
    updatePresetDisplay();

    if (auto* transpose = processor.params.transpose)
    {
        const int semitones = transpose->get();
        // Settings are written only on a change. The remembered value starts at 0, so a session
        // restored at +3 stores 3 on the first tick and nothing on later ticks until the parameter
        // moves again.
        if (semitones != lastTranspose)
        {
            // In memory only: it reaches the file with the next save of the settings.
            lastTranspose = semitones;
            controller.settings.set(settingsKeys::transpose, semitones);
        }
        actionBar.setTranspose(semitones);
    }

    auto& engine = processor.engine;
    auto& padPlayer = engine.getPadPlayer();
    // Relaxed loads are enough because the values are only displayed and no other data depends on
    // their order. A mismatch between the two lasts until the next tick at most.
    const int padKey = padPlayer.currentKey.load(std::memory_order_relaxed);
    // The button lights while the player runs or while a pad key is set; a negative key means
    // none.
    const bool padsSounding = padPlayer.playing.load(std::memory_order_relaxed) || padKey >= 0;
    actionBar.getPadsButton().setToggleState(padsSounding, juce::dontSendNotification);
    padStrip.setShownKey(padKey);

    // MIDI input moves the wheels on screen.
    deck.followEngine();

    // One status reading serves both buttons' lights and the deck, so they cannot disagree within
    // a tick.
    const auto output = screenHost->getOutputStatus();
    actionBar.getDevicesButton().setToggleState(output.devicesLit, juce::dontSendNotification);
    actionBar.setAudioStopped(!output.playing);
    deck.followOutput(output.playing);
}

// ---------------------------------------------------------------------------------------------
// Actions

void MainComponent::confirmNewPreset() { saveFlow.confirmNewPreset(*this); }

void MainComponent::saveDialog() { saveFlow.saveDialog(); }

void MainComponent::askPresetName(const juce::String& title, const juce::String& initialName,
                                  std::function<void(const juce::String&)> onOk)
{
    saveFlow.askPresetName(title, initialName, std::move(onOk));
}

void MainComponent::refreshOutputChoices() { deck.refreshOutputChoices(); }

void MainComponent::selectOutputDevice() { deck.selectOutputDevice(); }

LoadError MainComponent::openFile(const juce::File& file)
{
    const FileReference reference(file);
    InstrumentProbe probe;
    // Probing comes before anything is changed: a file that cannot be read, or that holds no
    // instruments, leaves the library and the first layer as they were.
    if (const auto code = probeInstrument(reference, probe); code != LoadError::ok)
        return code;
    if (probe.instruments.empty())
        return LoadError::noSamples;
    library.importFile(reference, {});
    library.save();
    // The panel lists entries of the library it last read; it must not show a stale list.
    browser.getLibraryPanel().refresh();
    // Loads the first instrument in the file into the first layer, passing the name the probe
    // found for it.
    controller.loadInstrument(0, reference, 0, probe.instruments.front().name);
    return LoadError::ok;
}

// ---------------------------------------------------------------------------------------------
// Layout

void MainComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    overlays.setBounds({ 0, 0, w, h });

    MainScreenLayout::Options options;
    options.layerCount = controller.layerCount;
    options.keyboardShown = keyboardShown;
    options.hidePadsAndMaster = hidePadsAndMaster;
    options.presetBarVisible = presetBar.isVisible();
    options.scrollBarThickness = rowsViewport.getLookAndFeel().getDefaultScrollbarWidth();
    // The strip count from the last pass goes in and the next one comes out at the end of this
    // method, so the layout can compare the two without keeping state of its own.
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

    // Recorded for changeListenerCallback, which compares against it to decide whether a new
    // layout is due.
    lastLayerCount = l.layerCount;
    setShown(rowsViewport, !l.usesStrips);
    setShown(stripsViewport, l.usesStrips);
    setShown(master, l.masterVisible);
    setShown(masterStrip, l.masterStripVisible);
    setShown(padStrip, l.padStripVisible);
    setShown(hideButton, l.hideButtonVisible);
    // Set silently: a notification would run onClick, which calls resized again from inside the
    // layout.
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
    // The notice sits 8 pixels below the action bar with 12 pixels on either side, so a screen
    // 1536 wide gives it 1512. Its place is updated even while it is hidden, ready for a failed
    // save.
    saveNotice.placeIn({ 12, l.actionBar.getBottom() + 8, w - 24, SaveFailureNotice::preferredHeight });
    // setBounds does not call resized when the size is unchanged, but the flags set above can
    // still alter the bar's inner layout, so it is called directly.
    actionBar.resized();
    actionBar.repaint();
    if (l.presetBar)
        presetBar.setBounds(*l.presetBar);

    if (l.keyboardArea)
        deck.layout(*l.keyboardArea);
    else
        deck.hide();

    if (l.master)
    {
        // The variant and compact flag go in before the bounds so that any resize uses them. The
        // extra resized covers the case where only the variant changed and the bounds did not.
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
    // This must follow applyLayers: a viewport limits its position to the current content size, so
    // scrolling before the content is resized could stop short. Without a value the user's scroll
    // position is left alone.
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
    // The arguments are the vertical bar, the horizontal bar, then scrolling without a bar in each
    // direction. The last two are opposites, so barless scrolling is allowed along one axis at a
    // time.
    viewport.setScrollBarsShown(layers.verticalScrollBar, layers.horizontalScrollBar, layers.verticalScrolling,
                                !layers.verticalScrolling);
    viewport.setBounds(layers.viewport);
    content.setBounds(layers.content);
    for (int i = 0; i < maxLayers; ++i)
    {
        if (rows)
        {
            // The mode is set before the bounds so that the row is already in it when its size
            // changes.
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
        // Rows and strips have separate visibility lists, so both sets are updated on every pass
        // and none from the previous mode stays visible by mistake.
        setShown(*layerRows[i], l.rowVisible[static_cast<size_t>(i)]);
        setShown(*mixerStrips[i], l.stripVisible[static_cast<size_t>(i)]);
    }
    addLayerButton.setEnabled(l.addEnabled);
    removeLayerButton.setEnabled(l.removeEnabled);
}

void MainComponent::paint(juce::Graphics& g)
{
    // Every meter frame repaints through here (the screen is not opaque): only what the clip reaches.
    g.fillAll(theme::window);
    const auto& wordmarkArea = deck.getWordmarkArea();
    // The deck reports an empty area while hidden, and the size test then skips the drawing.
    if (wordmarkArea.getWidth() >= 1 && wordmarkArea.getHeight() >= 1 && g.clipRegionIntersects(wordmarkArea))
        BrandWordmark::draw(g, wordmarkArea.toFloat(), theme::text, juce::RectanglePlacement::centred);

    if (bottomStrip.isEmpty() || !g.clipRegionIntersects(bottomStrip))
        return;
    g.setColour(theme::textMuted);
    g.setFont(themeFont(10.5f, false).withExtraKerningFactor(0.12f));
    // Inset by 24 pixels on each side, so a strip 1000 wide leaves 952 for the text. Below 48 the
    // width stops at zero instead of turning negative.
    const juce::Rectangle<int> left { bottomStrip.getX() + 24, bottomStrip.getY(), juce::jmax(bottomStrip.getWidth() - 48, 0),
                                      bottomStrip.getHeight() };
    g.drawText(productName.toUpperCase() + "   v" + productVersion, left, juce::Justification::centredLeft, true);
    // The tagline is centred on the whole strip, not on the inset area, and is left out in
    // portrait mode, where the product name and version stand alone.
    if (layoutMode != MainScreenLayout::portrait)
        g.drawText(footerTagline, bottomStrip, juce::Justification::centred, true);
}
} // namespace mvs
