/*
 * Checks the library panel in three steps: layout, folder chips and texts as plain functions, then
 * the whole panel on a library stored in a temporary folder. LibraryPanelFixture writes instrument
 * files, imports them through LibraryManager and builds a panel that reports loads, auditions and
 * library changes into the fixture's members. ScriptedFileAccess keeps each chooser request until
 * the test answers it, so cancelled and late answers can be played through. Results are read from
 * the panel's lists and texts, from painted pixels, and from the library file opened again.
 */
#include "ui/screen/library/LibraryFolderChips.h"
#include "ui/screen/library/LibraryPanel.h"
#include "ui/screen/library/LibraryPanelLayout.h"

#include "LibraryTestSupport.h"
#include "ScreenTestSupport.h"
#include "support/ScopedBookmarkResolver.h"
#include "support/ScopedThemeLookAndFeel.h"
#include "support/SyntheticPointer.h"

#include <gtest/gtest.h>

namespace
{
using mvs::LibraryPanel;
using mvs::LibraryPanelLayout;
using juce::Rectangle;

// JUCE's String constructor for a plain char pointer expects ASCII, so text with escaped UTF-8
// bytes has to come through here.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// ---------------------------------------------------------------------------------------------
// Layout and chips as plain calculations

TEST(LibraryPanelLayout, WideNarrowAndShortPanels)
{
    // 952 x 520: the library overlay's panel below the browser's strip and hint.
    auto l = LibraryPanelLayout::compute(952, 520, true, true);
    EXPECT_FALSE(l.narrow);
    EXPECT_FALSE(l.shortPanel);
    // An 8 px margin leaves 952 - 16 = 936. Going down, the status ends at 28, then come a gap of
    // 4, the chips from 32 to 68, a gap of 6, and the search field from 74 to 100.
    EXPECT_EQ(l.status, Rectangle<int>(8, 8, 936, 20));
    EXPECT_EQ(l.chips, Rectangle<int>(8, 32, 936, 36));
    EXPECT_EQ(l.search, Rectangle<int>(8, 74, 936, 26));
    // The lists share 936 less a gap of 6, 465 each. They fill the height between the search field
    // and the buttons: from 100 + 6 = 106 to 482 - 6 = 476.
    EXPECT_EQ(l.files, Rectangle<int>(8, 106, 465, 370));
    EXPECT_EQ(l.instruments, Rectangle<int>(479, 106, 465, 370));
    // The button row sits on the bottom margin: 520 - 8 - 30 = 482.
    EXPECT_EQ(l.importFiles, Rectangle<int>(8, 482, 150, 30));
    EXPECT_EQ(l.importFolder, Rectangle<int>(164, 482, 130, 30));
    EXPECT_EQ(l.removeFile, Rectangle<int>(300, 482, 130, 30));
    EXPECT_EQ(l.removeFolder, Rectangle<int>(436, 482, 125, 30));
    EXPECT_EQ(l.load, Rectangle<int>(567, 482, 150, 30));
    EXPECT_EQ(l.listen, Rectangle<int>(864, 482, 80, 30));
    // The info line takes what is left between the load button, ending at 717, and the listen
    // button at 864: it starts 18 after the first and stops 6 before the second, which gives 858 -
    // 735 = 123.
    EXPECT_EQ(l.info, Rectangle<int>(735, 482, 123, 30));
    EXPECT_EQ(l.chipHeight, 28);
    EXPECT_EQ(l.chipMinWidth, 56);

    // Without folders the search field moves up.
    l = LibraryPanelLayout::compute(952, 520, true, false);
    // The chips' 36 px and their gap of 6 go to the lists: the search field rises from 74 to 32
    // and the lists grow from 370 to 412.
    EXPECT_TRUE(l.chips.isEmpty());
    EXPECT_EQ(l.search, Rectangle<int>(8, 32, 936, 26));
    EXPECT_EQ(l.files, Rectangle<int>(8, 64, 465, 412));

    // 500 x 700: three rows of two buttons, chips 34 high, no info line.
    l = LibraryPanelLayout::compute(500, 700, true, true);
    EXPECT_TRUE(l.narrow);
    EXPECT_EQ(l.chipHeight, 34);
    EXPECT_EQ(l.chipMinWidth, 64);
    // The rows are stacked from the bottom, 40 high and 6 apart: 700 - 8 - 40 = 652, then 606 and
    // 560. Each button takes half of 484 less the gap, which is 239.
    EXPECT_EQ(l.load, Rectangle<int>(8, 652, 239, 40));
    EXPECT_EQ(l.removeFile, Rectangle<int>(253, 652, 239, 40));
    EXPECT_EQ(l.importFiles, Rectangle<int>(8, 606, 239, 40));
    EXPECT_EQ(l.importFolder, Rectangle<int>(253, 606, 239, 40));
    EXPECT_EQ(l.listen, Rectangle<int>(8, 560, 239, 40));
    EXPECT_EQ(l.removeFolder, Rectangle<int>(253, 560, 239, 40));
    EXPECT_TRUE(l.info.isEmpty());
    // The chip area is 8 px higher than a chip, 34 + 8 = 42 here and 28 + 8 = 36 in the wide form.
    EXPECT_EQ(l.chips, Rectangle<int>(8, 32, 484, 42));
    EXPECT_EQ(l.search, Rectangle<int>(8, 80, 484, 26));
    EXPECT_EQ(l.files, Rectangle<int>(8, 112, 239, 442));
    EXPECT_EQ(l.instruments, Rectangle<int>(253, 112, 239, 442));

    // Short: a 16 px status line and a 2 px gap.
    l = LibraryPanelLayout::compute(952, 400, true, false);
    EXPECT_TRUE(l.shortPanel);
    EXPECT_EQ(l.status, Rectangle<int>(8, 8, 936, 16));
    // The shorter status line brings the search field to 8 + 16 + 2 = 26, against 8 + 20 + 4 = 32
    // in a taller panel without chips.
    EXPECT_EQ(l.search, Rectangle<int>(8, 26, 936, 26));

    // Nothing overlaps or goes negative in a panel too small for its parts.
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 30, 30 }, { 519, 60 }, { 900, 20 } })
    {
        l = LibraryPanelLayout::compute(w, h, true, true);
        for (const auto& r : { l.status, l.chips, l.search, l.files, l.instruments, l.importFiles, l.importFolder,
                               l.removeFile, l.removeFolder, l.load, l.listen, l.info })
        {
            EXPECT_GE(r.getWidth(), 0) << w << "x" << h;
            EXPECT_GE(r.getHeight(), 0) << w << "x" << h;
            // The limit never falls below 8: with a height of 0, h - 8 would be negative although
            // an empty rectangle may still stand at the top margin.
            EXPECT_LE(r.getBottom(), juce::jmax(8, h - 8)) << w << "x" << h;
        }
    }
}

