#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mvs
{
// The colour id under which a slider carries its accent (layer or group colour). The
// look-and-feel's default for it is theme::green.
inline constexpr int sliderAccentColourId = 0x50D70001;

// The dark look of every standard widget: the theme colours on JUCE's colour ids, and our
// own drawing of buttons, switches, editors, menus, combo boxes, labels and faders. One
// instance per user interface, made the desktop's default so menus and alerts use it too.
// Message thread.
class MvsLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MvsLookAndFeel();

    // Texts asking for the default sans-serif typeface get the embedded body typeface, so
    // every widget draws the same letters on every machine.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                              bool highlighted, bool down) override;
    // 0.45 of the button's height, at most 13 or the button's own maxTextHeightProperty
    // (a big button whose one sign should grow with it).
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    static inline const juce::Identifier maxTextHeightProperty { "maxTextHeight" };
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

    void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    // Tooltips: the theme font on a panel with an outline, wrapped to at most maxTooltipWidth.
    static constexpr int maxTooltipWidth = 320;
    juce::Rectangle<int> getTooltipBounds(const juce::String& text, juce::Point<int> screenPosition,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;

    void drawLabel(juce::Graphics& g, juce::Label& label) override;

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    int getSliderThumbRadius(juce::Slider& slider) override;

    // Geometry of the switch drawn by drawToggleButton for a button of the given size.
    struct SwitchGeometry
    {
        juce::Rectangle<float> track;
        float knobDiameter = 0.0f;
        juce::Rectangle<float> caption;
    };
    static SwitchGeometry switchGeometry(float width, float height);

    // Width of the cap drawn by drawLinearSlider: min(26, width) vertical, 22 horizontal.
    static juce::Rectangle<float> faderCapBounds(juce::Slider::SliderStyle style, float x, float y, float width,
                                                 float height, float sliderPos);

private:
    void drawVerticalFader(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, juce::Colour accent);
    void drawHorizontalFader(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                             juce::Colour accent);
};
} // namespace mvs
