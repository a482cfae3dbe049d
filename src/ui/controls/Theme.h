#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mvs
{
// The fixed colours of the user interface. All opaque; translucent variants are made where
// they are drawn (withAlpha or an explicit alpha byte).
namespace theme
{
inline const juce::Colour red { 0xFFFF3B30 };         // clip, overload, top meter segments
inline const juce::Colour green { 0xFF3DDC84 };       // default fader and knob accent
inline const juce::Colour surface { 0xFF11161C };     // raised surfaces, top of the header
inline const juce::Colour accent { 0xFF2F6BFF };      // blue: on, focus, selection, gradient start
inline const juce::Colour panel { 0xFF171D25 };       // panels, buttons, menus, alert windows
inline const juce::Colour window { 0xFF090C10 };      // window background, bottom of the header
inline const juce::Colour violet { 0xFF7A3CFF };      // middle of the brand gradient
inline const juce::Colour outline { 0xFF2F3944 };     // button and menu outlines, scroll thumb
inline const juce::Colour yellow { 0xFFE6D33A };      // middle meter segments, group accent
inline const juce::Colour text { 0xFFF3F5F8 };        // main text
inline const juce::Colour outlineDark { 0xFF222A34 }; // wells, editors, panel and track outlines
inline const juce::Colour textDim { 0xFFB4BCC8 };     // secondary text, combo arrow
inline const juce::Colour textMuted { 0xFF7B8594 };   // muted captions, disabled pointer
inline const juce::Colour fillDark { 0xFF0C1015 };    // wells: combo, editor, list, slider track
inline const juce::Colour brightGreen { 0xFF35E26A }; // switches on, lower meter segments
inline const juce::Colour redOrange { 0xFFFF4A2D };   // end of the brand gradient, compressor
} // namespace theme

// The palette colour of a layer (index 0..9; indices outside are clamped).
juce::Colour layerColour(int layerIndex);

// The font for every text not drawn in the brand typeface: the default sans-serif typeface
// (which the look-and-feel answers with the embedded body typeface), enlarged on desktops
// scaled below 100 % so small texts stay legible. Message thread.
juce::Font themeFont(float height, bool bold);

// The factor themeFont applies for a desktop scale: (1 / scale)^0.65 within 1..1.35 below
// a scale of 1, else 1.
float themeFontScaleFor(float desktopScale);

// The embedded bold brand typeface at height max(height, 1); the bold theme font when the
// typeface cannot be made.
juce::Font brandFont(float height);

// The standard panel body: a rounded fill, a 1-px dark outline and a faint top highlight.
void drawPanelBackground(juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour fill, float cornerRadius);

// The thin blue-violet-orange brand bar, top to bottom when vertical, else left to right.
void drawBrandGradientBar(juce::Graphics& g, juce::Rectangle<float> bounds, bool vertical);
} // namespace mvs
