#include "MainScreenRig.h"

#include "files/AppSettings.h"
#include "session/SessionController.h"
#include "storage/LibraryManager.h"
#include "support/ComponentRig.h"
#include "support/ScratchMount.h"
#include "ui/screen/MainScreenChildren.h"

#include <gtest/gtest.h>

// What the player sees when the disk refuses a save: the preset form names the cause and
// stays open, and a failed settings or library save shows a short notice over the main screen.
namespace
{
using namespace mvs;
using test::MainScreenRig;
using test::ScratchMount;

const juce::String readOnlyText = juce::String::fromUTF8("pasta sem permissão de escrita");

TEST(SaveFailure, ThePresetFormStaysOpenWithTheCauseAndTheNameStays)
{
    MainScreenRig rig;
    rig.resize(1536, 1024);
    auto& s = rig.screen();
    ScratchMount disk(ScratchMount::Kind::readOnly, {}, rig.session.presets->getFolder());
    if (!disk.isReady())
        GTEST_SKIP() << "no scratch file system: " << disk.whyNot();
    rig.tick();
    const auto shownName = mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").getPresetName();

    mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").onSave();
    auto& form = mvs::test::findChild<mvs::SavePresetComponent>(s, "savePreset");
    form.getNameEditor().setText("Abertura");
    form.submit();

    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "saveOverlay"));
    EXPECT_EQ(form.getErrorText(), juce::String::fromUTF8("Não foi possível salvar: ") + readOnlyText);
    EXPECT_EQ(form.getNameEditor().getText(), "Abertura") << "what the user typed is still there";
    EXPECT_NE(rig.controller().currentPresetName, "Abertura");
    rig.tick();
    EXPECT_EQ(mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar").getPresetName(), shownName);
    test::writeSnapshot(s, "save-failure-preset-form");

    // The cause goes as soon as the name changes, and a new showing starts clean.
    form.getNameEditor().setText("Abertura 2", true);
    test::pumpMessagesFor(10);
    EXPECT_EQ(form.getErrorText(), "");
    form.showError("x");
    s.saveDialog();
    EXPECT_EQ(form.getErrorText(), "");
}

// The presets list asks for the name through the same form: it stays open the same way.
TEST(SaveFailure, ThePresetListsSavePromptStaysOpenWithTheCause)
{
    MainScreenRig rig;
    rig.resize(1536, 1024);
    auto& s = rig.screen();
    ScratchMount disk(ScratchMount::Kind::readOnly, {}, rig.session.presets->getFolder());
    if (!disk.isReady())
        GTEST_SKIP() << "no scratch file system: " << disk.whyNot();

    mvs::test::findChild<mvs::PresetListComponent>(s, "presetList").saveCurrent();
    auto& form = mvs::test::findChild<mvs::SavePresetComponent>(s, "savePreset");
    ASSERT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "saveOverlay"));
    form.getNameEditor().setText("Ponte");
    form.submit();
    EXPECT_EQ(s.getVisibleOverlay(), &mvs::test::findChild<mvs::OverlayPanel>(s, "saveOverlay"));
    EXPECT_EQ(form.getErrorText(), juce::String::fromUTF8("Não foi possível salvar: ") + readOnlyText);
    EXPECT_TRUE(s.hasPendingNameHandler()) << "another try saves through the prompt again";
    EXPECT_NE(rig.controller().currentPresetName, "Ponte");
}

TEST(SaveFailure, AFailedSettingsSaveShowsANoticeOncePerRunOfFailures)
{
    MainScreenRig rig;
    rig.resize(1536, 1024);
    auto& s = rig.screen();
    auto& notice = mvs::test::findChild<mvs::SaveFailureNotice>(s, "saveFailureNotice");
    EXPECT_FALSE(notice.isVisible());

    {
        ScratchMount disk(ScratchMount::Kind::readOnly, {}, rig.session.folder.get());
        if (!disk.isReady())
            GTEST_SKIP() << "no scratch file system: " << disk.whyNot();
        // The settings panel's switch saves at once, as every writer does.
        EXPECT_FALSE(rig.controller().settings.save());
        ASSERT_TRUE(test::pumpMessagesUntil([&] { return notice.isVisible(); }, 2000));
        EXPECT_EQ(notice.getText(), juce::String::fromUTF8("Não foi possível salvar as configurações: ") + readOnlyText);
        const auto area = rig.boundsInScreen(notice);
        EXPECT_TRUE(s.getLocalBounds().contains(area));
        EXPECT_GE(area.getY(), rig.boundsInScreen(mvs::test::findChild<mvs::ActionBarComponent>(s, "actionBar")).getBottom());
        EXPECT_NEAR(area.getCentreX(), s.getWidth() / 2, 1);
        EXPECT_GE(area.getWidth(), notice.preferredWidth() - 1);
        // Over everything but the tooltips, which stay above it.
        const auto& children = s.getChildren();
        for (auto i = children.indexOf(&notice) + 1; i < children.size(); ++i)
            EXPECT_EQ(children[i], &mvs::test::findChild<juce::TooltipWindow>(s, "tooltips")) << "over everything";
        EXPECT_GE(children.indexOf(&notice), 0);
        test::writeSnapshot(s, "save-failure-notice");

        // Dismissed; the next failures of the same run do not bring it back.
        notice.mouseUp(test::mouseEventAt(notice, notice.getLocalBounds().getCentre().toFloat()));
        EXPECT_FALSE(notice.isVisible());
        EXPECT_FALSE(rig.controller().settings.save());
        test::pumpMessagesFor(50);
        EXPECT_FALSE(notice.isVisible());

        // The library's own failure is a run of its own.
        EXPECT_FALSE(rig.session.library->save());
        ASSERT_TRUE(test::pumpMessagesUntil([&] { return notice.isVisible(); }, 2000));
        EXPECT_EQ(notice.getText(), juce::String::fromUTF8("Não foi possível salvar a biblioteca: ") + readOnlyText);
    }

    // Saving works again: the notice goes, and a later failure is told again.
    ASSERT_TRUE(rig.controller().settings.save());
    ASSERT_TRUE(rig.session.library->save());
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return !notice.isVisible(); }, 2000));
    ScratchMount full(ScratchMount::Kind::full, {}, rig.session.folder.get());
    ASSERT_TRUE(full.isReady()) << full.whyNot();
    EXPECT_FALSE(rig.controller().settings.save());
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return notice.isVisible(); }, 2000));
    EXPECT_EQ(notice.getText(), juce::String::fromUTF8("Não foi possível salvar as configurações: sem espaço em disco"));
}

// A screen built after a save already failed (the device host saves during start-up) still
// tells it.
TEST(SaveFailure, AFailureBeforeTheScreenExistedIsShownWithIt)
{
    MainScreenRig rig;
    ScratchMount disk(ScratchMount::Kind::readOnly, {}, rig.session.folder.get());
    if (!disk.isReady())
        GTEST_SKIP() << "no scratch file system: " << disk.whyNot();
    EXPECT_FALSE(rig.session.library->save());
    rig.build();
    rig.resize(1200, 800);
    EXPECT_TRUE(mvs::test::findChild<mvs::SaveFailureNotice>(rig.screen(), "saveFailureNotice").isVisible());
    EXPECT_TRUE(rig.screen().getLocalBounds().contains(rig.boundsInScreen(mvs::test::findChild<mvs::SaveFailureNotice>(rig.screen(), "saveFailureNotice"))));
}
} // namespace
