#pragma once

#include "ui/controls/IconButton.h"
#include "ui/screen/common/OverlayLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mvs
{
// The titled panel shown over the whole main screen for every secondary view: it darkens the
// screen, draws a rounded panel with a title row and a close button, and lays out one content
// component inside. It never closes itself: the close button, a click on the darkened area
// and Escape ask the owner through onClose, and the owner hides it. The content is not owned
// and must outlive the overlay. Message thread only.
class OverlayPanel : public juce::Component
{
public:
    OverlayPanel(const juce::String& title, juce::Component& content);
    ~OverlayPanel() override;

    // Replaces the title; the title width, and with it the content's room, may change.
    void setTitle(const juce::String& newTitle);
    const juce::String& getTitleText() const noexcept { return title; }
    juce::Component& getContent() const noexcept { return content; }
    const juce::Rectangle<int>& getPanelBounds() const noexcept { return panelBounds; }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    void mouseUp(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    // The title font: bold, slightly spaced.
    static juce::Font titleFont();

    std::function<void()> onClose;
    // Set by the owner before layout: a compact overlay then gives its content the title row
    // too, and the content reads titleInset to keep clear of the title.
    bool contentBesideTitle = false;
    // Recomputed by every layout; read-only for others.
    bool compact = false;
    int titleWidth = 0;
    int titleInset = 0;

private:
    juce::String title;
    juce::Component& content;
    IconButton closeButton;
    juce::Rectangle<int> panelBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OverlayPanel)
};
} // namespace mvs
