#include "app/MainWindow.h"
#include "support/DisplaySizes.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using mvs::MainWindow;
using R = juce::Rectangle<int>;

// Restores the framework's global scale, which a window fitted to a small display changes
// for the whole process.
struct ScopedGlobalScale
{
    ~ScopedGlobalScale() { juce::Desktop::getInstance().setGlobalScaleFactor(1.0f); }
};

std::unique_ptr<juce::Component> screenOfSize(int w, int h)
{
    auto content = std::make_unique<juce::Component>();
    content->setSize(w, h);
    return content;
}
} // namespace

TEST(MainWindowFit, ScaleAndHeightForTheMainDisplay)
{
    struct Case
    {
        R userArea;
        std::optional<float> scale;
        int width, height;
    };
    // Down to the smallest scale the screen keeps its logical width; below it the window takes
    // the display's size at that scale (less the margins), so texts never shrink further.
    for (const auto& c : { Case { R(0, 0, 1920, 1040), std::nullopt, 1536, 984 },
                           Case { R(0, 0, 1366, 728), 0.87890625f, 1536, 765 },
                           Case { R(0, 0, 2560, 1400), std::nullopt, 1536, 1024 },
                           Case { R(0, 0, 1552, 1080), std::nullopt, 1536, 1024 }, // exactly wide enough
                           Case { R(0, 0, 1322, 900), 1306.0f / 1536.0f, 1536, 993 }, // just above the smallest scale
                           Case { R(0, 0, 1280, 680), 0.85f, 1487, 734 },
                           Case { R(0, 0, 1024, 560), 0.85f, 1185, 593 },
                           Case { R(100, 50, 800, 600), 0.85f, 922, 640 },
                           Case { R(0, 0, 800, 1240), 0.85f, 922, 1393 } })         // portrait: taller than the content
    {
        const auto fit = MainWindow::fitFor(1536, 1024, c.userArea, 1.0f);
        EXPECT_EQ(fit.globalScale.has_value(), c.scale.has_value()) << c.userArea.toString();
        if (fit.globalScale && c.scale)
        {
            EXPECT_FLOAT_EQ(*fit.globalScale, *c.scale) << c.userArea.toString();
        }
        EXPECT_EQ(fit.width, c.width) << c.userArea.toString();
        EXPECT_EQ(fit.height, c.height) << c.userArea.toString();
        if (fit.globalScale)
        {
            EXPECT_GE(*fit.globalScale, 0.85f) << c.userArea.toString();
        }
    }
}

// Every display of the screens' table: the window fits on it, at a scale that keeps texts
// readable, and opens at the size the screen tests lay the screen out at.
TEST(MainWindowFit, EveryDisplayOfTheTableGetsAReadableWindowThatFits)
{
    for (const auto& d : mvs::test::displaySizes)
    {
        SCOPED_TRACE(juce::String(d.width) + "x" + juce::String(d.height));
        const auto fit = MainWindow::fitFor(1536, 1024, R(0, 0, d.width, d.height - mvs::test::taskBarHeight), 1.0f);
        const float scale = fit.globalScale.value_or(1.0f);
        EXPECT_FLOAT_EQ(scale, d.scale);
        EXPECT_GE(scale, 0.85f);
        EXPECT_EQ(fit.width, d.screenWidth);
        EXPECT_EQ(fit.height, d.screenHeight);
        EXPECT_LE(static_cast<float>(fit.width) * scale, static_cast<float>(d.width));
        EXPECT_LE(static_cast<float>(fit.height) * scale, static_cast<float>(d.height - mvs::test::taskBarHeight));
    }
}

TEST(MainWindowFit, NoMainDisplayKeepsTheSizeAndAScaleAlreadySetIsNotSetAgain)
{
    const auto none = MainWindow::fitFor(1536, 1024, std::nullopt, 1.0f);
    EXPECT_FALSE(none.globalScale.has_value());
    EXPECT_EQ(none.height, 1024);

    const auto again = MainWindow::fitFor(1536, 1024, R(0, 0, 1366, 728), 0.87890625f);
    EXPECT_FALSE(again.globalScale.has_value());
    EXPECT_EQ(again.height, 765);
}

TEST(MainWindowFit, TinyOrEmptyDisplaysGiveAUsableScaleAndHeight)
{
    for (const auto& area : { R(0, 0, 0, 0), R(0, 0, 16, 16), R(0, 0, 100, 40), R(0, 0, 300, 55) })
    {
        const auto fit = MainWindow::fitFor(1536, 1024, area, 1.0f);
        ASSERT_TRUE(fit.globalScale.has_value()) << area.toString();
        EXPECT_FLOAT_EQ(*fit.globalScale, MainWindow::minScale) << area.toString();
        EXPECT_EQ(fit.width, MainWindow::minWidth) << area.toString();
        EXPECT_EQ(fit.height, MainWindow::minHeight) << area.toString();
    }
    EXPECT_FALSE(MainWindow::fitFor(0, 0, R(0, 0, 800, 600), 1.0f).globalScale.has_value());
}

// The test display is 1920 x 1200 with no window manager: the user area is the whole screen.
TEST(MainWindow, OpensCentredAtTheContentSizeWithItsLimits)
{
    ScopedGlobalScale restore;
    MainWindow window("Marvessa Player", screenOfSize(1536, 1024));
    mvs::test::pumpMessagesFor(50);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_EQ(window.getName(), "Marvessa Player");
    EXPECT_TRUE(window.isUsingNativeTitleBar());
    EXPECT_TRUE(window.isResizable());
    ASSERT_NE(window.getContentComponent(), nullptr);
    EXPECT_FLOAT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const auto expected = MainWindow::fitFor(1536, 1024, screen, 1.0f);
    EXPECT_EQ(window.getWidth(), expected.width);
    EXPECT_EQ(window.getHeight(), expected.height);
    EXPECT_EQ(window.getBounds().getCentre(), screen.getCentre());
    EXPECT_EQ(window.getContentComponent()->getWidth(), window.getWidth());

    auto* constrainer = window.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 360);
    EXPECT_EQ(constrainer->getMinimumHeight(), 340);
    EXPECT_EQ(constrainer->getMaximumWidth(), 4096);
    EXPECT_EQ(constrainer->getMaximumHeight(), 4096);

    // What a drag of the resize corner asks for goes through the limits.
    window.setBoundsConstrained(R(0, 0, 100, 100));
    EXPECT_EQ(window.getWidth(), 360);
    EXPECT_EQ(window.getHeight(), 340);
    window.setBoundsConstrained(R(0, 0, 5000, 5000));
    EXPECT_EQ(window.getWidth(), 4096);
    EXPECT_EQ(window.getHeight(), 4096);
}

TEST(MainWindow, ContentIsDeletedWithTheWindow)
{
    ScopedGlobalScale restore;
    juce::Component::SafePointer<juce::Component> content;
    {
        auto owned = screenOfSize(1536, 1024);
        content = owned.get();
        MainWindow window("Marvessa Player", std::move(owned));
        EXPECT_EQ(window.getContentComponent(), content.getComponent());
    }
    EXPECT_EQ(content.getComponent(), nullptr);
}