TEST(LibraryPanelLayout, ChipsTakeTheirTextPlusPaddingAndTheStripFillsTheViewport)
{
    // The arguments are the text widths, the chip height, the smallest chip width and the viewport
    // width.
    const auto placed = LibraryPanelLayout::placeChips({ 10, 60, 40 }, 28, 56, 400);
    ASSERT_EQ(placed.chips.size(), 3u);
    EXPECT_EQ(placed.chips[0], Rectangle<int>(0, 0, 56, 28)); // 10 + 24 is below the minimum
    EXPECT_EQ(placed.chips[1], Rectangle<int>(62, 0, 84, 28));
    EXPECT_EQ(placed.chips[2], Rectangle<int>(152, 0, 64, 28));
    // The last chip ends at 152 + 64 = 216, so here the viewport's 400 decides the strip's width.
    EXPECT_EQ(placed.stripWidth, 400);
    // Each chip is 200 + 24 = 224 wide and the gap after the last one counts too: 2 * (224 + 6) =
    // 460, which is more than the viewport.
    EXPECT_EQ(LibraryPanelLayout::placeChips({ 200, 200 }, 34, 64, 300).stripWidth, 460);
}

TEST(LibraryFolderChips, OneLevelNavigatorWithBackChipAndSingleRoot)
{
    using Chip = mvs::LibraryFolderChip;
    const auto back = mvs::libraryBackChipPrefix();
    EXPECT_EQ(back, utf8("\xe2\x97\x80  "));

    // A chip is written as its label, the folder a click on it selects, and whether it is lit; an
    // empty folder stands for the whole library. The last field is the selection after the call,
    // which may differ from the one passed in.
    struct Case
    {
        juce::StringArray folders;
        juce::String selected;
        std::vector<Chip> chips;
        juce::String selectedAfter;
    };
    // Folders are given as full paths, and the parent of a sub-folder is in the list as well.
    const juce::StringArray singleRoot { "Pianos", "Pianos/Armario", "Pianos/Cauda" };
    const juce::StringArray twoRoots { "Cordas", "Pianos", "Pianos/Cauda", "Pianos/Cauda/Steinway" };
    const Case cases[] = {
        { {}, {}, { { "Todos", {}, true } }, {} },
        // A single root stands for all folders; its sub-folders follow.
        { singleRoot, {}, { { "Pianos", {}, true }, { "Armario", "Pianos/Armario", false }, { "Cauda", "Pianos/Cauda", false } }, {} },
        // Its sub-folder: only the back chip, which returns to the root's view (all).
        { singleRoot, "Pianos/Cauda", { { back + "Cauda", {}, true } }, "Pianos/Cauda" },
        { twoRoots, {}, { { "Todos", {}, true }, { "Cordas", "Cordas", false }, { "Pianos", "Pianos", false } }, {} },
        { twoRoots, "Pianos", { { back + "Pianos", {}, true }, { "Cauda", "Pianos/Cauda", false } }, "Pianos" },
        { twoRoots, "Pianos/Cauda", { { back + "Cauda", "Pianos", true }, { "Steinway", "Pianos/Cauda/Steinway", false } }, "Pianos/Cauda" },
        // A folder that is gone, or differs only in case, falls back to all folders.
        { twoRoots, "Metais", { { "Todos", {}, true }, { "Cordas", "Cordas", false }, { "Pianos", "Pianos", false } }, {} },
        { twoRoots, "pianos", { { "Todos", {}, true }, { "Cordas", "Cordas", false }, { "Pianos", "Pianos", false } }, {} },
    };
    for (const auto& c : cases)
    {
        // The selection is passed by reference and corrected by the call, so each case works on a
        // copy. "Metais", which is not in the list, comes back empty.
        auto selected = c.selected;
        const auto chips = mvs::buildLibraryFolderChips(c.folders, selected);
        EXPECT_EQ(selected, c.selectedAfter) << c.selected;
        // The sizes must agree before the loop uses one index for both lists.
        ASSERT_EQ(chips.size(), c.chips.size()) << c.folders.joinIntoString(",") << " / " << c.selected;
        for (size_t i = 0; i < chips.size(); ++i)
            EXPECT_EQ(chips[i], c.chips[i]) << c.selected << " chip " << i << ": " << chips[i].label;
    }
}

