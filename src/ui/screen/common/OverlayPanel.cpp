/*
 * Shows one content component in a titled panel over a darkened background. resized takes its
 * geometry from OverlayLayout and stores the results that paint, mouseUp and the content read
 * later. The close button, a release outside the panel and a plain Escape all end in onClose,
 * which may be unset.
 */
#include "ui/screen/common/OverlayPanel.h"

#include "ui/controls/Theme.h"

namespace mvs
{
namespace
{
constexpr int closeIcon = 10;
} // namespace

OverlayPanel::OverlayPanel(const juce::String& titleText, juce::Component& contentToShow)
    : title(titleText), content(contentToShow), closeButton(closeIcon, {}, theme::brightGreen)
{
    closeButton.flat = true;
    closeButton.setComponentID("overlayClose");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    // The base class title is a separate property, used for accessibility, and is kept equal to
    // the painted one.
    Component::setTitle(title);
    addAndMakeVisible(closeButton);
    addAndMakeVisible(content);
    setInterceptsMouseClicks(true, true);
}

OverlayPanel::~OverlayPanel() = default;

juce::Font OverlayPanel::titleFont()
{
    return themeFont(15.0f, true).withExtraKerningFactor(0.08f);
}

void OverlayPanel::setTitle(const juce::String& newTitle)
{
    title = newTitle;
    Component::setTitle(title);
    // Called directly because the overlay's own bounds have not changed, yet the title width may
    // have.
    resized();
    repaint();
}

void OverlayPanel::resized()
{
    const int textWidth = (int) titleFont().getStringWidthFloat(title);
    const auto layout = OverlayLayout::compute(getWidth(), getHeight(), textWidth, contentBesideTitle);
    compact = layout.compact;
    titleWidth = layout.titleWidth;
    panelBounds = layout.panel;
    closeButton.setBounds(layout.closeButton);

    const bool insetChanged = layout.titleInset != titleInset;
    // Stored before content.setBounds, which can run the content's layout at once, and that layout
    // reads it.
    titleInset = layout.titleInset;
    content.setBounds(layout.content);
    // The content reads titleInset in its own layout, which must run even when its bounds
    // stayed the same.
    if (insetChanged)
        content.resized();
    // The content was added after the button and now covers the title row, so the button must be
    // raised to stay clickable.
    if (compact && contentBesideTitle)
        closeButton.toFront(false);
}

void OverlayPanel::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha((juce::uint8) 0x9E));
    drawPanelBackground(g, panelBounds.toFloat(), theme::panel, 10.0f);

    g.setColour(theme::text);
    g.setFont(titleFont());
    g.drawText(title, juce::Rectangle<int>(panelBounds.getX() + 18, panelBounds.getY(), juce::jmax(0, titleWidth), OverlayLayout::titleRowHeight),
               juce::Justification::centredLeft, true);

    g.setColour(theme::outlineDark);
    g.fillRect(panelBounds.getX() + 14, panelBounds.getY() + OverlayLayout::titleRowHeight, panelBounds.getWidth() - 28, 1);
}

void OverlayPanel::mouseUp(const juce::MouseEvent& event)
{
    // Only releases on the overlay itself arrive here; the content and the button take theirs.
    if (!panelBounds.contains(event.getEventRelativeTo(this).getPosition()) && onClose)
        onClose();
}

// Returning false lets the key travel on to the parent; it is consumed only when onClose has been
// called.
bool OverlayPanel::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plainEscape = key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown()
                             && !mods.isAltDown();
    if (!plainEscape || !onClose)
        return false;
    onClose();
    return true;
}

void OverlayPanel::visibilityChanged()
{
    if (!isVisible())
        return;
    // Escape must reach the overlay while it is shown.
    setWantsKeyboardFocus(true);
    // Grabbing comes after the flag is set, since a component that does not want the focus would
    // pass it to a child.
    grabKeyboardFocus();
}
} // namespace mvs
