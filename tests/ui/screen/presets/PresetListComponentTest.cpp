/*
 * Exercises the preset list with real files: loading, saving, renaming and deleting, including
 * names, files and folders that go wrong. The list asks its owner for a name through onAskName,
 * and the fixture records each request so that a test can answer it later, more than once, or
 * after the list is gone. Deletion asks through an alert box instead, which opens and answers by
 * way of the message loop. After each action the tests compare three things that must agree: the
 * files in the folder, the rows shown and the session's current preset.
 */
#include "ui/screen/presets/PresetListComponent.h"
#include "ui/screen/presets/SavePresetComponent.h"

#include "ScreenTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedThemeLookAndFeel.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

namespace
{
using mvs::PresetListComponent;
using mvs::Preset;

// Lists directories and files of every kind, not only presets, so a temporary file left behind by
// a failed write shows up. Sorted because the order in which a folder is read is not fixed.
juce::StringArray presetFiles(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(f.getFileName());
    names.sort(false);
    return names;
}

// Tests store their presets first and call makeList afterwards, so that the list finds them when
// it is built.
struct PresetListFixture : ::testing::Test
{
    mvs::test::ScopedThemeLookAndFeel lookAndFeel;
    mvs::test::SessionRig rig;
    std::unique_ptr<PresetListComponent> list;
    int loadedCalls = 0;

    // The owner's prompt, answered by the test.
    struct Prompt
    {
        juce::String title, initialName;
        PresetListComponent::NameCallback answer;
    };
    // One entry for each time the list asked for a name. The answers are kept, so an old prompt
    // can still be answered after the selection or the files have changed.
    std::vector<Prompt> prompts;

    juce::File presetFolder() const { return rig.presets->getFolder(); }

    juce::File store(const juce::String& name, const juce::String& description = {})
    {
        Preset preset;
        preset.name = name;
        preset.description = description;
        return rig.presets->save(preset);
    }

    // Builds the list at a fixed size and connects it to the counters and the prompt record, where
    // the real owner would close its overlay or open a form.
    void makeList()
    {
        list = std::make_unique<PresetListComponent>(rig.session());
        list->setSize(952, 580);
        list->setVisible(true);
        list->onLoaded = [this] { ++loadedCalls; };
        list->onAskName = [this](const juce::String& title, const juce::String& initialName, PresetListComponent::NameCallback answer)
        { prompts.push_back({ title, initialName, std::move(answer) }); };
    }

    // The order matters: the boxes are closed first, then their pending callbacks run in the
    // message loop, and only then is the list destroyed, while the session it uses still exists.
    void TearDown() override
    {
        // A box still open must not outlive the test.
        while (auto* alert = mvs::test::currentAlert())
            alert->exitModalState(0);
        mvs::test::pumpMessagesFor(10);
        list.reset();
    }

    void select(int row) { list->getListBox().selectRow(row); }
    juce::Button& button(const char* id) { return *mvs::test::findById<juce::Button>(*list, id); }
};
} // namespace

TEST_F(PresetListFixture, LaysOutListAndButtons)
{
    makeList();
    // The 36 px buttons and an 8 px gap are taken from the height: 580 - 36 - 8 = 536.
    EXPECT_EQ(list->getListBox().getBounds(), juce::Rectangle<int>(0, 0, 952, 536));
    EXPECT_EQ(list->getListBox().getName(), "presets");
    EXPECT_EQ(list->getListBox().getRowHeight(), 40);
    EXPECT_EQ(button("presetLoad").getButtonText(), "Carregar");
    EXPECT_EQ(button("presetSaveCurrent").getButtonText(), "Salvar atual");
    EXPECT_EQ(button("presetRename").getButtonText(), "Renomear");
    EXPECT_EQ(button("presetDelete").getButtonText(), "Apagar");
    // Four buttons of 232 px with three gaps of 8 px make up the width of 952, which puts them at
    // 0, 240, 480 and 720.
    EXPECT_EQ(button("presetLoad").getBounds(), juce::Rectangle<int>(0, 544, 232, 36));
    EXPECT_EQ(button("presetSaveCurrent").getX(), 240);
    EXPECT_EQ(button("presetRename").getX(), 480);
    EXPECT_EQ(button("presetDelete").getBounds(), juce::Rectangle<int>(720, 544, 232, 36));
}

