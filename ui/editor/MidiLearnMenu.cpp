/*
 * Turns a right click on a bound control into a change of the MIDI-learn table. mouseDown() asks
 * learnTargetFor() for the control, showMidiLearnMenu() reads a State for its parameter and builds
 * the menu from it, and the chosen ID goes to handle(), which acts on the table. Range and quick
 * items carry a base ID plus an array index, so build() and handle() have to use the same bases
 * and array lengths.
 */
#include "ui/editor/MidiLearnMenu.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/widgets/AsyncMenu.h"
#include "ui/widgets/BoundButton.h"
#include "ui/editor/TyvAudioProcessorEditor.h"

namespace TyvUI::MidiLearnMenu
{
// An entry's place gives its menu ID: index 3, CC 11, is item 23. With fewer than nine entries the
// rest would get a null caption and CC 0.
const QuickController quickControllers[9] = {
    { "Modulation Wheel (CC 1)", 1 },
    { "Breath Controller (CC 2)", 2 },
    { "Foot Controller (CC 4)", 4 },
    { "Expression (CC 11)", 11 },
    { "Filter Cutoff / Timbre (CC 74)", 74 },
    { "General Slider 1 (CC 16)", 16 },
    { "General Slider 2 (CC 17)", 17 },
    { "General Slider 3 (CC 18)", 18 },
    { "General Slider 4 (CC 19)", 19 },
};

State stateOf (TyvAudioProcessor& processor, const juce::String& paramId)
{
    State state;
    state.paramId = paramId;
    auto* parameter = processor.parameters.getParameter (paramId);
    state.title = parameter != nullptr ? parameter->getName (64) : paramId;

    const auto binding = processor.midiLearn.findBinding (paramId);
    state.cc = binding.cc;
    state.mapping = binding.mapping;
    state.waiting = processor.midiLearn.isLearnPendingFor (paramId);
    return state;
}

bool isRangeTicked (int rangeChoice, const MidiLearnMapping& m) noexcept
{
    if (rangeChoice < 0 || rangeChoice >= numMidiLearnRangeChoices)
        return false;

    const auto& choice = midiLearnRangeChoices[rangeChoice];
    // A binding stored with its ends swapped sweeps downwards too.
    if (choice.invert)
        return m.invert || (m.min == 1.0f && m.max == 0.0f);
    // The ends are compared exactly, so a binding with other ends, neither inverted nor swapped,
    // leaves every range item without a tick.
    return ! m.invert && m.min == choice.min && m.max == choice.max;
}

juce::PopupMenu build (const State& state, juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel);
    menu.addSectionHeader ("MIDI Learn: " + state.title);

    if (state.waiting)
    {
        menu.addItem (waitingId, ">> Waiting for MIDI CC... (move a hardware knob or fader)", false, false);
        menu.addItem (cancelId, "Cancel MIDI Learn");
    }
    else
    {
        menu.addItem (learnId, state.isMapped() ? "Re-Learn MIDI CC (Current: CC " + juce::String (state.cc) + ")" : juce::String ("Learn MIDI CC"));
    }

    if (state.isMapped())
    {
        menu.addItem (removeId, "Remove CC Assignment");

        juce::PopupMenu ranges;
        ranges.setLookAndFeel (lookAndFeel);
        for (int i = 0; i < numMidiLearnRangeChoices; ++i)
            ranges.addItem (firstRangeId + i, midiLearnRangeChoices[i].name, true, isRangeTicked (i, state.mapping));
        menu.addSubMenu ("Min/Max Range & Direction", ranges);
    }

    juce::PopupMenu quick;
    quick.setLookAndFeel (lookAndFeel);
    // An unmapped parameter has cc -1, which equals no entry, so nothing is ticked.
    for (int i = 0; i < (int) std::size (quickControllers); ++i)
        quick.addItem (firstQuickId + i, quickControllers[i].caption, true, state.cc == quickControllers[i].cc);
    menu.addSubMenu ("Quick CC Assignment", quick);
    return menu;
}

bool handle (MidiLearnTable& table, const juce::String& paramId, int itemId)
{
    if (paramId.isEmpty())
        return false;

    switch (itemId)
    {
        case learnId: table.learn (paramId); return true;
        case cancelId: table.cancelLearn(); return true;
        case removeId: table.removeBindings (paramId); return true;
        default: break;
    }

    // Subtracting the base gives the index back: 23 becomes quickControllers[3]. Range IDs are
    // tested first, so with more than ten range choices they would reach 20 and take over the
    // first quick items.
    if (itemId >= firstRangeId && itemId < firstRangeId + numMidiLearnRangeChoices)
        table.setMidiRangeForParameter (paramId, itemId - firstRangeId);
    else if (itemId >= firstQuickId && itemId < firstQuickId + (int) std::size (quickControllers))
        table.assignMidiCc (quickControllers[itemId - firstQuickId].cc, paramId, 0.0f, 1.0f, false);
    return false;
}

juce::Component* learnTargetFor (const juce::MouseEvent& press, const TyvAudioProcessorEditor& editor)
{
    if (! isLearnMenuClick (press) || editor.scopePageOpen)
        return nullptr;
    const auto* scope = editor.scopePage.get();
    // isParentOf() does not count the component itself, hence the separate comparison for a press
    // on the page's own surface.
    if (scope != nullptr && (press.eventComponent == scope || scope->isParentOf (press.eventComponent)))
        return nullptr;

    for (auto* c = press.eventComponent; c != nullptr && c != &editor.content && c != &editor; c = c->getParentComponent())
    {
        const auto* id = c->getProperties().getVarPointer ("paramID");
        if (id == nullptr)
            continue;
        // The first component that has the property settles the search: an empty or non-text value
        // ends it with null, and no outer parent is tried.
        return id->isString() && id->toString().isNotEmpty() ? c : nullptr;
    }
    return nullptr;
}
} // namespace TyvUI::MidiLearnMenu

//==============================================================================
void TyvAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (auto* slider = sliderUnder (e))
    {
        showBubbleFor (*slider, 0);
        processor.clearMutateSnapshot();
    }

    // Not an alternative to the slider step above: one press can show the bubble, clear the
    // snapshot and open the menu.
    if (auto* target = TyvUI::MidiLearnMenu::learnTargetFor (e, *this))
        showMidiLearnMenu (target->getProperties()["paramID"].toString(), target);
}

void TyvAudioProcessorEditor::showMidiLearnMenu (const juce::String& paramID, juce::Component* target)
{
    namespace Menu = TyvUI::MidiLearnMenu;
    auto menu = Menu::build (Menu::stateOf (processor, paramID), &lookAndFeel);
    // The callback keeps its own copy of paramID, because the caller's reference may be gone when
    // the choice arrives, and it works on the editor it is handed. Without a target the menu is
    // placed at the editor itself.
    TyvUI::showMenuAt (*this, target != nullptr ? *target : static_cast<juce::Component&> (*this), std::move (menu),
                       [paramID] (TyvAudioProcessorEditor& editor, int result) {
                           if (Menu::handle (editor.processor.midiLearn, paramID, result))
                               editor.repaint();
                       });
}
