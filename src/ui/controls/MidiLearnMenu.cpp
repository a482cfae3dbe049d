/*
 * Builds the MIDI-learn context menu, carries out its choices and paints the status dot on
 * learnable controls. Showing and answering are separate steps: the menu is built from the state
 * at the press, and the choice comes back later through a callback that looks everything up again.
 * The lookup climbs the parent chain on each use, so no pointer to MIDI learn is kept between
 * calls. Throughout, a controller number below zero means the target is unmapped.
 */
#include "ui/controls/MidiLearnMenu.h"

namespace mvs
{
MidiLearn* findMidiLearn(juce::Component& control)
{
    // The nearest host decides even when it answers null; hosts further up are not asked.
    for (auto* c = control.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* host = dynamic_cast<MidiLearnHost*>(c))
            return host->getMidiLearn();
    return nullptr;
}

juce::PopupMenu buildMidiLearnMenu(const MidiLearn& learn, const juce::String& id)
{
    const auto mapping = learn.mappingFor(id);
    const bool mapped = mapping.cc >= 0;
    const auto& learningId = learn.getLearningId();

    juce::PopupMenu menu;
    // The emptiness test keeps an empty id from matching the empty learning id of an idle MIDI
    // learn.
    if (learningId.isNotEmpty() && learningId == id)
        menu.addItem(midiLearnMenuCancelLearning, "Aguardando o controlador... (cancelar)");
    else
        menu.addItem(midiLearnMenuLearn, mapped ? "Aprender MIDI de novo" : "Aprender MIDI");

    // Returning here keeps the mode and remove items off a menu that has no mapping to act on.
    if (!mapped)
    {
        menu.addItem(midiLearnMenuUnmapped, "Sem mapeamento MIDI", false);
        return menu;
    }

    const bool follow = mapping.mode == MidiLearn::Mode::follow;
    // Toggle targets and actions reuse the same two item numbers under different wording, so the
    // answer needs no case for the kind of target. Other targets get no mode choice.
    if (MidiLearn::isToggleTarget(id))
    {
        menu.addSeparator();
        menu.addItem(midiLearnMenuModeToggle, "Alternar a cada toque", true, !follow);
        menu.addItem(midiLearnMenuModeFollow, juce::String::fromUTF8("Seguir o bot\xc3\xa3o (127 liga / 0 desliga)"), true, follow);
        menu.addSeparator();
    }
    else if (MidiLearn::isActionId(id))
    {
        menu.addSeparator();
        menu.addItem(midiLearnMenuModeToggle, juce::String::fromUTF8("A cada toque do bot\xc3\xa3o"), true, !follow);
        menu.addItem(midiLearnMenuModeFollow, juce::String::fromUTF8("Botão que alterna (liga/desliga a cada toque)"), true, follow);
        menu.addSeparator();
    }
    menu.addItem(midiLearnMenuRemove, "Remover mapeamento (" + describeMidiMapping(mapping) + ")");
    return menu;
}

void showMidiLearnMenuForId(juce::Component& control, const juce::String& id, juce::Point<int> screenPosition)
{
    auto* learn = findMidiLearn(control);
    if (learn == nullptr || id.isEmpty() || !MidiLearn::isLearnable(id))
        return;

    // The menu outlives nothing: it keeps a safe pointer and the id, and finds MIDI learn
    // again when it answers.
    juce::Component::SafePointer<juce::Component> safeControl(&control);
    // The labels and ticks are a snapshot. The state may change while the menu is open, and the
    // choice then acts on the new state.
    buildMidiLearnMenu(*learn, id)
        .showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({ screenPosition.x, screenPosition.y, 1, 1 }),
                       [safeControl, id](int item) { applyMidiLearnMenuChoice(item, safeControl, id); });
}

void applyMidiLearnMenuChoice(int item, juce::Component::SafePointer<juce::Component> control, const juce::String& id)
{
    // The safe pointer turns null when the control is deleted, so this test must come before the
    // dereference below.
    if (control == nullptr)
        return;
    auto* learn = findMidiLearn(*control);
    if (learn == nullptr)
        return;

    switch (item)
    {
        case midiLearnMenuLearn: learn->startLearning(id); break;
        // Both save and notify only when there was something to remove or cancel.
        case midiLearnMenuRemove: learn->removeMapping(id); break;
        case midiLearnMenuCancelLearning: learn->cancelLearning(); break;
        case midiLearnMenuModeToggle: learn->setMode(id, MidiLearn::Mode::toggle); break;
        case midiLearnMenuModeFollow: learn->setMode(id, MidiLearn::Mode::follow); break;
        // Takes the dismissed menu (0) and the disabled information line, neither of which changes
        // anything.
        default: break;
    }
}

juce::String describeMidiMapping(const MidiLearn::MappingInfo& mapping)
{
    if (mapping.cc < 0)
        return {};
    return "CC " + juce::String(mapping.cc) + " - canal " + juce::String(mapping.channel);
}

juce::String describeMidiMapping(const MidiLearn::Mapping& mapping)
{
    // The id stays empty because the text uses just the controller and the channel.
    return describeMidiMapping(MidiLearn::MappingInfo { {}, mapping.cc, mapping.channel, mapping.mode });
}

void drawMidiLearnMarker(juce::Graphics& g, juce::Component& control, const juce::String& id,
                         juce::Point<float> centre, float diameter)
{
    if (id.isEmpty())
        return;
    const auto* learn = findMidiLearn(control);
    if (learn == nullptr)
        return;

    const bool learning = learn->getLearningId().isNotEmpty() && learn->getLearningId() == id;
    const bool mapped = learn->mappingFor(id).cc >= 0;
    if (!learning && !mapped)
        return;

    // Learning wins over mapped, so a target being learned again shows the waiting colour until
    // the learn ends.
    g.setColour(learning ? midiLearnColours::learning : midiLearnColours::mapped);
    g.fillEllipse(centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
}
} // namespace mvs
