#include "files/AppSettings.h"
#include "files/FileReference.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "session/SessionController.h"
#include "support/ComponentRig.h"
#include "support/MessagePump.h"
#include "support/Sf2Writer.h"
#include "ui/controls/MvsLookAndFeel.h"
#include "ui/screen/MainScreenChildren.h"

#include <gtest/gtest.h>

#include <memory>

namespace mvs
{
namespace
{
// The editor on the processor the plug-in builds, over the application folder under the test's
// HOME; the test's thread is the message thread.
class PluginEditorTest : public ::testing::Test
{
protected:
    void SetUp() override { getAppDataFolder().deleteRecursively(); }
    void TearDown() override { getAppDataFolder().deleteRecursively(); }

    static juce::File settingsFile() { return getAppDataFolder().getChildFile("settings.json"); }

    static void writeSettings(const juce::String& valuesJson)
    {
        getAppDataFolder().createDirectory();
        settingsFile().replaceWithText("{\"values\": " + valuesJson + "}");
    }

    static juce::var storedValue(const juce::String& key)
    {
        AppSettings onDisk(settingsFile());
        return onDisk.getValue(key, {});
    }

    static std::unique_ptr<juce::AudioProcessorEditor> openEditor(PluginProcessor& processor)
    {
        return std::unique_ptr<juce::AudioProcessorEditor>(processor.createEditor());
    }
};

TEST_F(PluginEditorTest, OpensAtTheStoredSizeWithinTheLimits)
{
    struct Case
    {
        const char* values; // null: no settings file
        int width;
        int height;
    };
    const Case cases[] = {
        { nullptr, 1280, 800 },
        { "{}", 1280, 800 },
        { "{\"plugin.editorWidth\": 500, \"plugin.editorHeight\": 5000}", 900, 4096 },
        { "{\"plugin.editorWidth\": 1400.4, \"plugin.editorHeight\": \"900\"}", 1400, 900 },
        { "{\"plugin.editorWidth\": -1e300, \"plugin.editorHeight\": 1e300}", 900, 4096 },
        { "{\"plugin.editorWidth\": [1400], \"plugin.editorHeight\": {\"h\": 900}}", 1280, 800 },
        { "{\"plugin.editorWidth\": \"wide\", \"plugin.editorHeight\": null}", 900, 800 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.values == nullptr ? "no file" : c.values);
        getAppDataFolder().deleteRecursively();
        if (c.values != nullptr)
            writeSettings(c.values);
        PluginProcessor processor;
        auto editor = openEditor(processor);
        ASSERT_NE(dynamic_cast<PluginEditor*>(editor.get()), nullptr);
        EXPECT_EQ(editor->getWidth(), c.width);
        EXPECT_EQ(editor->getHeight(), c.height);
    }
}

TEST_F(PluginEditorTest, TheHostResizesOnlyWithinTheLimits)
{
    PluginProcessor processor;
    auto editor = openEditor(processor);
    EXPECT_TRUE(editor->isResizable());
    ASSERT_NE(editor->resizableCorner, nullptr);
    EXPECT_TRUE(editor->resizableCorner->isVisible());

    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    for (const auto& c : { Case { 300, 200, 900, 600 }, Case { 5000, 5000, 4096, 4096 }, Case { 1400, 900, 1400, 900 },
                           Case { 899, 2000, 900, 2000 } })
    {
        editor->setBoundsConstrained({ 0, 0, c.width, c.height });
        EXPECT_EQ(editor->getWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(editor->getHeight(), c.expectedHeight) << c.width << " x " << c.height;
        auto& main = dynamic_cast<PluginEditor&>(*editor).getMainComponent();
        EXPECT_EQ(main.getBounds(), editor->getLocalBounds());
        if (c.expectedWidth == PluginEditor::minWidth && c.expectedHeight == PluginEditor::minHeight)
            test::writeSnapshot(*editor, "plugin-editor-smallest");
    }
}

// The size reaches the file only when the editor closes, into a fresh read of the file: what
// another instance or the program saved while the editor was open stays.
TEST_F(PluginEditorTest, ClosingStoresTheSizeAndKeepsWhatOthersSavedMeanwhile)
{
    writeSettings("{\"midi.velocityCurve\": 1}");
    PluginProcessor processor;
    auto editor = openEditor(processor);
    editor->setSize(1400, 900);
    EXPECT_TRUE(storedValue(PluginEditor::settingWidth).isVoid()) << "resizing wrote the file";

    {
        AppSettings otherInstance(settingsFile());
        otherInstance.setValue("midi.velocityCurve", 3);
        otherInstance.setValue("pads.volume", 0.25);
        ASSERT_TRUE(otherInstance.save());
    }
    editor.reset();

    EXPECT_EQ(static_cast<int>(storedValue(PluginEditor::settingWidth)), 1400);
    EXPECT_EQ(static_cast<int>(storedValue(PluginEditor::settingHeight)), 900);
    EXPECT_EQ(static_cast<int>(storedValue("midi.velocityCurve")), 3);
    EXPECT_DOUBLE_EQ(static_cast<double>(storedValue("pads.volume")), 0.25);

    // The same instance's next editor and a new instance's editor both open at the new size.
    editor = openEditor(processor);
    EXPECT_EQ(editor->getBounds().getWidth(), 1400);
    EXPECT_EQ(editor->getBounds().getHeight(), 900);
    editor.reset();
    PluginProcessor another;
    auto anotherEditor = openEditor(another);
    EXPECT_EQ(anotherEditor->getWidth(), 1400);
    EXPECT_EQ(anotherEditor->getHeight(), 900);
}

// A settings file that cannot be read when the editor closes (damaged meanwhile) is not
// replaced by one holding the size alone: this instance's copy, with the size, is saved.
TEST_F(PluginEditorTest, ClosingOverAnUnreadableSettingsFileKeepsThisInstancesSettings)
{
    writeSettings("{\"midi.velocityCurve\": 2}");
    PluginProcessor processor;
    auto editor = openEditor(processor);
    editor->setSize(1400, 900);
    settingsFile().replaceWithText("{\"values\": {\"midi.veloc");
    editor.reset();

    EXPECT_EQ(static_cast<int>(storedValue("midi.velocityCurve")), 2);
    EXPECT_EQ(static_cast<int>(storedValue(PluginEditor::settingWidth)), 1400);
    EXPECT_EQ(static_cast<int>(storedValue(PluginEditor::settingHeight)), 900);
}

// The host may close the window in the middle of anything: a preview of the library and a bent
// pitch wheel end with it.
TEST_F(PluginEditorTest, ClosingEndsAPreviewAndRecentresThePitchWheel)
{
    getAppDataFolder().createDirectory();
    const auto soundFont = test::Sf2Writer::singleSample().save(getAppDataFolder().getChildFile("tone.sf2"));
    PluginProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    auto editor = openEditor(processor);
    auto& main = dynamic_cast<PluginEditor&>(*editor).getMainComponent();

    processor.session->audition(FileReference(soundFont), 0, "Tone");
    ASSERT_NE(processor.session->auditionState, SessionController::AuditionState::idle);
    auto& wheel = mvs::test::findChild<mvs::WheelComponent>(main, "pitchWheel");
    wheel.mouseDown(test::mouseEventAt(wheel, { 10.0f, 50.0f }));
    wheel.mouseDrag(test::mouseEventAt(wheel, { 10.0f, 30.0f }, juce::ModifierKeys::leftButtonModifier, { 10.0f, 50.0f }, true));

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer none;
    processor.processBlock(buffer, none);
    ASSERT_GT(processor.engine.pitchWheelValue.load(), 8192);

    editor.reset();
    EXPECT_EQ(processor.session->auditionState, SessionController::AuditionState::idle);
    test::pumpMessagesFor(300); // the preview's load finishes meanwhile and must not start it
    EXPECT_EQ(processor.session->auditionState, SessionController::AuditionState::idle);
    processor.processBlock(buffer, none);
    EXPECT_EQ(processor.engine.pitchWheelValue.load(), 8192);
}

// Hosts open and close the window many times in one run; the session stays in the processor.
TEST_F(PluginEditorTest, TheSessionOutlivesEveryEditor)
{
    getAppDataFolder().createDirectory();
    const auto soundFont = test::Sf2Writer::singleSample().save(getAppDataFolder().getChildFile("tone.sf2"));
    PluginProcessor processor;
    processor.session->loadInstrument(0, FileReference(soundFont), 0, "Tone");
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return processor.session->layerSlots[0].state == LayerSlot::State::loaded; }))
        << processor.session->layerSlots[0].message;

