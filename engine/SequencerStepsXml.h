#pragma once

#include <JuceHeader.h>

#include "dsp/sequencing/StepSequencer.h"

#include <memory>

// The step sequencer's live pattern as the saved state carries it: the steps
// the user drew (level, shape, gate) with the length and trigger mode they
// were drawn for. Element `SequencerSteps` with attributes `length` and
// `trigger`, and one `Step` child per step with `index`, `level`, `shape` and
// `gate`.
struct SequencerSteps
{
    static constexpr int numSteps = StepSequencer::maxSteps;
    static constexpr int minLength = 2;
    static constexpr int numShapes = 5;
    static constexpr int numTriggerModes = 3;

    float levels[numSteps] {};
    int shapes[numSteps] {};
    bool gates[numSteps] {};
    int length = 16;
    int triggerMode = 0;

    // A copy of the sequencer's live fields (each read once).
    static SequencerSteps capture (const StepSequencer& sequencer) noexcept;

    // Writes every field into the sequencer. Each is one word the audio thread
    // reads on its own, so a tick that runs meanwhile plays a mix of the old
    // and the new pattern for that sample at most, never a torn value.
    void applyTo (StepSequencer& sequencer) const noexcept;

    std::unique_ptr<juce::XmlElement> toXml() const;

    // Overlays a `SequencerSteps` element onto these steps. Values are held to
    // their ranges (level 0..1, shape 0..4, length 2..32, trigger 0..2); a
    // `Step` without a valid index or with an unreadable value is ignored, as
    // is an unreadable length or trigger; steps without a child keep theirs.
    // Returns false, changing nothing, for any other tag.
    bool fromXml (const juce::XmlElement& element);
};
