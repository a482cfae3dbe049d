#pragma once

#include "formats/LoadRecords.h"
#include "ui/controls/HeaderComponent.h"
#include "ui/controls/IconButton.h"
#include "ui/controls/MidiLearnHost.h"
#include "ui/controls/ProcessLookAndFeel.h"
#include "ui/screen/ActionBarComponent.h"
#include "ui/screen/ComputerKeyRouter.h"
#include "ui/screen/KeyboardDeck.h"
#include "ui/screen/MainScreenLayout.h"
#include "ui/screen/OverlayStack.h"
#include "ui/screen/PresetSaveFlow.h"
#include "ui/screen/SaveFailureNotice.h"
#include "ui/screen/ScreenHost.h"
#include "ui/screen/common/OverlayPanel.h"
#include "ui/screen/layers/LayerComponent.h"
#include "ui/screen/layers/LayerDetailComponent.h"
#include "ui/screen/layers/MixerStripComponent.h"
#include "ui/screen/library/BrowserComponent.h"
#include "ui/screen/master/MasterComponent.h"
#include "ui/screen/master/MasterStripComponent.h"
#include "ui/screen/pads/PadStripComponent.h"
#include "ui/screen/pads/PadsComponent.h"
#include "ui/screen/presets/PresetBarComponent.h"
#include "ui/screen/presets/PresetListComponent.h"
#include "ui/screen/presets/SavePresetComponent.h"
#include "ui/screen/settings/SettingsComponent.h"
#include "ui/screen/transpose/TransposePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace mvs
{
class FileAccess;
class LibraryManager;
class PlayerProcessor;
class SessionController;

// The whole main screen of both deliverables: header, action bar, preset bar, the ten layer
// rows and the ten mixer strips, the master section and strip, the pads strip, the wheels,
// the on-screen keyboard with its choosers, and the overlays shown over all of it (library,
// presets, settings, layer, master, save, pads, transpose and, in the standalone program,
// devices). It wires every child's callbacks to the session and to each other, keeps a few
// view states that are stored nowhere, mirrors what the engine plays twice a second, and
// lays everything out again on every size or layer-count change. The keyboard deck, the
// overlay stack and the save and name flow do their own jobs; the screen forwards to them.
//
// What differs between the program and the plug-in (the devices overlay, the output chooser,
// where the velocity curve goes) comes from the screen host it is given and owns. Message
// thread only; the timer reads engine fields the audio thread writes through relaxed atomics.
class MainComponent : public juce::Component,
                      public MidiLearnHost,
                      private juce::ChangeListener,
                      private ScreenHost::Listener,
                      private juce::Timer
{
public:
    static constexpr int timerPeriodMs = 500;
    static constexpr int tooltipDelayMs = 700;
    static constexpr int startWidth = 1536, startHeight = 1024;
    static const juce::String productName;    // "Marvessa Player"
    static const juce::String productVersion; // the build's version
    static const juce::String footerTagline;
    static const juce::String keyboardTagline; // under the wordmark beside the keyboard

    MainComponent(SessionController& controller, std::unique_ptr<ScreenHost> host, LibraryManager& library,
                  FileAccess& fileAccess);
    ~MainComponent() override;

    MidiLearn* getMidiLearn() override;

    // An instrument file named on the command line or by a second start: probed, added to the
    // library (which is saved) and loaded into the first layer. Shows nothing on a failure;
    // returns why the file could not be opened (ok when its load was started).
    LoadError openFile(const juce::File& file);

    // The library panel inside the library overlay; the program refreshes it after importing
    // a folder named on its command line.
    LibraryPanel& getLibraryPanel() noexcept { return browser.getLibraryPanel(); }

    // Closes every overlay, then shows this one over the whole screen.
    void showOverlay(OverlayPanel& overlay);
    // Hides every overlay, rescans the preset folder and rebuilds the preset bar (so a preset
    // saved, renamed or deleted inside an overlay shows at once), and gives the computer keys
    // back to the on-screen keyboard when it is showing.
    void closeOverlays();
    void openLayerDetail(int layer);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // View states kept nowhere else, for the owner's and the tests' eyes; tests find the
    // children by component ID.
    int getLayoutMode() const noexcept { return layoutMode; }
    bool isKeyboardShown() const noexcept { return keyboardShown; }
    bool arePadsAndMasterHidden() const noexcept { return hidePadsAndMaster; }
    const std::vector<OverlayPanel*>& getOverlays() const noexcept { return overlays.getAll(); }
    OverlayPanel* getVisibleOverlay() const;
    const juce::Rectangle<int>& getWordmarkArea() const noexcept { return deck.getWordmarkArea(); }
    const juce::Rectangle<int>& getBottomStrip() const noexcept { return bottomStrip; }
    ComputerKeyRouter& getComputerKeys() noexcept { return computerKeys; }
    bool hasPendingNameHandler() const noexcept { return saveFlow.hasPendingNameHandler(); }

    // The actions behind the buttons, for the owner's and the tests' use.
    void saveDialog();
    void askPresetName(const juce::String& title, const juce::String& initialName,
                       std::function<void(const juce::String&)> onOk);
    void confirmNewPreset();
    void refreshOutputChoices();
    void selectOutputDevice();

    // Every 500 ms: the action bar's texts and lights, the transpose memory, the pads strip's
    // key and the wheels follow the session and the engine.
    void timerCallback() override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void midiSetupChanged() override;
    void audioDeviceChanged() override;

    void applyLayers(juce::Viewport& viewport, juce::Component& content, const MainScreenLayout::Layers& layers,
                     bool rows, int rowLayoutMode);
    void updateLayerVisibility(const MainScreenLayout& layout);

    void chooseInstrument(int layer);
    void openMasterDetail();
    void showSettings();
    void showPads();
    void updatePresetDisplay();

    SessionController& controller;
    PlayerProcessor& processor;
    std::unique_ptr<ScreenHost> screenHost; // before every child that holds it
    LibraryManager& library;

    // Shared with every other main screen of the process; also the framework's default.
    ProcessLookAndFeel lookAndFeel;
    int layoutMode = MainScreenLayout::wide;
    int lastLayerCount = 5;

    HeaderComponent header;
    ActionBarComponent actionBar;
    PresetBarComponent presetBar;
    juce::OwnedArray<LayerComponent> layerRows;
    juce::Component rowsContent;
    juce::Viewport rowsViewport;
    MasterComponent master;
    PadStripComponent padStrip;
    IconButton addLayerButton;
    IconButton removeLayerButton;
    juce::OwnedArray<MixerStripComponent> mixerStrips;
    juce::Component stripsContent;
    juce::Viewport stripsViewport;
    MasterStripComponent masterStrip;
    int lastStripCount = 0;
    IconButton hideButton;
    bool hidePadsAndMaster = false;
    bool keyboardShown = false;
    int lastTranspose = 0;
    KeyboardDeck deck;

    BrowserComponent browser;
    PresetListComponent presetList;
    PadsComponent pads;
    SettingsComponent settings;
    LayerDetailComponent layerDetail;
    MasterComponent overlayMaster;
    TransposePanel transposePanel;
    std::unique_ptr<juce::Component> devices;
    SavePresetComponent savePreset;

    OverlayStack overlays;
    PresetSaveFlow saveFlow;
    juce::Rectangle<int> bottomStrip;
    SaveFailureNotice saveNotice;

    // Last, so that they go first: they reach into the screen's children.
    ComputerKeyRouter computerKeys { *this, deck.getKeyboard() };
    juce::TooltipWindow tooltips { this, tooltipDelayMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
} // namespace mvs
