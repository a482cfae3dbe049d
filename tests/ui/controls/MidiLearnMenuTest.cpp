/*
 * Checks the menu and the marker that let a control be tied to a MIDI controller. A control finds
 * the MidiLearn object by walking up its parents, the menu is built from the state of one target
 * id, and the chosen item number is applied to MidiLearn, which stores its map and notifies. The
 * first fixture tests these steps as direct calls without a window. The second opens the real
 * menu, whose answer arrives later through the message loop, so its tests pump messages before
 * they check a result. Both share one rig that counts notifications and exposes the stored map.
 */
#include "ui/controls/MidiLearnMenu.h"

#include "support/ComponentRig.h"
#include "support/ForegroundWindow.h"
#include "support/ScopedThemeLookAndFeel.h"
#include "ui/controls/MidiLearnRig.h"

#include <gtest/gtest.h>

#include <memory>

namespace mvs
{
namespace
{
using Mode = MidiLearn::Mode;

// One line per item: "-" for a separator, else the number, the text and its state.
juce::StringArray describe(const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    // The iterator starts before the first item, so next must run before getItem. It stays on the
    // top level and does not enter submenus.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        // Handled first, since a separator has no number or text worth printing.
        if (item.isSeparator)
        {
            lines.add("-");
            continue;
        }
        juce::String line = juce::String(item.itemID) + " " + item.text;
        if (!item.isEnabled)
            line << " (off)";
        if (item.isTicked)
            line << " (ticked)";
        lines.add(line);
    }
    return lines;
}

// Builds the chain host, row, control. The members are destroyed in reverse order, so the control
// goes first and the rig, which owns the host and MidiLearn, goes last.
struct MidiLearnMenuFixture : ::testing::Test
{
    test::MidiLearnRig rig;
    juce::Component row;     // an intermediate parent, as a layer row would be
    juce::Component control; // the learnable control

    MidiLearnMenuFixture()
    {
        rig.host.addAndMakeVisible(row);
        row.addAndMakeVisible(control);
        row.setBounds(10, 10, 200, 200);
        control.setBounds(20, 20, 40, 120);
    }

