#pragma once

#include <juce_graphics/juce_graphics.h>

// The data built into every deliverable (typefaces, the wordmark drawing, the translation
// table). The resource names follow the file names in resources/; they are spelled out only
// in EmbeddedResources.cpp.
namespace mvs::resources
{
// The bold brand typeface, made once; null when its data is missing or unreadable.
juce::Typeface::Ptr brandTypeface();

// The body typeface (regular or bold), made once each; null when it cannot be made.
juce::Typeface::Ptr bodyTypeface(bool bold);

// The wordmark SVG document as text; empty when the resource is absent.
juce::String wordmarkSvg();

// The Brazilian-Portuguese translation table for the framework's own texts, in
// juce::LocalisedStrings form. The program and the plug-in install this same text.
juce::String translationTableText();

// Makes a table built from translationTableText() (case-sensitive keys) the framework's
// current translations, replacing and deleting any previous one.
void installTranslations();
} // namespace mvs::resources