TEST(LibraryPanelTexts, StatusImportAndQuestionTexts)
{
    // Three spaces part the pieces of a status line, and the missing files are named only when
    // there are some.
    EXPECT_EQ(LibraryPanel::statusTextFor(37, 2, true, "Nota."), "37 arquivos  (2 n\xc3\xa3o encontrados)   -   Nota.");
    EXPECT_EQ(LibraryPanel::statusTextFor(0, 0, true, "Nota."), "0 arquivos   -   Nota.");
    // Without the note the count alone is not worth a line: the text is empty unless something is
    // missing.
    EXPECT_EQ(LibraryPanel::statusTextFor(37, 0, false, "Nota."), "");
    EXPECT_EQ(LibraryPanel::statusTextFor(37, 1, false, "Nota."), "37 arquivos  (1 n\xc3\xa3o encontrado)");

    // The counts stay in the plural form even for 1, unlike the missing files and the question
    // below.
    EXPECT_EQ(LibraryPanel::folderImportText(3, 1, 2, {}), "3 adicionados, 1 atualizados, 2 ignorados");
    EXPECT_EQ(LibraryPanel::folderImportText(0, 0, 1, { "a.sf2: x", "b.sfz: y" }),
              "0 adicionados, 0 atualizados, 1 ignorados   a.sf2: x   b.sfz: y");

    // With one entry the whole sentence is singular, "1 timbre sai"; the call with 3 checks the
    // plural form.
    EXPECT_EQ(LibraryPanel::removeFolderQuestion("Pianos/Cauda", 1),
              utf8("Tirar da biblioteca a pasta \"Pianos/Cauda\" e tudo abaixo dela?\n\n1 timbre sai da lista. Os "
                   "arquivos continuam onde est\xc3\xa3o no seu computador; d\xc3\xa1 para import\xc3\xa1-los de novo "
                   "quando quiser."));
    EXPECT_TRUE(LibraryPanel::removeFolderQuestion("Pianos", 3).contains("\n\n3 timbres saem da lista. Os arquivos"));

    // The second number is padded to three digits, so 5 becomes 005, but a longer one such as 1234
    // is not cut. With false as the first argument the numbers are left out.
    EXPECT_EQ(LibraryPanel::instrumentRowText(true, 0, 5, "Grand"), "0:005  Grand");
    EXPECT_EQ(LibraryPanel::instrumentRowText(true, 128, 1234, "Kit"), "128:1234  Kit");
    EXPECT_EQ(LibraryPanel::instrumentRowText(false, 0, 5, "Grand"), "Grand");
    EXPECT_EQ(LibraryPanel::fileCountText(true, 12), "12 presets  SF2");
    EXPECT_EQ(LibraryPanel::fileCountText(false, 1), "1  SFZ");
}

// ---------------------------------------------------------------------------------------------
// The panel on a real library file

struct LibraryPanelFixture : ::testing::Test
{
    // One call of onLoad or onAudition with its arguments, kept so that a test can look at it
    // later.
    struct Call
    {
        mvs::FileReference file;
        int presetIndex;
        juce::String name;
    };

    mvs::test::ScopedThemeLookAndFeel lookAndFeel;
    mvs::test::TempFolder folder;
    // The initialiser calls libraryFile(), which uses folder, so folder has to be declared before
    // this member.
    std::unique_ptr<mvs::LibraryManager> library = std::make_unique<mvs::LibraryManager>(libraryFile());
    mvs::test::ScriptedFileAccess access;
    std::unique_ptr<LibraryPanel> panel;
    std::vector<Call> loads, auditions;
    // Counts the calls of onLibraryChanged, which the tests use to tell one report per action from
    // none.
    int libraryChanges = 0;

    juce::File libraryFile() const { return folder.child("library.json"); }

    void TearDown() override
    {
        // Closes boxes that a test has left open, with 0 as their result. The pump after it lets
        // their callbacks run while the panel still exists.
        while (auto* alert = mvs::test::currentAlert())
            alert->exitModalState(0);
        mvs::test::pumpMessagesFor(10);
        panel.reset();
    }

    juce::File soundFont(const juce::String& relativePath, const std::vector<std::string>& presets)
    {
        return mvs::test::writeSoundFont(folder.child("disk").getChildFile(relativePath), presets);
    }

    // Imports straight through the library, saves, and reads the file back as the program
    // would at its next start.
    void importAndReload(const juce::Array<juce::File>& files, const juce::String& libraryFolder = {})
    {
        for (const auto& f : files)
            library->importFile(mvs::FileReference(f), libraryFolder);
        ASSERT_TRUE(library->save());
        // The old manager is destroyed here. A panel made earlier was built on it, so makePanel
        // has to be called again before that panel is used.
        library = std::make_unique<mvs::LibraryManager>(libraryFile());
    }

    void makePanel(int width = 952, int height = 520)
    {
        // A panel from an earlier call is replaced, which some tests use to pick up a new library
        // or another setting of the file access.
        panel = std::make_unique<LibraryPanel>(*library, access);
        panel->setSize(width, height);
        panel->setVisible(true);
        panel->onLoad = [this](const mvs::FileReference& f, int index, const juce::String& name)
        { loads.push_back({ f, index, name }); };
        panel->onAudition = [this](const mvs::FileReference& f, int index, const juce::String& name)
        { auditions.push_back({ f, index, name }); };
        panel->onLibraryChanged = [this] { ++libraryChanges; };
        panel->refresh(); // as the owner does before it shows the library
    }

    juce::Button& button(const char* id) { return *mvs::test::findById<juce::Button>(*panel, id); }

    // As typing does: the editor reports the change through a posted message.
    void type(const juce::String& text)
    {
        panel->getSearchBox().setText(text, true);
        mvs::test::drainMessages();
    }

    // Turns the filtered ids into names in the order shown. An id whose entry is no longer in the
    // library adds nothing, so the result can be shorter than the list of ids.
    juce::StringArray shownNames()
    {
        juce::StringArray names;
        for (const auto& id : panel->getFilteredIds())
            for (const auto& e : library->entries)
                if (e.id == id)
                    names.add(e.name);
        return names;
    }

    // Looks the button up on every call, since the set of chips changes with the selected folder.
    // The result is null when no chip has this label.
    juce::Button* chip(const juce::String& label)
    {
        auto* strip = mvs::test::findById<juce::Viewport>(*panel, "libraryChips");
        return strip != nullptr ? mvs::test::findButtonWithText(*strip->getViewedComponent(), label) : nullptr;
    }

    // Opens the file with a manager of its own, so it counts what was saved and not what the
    // panel's library holds in memory.
    int storedEntries() const { return static_cast<int>(mvs::LibraryManager(libraryFile()).entries.size()); }
};

