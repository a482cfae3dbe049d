// One full repaint of the main screen at its starting size (1536 x 1024) with JUCE's software
// renderer: five loaded layers with their meters up, the keyboard strip shown or not. The goal
// is under 16 ms, one frame at 60 Hz. The baseline in the same run fills an image of the same
// size once, the least any full repaint costs; the figures are read against it.
#include "files/AppSettings.h"
#include "files/FileAccess.h"
#include "files/FileReference.h"
#include "session/PlayerProcessor.h"
#include "session/SessionController.h"
#include "storage/LibraryManager.h"
#include "storage/PresetManager.h"
#include "support/Sf2Writer.h"
#include "ui/controls/Theme.h"
#include "plugin/PluginScreenHost.h"
#include "ui/screen/MainComponent.h"

#include "BenchRunner.h"
#include "ui/screen/MainScreenChildren.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using mvs::bench::onMessageThread;

class NoFileAccess : public mvs::FileAccess
{
public:
    void pickSoundFiles(FilesCallback callback) override { callback({}); }
    void pickFolder(FolderCallback callback) override { callback({}, {}); }
    bool supportsFolders() const override { return true; }
    juce::String displayPath(const juce::String& path) const override { return path; }
    juce::String storageNote() const override { return {}; }
};

// The session objects over a temporary folder, with five instruments loaded and a chord
// sounding, and the main screen on them.
struct Screen
{
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("mvs-bench-main-" + juce::Uuid().toString());
    mvs::PlayerProcessor processor;
    std::unique_ptr<mvs::AppSettings> settings;
    std::unique_ptr<mvs::PresetManager> presets;
    std::unique_ptr<mvs::SessionController> controller;
    std::unique_ptr<mvs::LibraryManager> library;
    NoFileAccess files;
    std::unique_ptr<mvs::MainComponent> main;

    // On the message thread.
    Screen()
    {
        folder.createDirectory();
        processor.prepareToPlay(48000.0, 512);
        settings = std::make_unique<mvs::AppSettings>(folder.getChildFile("settings.json"));
        presets = std::make_unique<mvs::PresetManager>(folder.getChildFile("Presets"));
        controller = std::make_unique<mvs::SessionController>(processor, *presets, *settings);
        library = std::make_unique<mvs::LibraryManager>(folder.getChildFile("library.json"));
        controller->library = library.get();
        for (int layer = 0; layer < 5; ++layer)
        {
            const auto name = "Instrument " + juce::String(layer + 1);
            const auto file = mvs::test::Sf2Writer::singleSample().save(folder.getChildFile(name + ".sf2"));
            controller->loadInstrument(layer, mvs::FileReference(file), 0, name);
        }
        main = std::make_unique<mvs::MainComponent>(*controller, std::make_unique<mvs::PluginScreenHost>(*controller),
                                                     *library, files);
    }

    // On the message thread, once the instruments are in: a chord rendered for the meters.
    void sound()
    {
        juce::MidiBuffer chord;
        for (const int note : { 48, 60, 64, 67 })
            chord.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 110), 0);
        juce::AudioBuffer<float> buffer(2, 512);
        processor.processBlock(buffer, chord);
        for (int i = 0; i < 8; ++i)
        {
            juce::MidiBuffer none;
            processor.processBlock(buffer, none);
        }
    }

    bool loaded() const { return controller->layerSlots[4].state == mvs::LayerSlot::State::loaded; }

    ~Screen()
    {
        main.reset();
        controller.reset();
        library.reset();
        presets.reset();
        settings.reset();
        folder.deleteRecursively();
    }
};

void BM_FillScreenBaseline(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, 1536, 1024, true);
    for (auto _ : state)
    {
        const double ms = onMessageThread([&] {
            const double start = juce::Time::getMillisecondCounterHiRes();
            juce::Graphics g(image);
            g.fillAll(mvs::theme::window);
            benchmark::DoNotOptimize(image.getPixelAt(10, 10));
            return juce::Time::getMillisecondCounterHiRes() - start;
        });
        state.SetIterationTime(ms / 1000.0);
    }
}

// Arg: 1 with the keyboard strip (wheels, keyboard, choosers, wordmark) shown. Each repaint is
// timed on the message thread itself.
void BM_MainScreenFullRepaint(benchmark::State& state)
{
    auto screen = onMessageThread([] { return std::make_unique<Screen>(); });
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (!onMessageThread([&] { return screen->loaded(); }) && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep(5);
    onMessageThread([&] {
        screen->sound();
        if (state.range(0) != 0)
            mvs::test::findChild<mvs::ActionBarComponent>(*screen->main, "actionBar").onKeyboardToggled(true);
    });
    juce::Thread::sleep(400); // the meters, rows and keyboard take the sound in
    juce::Image image(juce::Image::ARGB, 1536, 1024, true);
    for (auto _ : state)
    {
        const double ms = onMessageThread([&] {
            const double start = juce::Time::getMillisecondCounterHiRes();
            juce::Graphics g(image);
            screen->main->paintEntireComponent(g, true);
            benchmark::DoNotOptimize(image.getPixelAt(10, 10));
            return juce::Time::getMillisecondCounterHiRes() - start;
        });
        state.SetIterationTime(ms / 1000.0);
    }
    onMessageThread([&] { screen.reset(); });
}
} // namespace

BENCHMARK(BM_FillScreenBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainScreenFullRepaint)->ArgName("keyboard")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The benchmarks run on a thread of their own while this thread runs the message loop, which
// delivers the loaded instruments and drives the screen's timers.
int main(int argc, char** argv)
{
    return mvs::bench::runBenchmarks(argc, argv, true);
}