TEST_F(PresetListFixture, OpeningSelectsTheCurrentPresetAndScrollsToIt)
{
    // The padded numbers sort in numeric order, so entry 33 is "Preset 33".
    for (int i = 0; i < 40; ++i)
        store("Preset " + juce::String(i).paddedLeft('0', 2));
    ASSERT_TRUE(rig.session().loadPresetByName(rig.presets->entries()[33].file));
    makeList();
    list->refresh(); // as the owner does each time it opens the overlay, at its size
    EXPECT_EQ(list->getListBox().getSelectedRow(), 33);
    EXPECT_EQ(list->selectedEntry(), rig.presets->entries()[33].file);
    // The whole row must be in view. Row 33 covers 1320 to 1360, far below the 536 px that show
    // without scrolling.
    const auto isShown = [&](int row)
    { return list->getListBox().getViewport()->getViewArea().contains(juce::Rectangle<int>(0, row * 40, 10, 40)); };
    EXPECT_TRUE(isShown(33));
    // Scrolled away and opened again: back to the current preset.
    list->getListBox().scrollToEnsureRowIsOnscreen(0);
    ASSERT_FALSE(isShown(33));
    list->refresh();
    EXPECT_TRUE(isShown(33));

    // Not current any more: a refresh keeps what the user selected.
    rig.session().newInitPreset();
    select(3);
    list->refresh();
    EXPECT_EQ(list->getListBox().getSelectedRow(), 3);
}

TEST_F(PresetListFixture, WithoutASelectionNothingHappens)
{
    store("A");
    makeList();
    // The session starts without a stored preset, so opening the list selects nothing.
    ASSERT_EQ(list->getListBox().getSelectedRow(), -1);
    mvs::test::click(button("presetLoad"));
    mvs::test::click(button("presetRename"));
    mvs::test::click(button("presetDelete"));
    // An alert opens only through the message loop, so its absence means something only after
    // waiting.
    mvs::test::pumpMessagesFor(50);
    EXPECT_EQ(loadedCalls, 0);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(mvs::test::currentAlert(), nullptr);
    EXPECT_EQ(rig.session().currentPresetName, "Init");
}

TEST_F(PresetListFixture, LoadByButtonAndByDoubleClick)
{
    store("A");
    store("B");
    makeList();
    select(1);
    mvs::test::click(button("presetLoad"));
    EXPECT_EQ(rig.session().currentPresetName, "B");
    EXPECT_EQ(loadedCalls, 1);

    // A double click on a row (which selects it first).
    auto* rowComponent = list->getListBox().getComponentAt(20, 20);
    ASSERT_NE(rowComponent, nullptr);
    const auto at = juce::Point<float>(20.0f, 20.0f);
    auto down = mvs::test::mouseEventAt(*rowComponent, at);
    // A double click reaches a component as press, release and double click; the row is selected
    // on the way, which loading then relies on.
    rowComponent->mouseDown(down);
    rowComponent->mouseUp(down);
    rowComponent->mouseDoubleClick(down);
    EXPECT_EQ(list->getListBox().getSelectedRow(), 0);
    EXPECT_EQ(rig.session().currentPresetName, "A");
    EXPECT_EQ(loadedCalls, 2);
}

// Follows one name through its life: never stored, stored, overwritten and deleted from outside.
// The suggested name depends on whether the current preset has a file.
TEST_F(PresetListFixture, SaveCurrentAsksWithTheStoredNameAndSavesWithoutDescription)
{
    makeList();
    mvs::test::click(button("presetSaveCurrent"));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].title, "Salvar preset");
    EXPECT_EQ(prompts[0].initialName, ""); // never stored

    // A description left over from before must not slip into the new file, as this way of saving
    // never asks for one.
    rig.session().currentDescription = "descricao antiga";
    // The blanks around the name are cut off, both in the file name and in the name stored inside.
    prompts[0].answer("  Meu Som  ");
    const auto file = presetFolder().getChildFile("Meu Som.mvspreset");
    ASSERT_TRUE(file.existsAsFile());
    Preset stored;
    ASSERT_TRUE(rig.presets->load(file, stored));
    EXPECT_EQ(stored.name, "Meu Som");
    EXPECT_EQ(stored.description, "");
    EXPECT_EQ(rig.session().currentPresetFile, file);
    EXPECT_EQ(list->getListBox().getSelectedRow(), 0); // refreshed onto the new preset
    EXPECT_EQ(list->getListBox().getModel()->getNumRows(), 1);

    // Stored now: the prompt starts from its name. Saving again overwrites that file.
    rig.processor->params.masterVolume->setValueNotifyingHost(0.25f);
    mvs::test::click(button("presetSaveCurrent"));
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].initialName, "Meu Som");
    prompts[1].answer("Meu Som");
    EXPECT_EQ(presetFiles(presetFolder()), juce::StringArray({ "Meu Som.mvspreset" }));
    ASSERT_TRUE(rig.presets->load(file, stored));
    // The parameter was set on its 0 to 1 scale and the preset holds decibels, so the session's
    // own capture supplies the value to compare with.
    EXPECT_NEAR(stored.master.volumeDb, rig.session().captureCurrentPreset().master.volumeDb, 1.0e-4);

    // Its file deleted from outside: the prompt starts empty again. Blank answers do nothing.
    ASSERT_TRUE(file.deleteFile());
    mvs::test::click(button("presetSaveCurrent"));
    EXPECT_EQ(prompts[2].initialName, "");
    // An empty answer and one of blanks only are the same after trimming, and neither may bring
    // the deleted file back.
    prompts[2].answer("");
    prompts[2].answer("    ");
    EXPECT_TRUE(presetFiles(presetFolder()).isEmpty());
}