TEST_F(LibraryPanelFixture, SearchIgnoresCaseAndAccentsThroughTheLibrary)
{
    // The literal with the accented capital is split because a hex escape takes in every hex digit
    // that follows, and the next letter, c, is one.
    importAndReload({ soundFont(utf8("Caf\xc3\xa9 Piano.sf2"), { "Concert Grand" }),
                      soundFont("piano suave.sf2", { "Soft" }),
                      soundFont("Strings Ensemble.sf2", { "Cellos", utf8("Violinos \xc3\x81" "cidos").toStdString() }),
                      soundFont("Orgao.sf2", { "Drawbars" }) });
    makePanel();

    struct Case
    {
        juce::String query;
        juce::StringArray expected;
    };
    const auto cafe = utf8("Caf\xc3\xa9 Piano");
    // The expected names are in the order of the list. "piano suave" stands between "Orgao" and
    // "Strings Ensemble", so upper and lower case play no part in the sorting.
    const Case cases[] = {
        { "", { cafe, "Orgao", "piano suave", "Strings Ensemble" } },
        { "cafe", { cafe } },
        { utf8("CAF\xc3\x89"), { cafe } },
        { "PIANO", { cafe, "piano suave" } },
        { "   suave  ", { "piano suave" } },
        { "violino", { "Strings Ensemble" } }, // only an instrument inside the file has it
        { utf8("\xc3\xa1" "cido"), { "Strings Ensemble" } },
        { "orgao.sf2", { "Orgao" } }, // the file name
        { "xyz", {} },
        // Only accents or symbols: nothing matches and nothing breaks.
        { utf8("\xc2\xb4~^"), {} },
        { "%$#@!", {} },
        { utf8("\xc3\xa3\xc3\xa9"), {} },
    };
    for (const auto& c : cases)
    {
        type(c.query);
        EXPECT_EQ(shownNames(), c.expected) << c.query;
        // The list's model must agree with the ids, or rows would be drawn for entries that were
        // filtered out.
        EXPECT_EQ(panel->getFilesList().getModel()->getNumRows(), c.expected.size()) << c.query;
    }
}

TEST_F(LibraryPanelFixture, FolderChipsFilterTheListAndNavigateOneLevel)
{
    const auto disk = folder.child("disk");
    soundFont("Pianos/Cauda/Steinway.sf2", { "D" });
    soundFont("Pianos/Armario/Upright.sf2", { "U" });
    soundFont("Pianos/Rhodes.sf2", { "R" });
    // The imported folder's own name starts the stored path: the files come under "Pianos",
    // "Pianos/Cauda" and "Pianos/Armario".
    library->importFolder(disk.getChildFile("Pianos"));
    library->save();
    makePanel();

    EXPECT_EQ(panel->getChipLabels(), juce::StringArray({ "Pianos", "Armario", "Cauda" }));
    EXPECT_EQ(shownNames().size(), 3);
    // With no folder selected there is nothing to remove, so the button is off even though the
    // single root's chip is lit.
    EXPECT_FALSE(button("libraryRemoveFolder").isEnabled());

    mvs::test::click(*chip("Cauda"));
    EXPECT_EQ(panel->getSelectedFolder(), "Pianos/Cauda");
    EXPECT_EQ(panel->getChipLabels(), juce::StringArray({ mvs::libraryBackChipPrefix() + "Cauda" }));
    EXPECT_TRUE(chip(mvs::libraryBackChipPrefix() + "Cauda")->getToggleState());
    EXPECT_EQ(shownNames(), juce::StringArray({ "Steinway" }));
    EXPECT_TRUE(button("libraryRemoveFolder").isEnabled());

    // The filter survives a search and the search survives the filter.
    type("rhodes");
    // Both filters apply together: Rhodes matches the search but lies outside "Pianos/Cauda".
    EXPECT_TRUE(shownNames().isEmpty());
    type("");
    mvs::test::click(*chip(mvs::libraryBackChipPrefix() + "Cauda"));
    // With one root, going back from its sub-folder selects the empty folder and not "Pianos",
    // because the root's chip already stands for the whole library.
    EXPECT_EQ(panel->getSelectedFolder(), "");
    EXPECT_EQ(panel->getChipLabels(), juce::StringArray({ "Pianos", "Armario", "Cauda" }));
    EXPECT_FALSE(button("libraryRemoveFolder").isEnabled());

    // A second root: "Todos" leads, and the back chip of a sub-folder goes to its parent.
    soundFont("Cordas/Violino.sf2", { "V" });
    library->importFolder(disk.getChildFile("Cordas"));
    panel->refresh();
    EXPECT_EQ(panel->getChipLabels(), juce::StringArray({ "Todos", "Cordas", "Pianos" }));
    mvs::test::click(*chip("Pianos"));
    EXPECT_EQ(panel->getChipLabels(), juce::StringArray(mvs::libraryBackChipPrefix() + "Pianos", "Armario", "Cauda"));
    EXPECT_EQ(shownNames().size(), 3);
    mvs::test::click(*chip("Cauda"));
    mvs::test::click(*chip(mvs::libraryBackChipPrefix() + "Cauda"));
    // The same step with two roots ends at "Pianos", which is now a view of its own beside
    // "Cordas".
    EXPECT_EQ(panel->getSelectedFolder(), "Pianos");

    // The chips sit side by side in a strip that scrolls when they do not fit.
    auto* viewport = mvs::test::findById<juce::Viewport>(*panel, "libraryChips");
    ASSERT_TRUE(viewport->isVisible());
    EXPECT_EQ(viewport->getBounds(), Rectangle<int>(8, 32, 936, 36));
    const auto* first = chip(mvs::libraryBackChipPrefix() + "Pianos");
    const auto* second = chip("Armario");
    EXPECT_EQ(first->getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(first->getHeight(), 28);
    EXPECT_EQ(second->getX(), first->getRight() + 6);
    EXPECT_FALSE(second->getWantsKeyboardFocus());
    // The three chips need less than the viewport's width, so the strip is widened to it and there
    // is nothing to scroll.
    EXPECT_EQ(viewport->getViewedComponent()->getWidth(), viewport->getWidth());
}

TEST_F(LibraryPanelFixture, StatusLineCountsFilesAndMissingOnesAsTheHeightAllows)
{
    makePanel();
    // An empty library: no chips, empty lists, the count and the storage note.
    EXPECT_EQ(panel->getStatusText(), juce::String("0 arquivos   -   ") + mvs::test::ScriptedFileAccess::note);
    EXPECT_FALSE(mvs::test::findById<juce::Component>(*panel, "libraryChips")->isVisible());
    EXPECT_EQ(panel->getFilesList().getModel()->getNumRows(), 0);

    const auto gone = soundFont("Gone.sf2", { "G" });
    importAndReload({ soundFont("A.sf2", { "A" }), soundFont("B.sf2", { "B" }), gone });
    // Removing the file on disk changes nothing in the library by itself; the refresh after it
    // sets the entry's missing flag.
    ASSERT_TRUE(gone.deleteFile());
    library->refresh(); // as the program does at start
    makePanel();
    EXPECT_EQ(panel->getStatusText(),
              utf8("3 arquivos  (1 n\xc3\xa3o encontrado)   -   ") + mvs::test::ScriptedFileAccess::note);

    // Lower than 480: counts only, and only while something is missing.
    panel->setSize(952, 479);
    panel->refresh();
    EXPECT_EQ(panel->getStatusText(), "3 arquivos  (1 n\xc3\xa3o encontrado)");
    EXPECT_TRUE(mvs::test::findById<juce::Component>(*panel, "libraryStatus")->isVisible());
    for (const auto& e : library->entries)
        if (e.missing)
        {
            // The loop has to end right after the removal, which changes the vector it is walking
            // through.
            library->removeById(e.id);
            break;
        }
    ASSERT_EQ(library->entries.size(), 2u);
    ASSERT_FALSE(library->entries[0].missing || library->entries[1].missing);
    panel->refresh();
    EXPECT_EQ(panel->getStatusText(), "");
    EXPECT_FALSE(mvs::test::findById<juce::Component>(*panel, "libraryStatus")->isVisible());
    // With neither status line nor chips the search field moves up to the top margin.
    EXPECT_EQ(mvs::test::findById<juce::Component>(*panel, "librarySearch")->getY(), 8);
}

TEST_F(LibraryPanelFixture, SelectingAFileSelectsItsFirstInstrumentAndLightsTheLoadButton)
{
    importAndReload({ soundFont("Multi.sf2", { "One", "Two", "Three" }) });
    // An entry with no instruments, put straight into the library's vector. It comes after
    // "Multi", so it is row 1.
    auto empty = mvs::test::makeEntry("Vazio", {}, 0);
    library->entries.push_back(empty);
    makePanel();

    auto& load = button("libraryLoad");
    // Until an instrument is selected the load button has the plain panel colours.
    EXPECT_EQ(load.findColour(juce::TextButton::buttonColourId), mvs::theme::panel);
    EXPECT_EQ(load.findColour(juce::TextButton::textColourOffId), mvs::theme::textDim);

    panel->getFilesList().selectRow(0);
    EXPECT_EQ(panel->getSelectedEntryId(), library->entries[0].id);
    // Choosing the file alone is enough to load: its first instrument is selected with it.
    EXPECT_EQ(panel->getSelectedInstrumentRow(), 0);
    EXPECT_EQ(panel->getInstrumentsList().getModel()->getNumRows(), 3);
    EXPECT_EQ(load.findColour(juce::TextButton::buttonColourId), juce::Colour(0xD935E26A));
    EXPECT_EQ(load.findColour(juce::TextButton::textColourOffId), juce::Colour(0xD9000000));
    EXPECT_TRUE(load.isEnabled());

    panel->getInstrumentsList().selectRow(2);
    mvs::test::click(load);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].file, library->entries[0].file);
    // The index given to onLoad is the instrument's place in the file, so row 2 is the third
    // preset.
    EXPECT_EQ(loads[0].presetIndex, 2);
    EXPECT_EQ(loads[0].name, "Three");

    // A file without instruments: nothing to load, the button goes back to the panel colour.
    panel->getFilesList().selectRow(1);
    EXPECT_EQ(panel->getSelectedInstrumentRow(), -1);
    EXPECT_EQ(load.findColour(juce::TextButton::buttonColourId), mvs::theme::panel);
    mvs::test::click(load);
    mvs::test::click(button("libraryListen"));
    // The count is still the one from before: neither button may report anything without a
    // selected instrument.
    EXPECT_EQ(loads.size(), 1u);
    EXPECT_TRUE(auditions.empty());
}