    // Builds the menu afresh on each call, so it shows the state of MidiLearn at that moment.
    juce::StringArray menuFor(const juce::String& id) { return describe(buildMidiLearnMenu(rig.learn, id)); }
};

TEST_F(MidiLearnMenuFixture, FindsMidiLearnThroughTheParentsOnly)
{
    EXPECT_EQ(findMidiLearn(control), &rig.learn);
    EXPECT_EQ(findMidiLearn(row), &rig.learn);
    // The search starts at the parent of the component it is given, so the host does not find
    // itself.
    EXPECT_EQ(findMidiLearn(rig.host), nullptr); // the host itself is not asked

    juce::Component outside;
    EXPECT_EQ(findMidiLearn(outside), nullptr);
    // A host that has no MidiLearn to give leads to the same null result as having no host at all.
    rig.host.learn = nullptr;
    EXPECT_EQ(findMidiLearn(control), nullptr);
}

TEST_F(MidiLearnMenuFixture, ItemsFollowTheStateOfTheTarget)
{
    // The arguments are target id, controller number, channel and mode, so this one reads "CC 7 -
    // canal 3" in the menu.
    rig.learn.addMapping("layer1_volume", 7, 3, Mode::toggle);
    rig.learn.addMapping("layer2_solo", 20, 1, Mode::follow);
    rig.learn.addMapping("pads_on", 21, 1, Mode::toggle);
    rig.learn.addMapping("action_preset_next", 0, 16, Mode::toggle);
    rig.learn.addMapping("action_preset_prev", 22, 2, Mode::follow);

    struct Case
    {
        const char* id;
        const char* learning; // the pending learn target, or empty
        juce::StringArray items;
    };
    // Pan and volume get no mode items, while the switches and the actions get both, with the
    // current mode ticked. The wording differs: a switch toggles or follows the button, an action
    // fires on each press or is told that the button itself alternates. Waiting is shown only when
    // the pending target is the same id, which the third row checks by learning another one. An
    // unmapped target ends with a disabled line in place of the remove item.
    const Case table[] = {
        { "layer1_pan", "", { "1 Aprender MIDI", "4 Sem mapeamento MIDI (off)" } },
        { "layer1_pan", "layer1_pan", { "3 Aguardando o controlador... (cancelar)", "4 Sem mapeamento MIDI (off)" } },
        { "layer1_pan", "layer3_pan", { "1 Aprender MIDI", "4 Sem mapeamento MIDI (off)" } },
        { "layer1_volume", "", { "1 Aprender MIDI de novo", "2 Remover mapeamento (CC 7 - canal 3)" } },
        { "layer1_volume", "layer1_volume",
          { "3 Aguardando o controlador... (cancelar)", "2 Remover mapeamento (CC 7 - canal 3)" } },
        { "layer2_solo", "",
          { "1 Aprender MIDI de novo", "-", "5 Alternar a cada toque", juce::String::fromUTF8("6 Seguir o bot\xc3\xa3o (127 liga / 0 desliga) (ticked)"),
            "-", "2 Remover mapeamento (CC 20 - canal 1)" } },
        { "pads_on", "",
          { "1 Aprender MIDI de novo", "-", "5 Alternar a cada toque (ticked)", juce::String::fromUTF8("6 Seguir o bot\xc3\xa3o (127 liga / 0 desliga)"),
            "-", "2 Remover mapeamento (CC 21 - canal 1)" } },
        { "action_preset_next", "",
          { "1 Aprender MIDI de novo", "-", juce::String::fromUTF8("5 A cada toque do bot\xc3\xa3o (ticked)"),
            juce::String::fromUTF8("6 Botão que alterna (liga/desliga a cada toque)"), "-",
            "2 Remover mapeamento (CC 0 - canal 16)" } },
        { "action_preset_prev", "action_preset_prev",
          { "3 Aguardando o controlador... (cancelar)", "-", juce::String::fromUTF8("5 A cada toque do bot\xc3\xa3o"),
            juce::String::fromUTF8("6 Botão que alterna (liga/desliga a cada toque) (ticked)"), "-",
            "2 Remover mapeamento (CC 22 - canal 2)" } },
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE(juce::String(c.id) + " learning " + c.learning);
        // All rows share one MidiLearn, so an empty entry has to cancel what the row before may
        // have started.
        if (juce::String(c.learning).isEmpty())
            rig.learn.cancelLearning();
        else
            rig.learn.startLearning(c.learning);
        // Joined into one string, so that a failure prints both menus whole.
        EXPECT_EQ(menuFor(c.id).joinIntoString(" | "), c.items.joinIntoString(" | "));
    }
}

TEST_F(MidiLearnMenuFixture, DescribesAMappingAsControllerAndChannel)
{
    EXPECT_EQ(describeMidiMapping(MidiLearn::MappingInfo { "x", 7, 3, Mode::toggle }), "CC 7 - canal 3");
    // Controller 0 is a real controller. Only a negative number means unmapped, so a test for zero
    // would lose this mapping.
    EXPECT_EQ(describeMidiMapping(MidiLearn::MappingInfo { "x", 0, 16, Mode::follow }), "CC 0 - canal 16");
    EXPECT_EQ(describeMidiMapping(MidiLearn::MappingInfo { "x", 127, 1, Mode::toggle }), "CC 127 - canal 1");
    EXPECT_EQ(describeMidiMapping(MidiLearn::MappingInfo { "x", -1, 0, Mode::toggle }), "");
    EXPECT_EQ(describeMidiMapping(rig.learn.mappingFor("layer1_volume")), ""); // unmapped
    // The stored Mapping type has its own path to the same text, so it is checked as well.
    MidiLearn::Mapping raw;
    raw.cc = 64;
    raw.channel = 10;
    EXPECT_EQ(describeMidiMapping(raw), "CC 64 - canal 10");
}

TEST_F(MidiLearnMenuFixture, ChoicesActOnMidiLearnAndTheStoredMap)
{
    // Choices take a SafePointer because the control may be deleted before the menu answers.
    juce::Component::SafePointer<juce::Component> safe(&control);

    applyMidiLearnMenuChoice(midiLearnMenuLearn, safe, "layer4_cutoff");
    EXPECT_EQ(rig.learn.getLearningId(), "layer4_cutoff");
    // Starting to learn notifies once and cancelling notifies once more, which makes 2 below.
    EXPECT_EQ(rig.notifications, 1);

    applyMidiLearnMenuChoice(midiLearnMenuCancelLearning, safe, "layer4_cutoff");
    EXPECT_TRUE(rig.learn.getLearningId().isEmpty());
    EXPECT_EQ(rig.notifications, 2);

    rig.learn.addMapping("layer4_mute", 30, 5, Mode::follow);
    applyMidiLearnMenuChoice(midiLearnMenuModeToggle, safe, "layer4_mute");
    EXPECT_EQ(rig.learn.mappingFor("layer4_mute").mode, Mode::toggle);
    // The rig's map holds only this target here, so finding the mode anywhere in the text is proof
    // enough that it was stored.
    EXPECT_TRUE(rig.storedMap().contains("\"toggle\""));
    applyMidiLearnMenuChoice(midiLearnMenuModeFollow, safe, "layer4_mute");
    EXPECT_EQ(rig.learn.mappingFor("layer4_mute").mode, Mode::follow);
    EXPECT_TRUE(rig.storedMap().contains("\"follow\""));

    const int before = rig.notifications;
    applyMidiLearnMenuChoice(midiLearnMenuRemove, safe, "layer4_mute");
    // A target without a mapping reports a negative controller.
    EXPECT_LT(rig.learn.mappingFor("layer4_mute").cc, 0);
    EXPECT_FALSE(rig.storedMap().contains("layer4_mute"));
    EXPECT_EQ(rig.notifications, before + 1);

    // Dismissed, the information line, or an unknown number: nothing changes.
    rig.learn.addMapping("layer4_volume", 31, 5, Mode::toggle);
    // Counted after the mapping is added, so its own notification is left out.
    const int settled = rig.notifications;
    // 0 is what JUCE reports for a dismissed menu, and 4 is the disabled information line. The
    // other two match no item.
    for (const int item : { 0, 4, 99, -1 })
        applyMidiLearnMenuChoice(item, safe, "layer4_volume");
    EXPECT_EQ(rig.notifications, settled);
    EXPECT_EQ(rig.learn.mappingFor("layer4_volume").cc, 31);
}

TEST_F(MidiLearnMenuFixture, RemovingWhatIsAlreadyGoneNeitherSavesNorNotifies)
{
    rig.learn.addMapping("layer1_volume", 7, 1, Mode::toggle);
    rig.learn.removeMapping("layer1_volume"); // another path, while the menu was open
    // Removes the file left by the earlier changes. If it exists again at the end, the choice must
    // have saved.
    ASSERT_TRUE(rig.settingsFile().deleteFile());
    const int before = rig.notifications;
    applyMidiLearnMenuChoice(midiLearnMenuRemove, &control, "layer1_volume");
    EXPECT_EQ(rig.notifications, before);
    EXPECT_FALSE(rig.settingsFile().exists()); // no save
}

TEST_F(MidiLearnMenuFixture, AChoiceForAGoneControlOrOneOutsideTheHostDoesNothing)
{
    auto doomed = std::make_unique<juce::Component>();
    row.addAndMakeVisible(*doomed);
    juce::Component::SafePointer<juce::Component> safe(doomed.get());
    // Deleting the component turns the SafePointer null, and the choice must then stop before it
    // looks for MidiLearn.
    doomed.reset();
    applyMidiLearnMenuChoice(midiLearnMenuLearn, safe, "layer1_volume");
    EXPECT_TRUE(rig.learn.getLearningId().isEmpty());

    // This control is alive but has no parents any more, so the second lookup finds nothing.
    row.removeChildComponent(&control); // the menu looks MIDI learn up again when it answers
    applyMidiLearnMenuChoice(midiLearnMenuLearn, &control, "layer1_volume");
    EXPECT_TRUE(rig.learn.getLearningId().isEmpty());
    EXPECT_EQ(rig.notifications, 0);
}

TEST_F(MidiLearnMenuFixture, MarkerShowsLearningOverMappedAndNothingOtherwise)
{
    const auto black = juce::Colours::black;
    // Draws a marker on a black 20 x 20 image, so every pixel that is not black belongs to the
    // marker.
    auto markerAt = [&](const juce::String& id) {
        return test::paintInto(20, 20, black, [&](juce::Graphics& g) {
            drawMidiLearnMarker(g, control, id, { 10.0f, 10.0f }, 7.0f);
        });
    };

    EXPECT_TRUE(test::inkBounds(markerAt("layer1_volume"), black).isEmpty());
    rig.learn.addMapping("layer1_volume", 0, 1, Mode::toggle); // controller 0 counts as mapped
    auto image = markerAt("layer1_volume");
    EXPECT_EQ(test::pixelAt(image, 10, 10), midiLearnColours::mapped);
    const auto ink = test::inkBounds(image, black);
    // A marker 7 px wide centred on 10 reaches from 6.5 to 13.5, so with soft edges it may touch
    // pixels from 6 up to, but not including, 14.
    EXPECT_GE(ink.getX(), 6);
    EXPECT_LE(ink.getRight(), 14);
    EXPECT_GE(ink.getY(), 6);
    EXPECT_LE(ink.getBottom(), 14);

    rig.learn.startLearning("layer1_volume");
    EXPECT_EQ(test::pixelAt(markerAt("layer1_volume"), 10, 10), midiLearnColours::learning);
    // Only one target can be learning at a time. Moving on to another one gives the first its
    // mapped colour back.
    rig.learn.startLearning("layer2_volume");
    EXPECT_EQ(test::pixelAt(markerAt("layer1_volume"), 10, 10), midiLearnColours::mapped);
    EXPECT_EQ(test::pixelAt(markerAt("layer2_volume"), 10, 10), midiLearnColours::learning);

    // An empty id draws nothing, even while another target is mapped or learning.
    EXPECT_TRUE(test::inkBounds(markerAt(""), black).isEmpty());
    rig.host.learn = nullptr;
    EXPECT_TRUE(test::inkBounds(markerAt("layer1_volume"), black).isEmpty());
}

// The asynchronous menu itself, on the test display: what opens, where, and what its answer does.
struct MidiLearnPopupFixture : MidiLearnMenuFixture
{
    test::ScopedThemeLookAndFeel lookAndFeel;

