#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace mvs
{
// The standalone program's only top-level window: the system's title bar around the main
// screen, resizable within fixed limits. When the main display is narrower than the screen
// asks for, the whole user interface is shrunk once through the framework's global scale, so
// the screen keeps its logical layout; the height is then cut to what the display can show.
// The scale stops at minScale: a display narrower still gets a window of its own size at that
// scale, where the screen switches to its compact or portrait layout.
// The application object creates it at start-up and deletes it first at shutdown. Message
// thread.
class MainWindow : public juce::DocumentWindow
{
public:
    static constexpr int minWidth = 360, minHeight = 340, maxSize = 4096;

    // How the window fits a display: the global scale to set (none when it stays), and the
    // window's logical size. A zero or tiny user area still gives a usable scale and size.
    struct Fit
    {
        std::optional<float> globalScale;
        int width = 0;
        int height = 0;
    };
    static constexpr float minScale = 0.85f;

    // width, height: the window at its content's size. userArea: the main display's area
    // not covered by panels (none when no display is marked main). currentScale: the
    // framework's global scale factor now.
    static Fit fitFor(int width, int height, std::optional<juce::Rectangle<int>> userArea, float currentScale);

    // Takes the content (the main component, which has set its own size) with ownership.
    MainWindow(const juce::String& title, std::unique_ptr<juce::Component> content);
    ~MainWindow() override;

    // Asks the running application to quit, the same way as a quit request of the system.
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
};
} // namespace mvs