    const auto loadedName = processor.session->layerSlots[0].instrumentName;
    for (int round = 0; round < 4; ++round)
    {
        auto editor = openEditor(processor);
        auto& main = dynamic_cast<PluginEditor&>(*editor).getMainComponent();
        EXPECT_EQ(mvs::test::findChild<juce::ComboBox>(main, "output").getText(), "DAW");
        test::pumpMessagesFor(round == 0 ? 700 : 50); // the screen's timers run against the session
        if (round == 0)
            test::writeSnapshot(*editor, "plugin-editor");
    }
    EXPECT_EQ(processor.session->layerSlots[0].state, LayerSlot::State::loaded);
    EXPECT_EQ(processor.session->layerSlots[0].instrumentName, loadedName);
}

TEST_F(PluginEditorTest, EditorsOfTwoInstancesShareOneThemeThatOutlivesEitherOfThem)
{
    // The framework's default is what pop-up menus and message boxes are drawn with.
    const auto themedDefault = [] { return dynamic_cast<MvsLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()); };
    const auto lookOf = [](juce::AudioProcessorEditor& editor) { return &editor.getChildComponent(0)->getLookAndFeel(); };
    ASSERT_EQ(themedDefault(), nullptr);

    PluginProcessor first;
    PluginProcessor second;
    auto earlier = openEditor(first);
    auto later = openEditor(second);
    ASSERT_NE(themedDefault(), nullptr);
    EXPECT_EQ(lookOf(*earlier), lookOf(*later));

    // Either one closing leaves the other's menus and boxes themed.
    for (const bool closeLaterFirst : { true, false })
    {
        SCOPED_TRACE(closeLaterFirst ? "the later editor closes" : "the earlier editor closes");
        auto& closing = closeLaterFirst ? later : earlier;
        auto& remaining = closeLaterFirst ? earlier : later;
        closing.reset();
        ASSERT_NE(themedDefault(), nullptr);
        EXPECT_EQ(themedDefault(), lookOf(*remaining));
        closing = openEditor(closeLaterFirst ? second : first);
        EXPECT_EQ(lookOf(*closing), lookOf(*remaining));
    }

    // With the last screen gone the framework's own look is back; nothing points at a freed one.
    earlier.reset();
    later.reset();
    EXPECT_EQ(themedDefault(), nullptr);
}
} // namespace
} // namespace mvs