// Runs several failures in a row on the same folder; later checks build on the files that the
// earlier ones left.
TEST_F(PresetListFixture, BadNamesNeverLoseOrHalfWriteAPreset)
{
    const auto kept = store("Kept", "original");
    makeList();
    const auto before = kept.loadFileAsString();

    // A name made only of characters a file name cannot hold, and one far too long.
    mvs::test::click(button("presetSaveCurrent"));
    // Nothing usable remains of this name, so the file falls back to "Preset".
    prompts.back().answer("<>:\"/\\|?*");
    mvs::test::click(button("presetSaveCurrent"));
    // The 200 characters are cut to 80 for the file name.
    prompts.back().answer(juce::String::repeatedString("x", 200));
    // Also the reference for the next step, where a failed write must leave exactly this set of
    // files.
    auto files = presetFiles(presetFolder());
    EXPECT_TRUE(files.contains("Preset.mvspreset"));
    EXPECT_TRUE(files.contains(juce::String::repeatedString("x", 80) + ".mvspreset"));
    EXPECT_TRUE(files.contains("Kept.mvspreset"));

    // A write that fails half-way leaves the stored preset as it was and no temporary behind.
    {
        // Lives only inside these braces, so that just this save is cut short. The check that it
        // is active matters: without a limit the save would succeed and overwrite "Kept".
        mvs::test::ScopedFileSizeLimit limit(64);
        ASSERT_TRUE(limit.isActive());
        mvs::test::click(button("presetSaveCurrent"));
        prompts.back().answer("Kept");
    }
    EXPECT_EQ(kept.loadFileAsString(), before);
    EXPECT_EQ(presetFiles(presetFolder()), files);

    // A folder that cannot take the file: nothing written, the list as the rescan finds it.
    ASSERT_TRUE(presetFolder().getChildFile("Blocked.mvspreset").createDirectory());
    mvs::test::click(button("presetSaveCurrent"));
    prompts.back().answer("Blocked");
    EXPECT_TRUE(presetFolder().getChildFile("Blocked.mvspreset").isDirectory());
    // Kept, Preset and the name of 80 x; the directory is not a preset and gets no row.
    EXPECT_EQ(list->getListBox().getModel()->getNumRows(), 3);

    // The whole folder gone and a plain file in its place: saving fails, the list empties.
    ASSERT_TRUE(presetFolder().deleteRecursively());
    ASSERT_TRUE(presetFolder().replaceWithText("not a folder"));
    mvs::test::click(button("presetSaveCurrent"));
    prompts.back().answer("Nowhere");
    // The plain file is untouched: saving must not replace it to get its folder back.
    EXPECT_EQ(presetFolder().loadFileAsString(), "not a folder");
    EXPECT_EQ(list->getListBox().getModel()->getNumRows(), 0);
}

