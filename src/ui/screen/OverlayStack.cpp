/*
 * Builds the titled overlay panels around the screen's views and handles them as one group through
 * a list of pointers, for adding, sizing, hiding and finding the visible one. The screen calls
 * addTo() once, then hideAll() and show() to switch.
 */
#include "ui/screen/OverlayStack.h"

namespace mvs
{
OverlayStack::OverlayStack(const Contents& contents)
    : library("BIBLIOTECA SF2/SFZ", contents.library), presets("PRESETS", contents.presets),
      settings("CONFIG", contents.settings), layer("LAYER", contents.layer), master("MASTER", contents.master),
      save("SALVAR PRESET", contents.save), pads("PADS", contents.pads), transpose("TRANSPOSE", contents.transpose),
      devices(contents.devices != nullptr ? std::make_unique<OverlayPanel>("DISPOSITIVOS", *contents.devices) : nullptr)
{
    // Points at members of this object, which cannot be copied, so the pointers hold for its
    // lifetime. The optional panel joins only if it was built.
    all = { &library, &presets, &settings, &layer, &master, &save, &pads, &transpose };
    if (devices != nullptr)
        all.push_back(devices.get());

    const std::pair<OverlayPanel*, const char*> ids[] = {
        { &library, "libraryOverlay" }, { &presets, "presetsOverlay" }, { &settings, "settingsOverlay" },
        { &layer, "layerOverlay" },     { &master, "masterOverlay" },   { &save, "saveOverlay" },
        { &pads, "padsOverlay" },       { &transpose, "transposeOverlay" }, { devices.get(), "devicesOverlay" },
    };
    for (const auto& [overlay, id] : ids)
        if (overlay != nullptr)
            overlay->setComponentID(id);

    // The flag is set after construction, so the layout is run again by hand.
    layer.contentBesideTitle = true;
    layer.resized();
}

void OverlayStack::addTo(juce::Component& screen, std::function<void()> onClose)
{
    for (auto* overlay : all)
    {
        overlay->onClose = onClose;
        screen.addChildComponent(overlay);
    }
}

void OverlayStack::setBounds(juce::Rectangle<int> area)
{
    for (auto* overlay : all)
        overlay->setBounds(area);
}

void OverlayStack::hideAll()
{
    for (auto* overlay : all)
        overlay->setVisible(false);
}

// Does not hide the others: showing one at a time needs hideAll() first. toFront(true) also asks
// for keyboard focus.
void OverlayStack::show(OverlayPanel& overlay, juce::Rectangle<int> area)
{
    overlay.setBounds(area);
    overlay.setVisible(true);
    overlay.toFront(true);
}

// Returns the first visible one in list order, or null.
OverlayPanel* OverlayStack::getVisible() const
{
    for (auto* overlay : all)
        if (overlay->isVisible())
            return overlay;
    return nullptr;
}
} // namespace mvs
