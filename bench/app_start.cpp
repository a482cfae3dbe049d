// From the start of the application object to its first painted window, in the process: every
// object built in order (log, translations, processor, settings, presets, session, library with
// its revalidation, device host, main screen, window), then the first full paint of the window's
// content. With an empty library and with one of 5000 entries (each a real file that the
// revalidation looks at). The baseline in the same run opens and paints a window of the same
// size with nothing in it. Needs an X display (Xvfb is enough).
#include "files/AppSettings.h"
#include "files/FileReference.h"
#include "standalone/MainWindow.h"
#include "standalone/PlayerApplication.h"
#include "storage/LibraryManager.h"
#include "support/Sf2Writer.h"
#include "ui/screen/MainComponent.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{
// As in the program, harmless errors of a display without a window manager are ignored.
void tolerateXErrors()
{
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    if (void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetErrorHandler")))
            set([](void*, void*) { return 0; });
}

// A HOME of the benchmark's own, so nothing touches the user's files or a running program.
const juce::File& benchHome()
{
    static const juce::File home = [] {
        auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("mvs-bench-start-" + juce::Uuid().toString());
        folder.createDirectory();
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv("XDG_CONFIG_HOME", folder.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    return home;
}

void initialiseJuce()
{
    benchHome();
    static juce::ScopedJuceInitialiser_GUI juce;
    static const bool tolerant = (tolerateXErrors(), true);
    juce::ignoreUnused(tolerant);
}

// library.json with `count` entries, each a small SoundFont in a folder of the benchmark.
void writeLibrary(int count)
{
    const auto libraryFile = mvs::getAppDataFolder().getChildFile("library.json");
    libraryFile.deleteFile();
    if (count == 0)
        return;
    const auto fonts = benchHome().getChildFile("fonts");
    mvs::LibraryManager library(libraryFile);
    const auto bytes = mvs::test::Sf2Writer::singleSample().build();
    for (int i = 0; i < count; ++i)
    {
        const auto file = fonts.getChildFile("Set " + juce::String(i / 100)).getChildFile("Font " + juce::String(i) + ".sf2");
        if (!file.existsAsFile())
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithData(bytes.getData(), bytes.getSize());
        }
        library.importFile(mvs::FileReference(file), "Set " + juce::String(i / 100));
    }
    library.save();
}

void paintOnce(juce::Component& content)
{
    juce::Image image(juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
    juce::Graphics g(image);
    content.paintEntireComponent(g, true);
    benchmark::DoNotOptimize(image.getPixelAt(1, 1));
}

void BM_BareWindowBaseline(benchmark::State& state)
{
    initialiseJuce();
    for (auto _ : state)
    {
        auto content = std::make_unique<juce::Component>();
        content->setSize(1536, 1024);
        juce::Component* shown = content.get();
        mvs::MainWindow window("Marvessa Player", std::move(content));
        paintOnce(*shown);
        state.PauseTiming();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        state.ResumeTiming();
    }
}

// Arg: library entries.
void BM_StartToFirstPaintedWindow(benchmark::State& state)
{
    initialiseJuce();
    writeLibrary(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        auto app = std::make_unique<mvs::PlayerApplication>();
        app->initialise({});
        paintOnce(*app->getMainComponent());
        state.PauseTiming();
        if (app->getLibrary()->entries.size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("library not read");
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        app->shutdown();
        app.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK(BM_BareWindowBaseline)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartToFirstPaintedWindow)->ArgName("entries")->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);