TEST_F(PresetListFixture, RenameAsksWithTheStoredNameAndRefusesAnotherPresetsFile)
{
    store("Alpha", "descricao");
    const auto beta = store("Beta");
    makeList();
    // Sorted by name, Alpha is row 0 and Beta row 1.
    select(1);
    mvs::test::click(button("presetRename"));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].title, "Renomear preset");
    EXPECT_EQ(prompts[0].initialName, "Beta");

    // The target is another stored preset: both files stay as they were.
    const auto alphaText = presetFolder().getChildFile("Alpha.mvspreset").loadFileAsString();
    // Alpha is taken, so the rename is refused. Comparing the file names would not be enough: an
    // overwritten Alpha keeps its name, hence the look at its text.
    prompts[0].answer("Alpha");
    EXPECT_EQ(presetFiles(presetFolder()), juce::StringArray({ "Alpha.mvspreset", "Beta.mvspreset" }));
    EXPECT_EQ(presetFolder().getChildFile("Alpha.mvspreset").loadFileAsString(), alphaText);

    // The answer arrives after the selection moved: the file chosen at the click is renamed.
    mvs::test::click(button("presetRename"));
    // The selection is on Alpha when the answer for Beta arrives. Reading the selected row only at
    // that time would rename the wrong preset.
    select(0);
    prompts[1].answer("  Gamma ");
    EXPECT_EQ(presetFiles(presetFolder()), juce::StringArray({ "Alpha.mvspreset", "Gamma.mvspreset" }));
    EXPECT_FALSE(beta.exists());
    Preset stored;
    // The name is stored inside the file as well, so a rename has to write the preset anew and not
    // just move the file.
    ASSERT_TRUE(rig.presets->load(presetFolder().getChildFile("Gamma.mvspreset"), stored));
    EXPECT_EQ(stored.name, "Gamma");
    EXPECT_EQ(list->getListBox().getModel()->getNumRows(), 2);
    prompts[1].answer(""); // blank: nothing
    EXPECT_EQ(presetFiles(presetFolder()), juce::StringArray({ "Alpha.mvspreset", "Gamma.mvspreset" }));

    // A rename whose write fails half-way keeps the old file whole and writes no new one.
    const auto gamma = presetFolder().getChildFile("Gamma.mvspreset");
    const auto gammaText = gamma.loadFileAsString();
    // Gamma has taken Beta's place as row 1.
    select(1);
    mvs::test::click(button("presetRename"));
    {
        mvs::test::ScopedFileSizeLimit limit(64);
        ASSERT_TRUE(limit.isActive());
        prompts.back().answer("Delta");
    }
    EXPECT_EQ(gamma.loadFileAsString(), gammaText);
    // Neither "Delta" nor a temporary file may be there: the old file goes only after the new one
    // is written in full.
    EXPECT_EQ(presetFiles(presetFolder()), juce::StringArray({ "Alpha.mvspreset", "Gamma.mvspreset" }));
}

TEST_F(PresetListFixture, RenamingTheCurrentPresetKeepsItCurrent)
{
    store("Other");
    const auto current = store("Current");
    ASSERT_TRUE(rig.session().loadPresetByName(current));
    makeList();
    // "Current" sorts before "Other" and is selected because the session has it loaded.
    ASSERT_EQ(list->getListBox().getSelectedRow(), 0);
    mvs::test::click(button("presetRename"));
    prompts.back().answer("Zeta");
    const auto renamed = presetFolder().getChildFile("Zeta.mvspreset");
    // The session has to be given the new path and name; with the old ones the preset would seem
    // to have lost its file.
    EXPECT_EQ(rig.session().currentPresetFile, renamed);
    EXPECT_EQ(rig.session().currentPresetName, "Zeta");
    // A rename changes nothing audible and must not mark the session as modified.
    EXPECT_FALSE(rig.session().isModified());
    EXPECT_EQ(list->getListBox().getSelectedRow(), 1); // sorted after "Other", still selected
    // The next "Salvar atual" starts from the new name.
    mvs::test::click(button("presetSaveCurrent"));
    EXPECT_EQ(prompts.back().initialName, "Zeta");
}

TEST_F(PresetListFixture, FilesDeletedOutsideWhileTheListIsOpen)
{
    const auto a = store("A");
    const auto b = store("B");
    store("C");
    makeList();
    // Deleted without telling the list, which goes on showing three rows.
    ASSERT_TRUE(a.deleteFile());
    ASSERT_TRUE(b.deleteFile());

    // Load: nothing loaded, the list rescanned.
    select(0);
    mvs::test::click(button("presetLoad"));
    EXPECT_EQ(loadedCalls, 0);
    EXPECT_EQ(rig.session().currentPresetName, "Init");
    EXPECT_EQ(list->getListBox().getModel()->getNumRows(), 1);

    // Rename of a file that went away after the prompt opened: nothing is written.
    store("B");
    list->refresh();
    select(0);
    mvs::test::click(button("presetRename"));
    ASSERT_TRUE(presetFolder().getChildFile("B.mvspreset").deleteFile());
    // The file disappeared between the question and the answer; writing "Novo" anyway would bring
    // a deleted preset back under another name.
    prompts.back().answer("Novo");
    EXPECT_EQ(presetFiles(presetFolder()), juce::StringArray({ "C.mvspreset" }));
    EXPECT_EQ(list->getListBox().getModel()->getNumRows(), 1);
}

