#pragma once

#include "ui/screen/common/OverlayPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace mvs
{
// The overlays of the main screen, each a titled panel around one of the screen's secondary
// views: library, presets, settings, layer, master, save, pads, transpose and, where the
// screen host builds a devices panel, devices. At most one shows at a time, over the whole
// screen. The contents belong to the screen and must outlive the stack.
// Message thread only.
class OverlayStack
{
public:
    struct Contents
    {
        juce::Component& library;
        juce::Component& presets;
        juce::Component& settings;
        juce::Component& layer;
        juce::Component& master;
        juce::Component& save;
        juce::Component& pads;
        juce::Component& transpose;
        juce::Component* devices = nullptr; // none: no devices overlay
    };

    explicit OverlayStack(const Contents& contents);

    // Adds every overlay, hidden, to the screen; each one's close asks onClose.
    void addTo(juce::Component& screen, std::function<void()> onClose);
    void setBounds(juce::Rectangle<int> area);
    void hideAll();
    // Shows this one over the area, in front of everything.
    void show(OverlayPanel& overlay, juce::Rectangle<int> area);
    OverlayPanel* getVisible() const;
    const std::vector<OverlayPanel*>& getAll() const noexcept { return all; }

    OverlayPanel library;
    OverlayPanel presets;
    OverlayPanel settings;
    OverlayPanel layer;
    OverlayPanel master;
    OverlayPanel save;
    OverlayPanel pads;
    OverlayPanel transpose;
    const std::unique_ptr<OverlayPanel> devices; // null without a devices panel

private:
    std::vector<OverlayPanel*> all;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OverlayStack)
};
} // namespace mvs
