#pragma once

#include "files/FileAccess.h"
#include "storage/LibraryManager.h"
#include "support/AudioFixtures.h"
#include "support/ComponentRig.h"
#include "support/MessagePump.h"
#include "support/SessionFixture.h"
#include "support/TestPaths.h"
#include "ui/controls/Theme.h"
#include "ui/screen/common/OverlayPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace mvs::test
{
// A file access whose choosers the test answers: each pick waits until the test calls
// answerFiles or answerFolder (or never does, like a dialog left open).
class ScriptedFileAccess : public FileAccess
{
public:
    static constexpr const char* note = "Os arquivos ficam onde estao.";

    void pickSoundFiles(FilesCallback callback) override { fileCallbacks.push_back(std::move(callback)); }
    void pickFolder(FolderCallback callback) override { folderCallbacks.push_back(std::move(callback)); }
    bool supportsFolders() const override { return folders; }
    juce::String displayPath(const juce::String& path) const override { return path; }
    juce::String storageNote() const override { return note; }

    // Answers the oldest open file chooser (an empty list is a cancel); false when none is open.
    bool answerFiles(std::vector<PickedFile> picked)
    {
        if (fileCallbacks.empty())
            return false;
        auto callback = std::move(fileCallbacks.front());
        fileCallbacks.erase(fileCallbacks.begin());
        callback(std::move(picked));
        return true;
    }
    bool answerFiles(const juce::Array<juce::File>& files)
    {
        std::vector<PickedFile> picked;
        for (const auto& f : files)
            picked.push_back({ f.getFullPathName(), {} });
        return answerFiles(std::move(picked));
    }

    bool answerFolder(const juce::File& folder, const juce::String& tree = {})
    {
        if (folderCallbacks.empty())
            return false;
        auto callback = std::move(folderCallbacks.front());
        folderCallbacks.erase(folderCallbacks.begin());
        callback(folder, tree);
        return true;
    }

    bool folders = true;
    std::vector<FilesCallback> fileCallbacks;
    std::vector<FolderCallback> folderCallbacks;
};

// Runs every message posted so far (the queue is first in, first out).
inline void drainMessages()
{
    bool reached = false;
    juce::MessageManager::callAsync([&reached] { reached = true; });
    pumpMessagesUntil([&reached] { return reached; });
}

// Every component of type T below `parent`, at any depth, in child order.
template <typename T>
std::vector<T*> findAllBelow(juce::Component& parent)
{
    std::vector<T*> found;
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<T*>(child))
            found.push_back(match);
        const auto below = findAllBelow<T>(*child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// The first button below `parent`, at any depth, that shows this text.
inline juce::Button* findButtonWithText(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = findButtonWithText(*child, text))
            return found;
    }
    return nullptr;
}

// A file of the instrument kinds' names that no reader accepts.
inline juce::File writeBrokenInstrument(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText("this is not an instrument file at all");
    return file;
}

// An SFZ of one region over a short WAV beside it.
inline juce::File writeSfz(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    const auto wav = file.getSiblingFile(file.getFileNameWithoutExtension() + ".wav");
    writeTestWav(wav, 4410);
    file.replaceWithText("<region> sample=" + wav.getFileName() + " lokey=0 hikey=127 pitch_keycenter=60\n");
    return file;
}

// A library entry for a file that need not exist (big libraries without writing files).
inline LibraryEntry makeEntry(const juce::String& name, const juce::String& folder, int instruments,
                              const juce::String& directory = "/nowhere/instruments")
{
    LibraryEntry entry;
    entry.id = juce::Uuid().toString();
    entry.file.path = directory + "/" + name + ".sf2";
    entry.file.fileName = name + ".sf2";
    entry.format = static_cast<std::int32_t>(InstrumentFormat::soundFont2);
    entry.name = name;
    entry.folder = folder;
    for (int i = 0; i < instruments; ++i)
        entry.instruments.push_back({ i, 0, i, name + " preset " + juce::String(i) });
    return entry;
}
// A panel as the user sees it: inside its overlay over a screen of the window colour, as the
// main screen holds it. The panel goes into the overlay before anything is shown, so panels
// that stop their work when they leave the screen (the audition, timers) keep running while
// the screen is resized and photographed.
class OverlayScreen
{
public:
    OverlayScreen(juce::Component& content, const juce::String& title, int width, int height)
        : overlay(title, content)
    {
        screen.addAndMakeVisible(overlay);
        setSize(width, height);
        screen.setVisible(true);
    }

    void setSize(int width, int height)
    {
        screen.setSize(width, height);
        overlay.setBounds(screen.getLocalBounds());
    }

    juce::File writeSnapshot(const juce::String& name) { return writePng(paintComponent(screen), name); }
    // Writes the picture and counts what the content draws over the panel in it.
    int writeSnapshotAndCountContentInk(const juce::String& name)
    {
        const auto image = paintComponent(screen);
        writePng(image, name);
        return inkOfPart(image, screen, overlay.getContent(), mvs::theme::panel);
    }
    int contentArea() const { return overlay.getContent().getWidth() * overlay.getContent().getHeight(); }
    juce::Component& getScreen() noexcept { return screen; }
    OverlayPanel& getOverlay() noexcept { return overlay; }

private:
    struct Backdrop : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(mvs::theme::window); }
    } screen;
    OverlayPanel overlay;
};
} // namespace mvs::test
