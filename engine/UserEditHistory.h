#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <vector>

// The undo history of the user's own edits. Only a change the user makes with
// a control of the editor belongs in it, one undo step per gesture; host
// automation, MIDI controllers and MIDI learn, perform pads, presets and
// restored states write their parameters without a gesture and never reach
// it, so the history stays as small as the user's edits.
//
// How the editor records an edit: it brackets the change in the parameter's
// change gesture, beginChangeGesture() when the drag (or click, or typed
// value) starts and endChangeGesture() when it ends, on the message thread,
// as JUCE's parameter attachments do. The gesture's start calls beginUserEdit
// and its end endUserEdit; gestures that overlap (a control that moves two
// parameters) share one undo step. An edit that changes a parameter without a
// gesture can call the two itself. Gestures on other threads, and those of
// the perform pads (a performance control), are not recorded.
class UserEditHistory : private juce::AudioProcessorParameter::Listener
{
public:
    UserEditHistory (juce::AudioProcessor& processor, juce::UndoManager& undoManager);
    ~UserEditHistory() override;

    // Message thread. The value a parameter has when its first edit starts is
    // what undoing the step brings back; the step is recorded when the last
    // open edit ends and the value has changed.
    void beginUserEdit (juce::AudioProcessorParameter& parameter);
    void endUserEdit (juce::AudioProcessorParameter& parameter);

    // Any thread: the history no longer fits the parameters (a restored
    // state). The message thread empties it at its next edit or timer tick.
    void invalidate() noexcept { stale.store (true); }
    void clearIfStale();

    juce::UndoManager& history() noexcept { return undo; }

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    bool isRecorded (const juce::AudioProcessorParameter& parameter) const;

    juce::AudioProcessor& processor;
    juce::UndoManager& undo;

    // Per parameter index: an edit is open, and the value it started from.
    std::vector<bool> open;
    std::vector<float> before;
    int openEdits = 0;
    std::atomic<bool> stale { false };

    JUCE_DECLARE_NON_COPYABLE (UserEditHistory)
};
