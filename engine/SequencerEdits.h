#pragma once

#include "dsp/sequencing/StepSequencer.h"

#include <array>

class TyvAudioProcessor;

// The step panel's edits of the sequencer, made on the message thread while
// the audio thread plays it. The steps, the length and the trigger mode are
// relaxed atomics the audio thread reads one word at a time. A pattern or a
// preset's steps still waiting for the audio thread would land after an edit
// and undo it, so every edit lands them first. Settings that have parameters
// are written through the tree as well, one user gesture per change, since
// the engine copies the parameters over the live fields at every block.
namespace SequencerEdits
{
struct ParameterValue
{
    const char* id;
    float value; // in the parameter's own units
};

// The sequencer parameters a pattern sets, played at the given length.
std::array<ParameterValue, 11> patternParameters (const SequencerPattern& pattern, int length);

// Lands whatever pattern or steps are still waiting for the audio thread.
void settlePending (TyvAudioProcessor& processor);

// Writes a parameter in its own units as one user gesture; a parameter that
// is missing, a value that is not finite and an unchanged value write nothing.
void writeParameter (TyvAudioProcessor& processor, const char* id, float value);

// Steps outside 0..31 are ignored; levels are held to 0..1.
void setLevel (TyvAudioProcessor& processor, int step, float level);
void cycleShape (TyvAudioProcessor& processor, int step); // flat, decay, rise, triangle, cosine bell, flat
void toggleGate (TyvAudioProcessor& processor, int step);

// All 32 steps: every level becomes 1 - level.
void invertLevels (TyvAudioProcessor& processor);
// The first `length` steps mirrored.
void reverseSteps (TyvAudioProcessor& processor);
// All 32 steps full, flat and open.
void clearSteps (TyvAudioProcessor& processor);

// Held to 2..32 and 0..2; also written to SEQ_LENGTH and SEQ_TRIG.
void setLength (TyvAudioProcessor& processor, int length);
void setTriggerMode (TyvAudioProcessor& processor, int mode);

// Loads a factory pattern at once, dropping anything still waiting, and
// writes its settings to the parameters. False, changing nothing, for an
// index outside the list.
bool choosePattern (TyvAudioProcessor& processor, int index);
} // namespace SequencerEdits
