/*
 * Seeds a temporary data folder as an earlier run would leave it, calls SessionObjects::build once
 * on that folder, and checks the returned objects against the seed. The settings and library are
 * written through their own classes inside an inner scope, so those writers are gone before build
 * opens the same files. The instrument is deleted between the two steps, which leaves the library
 * listing a file that no longer exists.
 */
#include "session/SessionObjects.h"

#include "files/AppSettings.h"
#include "files/AtomicFileWriter.h"
#include "files/BookmarkResolver.h"
#include "files/DocumentBookmarkResolver.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "storage/LibraryManager.h"
#include "storage/PresetManager.h"

#include "support/ScopedBookmarkResolver.h"
#include "support/Sf2Writer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace mvs
{
// What both deliverables start from: every object reads its own file in the data folder, and
// the session works on the settings, presets and library built with it.
TEST(SessionObjects, BuildsEveryStoreFromTheDataFolderAndWiresTheSession)
{
    test::TempFolder data;
    const auto dataFolder = data.child("Player");
    const auto instrument = data.child("Organ.sf2");
    test::Sf2Writer::singleSample().save(instrument);
    {
        AppSettings settings(dataFolder.getChildFile("settings.json"));
        settings.setValue("midi.programChange", false);
        ASSERT_TRUE(settings.save());
        LibraryManager library(dataFolder.getChildFile("library.json"));
        library.importFile(FileReference(instrument), {});
        ASSERT_TRUE(library.save());
    }
    ASSERT_TRUE(instrument.deleteFile()); // the library's check finds it gone
    const auto presetFolder = dataFolder.getChildFile("Presets");
    // The folder must be absent here, or the isDirectory check after build would prove nothing.
    ASSERT_FALSE(presetFolder.exists());
    // An interrupted save's leftover beside the settings and the library.
    const auto leftover = dataFolder.getChildFile(temporaryNameFor("settings.json", 1));
    ASSERT_TRUE(leftover.replaceWithText("half"));

    // Starts from a null resolver, so the closing dynamic_cast succeeds only if build installed
    // one itself.
    test::ScopedBookmarkResolver noResolver(nullptr);
    PlayerProcessor processor;
    auto objects = SessionObjects::build(processor, dataFolder);

    ASSERT_NE(objects.settings, nullptr);
    ASSERT_NE(objects.presets, nullptr);
    ASSERT_NE(objects.session, nullptr);
    ASSERT_NE(objects.fileAccess, nullptr);
    ASSERT_NE(objects.library, nullptr);
    EXPECT_EQ(objects.settings->getFile(), dataFolder.getChildFile("settings.json"));
    EXPECT_FALSE(objects.session->isProgramChangeEnabled()) << "the session reads the built settings";
    EXPECT_EQ(objects.presets->getFolder(), presetFolder);
    EXPECT_TRUE(presetFolder.isDirectory());
    // Addresses are compared, not contents: the session must work on the returned objects and not
    // on equal copies.
    EXPECT_EQ(&objects.session->presets, objects.presets.get());
    EXPECT_EQ(objects.session->library, objects.library.get());
    // An assertion, because entries[0] is read next.
    ASSERT_EQ(objects.library->entries.size(), 1u);
    EXPECT_TRUE(objects.library->entries[0].missing) << "the library was checked against the disk";
    EXPECT_FALSE(leftover.exists());
    EXPECT_NE(dynamic_cast<const DocumentBookmarkResolver*>(getBookmarkResolver().get()), nullptr);
}
} // namespace mvs