    MidiLearnPopupFixture()
    {
        rig.host.addToDesktop(0);
        rig.host.setVisible(true);
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(test::takeForeground(rig.host));
    }
    ~MidiLearnPopupFixture() override
    {
        // The order matters: close the menus, let their pending answers run while the host is
        // still in place, then take the host off the desktop.
        juce::PopupMenu::dismissAllActiveMenus();
        test::pumpMessagesFor(20);
        rig.host.removeFromDesktop();
    }
};

TEST_F(MidiLearnPopupFixture, NothingOpensForTargetsMidiLearnCannotTake)
{
    // An empty id, names that cannot be learned and one that does not exist must all be refused
    // before a menu opens.
    for (const auto* id : { "", "master_reverb", "layer1_tune", "transpose", "no_such_thing" })
    {
        showMidiLearnMenuForId(control, id, { 100, 100 });
        // The menu opens asynchronously, so checking at once would pass even if one were on its
        // way.
        test::pumpMessagesFor(30);
        EXPECT_EQ(test::MidiLearnRig::openMenuWindow(), nullptr) << id;
    }
    juce::Component outside;
    showMidiLearnMenuForId(outside, "layer1_volume", { 100, 100 });
    test::pumpMessagesFor(30);
    EXPECT_EQ(test::MidiLearnRig::openMenuWindow(), nullptr);
}

TEST_F(MidiLearnPopupFixture, TheMenuOpensAtThePressAndItsAnswerIsApplied)
{
    const juce::Point<int> press { 300, 200 };
    showMidiLearnMenuForId(control, "layer1_volume", press);
    // The pointer fetched next is used without a check of its own, so the test must stop here if
    // no menu appeared.
    ASSERT_TRUE(test::MidiLearnRig::waitForMenu());
    auto* menu = test::MidiLearnRig::openMenuWindow();
    const auto bounds = menu->getScreenBounds();
    // A few pixels are allowed between the press and the corner of the menu.
    EXPECT_LE(std::abs(bounds.getX() - press.x), 4);
    EXPECT_LE(std::abs(bounds.getY() - press.y), 4);
    test::writeSnapshot(*menu, "midi-learn-menu-unmapped");

    // Counts enabled items from 1, so the disabled "Sem mapeamento MIDI" line is not among them.
    test::MidiLearnRig::chooseNthEnabledItem(1); // "Aprender MIDI"
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return rig.learn.getLearningId() == "layer1_volume"; }, 5000));

    // A controller arrives; the next menu offers learning again and removal.
    rig.learn.handleController(11, 4, 90);
    showMidiLearnMenuForId(control, "layer1_volume", press);
    ASSERT_TRUE(test::MidiLearnRig::waitForMenu());
    test::writeSnapshot(*test::MidiLearnRig::openMenuWindow(), "midi-learn-menu-mapped");
    test::MidiLearnRig::chooseNthEnabledItem(2); // "Remover mapeamento (CC 11 - canal 4)"
    // The answer comes through the message loop, so the test polls until the controller number
    // turns negative.
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return rig.learn.mappingFor("layer1_volume").cc < 0; }, 5000));
    EXPECT_FALSE(rig.storedMap().contains("layer1_volume"));
}

