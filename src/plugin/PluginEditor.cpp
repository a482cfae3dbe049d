#include "plugin/PluginEditor.h"

#include "files/AppSettings.h"
#include "plugin/PluginProcessor.h"
#include "plugin/PluginScreenHost.h"

#include <cmath>

namespace mvs
{
const juce::String PluginEditor::settingWidth { settingsKeys::pluginEditorWidth.name };
const juce::String PluginEditor::settingHeight { settingsKeys::pluginEditorHeight.name };

namespace
{
// A stored size is outside input: any number is taken, clamped to the limits.
int storedSize(const AppSettings& settings, const juce::String& key, int fallback, int minimum, int maximum)
{
    const double value = juce::jlimit(static_cast<double>(minimum), static_cast<double>(maximum),
                                      std::round(settings.getNumber(key, fallback)));
    return static_cast<int>(value);
}
} // namespace

PluginEditor::PluginEditor(PluginProcessor& owner)
    : juce::AudioProcessorEditor(owner),
      processor(owner),
      mainComponent(*owner.session, std::make_unique<PluginScreenHost>(*owner.session), *owner.library, *owner.fileAccess)
{
    addAndMakeVisible(mainComponent);
    setResizable(true, true);
    setResizeLimits(minWidth, minHeight, maxSize, maxSize);
    setSize(storedSize(*processor.settings, settingWidth, defaultWidth, minWidth, maxSize),
            storedSize(*processor.settings, settingHeight, defaultHeight, minHeight, maxSize));
}

PluginEditor::~PluginEditor() { storeSize(); }

void PluginEditor::resized() { mainComponent.setBounds(getLocalBounds()); }

void PluginEditor::storeSize()
{
    const int width = getWidth();
    const int height = getHeight();
    // This instance's copy of the settings may be older than the file (another instance or the
    // program saved since): the size goes into a fresh read of the file, so closing an editor
    // never reverts what others stored. The instance's copy takes it too, for its next editor.
    processor.settings->setValue(settingWidth, width);
    processor.settings->setValue(settingHeight, height);
    AppSettings current(processor.settings->getFile());
    const bool readSomething = !current.getValues().isEmpty() || !current.getRecentFiles().isEmpty()
                               || !current.getSearchDirectories().isEmpty();
    if (!readSomething)
    {
        // Missing, unreadable or empty: a fresh read holds nothing to keep, and saving it would
        // leave a file with the size alone; this instance's copy is the best there is.
        processor.settings->save();
        return;
    }
    current.setValue(settingWidth, width);
    current.setValue(settingHeight, height);
    current.save();
}
} // namespace mvs