TEST_F(LibraryPanelFixture, DoubleClicksLoadAndTheRowsShowNamesAndCounts)
{
    importAndReload({ soundFont("Multi.sf2", { "One", "Two" }), soundFont("Solo.sf2", { "Only" }) });
    makePanel(440, 360);
    mvs::test::SyntheticPointer pointer(*panel);
    // Two clicks 80 ms apart at one place make a double click; a second's gap keeps them apart.
    const auto doubleClick = [&pointer](juce::Point<float> p)
    {
        // The long gap before the first press keeps it apart from any earlier click. With 40 ms
        // before each of the next three events, the two presses are 80 ms apart.
        pointer.eventGapMs = 1000;
        pointer.down(p);
        pointer.eventGapMs = 40;
        pointer.up(p);
        pointer.down(p);
        pointer.up(p);
        pointer.eventGapMs = 1000;
    };
    const auto files = panel->getFilesList().getBounds().toFloat();
    const auto instruments = panel->getInstrumentsList().getBounds().toFloat();
    // Finds a row's middle in panel coordinates: for row 1 at 24 px a row, 24 + 12 = 36 below the
    // top of the list. It holds only while the list is not scrolled. File rows are 24 high and
    // instrument rows 22.
    const auto rowCentre = [](juce::Rectangle<float> list, int row, int height)
    { return juce::Point<float>(list.getCentreX(), list.getY() + static_cast<float>(row * height + height / 2)); };

    // A double click on a file loads its first instrument.
    doubleClick(rowCentre(files, 1, 24));
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].name, "Only");
    EXPECT_EQ(loads[0].presetIndex, 0);

    // A double click on an instrument loads that one.
    pointer.click(rowCentre(files, 0, 24));
    doubleClick(rowCentre(instruments, 1, 22));
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1].name, "Two");
    EXPECT_EQ(loads[1].presetIndex, 1);

    // A click on the row that is selected already chooses its first instrument again.
    pointer.click(rowCentre(files, 0, 24));
    // The double click left instrument row 1 selected, so a return to 0 shows that the click took
    // effect although the file's row did not change.
    EXPECT_EQ(panel->getSelectedInstrumentRow(), 0);

    const auto image = mvs::test::paintComponent(*panel);
    const auto rowTop = panel->getFilesList().getY();
    // The selected row is tinted blue, the other one plain; instrument rows are violet when chosen.
    EXPECT_LE(mvs::test::colourDistance(image.getPixelAt(files.getRight() - 130, rowTop + 3),
                                        mvs::test::over(mvs::theme::fillDark, juce::Colour(0x592F6BFF))), 4);
    // The same spot one row of 24 px further down, where the background must be exactly the plain
    // colour.
    EXPECT_EQ(image.getPixelAt(static_cast<int>(files.getRight()) - 130, rowTop + 24 + 3), juce::Colour(0xFF10151B));
}

