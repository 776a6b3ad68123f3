#pragma once

#include "dsp/sequencing/StepSequencer.h"
#include "presets/Preset.h"

#include <atomic>
#include <mutex>
#include <optional>

// Hands a factory pattern together with steps drawn over it to the audio
// thread, which loads the pattern and then the steps in the same block, so
// that the pattern's own steps never win over the drawn ones. The audio
// thread only tries the slot and never waits; a thread that posts while the
// audio thread is reading the slot waits for that read (a few hundred words).
class SequencerStepsHandover
{
public:
    struct Pending
    {
        int pattern = -1;
        PresetSequencerSteps steps;
    };

    // Any thread but the audio thread. Replaces whatever was not taken yet.
    void post (int pattern, const PresetSequencerSteps& steps);

    // Any thread but the audio thread: drops what was not taken yet.
    void cancel();

    // Any thread but the audio thread: what is posted and not yet taken.
    std::optional<Pending> pending() const;

    // Audio thread, once per block, after any plainly pending pattern; or the
    // message thread, landing the steps before an edit of its own. Whichever
    // claims the slot first takes it.
    void take (StepSequencer& sequencer) noexcept;

private:
    enum State : int
    {
        empty,
        writing,
        ready,
        reading
    };

    // Waits out a read by the audio thread and claims the slot for writing.
    void claim() noexcept;

    mutable std::mutex writers; // posters, cancellers and peekers; never the audio thread
    std::atomic<int> state { empty };
    Pending slot;
};
