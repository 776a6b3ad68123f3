#pragma once

#include <JuceHeader.h>

#include "engine/MidiLearn.h"

class TyvAudioProcessor;
class TyvAudioProcessorEditor;

// The menu a right click on a bound control opens: learn a controller for
// its parameter (or cancel the pending request), remove the assignment,
// choose the range and direction, or assign a common controller at once.
// Built from a snapshot of the MIDI-learn table and handled apart, so that
// both can be tested without showing a menu.
namespace TyvUI::MidiLearnMenu
{
// The common controllers the quick submenu offers.
struct QuickController
{
    const char* caption;
    int cc;
};

extern const QuickController quickControllers[9];

enum ItemId
{
    learnId = 1,
    cancelId,
    removeId,
    waitingId, // the disabled line shown while a learn is pending
    firstRangeId = 10, // + index into midiLearnRangeChoices
    firstQuickId = 20  // + index into quickControllers
};

// What the menu shows for one parameter, read from the table when it opens.
struct State
{
    juce::String paramId;
    juce::String title;       // the parameter's name, or its ID when the tree has none
    int cc = -1;              // the lowest controller bound to it, -1 when none
    MidiLearnMapping mapping; // that controller's binding
    bool waiting = false;     // a learn request for it is pending

    bool isMapped() const noexcept { return cc >= 0; }
};

State stateOf (TyvAudioProcessor& processor, const juce::String& paramId);

// Whether a range item is ticked for the parameter's first binding.
bool isRangeTicked (int rangeChoice, const MidiLearnMapping& mapping) noexcept;

juce::PopupMenu build (const State& state, juce::LookAndFeel* lookAndFeel = nullptr);

// Carries out the chosen item on the table. Returns true when the editor
// should repaint (its learn banner follows learn, cancel and remove).
bool handle (MidiLearnTable& table, const juce::String& paramId, int itemId);

// The bound control a press in the editor opens the menu for: only a right
// press, never on or while the oscilloscope page (whose own right clicks
// edit its equaliser); then the nearest of the pressed component and its
// ancestors below the canvas that has a "paramID" property, when that
// property is non-empty text. Null when no menu opens.
juce::Component* learnTargetFor (const juce::MouseEvent& press, const TyvAudioProcessorEditor& editor);
} // namespace TyvUI::MidiLearnMenu
