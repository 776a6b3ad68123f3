/*
 * Turns parameter gestures into undo steps: a gesture's start stores the parameter's value, and
 * its end hands the UndoManager an action holding that value and the current one. The vectors open
 * and before carry the edit between the two calls, and openEdits counts the true flags in open.
 * After invalidate, the next clearIfStale empties the history and forgets open edits.
 */
#include "engine/UserEditHistory.h"

namespace
{
// One parameter's value before and after a user's edit, as normalised values.
class ParameterEdit : public juce::UndoableAction
{
public:
    ParameterEdit (juce::AudioProcessorParameter& p, float from, float to) : parameter (p), before (from), after (to) {}

    bool perform() override { return set (after); }
    bool undo() override { return set (before); }
    int getSizeInUnits() override { return (int) sizeof (*this); }

private:
    bool set (float value)
    {
        // UndoManager::perform runs a new action at once, when the parameter already holds the
        // value, so this check spares the host a second notification.
        if (parameter.getValue() != value)
            parameter.setValueNotifyingHost (value);
        return true;
    }

    juce::AudioProcessorParameter& parameter;
    const float before, after;
};
} // namespace

UserEditHistory::UserEditHistory (juce::AudioProcessor& p, juce::UndoManager& u) : processor (p), undo (u)
{
    const auto& parameters = processor.getParameters();
    // Sized once, so parameters must be added to the processor before this object is built;
    // isRecorded refuses later indices.
    open.assign ((size_t) parameters.size(), false);
    before.assign ((size_t) parameters.size(), 0.0f);
    for (auto* parameter : parameters)
        parameter->addListener (this);
}

UserEditHistory::~UserEditHistory()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

bool UserEditHistory::isRecorded (const juce::AudioProcessorParameter& parameter) const
{
    const int index = parameter.getParameterIndex();
    if (index < 0 || index >= (int) open.size())
        return false;

    // The perform pads are played, not edited; what they drive is never recorded either.
    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return ! withId->paramID.startsWith ("PERF_PAD");
    return true;
}

void UserEditHistory::beginUserEdit (juce::AudioProcessorParameter& parameter)
{
    clearIfStale();
    if (! isRecorded (parameter) || undo.isPerformingUndoRedo())
        return;

    const auto index = (size_t) parameter.getParameterIndex();
    // A repeated start is ignored: begun at 0.2 and again at 0.5, the edit still undoes to 0.2.
    if (open[index])
        return;

    if (openEdits == 0)
        undo.beginNewTransaction (parameter.getName (64));

    open[index] = true;
    before[index] = parameter.getValue();
    ++openEdits;
}

void UserEditHistory::endUserEdit (juce::AudioProcessorParameter& parameter)
{
    if (! isRecorded (parameter))
        return;

    const auto index = (size_t) parameter.getParameterIndex();
    // False when the start was refused or clearIfStale has wiped it since.
    if (! open[index])
        return;

    open[index] = false;
    --openEdits;

    // A drag from 0.25 to 0.6 and back to 0.25 records nothing.
    const float after = parameter.getValue();
    if (after != before[index] && ! undo.isPerformingUndoRedo())
        undo.perform (new ParameterEdit (parameter, before[index], after));
}

void UserEditHistory::clearIfStale()
{
    // The exchange reads and lowers the flag in one step, so an invalidate arriving just
    // afterwards counts for the next call.
    if (! stale.exchange (false))
        return;

    undo.clearUndoHistory();
    std::fill (open.begin(), open.end(), false);
    openEdits = 0;
}

void UserEditHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Only the editor's controls make gestures, and only on the message thread.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    auto* parameter = processor.getParameters()[parameterIndex];
    if (parameter == nullptr)
        return;

    if (gestureIsStarting)
        beginUserEdit (*parameter);
    else
        endUserEdit (*parameter);
}
