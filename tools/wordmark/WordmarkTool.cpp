// Writes resources/marvessa.svg: the brand mark as plain path outlines (no <text>, which
// JUCE's SVG reader draws poorly), every shape filled with the one colour "#000000" that the
// program replaces at run time. The lettering is laid out in the embedded brand typeface.
//
//   mvs_wordmark_tool <output.svg>
//
// Geometry, in view-box units (height 100): an emblem of three piano keys, full height,
// whose two black keys are cut out; then "MARVESSA" with its baseline at 74, where the
// header sets the baseline of the word beside the mark.
#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
constexpr float baseline = 74.0f;
constexpr float capHeight = 50.0f;
constexpr float tracking = 0.035f; // extra space between letters, in em
constexpr float emblemToText = 21.0f;

juce::String number(float v)
{
    auto s = juce::String(v, 2);
    while (s.containsChar('.') && (s.endsWithChar('0') || s.endsWithChar('.')))
        s = s.dropLastCharacters(1);
    return s == "-0" ? "0" : s;
}

juce::String toPathData(const juce::Path& path)
{
    juce::String d;
    for (juce::Path::Iterator it(path); it.next();)
    {
        using E = juce::Path::Iterator::PathElementType;
        switch (it.elementType)
        {
            case E::startNewSubPath: d << "M" << number(it.x1) << " " << number(it.y1); break;
            case E::lineTo: d << "L" << number(it.x1) << " " << number(it.y1); break;
            case E::quadraticTo:
                d << "Q" << number(it.x1) << " " << number(it.y1) << " " << number(it.x2) << " " << number(it.y2);
                break;
            case E::cubicTo:
                d << "C" << number(it.x1) << " " << number(it.y1) << " " << number(it.x2) << " " << number(it.y2) << " "
                  << number(it.x3) << " " << number(it.y3);
                break;
            case E::closePath: d << "Z"; break;
            default: break;
        }
    }
    return d;
}

// One white key from x to x + width, full height, with the top corners cut away where a
// black key covers it (leftCut / rightCut wide, blackDepth deep).
void addKey(juce::Path& p, float x, float width, float leftCut, float rightCut, float blackDepth)
{
    constexpr float bottomRadius = 6.0f;
    constexpr float top = 0.0f, bottom = 100.0f;
    const float right = x + width;
    p.startNewSubPath(x + leftCut, top);
    p.lineTo(right - rightCut, top);
    if (rightCut > 0.0f)
    {
        p.lineTo(right - rightCut, blackDepth);
        p.lineTo(right, blackDepth);
    }
    p.lineTo(right, bottom - bottomRadius);
    p.quadraticTo(right, bottom, right - bottomRadius, bottom);
    p.lineTo(x + bottomRadius, bottom);
    p.quadraticTo(x, bottom, x, bottom - bottomRadius);
    if (leftCut > 0.0f)
    {
        p.lineTo(x, blackDepth);
        p.lineTo(x + leftCut, blackDepth);
    }
    p.closeSubPath();
}

juce::Path emblem()
{
    constexpr float keyWidth = 22.0f, gap = 3.5f, blackWidth = 13.0f, blackDepth = 58.0f;
    const float cut = blackWidth / 2.0f - gap / 2.0f;
    juce::Path p;
    addKey(p, 0.0f, keyWidth, 0.0f, cut, blackDepth);
    addKey(p, keyWidth + gap, keyWidth, cut, cut, blackDepth);
    addKey(p, 2.0f * (keyWidth + gap), keyWidth, cut, 0.0f, blackDepth);
    return p;
}

juce::Path lettering(juce::Typeface::Ptr typeface, float left)
{
    // Lay out large, then scale so the capitals are capHeight tall on the baseline.
    const auto font = juce::Font(typeface).withHeight(200.0f).withExtraKerningFactor(tracking);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, "MARVESSA", 0.0f, 0.0f);
    juce::Path text;
    glyphs.createPath(text);
    const auto bounds = text.getBounds(); // capitals only: top = cap height, bottom = baseline
    const float scale = capHeight / bounds.getHeight();
    text.applyTransform(juce::AffineTransform::translation(-bounds.getX(), -bounds.getBottom())
                            .scaled(scale)
                            .translated(left, baseline));
    return text;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: mvs_wordmark_tool <output.svg>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    auto typeface = juce::Typeface::createSystemTypefaceFor(BinaryData::PoppinsBold_ttf, BinaryData::PoppinsBold_ttfSize);
    if (typeface == nullptr || typeface->getName().isEmpty())
    {
        std::cerr << "the brand typeface cannot be read\n";
        return 1;
    }

    auto mark = emblem();
    const float textLeft = mark.getBounds().getRight() + emblemToText;
    auto text = lettering(typeface, textLeft);
    mark.addPath(text);
    const float width = std::ceil(mark.getBounds().getRight() * 2.0f) / 2.0f;

    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << number(width) << " 100\" width=\""
        << number(width) << "\" height=\"100\">\n"
        << "  <g transform=\"translate(0 0)\">\n"
        << "    <path fill=\"#000000\" fill-rule=\"nonzero\" d=\"" << toPathData(mark) << "\"/>\n"
        << "  </g>\n"
        << "</svg>\n";

    const juce::File out(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[1])));
    if (!out.replaceWithText(svg, false, false, "\n"))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << out.getFullPathName() << ": " << svg.getNumBytesAsUTF8() << " bytes, view box " << width << " x 100\n";
    return 0;
}