TEST_F(PresetListFixture, DeleteAsksFirstAndRemovesOnlyOnApagar)
{
    store("Keep");
    const auto doomed = store("Meu Som");
    // The preset to delete is also the current one, which puts the selection on it and shows at
    // the end what deleting does to the session.
    ASSERT_TRUE(rig.session().loadPresetByName(doomed));
    makeList();
    mvs::test::OnDesktop shown(*list);
    ASSERT_EQ(list->getListBox().getSelectedRow(), 1);

    mvs::test::click(button("presetDelete"));
    ASSERT_TRUE(mvs::test::waitForAlert());
    auto* alert = mvs::test::currentAlert();
    EXPECT_EQ(alert->getName(), "Apagar preset");
    EXPECT_EQ(alert->getDescription(), "Apagar preset. Apagar \"Meu Som\"?"); // title, then the message
    EXPECT_EQ(mvs::test::alertButtons(*alert), juce::StringArray({ "Apagar", "Cancelar" }));
    EXPECT_TRUE(doomed.existsAsFile()); // nothing before the answer
    mvs::test::writePng(alert->createComponentSnapshot(alert->getLocalBounds()), "preset-delete-confirmation");
    ASSERT_TRUE(mvs::test::answerAlert("Cancelar"));
    EXPECT_TRUE(doomed.existsAsFile());

    mvs::test::click(button("presetDelete"));
    ASSERT_TRUE(mvs::test::waitForAlert());
    ASSERT_TRUE(mvs::test::answerAlert("Apagar"));
    // Cancelling above kept the file, so it is the button "Apagar" alone that removes it.
    EXPECT_FALSE(doomed.exists());
    EXPECT_EQ(presetFiles(presetFolder()), juce::StringArray({ "Keep.mvspreset" }));
    EXPECT_EQ(list->getListBox().getModel()->getNumRows(), 1);
    // What plays and its name stay.
    EXPECT_EQ(rig.session().currentPresetName, "Meu Som");
    EXPECT_EQ(rig.session().currentPresetFile, doomed);
}

// Leaves two questions open at once, the alert and the name prompt, and destroys the list before
// either is answered.
TEST_F(PresetListFixture, AnswerAfterThePanelWentAwayDoesNothing)
{
    const auto a = store("A");
    makeList();
    mvs::test::OnDesktop shown(*list);
    select(0);
    mvs::test::click(button("presetDelete"));
    ASSERT_TRUE(mvs::test::waitForAlert());
    mvs::test::click(button("presetRename"));
    ASSERT_EQ(prompts.size(), 1u);
    list->removeFromDesktop();
    list.reset();

    // Both callbacks outlive the list. They must notice that it is gone, so the file is neither
    // renamed nor deleted.
    prompts[0].answer("B");
    ASSERT_TRUE(mvs::test::answerAlert("Apagar"));
    EXPECT_TRUE(a.existsAsFile());
    EXPECT_EQ(presetFiles(presetFolder()), juce::StringArray({ "A.mvspreset" }));
}

