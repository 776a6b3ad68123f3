/*
 * Passes one pattern with its steps between threads through a single slot guarded by an atomic
 * state. A post moves the state from writing to ready, and take moves it from ready through
 * reading back to empty. The mutex keeps the writers apart, while take never touches it.
 */
#include "engine/SequencerStepsHandover.h"

#include <thread>

void SequencerStepsHandover::claim() noexcept
{
    for (;;)
    {
        int s = state.load (std::memory_order_acquire);
        if (s == reading)
        {
            std::this_thread::yield();
            continue;
        }
        // The claim also succeeds from ready, which is how a newer post or a cancel displaces an
        // entry not yet taken.
        if (state.compare_exchange_weak (s, writing, std::memory_order_acq_rel))
            return;
    }
}

void SequencerStepsHandover::post (int pattern, const PresetSequencerSteps& steps)
{
    const std::lock_guard<std::mutex> lock (writers);
    claim();
    slot.pattern = pattern;
    slot.steps = steps;
    state.store (ready, std::memory_order_release);
}

void SequencerStepsHandover::cancel()
{
    const std::lock_guard<std::mutex> lock (writers);
    claim();
    state.store (empty, std::memory_order_release);
}

std::optional<SequencerStepsHandover::Pending> SequencerStepsHandover::pending() const
{
    // Only the writers change the slot, and they are shut out; the audio
    // thread may read it meanwhile, which leaves it as it is.
    const std::lock_guard<std::mutex> lock (writers);
    if (state.load (std::memory_order_acquire) != ready)
        return std::nullopt;
    return slot;
}

void SequencerStepsHandover::take (StepSequencer& sequencer) noexcept
{
    // A single attempt: if the slot is empty or being written, this returns at once and a later
    // call can pick the steps up.
    int expected = ready;
    if (! state.compare_exchange_strong (expected, reading, std::memory_order_acq_rel))
        return;

    sequencer.loadPattern (slot.pattern);
    for (int i = 0; i < PresetSequencerSteps::numSteps; ++i)
    {
        sequencer.levels[i] = slot.steps.levels[(size_t) i];
        sequencer.shapes[i] = (int32_t) slot.steps.shapes[(size_t) i];
        sequencer.gates[i] = slot.steps.gates[(size_t) i];
    }

    // Released only after the last read of the slot, so a writer that acquires this state cannot
    // overwrite steps still being copied.
    state.store (empty, std::memory_order_release);
}