TEST_F(LibraryPanelFixture, MissingFilesAreMarkedAndCanBeLoadedButNotHeard)
{
    const auto gone = soundFont("Perdido.sf2", { "P" });
    importAndReload({ gone });
    ASSERT_TRUE(gone.deleteFile());
    library->refresh();
    ASSERT_TRUE(library->entries[0].missing);
    makePanel();
    panel->getFilesList().selectRow(0);

    // Listening to a missing file is refused by the panel itself, so nothing reaches the owner.
    mvs::test::click(button("libraryListen"));
    EXPECT_TRUE(auditions.empty());
    mvs::test::click(button("libraryLoad"));
    ASSERT_EQ(loads.size(), 1u);
    // Loading is passed on with the stored path, which leaves it to the receiver to deal with the
    // missing file.
    EXPECT_EQ(loads[0].file.path, gone.getFullPathName());

    // Drawn red-orange behind the "! " marker.
    const auto image = mvs::test::paintComponent(*panel);
    // Only the first row is counted, so red-orange drawn elsewhere in the panel cannot make the
    // check pass.
    const auto row = panel->getFilesList().getBounds().withHeight(24);
    EXPECT_GT(mvs::test::countPixels(image, row, mvs::theme::redOrange, 40), 20);
}

TEST_F(LibraryPanelFixture, ImportingFilesSavesTheLibraryAndReportsProblems)
{
    makePanel();
    mvs::test::click(button("libraryImportFiles"));
    ASSERT_EQ(access.fileCallbacks.size(), 1u);

    // Cancelled: nothing changes.
    const auto statusBefore = panel->getStatusText();
    // An empty answer means the chooser was cancelled. The library is not even saved: its file has
    // not been created yet and must not appear now.
    ASSERT_TRUE(access.answerFiles(std::vector<mvs::FileAccess::PickedFile>()));
    EXPECT_EQ(panel->getStatusText(), statusBefore);
    EXPECT_FALSE(libraryFile().existsAsFile());
    EXPECT_EQ(libraryChanges, 0);

    const auto good = soundFont("Bom.sf2", { "Bom" });
    const auto sfz = mvs::test::writeSfz(folder.child("disk/Cordas.sfz"));
    const auto broken = mvs::test::writeBrokenInstrument(folder.child("disk/Quebrado.sf2"));
    mvs::test::click(button("libraryImportFiles"));
    ASSERT_TRUE(access.answerFiles(juce::Array<juce::File> { good, broken, sfz }));

    // One report for the whole batch, though three files were picked.
    EXPECT_EQ(libraryChanges, 1);
    // The broken file is left out while those before and after it are stored, so one failure does
    // not end the batch.
    EXPECT_EQ(storedEntries(), 2);
    EXPECT_EQ(shownNames(), juce::StringArray({ "Bom", "Cordas" }));
    EXPECT_TRUE(panel->getStatusText().startsWith("Quebrado.sf2: ")) << panel->getStatusText();
    EXPECT_FALSE(panel->getStatusText().contains("   ")) << "one problem, no separator";
    // Files picked one by one belong to no folder; only a folder import fills this field.
    for (const auto& e : library->entries)
        EXPECT_TRUE(e.folder.isEmpty());

    // The next refresh shows the counts again.
    panel->refresh();
    EXPECT_EQ(panel->getStatusText(), juce::String("2 arquivos   -   ") + mvs::test::ScriptedFileAccess::note);
}

TEST_F(LibraryPanelFixture, ImportingTheSharedTestDataFolderShowsCountsAndProblems)
{
    const auto testData = mvs::test::testDataDir();
    ASSERT_TRUE(testData.isDirectory()) << testData.getFullPathName();
    int instrumentFiles = 0;
    for (const auto& item : juce::RangedDirectoryIterator(testData, true, "*", juce::File::findFiles))
    {
        const auto ext = item.getFile().getFileExtension().toLowerCase();
        // Counts the files by the three instrument extensions in any case, as the import's
        // expected total.
        instrumentFiles += (ext == ".sf2" || ext == ".sf3" || ext == ".sfz") ? 1 : 0;
    }

    makePanel();
    mvs::test::click(button("libraryImportFolder"));
    ASSERT_TRUE(access.answerFolder(testData));

    // Every file reads; the compressed SoundFont is listed with its problem after the counts.
    EXPECT_EQ(panel->getStatusText(),
              juce::String(instrumentFiles) + " adicionados, 0 atualizados, 0 ignorados   "
                  + utf8("VintageDreamsWaves-v2.sf3: Formato n\xc3\xa3o suportado nesta vers\xc3\xa3o (ex.: SF3 com "
                         "samples comprimidos)."));
    const int added = instrumentFiles;
    // The number is fixed, so it has to be changed whenever an instrument file is added to or
    // taken from the shared folder.
    EXPECT_EQ(instrumentFiles, 51);
    // The compressed SoundFont is stored too, although its problem is reported: it counts as
    // added, not as ignored.
    EXPECT_EQ(storedEntries(), added);
    EXPECT_EQ(libraryChanges, 1);

    // The folder chips follow the folder tree: the imported folder is the single root.
    EXPECT_EQ(panel->getChipLabels()[0], "testdata");
    EXPECT_TRUE(panel->getChipLabels().contains("sfz-collection"));
    EXPECT_TRUE(panel->getChipLabels().contains("sf2-reference"));
    mvs::test::click(*chip("sf2-reference"));
    // Names leave out the extension, so files that differ only in it appear as equal names but
    // remain separate entries.
    EXPECT_EQ(shownNames(), juce::StringArray({ "VintageDreamsWaves-v2", "VintageDreamsWaves-v2" }));

    // Imported again: every file already known is updated, nothing is added.
    mvs::test::click(button("libraryImportFolder"));
    ASSERT_TRUE(access.answerFolder(testData));
    EXPECT_TRUE(panel->getStatusText().startsWith("0 adicionados, " + juce::String(added) + " atualizados, "))
        << panel->getStatusText();
    // Files already known are updated in place, so a second import must not make the library grow.
    EXPECT_EQ(storedEntries(), added);
}

