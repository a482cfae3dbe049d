#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace mvs
{
class AppSettings;
class FileAccess;
class LibraryManager;
class PlayerProcessor;
class PresetManager;
class SessionController;

// The session's long-lived objects, built one way for the program and the plug-in. Their owner
// takes them over and tears them down in its own order.
struct SessionObjects
{
    SessionObjects();
    SessionObjects(SessionObjects&&) noexcept;
    SessionObjects& operator=(SessionObjects&&) noexcept;
    // Whatever is still held goes in the order that is safe for the session: it first.
    ~SessionObjects();

    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<PresetManager> presets;
    std::unique_ptr<SessionController> session;
    std::unique_ptr<FileAccess> fileAccess;
    std::unique_ptr<LibraryManager> library;

    // In this order: the settings read from settings.json in dataFolder, the preset folder
    // "Presets" there (created and scanned), the session controller on the processor, the
    // document bookmark resolver (process-wide), the desktop's file access, and the library
    // from library.json there, its entries checked against the disk and handed to the session.
    // Each store first removes the temporaries an interrupted save left in its folder. Message
    // thread.
    static SessionObjects build(PlayerProcessor& processor, const juce::File& dataFolder);
};
} // namespace mvs
