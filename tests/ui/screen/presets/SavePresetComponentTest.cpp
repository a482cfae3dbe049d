/*
 * Tests the form that asks for a preset's name and description, driving it through its buttons,
 * the return key and direct calls to submit(). The fixture writes what onSave hands over into
 * `saved` and counts the onCancel calls, so the tests read their results there. reset() puts the
 * form in a known state: name, description, whether the description shows, and the save button's
 * text. Editor events arrive as posted messages, so a check after typing or a return key is good
 * only once the message loop has run, which the fixture's helpers see to.
 */
#include "ui/screen/presets/SavePresetComponent.h"

#include "ScreenTestSupport.h"
#include "support/ScopedThemeLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using mvs::SavePresetComponent;
using R = juce::Rectangle<int>;

struct SaveFormFixture : ::testing::Test
{
    mvs::test::ScopedThemeLookAndFeel lookAndFeel;
    SavePresetComponent form;
    juce::StringArray saved; // "name|description" per call
    int cancels = 0;
    // Both references are looked up in `form` while the fixture is built, so they must stay
    // declared below it.
    juce::Button& saveButton = *mvs::test::findById<juce::Button>(form, "presetSave");
    juce::Button& cancelButton = *mvs::test::findById<juce::Button>(form, "presetCancel");

    void SetUp() override
    {
        form.setSize(1000, 200);
        form.setVisible(true);
        form.onSave = [this](const juce::String& n, const juce::String& d) { saved.add(n + "|" + d); };
        form.onCancel = [this] { ++cancels; };
    }

    // The editor reports the return key and text changes through posted messages.
    static void pressReturn(juce::TextEditor& editor)
    {
        editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        mvs::test::pumpMessagesFor(10);
    }
    static void type(juce::TextEditor& editor, const juce::String& text)
    {
        // The true asks for a change message, without which the form would not hear of the new
        // text.
        editor.setText(text, true);
        mvs::test::pumpMessagesFor(10);
    }
};
} // namespace

TEST_F(SaveFormFixture, LaysItselfOut720WideAtTheLeft)
{
    // The fields take 572, then come a gap of 8 and a button of 140: 572 + 8 + 140 = 720, though
    // the form is 1000 wide.
    EXPECT_EQ(form.getNameEditor().getBounds(), R(0, 20, 572, 40));
    EXPECT_EQ(saveButton.getBounds(), R(580, 20, 140, 40));
    EXPECT_EQ(form.getDescriptionEditor().getBounds(), R(0, 92, 572, 40));
    EXPECT_EQ(cancelButton.getBounds(), R(580, 92, 140, 40));
    EXPECT_EQ(saveButton.getButtonText(), "SALVAR");
    EXPECT_EQ(cancelButton.getButtonText(), "CANCELAR");

    juce::StringArray captions;
    for (auto* child : form.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            captions.add(label->getText());
    EXPECT_EQ(captions.joinIntoString("|"), "Nome do preset|" + juce::String(juce::CharPointer_UTF8("Descri\xc3\xa7\xc3\xa3o (opcional)")));
}

TEST_F(SaveFormFixture, SaveButtonFollowsTheTrimmedName)
{
    form.reset("   ", "d", true, "SALVAR");
    EXPECT_FALSE(saveButton.isEnabled());
    type(form.getNameEditor(), "  x");
    EXPECT_TRUE(saveButton.isEnabled());
    type(form.getNameEditor(), "  ");
    EXPECT_FALSE(saveButton.isEnabled());
    form.reset("Piano", "", false, "OK");
    EXPECT_TRUE(saveButton.isEnabled());
    EXPECT_EQ(saveButton.getButtonText(), "OK");
    EXPECT_FALSE(form.getDescriptionEditor().isVisible());
    EXPECT_TRUE(cancelButton.isVisible());
    EXPECT_EQ(cancelButton.getBounds(), R(580, 92, 140, 40)); // keeps its place
}

TEST_F(SaveFormFixture, SubmitHandsOverTrimmedTextsAndRefusesABlankName)
{
    form.reset("  Meu Piano  ", "  Piano + Cordas ", true, "SALVAR");
    mvs::test::click(saveButton);
    EXPECT_EQ(saved, juce::StringArray({ "Meu Piano|Piano + Cordas" }));

    // The description goes along even when hidden; the owner decides what to do with it.
    form.reset("Nome", "antiga", false, "OK");
    form.submit();
    EXPECT_EQ(saved[1], "Nome|antiga");

    form.reset(" ", "", true, "SALVAR");
    form.submit();
    EXPECT_EQ(saved.size(), 2);
    mvs::test::click(cancelButton);
    EXPECT_EQ(cancels, 1);
    // An owner may leave the callback unset; the click then does nothing and the count stays at 1.
    form.onCancel = nullptr;
    mvs::test::click(cancelButton);
    EXPECT_EQ(cancels, 1);
}

TEST_F(SaveFormFixture, ReturnKeyMovesOnOrSubmitsAndABlankNameTakesTheFocusBack)
{
    // JUCE gives keyboard focus only to a component that is showing, so the form has to be on the
    // desktop here.
    mvs::test::OnDesktop shown(form);
    auto& name = form.getNameEditor();
    auto& description = form.getDescriptionEditor();

    form.reset("Pad", "Cordas", true, "SALVAR");
    name.grabKeyboardFocus();
    pressReturn(name);
    EXPECT_TRUE(description.hasKeyboardFocus(true));
    EXPECT_TRUE(saved.isEmpty());
    pressReturn(description);
    EXPECT_EQ(saved, juce::StringArray({ "Pad|Cordas" }));

    // With the description hidden, the return key in the name field submits at once instead of
    // moving on.
    form.reset("Nome", "", false, "OK");
    name.grabKeyboardFocus();
    pressReturn(name);
    EXPECT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[1], "Nome|");

    // A blank name reaches submit only through the return key; it calls nothing.
    form.reset("   ", "x", true, "SALVAR");
    description.grabKeyboardFocus();
    pressReturn(description);
    EXPECT_EQ(saved.size(), 2);
    EXPECT_TRUE(name.hasKeyboardFocus(true));

    form.reset("Nome do som", "Piano + Cordas", true, "SALVAR");
    mvs::test::writeOverlaySnapshot(form, "SALVAR PRESET", 1536, 1024, "save-preset-form-1536x1024");
    mvs::test::writeOverlaySnapshot(form, "SALVAR PRESET", 800, 520, "save-preset-form-800x520");
}
