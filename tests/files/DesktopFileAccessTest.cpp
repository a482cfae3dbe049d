/*
 * Pins down the desktop side of file picking: the dialog settings, the filtering of what a dialog
 * returns, the path shown to the user and the resolver installed on creation. The filters are
 * static and run here on hand-made lists, so no dialog opens. The last test touches state shared
 * through getBookmarkResolver and setBookmarkResolver, and therefore clears it before and after.
 */
#include "files/DesktopFileAccess.h"
#include "files/DocumentBookmarkResolver.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
using mvs::DesktopFileAccess;

TEST(DesktopFileAccess, DialogsAreSetUpAsTheLibraryExpects)
{
    EXPECT_EQ(DesktopFileAccess::soundFileFlags, 21);
    EXPECT_EQ(DesktopFileAccess::folderFlags, 9);
    EXPECT_EQ(DesktopFileAccess::soundFilesTitle(), "Importar timbres (SF2 / SFZ)");
    EXPECT_EQ(DesktopFileAccess::folderTitle(), "Importar pasta de timbres");

    // The filter looks at the file name alone, so /music need not exist. Upper-case extensions
    // must match as well, and the extension has to come last: "b.sf2.txt" is refused, as is "sfz"
    // without a dot.
    juce::WildcardFileFilter filter(DesktopFileAccess::soundFilePatterns(), "*", "sound files");
    for (const char* name : { "a.sf2", "b.sf3", "c.sfz", "D.SF2", "E.SF3", "F.SFZ" })
        EXPECT_TRUE(filter.isFileSuitable(juce::File("/music").getChildFile(name))) << name;
    for (const char* name : { "a.wav", "b.sf2.txt", "sfz" })
        EXPECT_FALSE(filter.isFileSuitable(juce::File("/music").getChildFile(name))) << name;

    const DesktopFileAccess access;
    EXPECT_TRUE(access.supportsFolders());
    EXPECT_EQ(access.storageNote(), "Os arquivos permanecem onde est\xc3\xa3o; a biblioteca guarda apenas refer\xc3\xaancias.");
}

TEST(DesktopFileAccess, ResultsKeepExistingFilesInOrderAndOnlyAnExistingFolder)
{
    mvs::test::TempFolder temp;
    const auto first = temp.child("b.sfz");
    const auto second = temp.child("a.sf2");
    const auto third = temp.child("c.SF3");
    for (const auto& f : { first, second, third })
        ASSERT_TRUE(f.replaceWithText("x"));
    const auto vanished = temp.child("gone.sf2");
    const auto folder = temp.child("Pianos");
    ASSERT_TRUE(folder.createDirectory().wasOk());

    // Of six entries, the missing file, the folder and the empty path drop out. The rest keep the
    // order in which they were picked, b, a, c, and are not sorted by name.
    const auto picked = DesktopFileAccess::filterPickedFiles({ first, vanished, folder, second, juce::File(), third });
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[0].path, first.getFullPathName());
    EXPECT_EQ(picked[1].path, second.getFullPathName());
    EXPECT_EQ(picked[2].path, third.getFullPathName());
    for (const auto& p : picked)
        EXPECT_TRUE(p.bookmark.isEmpty());
    EXPECT_TRUE(DesktopFileAccess::filterPickedFiles({}).empty()) << "a cancelled dialog";

    EXPECT_EQ(DesktopFileAccess::filterPickedFolder(folder), folder);
    EXPECT_EQ(DesktopFileAccess::filterPickedFolder(first), juce::File());
    EXPECT_EQ(DesktopFileAccess::filterPickedFolder(temp.child("missing")), juce::File());
    EXPECT_EQ(DesktopFileAccess::filterPickedFolder(juce::File()), juce::File()) << "a cancelled dialog";
}

TEST(DesktopFileAccess, DisplayPathNormalisesLocalPaths)
{
    const DesktopFileAccess access;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    struct Case
    {
        juce::String path;
        juce::String expected;
    };
    // Local paths lose a trailing slash, "." parts and doubled slashes, and a relative path is
    // completed from the working directory. Backslash paths come back unchanged, and so does the
    // empty one, which must not turn into the working directory.
    const Case cases[] = {
        { "", "" },
        { "/music/Pianos/", "/music/Pianos" },
        { "/music/./Pianos//Grand.sf2", "/music/Pianos/Grand.sf2" },
        { "Pianos/Grand.sf2", cwd.getChildFile("Pianos/Grand.sf2").getFullPathName() },
        { "D:\\Sons\\Piano.sfz", "D:\\Sons\\Piano.sfz" },
        { "~\\Sons", "~\\Sons" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(access.displayPath(c.path), c.expected) << c.path;
}

TEST(DesktopFileAccess, CreatingTheAccessInstallsTheDocumentResolver)
{
    // Starting without a resolver proves that the one found below was installed by
    // createFileAccess.
    mvs::setBookmarkResolver(nullptr);
    const auto access = mvs::createFileAccess();
    EXPECT_NE(dynamic_cast<DesktopFileAccess*>(access.get()), nullptr);
    // Holding on to the first resolver keeps it alive, so the second cannot reuse its address and
    // make the comparison below fail by chance.
    const auto resolver = mvs::getBookmarkResolver();
    EXPECT_NE(dynamic_cast<const mvs::DocumentBookmarkResolver*>(resolver.get()), nullptr);

    mvs::createFileAccess();
    EXPECT_NE(mvs::getBookmarkResolver(), resolver) << "each call installs a new resolver";
    // Leaves no resolver behind for tests that run later in the same process.
    mvs::setBookmarkResolver(nullptr);
}
} // namespace
