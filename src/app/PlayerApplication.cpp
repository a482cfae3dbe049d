#include "app/PlayerApplication.h"

#include "app/MainWindow.h"
#include "app/ProgramScreenHost.h"
#include "app/SingleInstance.h"
#include "devices/AudioDeviceHost.h"
#include "files/AppSettings.h"
#include "files/DiagnosticsLog.h"
#include "files/FileAccess.h"
#include "files/PathUtils.h"
#include "formats/LoadRecords.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "session/SessionObjects.h"
#include "session/StoredTranspose.h"
#include "storage/LibraryManager.h"
#include "storage/PresetManager.h"
#include "ui/controls/EmbeddedResources.h"
#include "ui/screen/MainComponent.h"

#if JUCE_LINUX || JUCE_BSD
 #include <atomic>
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace mvs
{
#if JUCE_LINUX || JUCE_BSD
// SIGTERM (a system shutting down, a process manager, `kill`) ends the program the way the
// window's close button does, so the library is saved and everything closes in order. The
// handler only writes a byte into a pipe; the message loop reads it and asks to quit. The
// framework already does the same for SIGINT.
class PlayerApplication::TerminationSignal
{
public:
    TerminationSignal()
    {
        int ends[2] = { -1, -1 };
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        readEnd = ends[0];
        writeEnd.store(ends[1]);
        juce::LinuxEventLoop::registerFdCallback(readEnd, [](int fd) {
            char bytes[16];
            while (::read(fd, bytes, sizeof(bytes)) > 0)
            {
            }
            juce::JUCEApplicationBase::quit();
        });
        struct sigaction action {};
        action.sa_handler = &TerminationSignal::handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        installed = ::sigaction(SIGTERM, &action, &previous) == 0;
    }

    ~TerminationSignal()
    {
        if (installed)
            ::sigaction(SIGTERM, &previous, nullptr);
        if (readEnd >= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback(readEnd);
            ::close(readEnd);
        }
        if (const int fd = writeEnd.exchange(-1); fd >= 0)
            ::close(fd);
    }

    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

private:
    static void handle(int)
    {
        const int savedErrno = errno;
        if (const int fd = writeEnd.load(); fd >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
        }
        errno = savedErrno;
    }

    static inline std::atomic<int> writeEnd { -1 };
    int readEnd = -1;
    bool installed = false;
    struct sigaction previous {};
};
#else
class PlayerApplication::TerminationSignal
{
};
#endif

namespace
{
// An instrument named at start or by a later start that could not be opened: the screen shows
// nothing of it, so the log keeps the path and the reason.
void logUnopenedInstrument(const juce::File& file, LoadError code)
{
    juce::Logger::writeToLog("MVS abrir: falhou " + file.getFullPathName() + " erro="
                             + juce::String(static_cast<int>(code)) + " " + loadErrorText(code));
}

void openInstrument(MainComponent& screen, const juce::File& file)
{
    const auto code = isRegularFile(file) ? screen.openFile(file)
                                          : (file.exists() ? LoadError::cannotOpen : LoadError::fileNotFound);
    if (code != LoadError::ok)
        logUnopenedInstrument(file, code);
}
} // namespace

PlayerApplication::PlayerApplication() = default;

PlayerApplication::~PlayerApplication()
{
    // Whatever shutdown did not delete goes in reverse order: window first, processor last.
    deleteObjects();
    singleInstance.reset();
}

void PlayerApplication::deleteObjects()
{
    mainComponent = nullptr;
    mainWindow.reset();
    deviceHost.reset();
    fileAccess.reset();
    if (session != nullptr)
        session->library = nullptr;
    library.reset();
    session.reset();
    presets.reset();
    settings.reset();
    processor.reset();
    terminationSignal.reset();
}

const juce::String PlayerApplication::getApplicationName() { return MainComponent::productName; }

const juce::String PlayerApplication::getApplicationVersion() { return MainComponent::productVersion; }

// The framework's own single-instance check cannot hand a command line over on Linux and
// shares one lock file among all users and test folders; the program's own layer
// (SingleInstance, claimed first thing in initialise) takes its place.
bool PlayerApplication::moreThanOneInstanceAllowed()
{
#if JUCE_LINUX || JUCE_BSD
    return true;
#else
    return false;
#endif
}

juce::File PlayerApplication::commandLineFile(const juce::String& commandLine, const juce::File& workingFolder)
{
    const auto text = commandLine.unquoted().trim();
    if (text.isEmpty())
        return {};
    if (juce::File::isAbsolutePath(text))
        return juce::File(text);
    return workingFolder.getChildFile(text);
}

juce::String PlayerApplication::handOverText(const juce::String& commandLine, const juce::File& workingFolder)
{
    const auto file = commandLineFile(commandLine, workingFolder);
    if (file == juce::File())
        return {};
    return file.getFullPathName().quoted();
}

void PlayerApplication::initialise(const juce::String& commandLine)
{
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    singleInstance = std::make_unique<SingleInstance>(getAppDataFolder());
    if (singleInstance->claim(handOverText(commandLine, workingFolder)) == SingleInstance::Claim::handedOver)
    {
        // The running program opens what this start named; this one builds nothing.
        quit();
        return;
    }
    runningInstance = true;
    singleInstance->onAnotherInstance = [this](const juce::String& text) { anotherInstanceStarted(text); };
    terminationSignal = std::make_unique<TerminationSignal>();

    diagnostics::install();
    resources::installTranslations();

    processor = std::make_unique<PlayerProcessor>();

    auto objects = SessionObjects::build(*processor, getAppDataFolder());
    settings = std::move(objects.settings);
    presets = std::move(objects.presets);
    session = std::move(objects.session);
    fileAccess = std::move(objects.fileAccess);
    library = std::move(objects.library);
    // Once per program run, here and never from a screen: the last transposition comes back.
    applyStoredTranspose(*processor, *settings);

    deviceHost = std::make_unique<AudioDeviceHost>(*processor, *settings);
    if (const auto error = deviceHost->open(); error.isNotEmpty())
        juce::Logger::writeToLog("Audio device error: " + error);

    auto component = std::make_unique<MainComponent>(
        *session, std::make_unique<ProgramScreenHost>(*deviceHost, *processor, *settings), *library, *fileAccess);
    mainComponent = component.get();
    mainWindow = std::make_unique<MainWindow>(getApplicationName(), std::move(component));

    openCommandLine(commandLine);
}

void PlayerApplication::openCommandLine(const juce::String& commandLine)
{
    const auto target = commandLineFile(commandLine, juce::File::getCurrentWorkingDirectory());
    if (target == juce::File())
        return;
    if (target.isDirectory())
    {
        library->importFolder(target);
        library->save();
        mainComponent->getLibraryPanel().refresh();
    }
    else
    {
        openInstrument(*mainComponent, target);
    }
}

void PlayerApplication::shutdown()
{
    // The screen and the audio go before the library is saved; the settings are not saved:
    // every setting was saved when it changed.
    mainComponent = nullptr;
    mainWindow.reset();
    deviceHost.reset();
    if (library != nullptr)
        library->save();
    deleteObjects();
}

void PlayerApplication::anotherInstanceStarted(const juce::String& commandLine)
{
    // Only a file is opened; a folder or a missing path from a later start changes nothing
    // but the log.
    const auto target = commandLineFile(commandLine, juce::File::getCurrentWorkingDirectory());
    if (mainComponent != nullptr && target != juce::File() && !target.isDirectory())
        openInstrument(*mainComponent, target);
}

void PlayerApplication::systemRequestedQuit() { quit(); }

void PlayerApplication::suspended()
{
    if (processor != nullptr)
        processor->engine.postAllNotesOff();
}
} // namespace mvs
