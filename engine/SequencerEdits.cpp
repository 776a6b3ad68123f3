/*
 * Changes the step sequencer while it plays, on behalf of the user. A valid edit first lands any
 * pattern or steps still queued, then stores straight into the sequencer's live fields; length and
 * trigger mode go to their parameters too. Choosing a pattern instead discards what is queued,
 * loads the pattern and then pushes its settings out through writeParameter.
 */
#include "engine/SequencerEdits.h"

#include "engine/TyvAudioProcessor.h"

#include <cmath>

namespace SequencerEdits
{
namespace
{
bool validStep (int step) noexcept
{
    return step >= 0 && step < StepSequencer::maxSteps;
}
} // namespace

// The fractions are scaled to percent, so a swing of 0.25 is written as 25; length, rate, filter
// cutoff and pitch depth go out unscaled. The length comes from the caller and need not be the
// pattern's own.
std::array<ParameterValue, 11> patternParameters (const SequencerPattern& pattern, int length)
{
    return { {
        { "SEQ_LENGTH", (float) length },
        { "SEQ_RATE", (float) pattern.rateIndex },
        { "SEQ_SWING", pattern.swing * 100.0f },
        { "SEQ_SMOOTH", pattern.smooth * 100.0f },
        { "SEQ_VOL_DEPTH", pattern.volDepth * 100.0f },
        { "SEQ_FILTER_DEPTH", pattern.filterDepth * 100.0f },
        { "SEQ_FILTER_CUTOFF", pattern.filterCutoff },
        { "SEQ_FILTER_RESO", pattern.filterReso * 100.0f },
        { "SEQ_PAN_DEPTH", pattern.panDepth * 100.0f },
        { "SEQ_PITCH_DEPTH", pattern.pitchDepth },
        { "SEQ_MIX", pattern.mix * 100.0f },
    } };
}

void settlePending (TyvAudioProcessor& processor)
{
    // The same order as the audio block's: a plain pattern, then a pattern
    // with steps. Whichever thread claims a hand-over first lands it.
    auto& sequencer = processor.stepSequencer;
    // The exchange reads and clears the index in one step, so only one thread gets a given
    // pattern; -1 means none was waiting.
    const int pattern = sequencer.pendingPattern.exchange (-1);
    if (pattern >= 0)
        sequencer.loadPattern (pattern);
    processor.sequencerStepsHandover.take (sequencer);
}

void writeParameter (TyvAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr || ! std::isfinite (value))
        return;

    // The comparison is made on the 0 to 1 scale, where a difference under one millionth counts as
    // unchanged, so repeating a value opens no gesture and does not notify the host.
    const float normalised = parameter->convertTo0to1 (value);
    if (std::abs (parameter->getValue() - normalised) < 1.0e-6f)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void setLevel (TyvAudioProcessor& processor, int step, float level)
{
    if (! validStep (step) || ! std::isfinite (level))
        return;
    settlePending (processor);
    processor.stepSequencer.levels[step] = juce::jlimit (0.0f, 1.0f, level);
}

void cycleShape (TyvAudioProcessor& processor, int step)
{
    if (! validStep (step))
        return;
    settlePending (processor);
    auto& shape = processor.stepSequencer.shapes[step];
    // The stored shape is limited to 0..4 before it advances, so 4 wraps to 0 and a stray 7 also
    // becomes 0, while -3 becomes 1.
    shape = (juce::jlimit (0, 4, (int) shape.load()) + 1) % 5;
}

void toggleGate (TyvAudioProcessor& processor, int step)
{
    if (! validStep (step))
        return;
    settlePending (processor);
    auto& gate = processor.stepSequencer.gates[step];
    gate = ! gate.load();
}

void invertLevels (TyvAudioProcessor& processor)
{
    settlePending (processor);
    for (auto& level : processor.stepSequencer.levels)
        level = 1.0f - level.load();
}

void reverseSteps (TyvAudioProcessor& processor)
{
    settlePending (processor);
    processor.stepSequencer.reverseSteps();
}

void clearSteps (TyvAudioProcessor& processor)
{
    settlePending (processor);
    auto& sequencer = processor.stepSequencer;
    for (int i = 0; i < StepSequencer::maxSteps; ++i)
    {
        sequencer.levels[i] = 1.0f;
        sequencer.shapes[i] = (int32_t) TyvDSP::stepFlat;
        sequencer.gates[i] = true;
    }
}

void setLength (TyvAudioProcessor& processor, int length)
{
    settlePending (processor);
    // The limited value goes to both places so that the live length and the parameter agree: a
    // request for 40 stores 32 in each.
    const int n = juce::jlimit (2, (int) StepSequencer::maxSteps, length);
    processor.stepSequencer.length = (int32_t) n;
    writeParameter (processor, "SEQ_LENGTH", (float) n);
}

void setTriggerMode (TyvAudioProcessor& processor, int mode)
{
    settlePending (processor);
    const int m = juce::jlimit (0, 2, mode);
    processor.stepSequencer.triggerMode = (TyvDSP::TriggerMode) m;
    writeParameter (processor, "SEQ_TRIG", (float) m);
}

bool choosePattern (TyvAudioProcessor& processor, int index)
{
    auto& sequencer = processor.stepSequencer;
    if (index < 0 || index >= (int) sequencer.patterns.size())
        return false;

    // The user's choice is the latest word: what a preset left waiting goes.
    sequencer.pendingPattern.store (-1);
    processor.sequencerStepsHandover.cancel();
    sequencer.loadPattern (index);

    const auto& pattern = sequencer.patterns[(size_t) index];
    // Without these writes the parameters would still hold the previous settings and overwrite the
    // pattern's at the next block.
    for (const auto& setting : patternParameters (pattern, pattern.length))
        writeParameter (processor, setting.id, setting.value);
    return true;
}
} // namespace SequencerEdits
