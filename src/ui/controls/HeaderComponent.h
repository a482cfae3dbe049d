#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace mvs
{
// The brand band at the top of the main screen: a dark gradient, the wordmark with the word
// "player" beside it and, in the full form, a tagline and a column of brand words beside a
// vertical brand bar; a 2-px brand line closes it. The owner sets `compact` and repaints.
// The picture only changes with the size, the form and the display scale, so it is drawn
// once into an image and painting copies that image. Message thread.
class HeaderComponent : public juce::Component
{
public:
    HeaderComponent();

    void paint(juce::Graphics& g) override;

    // Where each part goes for a header of the given size and form.
    struct Layout
    {
        float wordmarkHeight = 0.0f;
        juce::Rectangle<float> wordmark;
        juce::Rectangle<float> word;     // "player"
        juce::Rectangle<float> tagline;  // full form only
        juce::Rectangle<float> bar;      // vertical brand bar of the word column, full form only
        std::array<juce::Rectangle<float>, 4> rows; // the word column, full form only
        float blockWidth = 0.0f;
        float blockHeight = 0.0f;
        float spareWidth = 0.0f;
    };
    static Layout layoutFor(float width, float height, bool compact);

    static const juce::String word;                      // "player"
    static const juce::String tagline;
    static const std::array<juce::String, 4> columnWords; // "MARVESSA" first

    bool compact = false;

private:
    void paintPicture(juce::Graphics& g) const;

    juce::Image picture; // at the display's physical scale
    float pictureScale = 0.0f;
    bool pictureCompact = false;
};
} // namespace mvs
