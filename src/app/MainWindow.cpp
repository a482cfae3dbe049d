#include "app/MainWindow.h"

#include <cmath>

namespace mvs
{
namespace
{
// The room the window's frame and a margin take around it on the display.
constexpr int displayMargin = 16;
constexpr int titleBarAllowance = 40;

std::optional<juce::Rectangle<int>> mainDisplayUserArea()
{
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.isMain)
            return display.userArea;
    return std::nullopt;
}
} // namespace

MainWindow::Fit MainWindow::fitFor(int width, int height, std::optional<juce::Rectangle<int>> userArea, float currentScale)
{
    Fit fit { std::nullopt, width, height };
    if (!userArea.has_value() || width <= 0)
        return fit;

    const int usableWidth = juce::jmax(userArea->getWidth() - displayMargin, 0);
    const int usableHeight = juce::jmax(userArea->getHeight() - displayMargin, 0);
    const float wanted = static_cast<float>(usableWidth) / static_cast<float>(width);
    // Shrunk further, texts become unreadable: a smaller display gets a smaller window at
    // this scale instead, and the screen's own compact or portrait layout.
    const float scale = juce::jlimit(minScale, 1.0f, wanted);
    if (scale < 1.0f && !juce::approximatelyEqual(currentScale, scale))
        fit.globalScale = scale;
    const int fitted = static_cast<int>(std::lround(static_cast<float>(usableHeight - titleBarAllowance) / scale));
    if (wanted < minScale)
    {
        fit.width = juce::jmax(minWidth, static_cast<int>(static_cast<float>(usableWidth) / scale));
        fit.height = juce::jmax(minHeight, fitted);
        return fit;
    }
    fit.height = juce::jmax(minHeight, juce::jmin(height, fitted));
    return fit;
}

MainWindow::MainWindow(const juce::String& title, std::unique_ptr<juce::Component> content)
    : juce::DocumentWindow(title,
                           juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
                           juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar(true);
    setContentOwned(content.release(), true);
    setResizable(true, true);
    setResizeLimits(minWidth, minHeight, maxSize, maxSize);

    auto& desktop = juce::Desktop::getInstance();
    const auto fit = fitFor(getWidth(), getHeight(), mainDisplayUserArea(), desktop.getGlobalScaleFactor());
    // From here on every component is drawn at that scale; the theme's font grows to match.
    if (fit.globalScale.has_value())
        desktop.setGlobalScaleFactor(*fit.globalScale);
    centreWithSize(fit.width, fit.height);
    setVisible(true);
}

MainWindow::~MainWindow() = default;

void MainWindow::closeButtonPressed()
{
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}
} // namespace mvs
