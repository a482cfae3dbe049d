#pragma once

#include "ui/screen/common/ShownWatcher.h"
#include "ui/screen/library/LibraryPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mvs
{
class FileAccess;
class LibraryManager;
class SessionController;

// The content of the library overlay: ten layer buttons that choose where an instrument goes,
// a hint, and the library panel, linked to the session controller. A load from the panel goes
// to the target layer (after stopping any audition); a listen request auditions the
// instrument on the audition voices, or replays the phrase when that instrument is already
// playing; the audition's state is mirrored in the panel's info line. Closing the overlay
// (the browser stops being shown) stops the audition. Message thread only.
class BrowserComponent : public juce::Component
{
public:
    static constexpr int numLayerButtons = 10;
    static constexpr int layerRadioGroup = 1001;

    BrowserComponent(SessionController& controller, LibraryManager& library, FileAccess& fileAccess);
    // Detaches from the controller's audition callback first.
    ~BrowserComponent() override;

    // Clamps to 0..9, lights that layer's button and scrolls it into the middle when it is not
    // wholly visible.
    void setTargetLayer(int layer);
    int getTargetLayer() const noexcept { return targetLayer; }

    LibraryPanel& getLibraryPanel() noexcept { return libraryPanel; }
    juce::Viewport& getLayerViewport() noexcept { return layerViewport; }
    juce::TextButton& getLayerButton(int layer) { return *layerButtons[juce::jlimit(0, numLayerButtons - 1, layer)]; }
    juce::Label& getHintLabel() noexcept { return hintLabel; }

    void resized() override;

    // After every load request, with the target layer; the owner closes its overlays.
    std::function<void(int layer)> onLoaded;

    // The info line's text for an audition state: "Ouvindo: " + text while playing, empty when
    // idle, the controller's own text while loading and after an error.
    static juce::String auditionStatusText(int state, const juce::String& controllerText);

private:
    void loadIntoTarget(const FileReference& file, int presetIndex, const juce::String& name);
    void listen(const FileReference& file, int presetIndex, const juce::String& name);
    void updateAuditionStatus();

    SessionController& controller;
    LibraryPanel libraryPanel;
    juce::Viewport layerViewport;
    juce::Component layerStrip;
    juce::OwnedArray<juce::TextButton> layerButtons;
    juce::Label hintLabel;
    int targetLayer = 0;
    // Stops the audition when the browser leaves the screen (its overlay closes).
    ShownWatcher shownWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BrowserComponent)
};
} // namespace mvs
