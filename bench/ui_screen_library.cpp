// Typing in the library panel's search field with a full library (5000 entries, a mix of
// single instruments and 128-preset SoundFonts, names with accents): the time from a keystroke
// to the refreshed list drawn on screen (refresh, then a paint of the whole panel). The goal is
// one frame, 16 ms. Each figure is read against the library manager's own search for the same
// queries, measured in the same run (search_ms, keystroke_over_search).
#include "files/FileAccess.h"
#include "storage/LibraryManager.h"
#include "ui/controls/MvsLookAndFeel.h"
#include "ui/screen/library/LibraryPanel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
class NoChooser : public mvs::FileAccess
{
public:
    void pickSoundFiles(FilesCallback) override {}
    void pickFolder(FolderCallback) override {}
    bool supportsFolders() const override { return true; }
    juce::String displayPath(const juce::String& path) const override { return path; }
    juce::String storageNote() const override { return "Os arquivos permanecem onde estao."; }
};

// 5000 entries in 20 folders; every fourth one a 128-preset bank, the others 1 to 16 presets.
void fillLibrary(mvs::LibraryManager& library)
{
    const char* words[] = { "Piano", "Cordas", "Violão", "Órgão", "Metais", "Coral", "Pad", "Baixo", "Flauta",
                            "Acordeão", "Sax", "Harpa", "Sintetizador", "Bateria", "Guitarra", "Cravo" };
    const int instrumentCounts[] = { 1, 4, 16, 128 };
    juce::Random random(20260101);
    for (int i = 0; i < mvs::LibraryManager::maxEntries; ++i)
    {
        mvs::LibraryEntry entry;
        entry.id = juce::String::toHexString(i).paddedLeft('0', 32);
        const auto name = juce::String::fromUTF8(words[random.nextInt(16)]) + " " + juce::String::fromUTF8(words[random.nextInt(16)])
                          + " " + juce::String(i);
        entry.name = name;
        entry.file.path = "/home/musico/Sons/" + name + ".sf2";
        entry.file.fileName = name + ".sf2";
        entry.format = static_cast<std::int32_t>(mvs::InstrumentFormat::soundFont2);
        entry.folder = "Sons/Grupo " + juce::String(i % 20);
        const int count = instrumentCounts[i % 4];
        for (int p = 0; p < count; ++p)
            entry.instruments.push_back({ p, p / 128, p % 128, juce::String::fromUTF8(words[(i + p) % 16]) + " " + juce::String(p) });
        library.entries.push_back(std::move(entry));
    }
}

// A user typing a word, correcting it and typing another one; every step is one keystroke.
juce::StringArray keystrokes()
{
    juce::StringArray texts;
    for (const auto* word : { "violao", "orgao 1", "xylofone" })
    {
        const auto text = juce::String::fromUTF8(word);
        for (int n = 1; n <= text.length(); ++n)
            texts.add(text.substring(0, n));
        for (int n = text.length() - 1; n >= 0; --n)
            texts.add(text.substring(0, n));
    }
    return texts;
}

void BM_TypingInSearchField(benchmark::State& state)
{
    mvs::MvsLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    {
        mvs::LibraryManager library { juce::File() };
        fillLibrary(library);
        NoChooser access;
        mvs::LibraryPanel panel(library, access);
        panel.setSize(952, 520);
        panel.setVisible(true);
        panel.refresh();
        juce::Image image(juce::Image::RGB, 952, 520, false);
        const auto texts = keystrokes();

        // The baseline: the library's search alone over the same keystrokes, five times.
        constexpr int baselineRounds = 5;
        const auto start = juce::Time::getHighResolutionTicks();
        for (int round = 0; round < baselineRounds; ++round)
            for (const auto& text : texts)
                benchmark::DoNotOptimize(library.search(text, {}).size());
        const double searchMs = juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - start)
                                * 1000.0 / (baselineRounds * texts.size());

        int step = 0;
        juce::int64 loopTicks = 0;
        for (auto _ : state)
        {
            const auto before = juce::Time::getHighResolutionTicks();
            auto& editor = panel.getSearchBox();
            editor.setText(texts[step++ % texts.size()], false);
            editor.onTextChange(); // what the editor's change message runs
            juce::Graphics g(image);
            panel.paintEntireComponent(g, false);
            benchmark::ClobberMemory();
            loopTicks += juce::Time::getHighResolutionTicks() - before;
        }
        const double keystrokeMs = juce::Time::highResolutionTicksToSeconds(loopTicks) * 1000.0
                                   / static_cast<double>(juce::jmax<benchmark::IterationCount>(1, state.iterations()));
        state.counters["ms_per_keystroke"] = keystrokeMs;
        state.counters["search_ms"] = searchMs;
        state.counters["keystroke_over_search"] = searchMs > 0.0 ? keystrokeMs / searchMs : 0.0;
        state.counters["goal_ms"] = 16.0;
        state.SetLabel("5000 entries, " + std::to_string(texts.size()) + " keystrokes");
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
BENCHMARK(BM_TypingInSearchField)->Unit(benchmark::kMillisecond)->MinTime(3.0);
} // namespace
