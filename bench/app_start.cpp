// From the start of the application object to its first painted window, in the process: every
// object built in order (log, translations, processor, settings, presets, session, library with
// its revalidation, device host, main screen, window), then the first full paint of the window's
// content. With an empty library and with one of 5000 entries (each a real file that the
// revalidation looks at). The baseline in the same run opens and paints a window of the same
// size with nothing in it. Needs an X display (Xvfb is enough).
#include "app/MainWindow.h"
#include "app/PlayerApplication.h"
#include "files/AppSettings.h"
#include "files/FileReference.h"
#include "storage/LibraryManager.h"
#include "support/Sf2Writer.h"
#include "ui/screen/MainComponent.h"

#include "BenchRunner.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
using mvs::bench::onMessageThread;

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

void prepareProcess()
{
    benchHome();
    static const bool tolerant = (mvs::bench::tolerateXErrors(), true);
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
    prepareProcess();
    for (auto _ : state)
    {
        std::unique_ptr<mvs::MainWindow> window;
        const double ms = onMessageThread([&] {
            const double start = juce::Time::getMillisecondCounterHiRes();
            auto content = std::make_unique<juce::Component>();
            content->setSize(1536, 1024);
            juce::Component* shown = content.get();
            window = std::make_unique<mvs::MainWindow>("Marvessa Player", std::move(content));
            paintOnce(*shown);
            return juce::Time::getMillisecondCounterHiRes() - start;
        });
        state.SetIterationTime(ms / 1000.0);
        juce::Thread::sleep(20);
        onMessageThread([&] { window.reset(); });
    }
}

// Arg: library entries. Each start is timed on the message thread, where it runs.
void BM_StartToFirstPaintedWindow(benchmark::State& state)
{
    prepareProcess();
    const auto entries = static_cast<size_t>(state.range(0));
    writeLibrary(static_cast<int>(entries));
    for (auto _ : state)
    {
        std::unique_ptr<mvs::PlayerApplication> app;
        const double ms = onMessageThread([&] {
            const double start = juce::Time::getMillisecondCounterHiRes();
            app = std::make_unique<mvs::PlayerApplication>();
            app->initialise({});
            paintOnce(*app->getMainComponent());
            return juce::Time::getMillisecondCounterHiRes() - start;
        });
        state.SetIterationTime(ms / 1000.0);
        juce::Thread::sleep(20);
        const bool read = onMessageThread([&] {
            const bool complete = app->getLibrary()->entries.size() == entries;
            app->shutdown();
            app.reset();
            return complete;
        });
        if (!read)
            state.SkipWithError("library not read");
    }
}
} // namespace

BENCHMARK(BM_BareWindowBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartToFirstPaintedWindow)->ArgName("entries")->Arg(0)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The benchmarks run on a thread of their own while this thread runs the message loop, where
// the program's objects live.
int main(int argc, char** argv)
{
    return mvs::bench::runBenchmarks(argc, argv, true);
}