TEST_F(PresetListFixture, RowsShowNumberNameAndDetailWith129thOnwardsDimmed)
{
    // 130 presets give two rows beyond the 128 that a program change can reach. Only the first has
    // a description, for the detail text.
    for (int i = 0; i < 130; ++i)
        store("Som " + juce::String(i).paddedLeft('0', 3), i == 0 ? "Piano + Cordas" : "");
    makeList();
    auto& box = list->getListBox();
    EXPECT_EQ(box.getModel()->getNumRows(), 130);

    // Paints a single row through the model onto a transparent image, without the list box. What
    // the row does not paint stays transparent, which the check of a row past the end uses.
    const auto rowImage = [&](int row, bool selected)
    {
        juce::Image image(juce::Image::ARGB, 600, 40, true);
        juce::Graphics g(image);
        box.getModel()->paintListBoxItem(row, g, 600, 40, selected);
        return image;
    };
    // The column of the row's number, from x = 8 to 34.
    const auto number = juce::Rectangle<int>(8, 0, 26, 40);
    const auto even = rowImage(0, false);
    // The point at y = 2 lies near the top edge, clear of the text, so it gives the plain
    // background. Even and odd rows take turns in colour.
    EXPECT_LE(mvs::test::colourDistance(even.getPixelAt(300, 2), mvs::theme::surface), 1);
    EXPECT_GT(mvs::test::countPixels(even, number, mvs::theme::textMuted, 40), 5);
    const auto odd = rowImage(1, false);
    EXPECT_LE(mvs::test::colourDistance(odd.getPixelAt(300, 2), mvs::theme::fillDark), 1);
    const auto selected = rowImage(2, true);
    // The expected colour keeps its alpha of 0x59, 89 of 255 or about 35 %, because nothing opaque
    // lies below it in the transparent image.
    EXPECT_LE(mvs::test::colourDistance(selected.getPixelAt(590, 2), juce::Colour(mvs::theme::accent.withAlpha((juce::uint8) 0x59))), 2);

    // Row 128 (the 129th) shows a dimmed "-": far less ink than a number, and fainter.
    const auto last = rowImage(128, false);
    // Row 128 is even like row 0, so both are measured against the same background. The dash gets
    // the lower threshold of 10, as it is too faint for the 30 used on the number.
    const auto numberInk = mvs::test::inkBounds(even.getClippedImage(number), mvs::theme::surface, 30);
    const auto dashInk = mvs::test::inkBounds(last.getClippedImage(number), mvs::theme::surface, 10);
    EXPECT_FALSE(dashInk.isEmpty());
    EXPECT_LT(dashInk.getHeight(), 4);
    EXPECT_GT(numberInk.getHeight(), 6);
    EXPECT_EQ(mvs::test::countPixels(last, number, mvs::theme::textMuted, 20), 0);
    // Rows are counted from 0, so 130 is one past the last: the model must paint nothing instead
    // of reading beyond its entries.
    EXPECT_TRUE(mvs::test::inkBounds(rowImage(130, false), juce::Colours::transparentBlack, 0).isEmpty());

    rig.session().loadPresetByName(rig.presets->entries()[0].file);
    list->refresh();
    mvs::test::writeOverlaySnapshot(*list, "PRESETS", 1536, 1024, "preset-list-1536x1024");
    mvs::test::writeOverlaySnapshot(*list, "PRESETS", 800, 520, "preset-list-800x520");
}

// The panel with the save form as its prompt, wired the way the main screen wires them.
TEST_F(PresetListFixture, SaveFormAsTheNamePrompt)
{
    makeList();
    mvs::SavePresetComponent form;
    form.setSize(952, 580);
    // Holds the list's callback between the question and the form's answer, since the form itself
    // knows nothing of the list.
    std::function<void(const juce::String&, const juce::String&)> pending;
    // Replaces the recorder set by makeList: the request now opens the form instead of waiting for
    // the test.
    list->onAskName = [&](const juce::String& title, const juce::String& initialName, PresetListComponent::NameCallback onOk)
    {
        // The form delivers a name and a description, but the list wants the name only, so the
        // second is dropped here.
        pending = [onOk](const juce::String& name, const juce::String&) { onOk(name); };
        form.reset(initialName, {}, false, "OK");
        // Recorded just to count the request; the answer is left null because it comes through the
        // form.
        prompts.push_back({ title, initialName, nullptr });
    };
    form.onSave = [&](const juce::String& name, const juce::String& description)
    {
        // Nothing is waiting until the list has asked, and calling an empty std::function would
        // throw.
        if (pending)
            pending(name, description);
    };

    mvs::test::click(button("presetSaveCurrent"));
    ASSERT_EQ(prompts.size(), 1u);
    // Typed with blanks around it, while the file expected below has none.
    form.getNameEditor().setText("  Pelo Formulario ", true);
    form.getNameEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); // description hidden: submits
    mvs::test::pumpMessagesFor(10);
    EXPECT_TRUE(presetFolder().getChildFile("Pelo Formulario.mvspreset").existsAsFile());
    mvs::test::writeOverlaySnapshot(form, "SALVAR PRESET", 1536, 1024, "save-preset-1536x1024");
}