TEST_F(LibraryPanelFixture, AFolderOfMoreThanTwoThousandFilesStopsAtTheLimitAndKeepsTheBrokenOnesOut)
{
    const auto big = folder.child("disk/Grande");
    // The template lies beside "Grande" and not in it, so the import does not meet it.
    const auto sample = soundFont("template.sf2", { "T" });
    for (int i = 0; i < 2500; ++i)
    {
        const auto target = big.getChildFile("Sub" + juce::String(i % 5)).getChildFile("f" + juce::String(i) + ".sf2");
        target.getParentDirectory().createDirectory();
        // Every tenth file, 250 of the 2500, cannot be read as an instrument.
        if (i % 10 == 3)
            mvs::test::writeBrokenInstrument(target);
        else
            ASSERT_TRUE(sample.copyFileTo(target));
    }
    makePanel();
    mvs::test::click(button("libraryImportFolder"));
    ASSERT_TRUE(access.answerFolder(big));

    const auto status = panel->getStatusText();
    // The counts end at the first run of three spaces; the problems follow after it.
    const auto counts = status.upToFirstOccurrenceOf("   ", false, false);
    const auto added = counts.getIntValue();
    const auto ignored = counts.fromFirstOccurrenceOf("atualizados, ", false, false).getIntValue();
    // Broken files use up the limit as well: those added and those ignored make 2000 together.
    EXPECT_EQ(added + ignored, 2000) << counts;
    // Which 2000 files are reached depends on the order of the search. About 200 of them should be
    // broken, and the bound of 100 leaves room for that.
    EXPECT_GT(ignored, 100) << counts;
    EXPECT_TRUE(status.fromFirstOccurrenceOf("   ", false, false).startsWith("Limite de 2000 arquivos por importacao atingido."))
        << status.substring(0, 200);
    EXPECT_EQ(storedEntries(), added);
    for (const auto& e : library->entries)
        EXPECT_TRUE(e.folder.startsWith("Grande/Sub")) << e.folder;

    // The panel stays usable on the big list.
    type("f1234");
    // The numbers end at 2499, so "f1234" fits one name at most. It is not a broken file but may
    // be among the 500 that were not reached.
    EXPECT_LE(shownNames().size(), 1);
    type("");
    EXPECT_EQ(static_cast<int>(panel->getFilteredIds().size()), added);
}

TEST_F(LibraryPanelFixture, AFullLibraryTurnsNewFilesAwayAndKeepsItsFile)
{
    // Fills the library to its limit directly, without any files on disk.
    for (int i = 0; i < mvs::LibraryManager::maxEntries; ++i)
        library->entries.push_back(mvs::test::makeEntry("Entry " + juce::String(i), "Big", 1));
    ASSERT_TRUE(library->save());
    const auto before = libraryFile().loadFileAsString();
    makePanel();
    EXPECT_EQ(panel->getFilteredIds().size(), 5000u);

    const auto extra = soundFont("Extra.sf2", { "X" });
    mvs::test::click(button("libraryImportFiles"));
    ASSERT_TRUE(access.answerFiles(juce::Array<juce::File> { extra }));
    EXPECT_EQ(panel->getStatusText(), "Extra.sf2: biblioteca cheia");
    EXPECT_EQ(storedEntries(), 5000);
    // The stored text must be the same to the last character: a refused file may not alter what is
    // there.
    EXPECT_EQ(libraryFile().loadFileAsString(), before);
}

TEST_F(LibraryPanelFixture, RemovingAFileNeedsNoQuestionAndKeepsTheRowNumber)
{
    importAndReload({ soundFont("A.sf2", { "A" }), soundFont("B.sf2", { "B" }), soundFont("C.sf2", { "C" }) });
    makePanel();
    panel->getFilesList().selectRow(1);
    mvs::test::click(button("libraryRemoveFile"));
    EXPECT_EQ(shownNames(), juce::StringArray({ "A", "C" }));
    // Row 1 was "B" and is now "C". The row number is kept, so there is still a selection and a
    // further click would remove the next file.
    EXPECT_EQ(panel->getFilesList().getSelectedRow(), 1);
    EXPECT_EQ(storedEntries(), 2);
    EXPECT_EQ(libraryChanges, 1);
    EXPECT_TRUE(folder.child("disk/B.sf2").existsAsFile()) << "the file on disk stays";

    panel->getFilesList().deselectAllRows();
    // Without a selected row the button does nothing.
    mvs::test::click(button("libraryRemoveFile"));
    EXPECT_EQ(storedEntries(), 2);
}

TEST_F(LibraryPanelFixture, RemovingAFolderAsksFirstAndOnlyYesRemoves)
{
    const auto disk = folder.child("disk");
    soundFont("Pianos/Cauda/Steinway.sf2", { "D" });
    soundFont("Pianos/Armario/Upright.sf2", { "U" });
    soundFont("Pianos/Armario/Spinet.sf2", { "S" });
    soundFont("Cordas/Violino.sf2", { "V" });
    library->importFolder(disk.getChildFile("Pianos"));
    library->importFolder(disk.getChildFile("Cordas"));
    library->save();
    makePanel();
    mvs::test::OnDesktop shown(*panel);

    mvs::test::click(*chip("Pianos"));
    mvs::test::click(button("libraryRemoveFolder"));
    ASSERT_TRUE(mvs::test::waitForAlert());
    auto* alert = mvs::test::currentAlert();
    EXPECT_EQ(alert->getName(), "Remover pasta");
    // The alert's description joins its title and the question. The 3 includes the files in both
    // sub-folders, as the removal covers everything below "Pianos".
    EXPECT_EQ(alert->getDescription(), "Remover pasta. " + LibraryPanel::removeFolderQuestion("Pianos", 3));
    EXPECT_EQ(mvs::test::alertButtons(*alert), juce::StringArray({ "Yes", "No" }));
    ASSERT_TRUE(mvs::test::answerAlert("No"));
    EXPECT_EQ(storedEntries(), 4);
    // After "No" the library and the selected folder are both as they were.
    EXPECT_EQ(panel->getSelectedFolder(), "Pianos");

    mvs::test::click(*chip("Cauda"));
    mvs::test::click(button("libraryRemoveFolder"));
    ASSERT_TRUE(mvs::test::waitForAlert());
    EXPECT_EQ(mvs::test::currentAlert()->getDescription(),
              "Remover pasta. " + LibraryPanel::removeFolderQuestion("Pianos/Cauda", 1));
    ASSERT_TRUE(mvs::test::answerAlert("Yes"));
    EXPECT_EQ(storedEntries(), 3);
    // The selected folder no longer exists, so the panel goes back to the whole library, where
    // both roots have chips again.
    EXPECT_EQ(panel->getSelectedFolder(), "");
    EXPECT_EQ(panel->getChipLabels(), juce::StringArray({ "Todos", "Cordas", "Pianos" }));
    // Only the confirmed removal is reported, not the refused one.
    EXPECT_EQ(libraryChanges, 1);
    EXPECT_TRUE(disk.getChildFile("Pianos/Cauda/Steinway.sf2").existsAsFile());
}