TEST_F(MidiLearnPopupFixture, AMenuWhoseControlWentAwayAnswersNothing)
{
    auto doomed = std::make_unique<juce::Component>();
    row.addAndMakeVisible(*doomed);
    showMidiLearnMenuForId(*doomed, "layer1_volume", { 200, 200 });
    ASSERT_TRUE(test::MidiLearnRig::waitForMenu());
    // The control goes away while its menu is still open, which is the case the SafePointer is
    // there for.
    doomed.reset();
    test::MidiLearnRig::chooseNthEnabledItem(1);
    test::pumpMessagesUntil([] { return test::MidiLearnRig::openMenuWindow() == nullptr; }, 5000);
    // Gives a late answer time to arrive once the window has closed. Without this wait the checks
    // below could pass too early.
    test::pumpMessagesFor(50);
    EXPECT_TRUE(rig.learn.getLearningId().isEmpty());
    EXPECT_EQ(rig.notifications, 0);
}

TEST_F(MidiLearnPopupFixture, DismissingTheMenuChangesNothing)
{
    rig.learn.addMapping("layer2_enabled", 40, 1, Mode::toggle);
    // Adding the mapping may notify, so the count is taken after it.
    const int before = rig.notifications;
    showMidiLearnMenuForId(control, "layer2_enabled", { 200, 200 });
    ASSERT_TRUE(test::MidiLearnRig::waitForMenu());
    test::writeSnapshot(*test::MidiLearnRig::openMenuWindow(), "midi-learn-menu-switch");
    juce::PopupMenu::dismissAllActiveMenus();
    // Lets the dismissal answer run before the checks, which expect both the count and controller
    // 40 to be unchanged.
    test::pumpMessagesFor(50);
    EXPECT_EQ(rig.notifications, before);
    EXPECT_EQ(rig.learn.mappingFor("layer2_enabled").cc, 40);
}
} // namespace
} // namespace mvs
