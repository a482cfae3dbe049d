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
#include "ui/screen/MainComponent.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void initialiseJuce() { static juce::ScopedJuceInitialiser_GUI juce; }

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

    Screen()
    {
        initialiseJuce();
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
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (juce::Time::getMillisecondCounter() < deadline
               && controller->layerSlots[4].state != mvs::LayerSlot::State::loaded)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);

        main = std::make_unique<mvs::MainComponent>(*controller, nullptr, *library, files);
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
        juce::MessageManager::getInstance()->runDispatchLoopUntil(400); // the meters and rows take it
    }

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
    initialiseJuce();
    juce::Image image(juce::Image::ARGB, 1536, 1024, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.fillAll(mvs::theme::window);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}

// Arg: 1 with the keyboard strip (wheels, keyboard, choosers, wordmark) shown.
void BM_MainScreenFullRepaint(benchmark::State& state)
{
    Screen screen;
    if (state.range(0) != 0)
        screen.main->getActionBar().onKeyboardToggled(true);
    juce::Image image(juce::Image::ARGB, 1536, 1024, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        screen.main->paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
} // namespace

BENCHMARK(BM_FillScreenBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainScreenFullRepaint)->ArgName("keyboard")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