TEST_F(LibraryPanelFixture, ChangesMadeOutsideThePanelNeverLeaveItOnStaleEntries)
{
    importAndReload({ soundFont("A.sf2", { "A1", "A2" }), soundFont("B.sf2", { "B" }) });
    makePanel();
    panel->getFilesList().selectRow(1);
    ASSERT_EQ(panel->getSelectedEntryId(), library->entries[1].id);

    // The main screen imports a file (the vector grows and is sorted again), then a second
    // start hands over another one: the panel is painted and used in between.
    for (int i = 0; i < 40; ++i)
        library->importFile(mvs::FileReference(soundFont("AA" + juce::String(i) + ".sf2", { "x" })), {});
    const auto image = mvs::test::paintComponent(*panel);
    EXPECT_EQ(image.getWidth(), 952);
    // The selection is kept as an entry's id, and it has to stay usable while rows and entries no
    // longer match.
    EXPECT_TRUE(panel->getSelectedEntryId().isNotEmpty());
    mvs::test::click(button("libraryLoad"));
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_TRUE(loads[0].file.path.endsWith(".sf2"));

    // Then it notices and refreshes itself.
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return panel->getFilteredIds().size() == 42u; }));
    EXPECT_TRUE(shownNames().contains("AA39"));

    // The whole library replaced by another file's contents: no entry is found any more.
    mvs::LibraryManager other(folder.child("other.json"));
    library->entries = other.entries;
    mvs::test::paintComponent(*panel);
    mvs::test::click(button("libraryListen"));
    mvs::test::click(button("libraryRemoveFile"));
    // The selected entry is gone, so listening must report nothing, just as removing must find
    // nothing to remove.
    EXPECT_EQ(auditions.size(), 0u);
    ASSERT_TRUE(mvs::test::pumpMessagesUntil([&] { return panel->getFilteredIds().empty(); }));
}

TEST_F(LibraryPanelFixture, ChooserAndBoxAnswersAfterThePanelIsGoneDoNothing)
{
    importAndReload({ soundFont("A.sf2", { "A" }) });
    // Set by hand so that the panel has folder chips for the second half of the test.
    library->entries[0].folder = "Pianos/Cauda";
    makePanel();
    mvs::test::click(button("libraryImportFiles"));
    mvs::test::click(button("libraryImportFolder"));
    // Both choosers are still open here, so their answers arrive after the panel they were meant
    // for.
    panel.reset();
    EXPECT_TRUE(access.answerFiles(juce::Array<juce::File> { soundFont("B.sf2", { "B" }) }));
    EXPECT_TRUE(access.answerFolder(folder.child("disk")));
    // "B.sf2" is a valid file and would have been imported by a living panel.
    EXPECT_EQ(library->entries.size(), 1u);
    EXPECT_EQ(libraryChanges, 0);

    // The folder removal's question outlives the panel as well.
    makePanel();
    {
        // The inner block takes the panel off the desktop again before it is destroyed.
        mvs::test::OnDesktop shown(*panel);
        mvs::test::click(*chip("Cauda"));
        mvs::test::click(button("libraryRemoveFolder"));
        ASSERT_TRUE(mvs::test::waitForAlert());
    }
    panel.reset();
    // The box may or may not still be open once the panel is gone. Either way, "Yes" must not
    // remove the entry.
    if (mvs::test::currentAlert() != nullptr)
        mvs::test::answerAlert("Yes");
    EXPECT_EQ(library->entries.size(), 1u);
}

TEST_F(LibraryPanelFixture, FolderImportWithoutAFolderOrWithATreeThatCannotBeReached)
{
    // With no resolver in place a folder given as a tree address cannot be turned into one that
    // can be read.
    mvs::test::ScopedBookmarkResolver noResolver(nullptr);
    access.folders = false;
    makePanel();
    // The button is set when the panel is built, which is why a new panel is made after the
    // setting changes.
    EXPECT_FALSE(button("libraryImportFolder").isEnabled());

    access.folders = true;
    makePanel();
    EXPECT_TRUE(button("libraryImportFolder").isEnabled());
    const auto before = panel->getStatusText();
    mvs::test::click(button("libraryImportFolder"));
    // Neither a file nor a tree address was given, which counts as cancelled and leaves the status
    // as it was.
    ASSERT_TRUE(access.answerFolder(juce::File(), {})); // cancelled
    EXPECT_EQ(panel->getStatusText(), before);
    EXPECT_EQ(libraryChanges, 0);

    mvs::test::click(button("libraryImportFolder"));
    ASSERT_TRUE(access.answerFolder(juce::File(), "content://tree/primary%3AMusica"));
    EXPECT_EQ(panel->getStatusText(),
              "0 adicionados, 0 atualizados, 0 ignorados   Acesso a pastas nao disponivel nesta plataforma.");
    // Unlike a cancelled choice, a tree that cannot be reached still counts as a finished import
    // and is reported once, with all counts at zero.
    EXPECT_EQ(libraryChanges, 1);
}
} // namespace
