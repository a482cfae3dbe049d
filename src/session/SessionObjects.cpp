/*
 * Wires the session's objects together in dependency order, each owned through its own heap
 * pointer, and takes them apart with the controller going before everything it refers to.
 */
#include "session/SessionObjects.h"

#include "files/AppSettings.h"
#include "files/BookmarkResolver.h"
#include "files/DesktopFileAccess.h"
#include "files/DocumentBookmarkResolver.h"
#include "session/SessionController.h"
#include "storage/LibraryManager.h"
#include "storage/PresetManager.h"

namespace mvs
{
// Defaulted here, not in the header, because unique_ptr needs the complete types to delete them.
SessionObjects::SessionObjects() = default;
SessionObjects::SessionObjects(SessionObjects&&) noexcept = default;
SessionObjects& SessionObjects::operator=(SessionObjects&&) noexcept = default;

SessionObjects::~SessionObjects()
{
    // Implicit destruction runs in reverse declaration order and would free the library while the
    // controller still points to it.
    session.reset();
    library.reset();
    fileAccess.reset();
    presets.reset();
    settings.reset();
}

SessionObjects SessionObjects::build(PlayerProcessor& processor, const juce::File& dataFolder)
{
    SessionObjects objects;
    // Each constructor reads its file or folder: settings and library load, presets scan.
    objects.settings = std::make_unique<AppSettings>(AppSettings::fileIn(dataFolder));
    objects.presets = std::make_unique<PresetManager>(PresetManager::folderIn(dataFolder));
    objects.session = std::make_unique<SessionController>(processor, *objects.presets, *objects.settings);
    setBookmarkResolver(std::make_unique<DocumentBookmarkResolver>());
    objects.fileAccess = std::make_unique<DesktopFileAccess>();
    objects.library = std::make_unique<LibraryManager>(LibraryManager::fileIn(dataFolder));
    objects.library->refresh();
    // This raw pointer survives returning objects, since moving a unique_ptr leaves its target in
    // place.
    objects.session->library = objects.library.get();
    return objects;
}
} // namespace mvs
