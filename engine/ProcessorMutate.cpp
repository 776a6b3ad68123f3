/*
 * Moves the parameters listed in the Mutate table to random values around a snapshot of their
 * normalised values. While mutateSnapshotTaken stays set, each call starts from that same snapshot
 * instead of the previous result, so repeated steps do not drift. Each table row goes to one of
 * two helpers, which write through the host-notifying setter.
 */
#include "engine/TyvAudioProcessor.h"

#include "presets/Mutate.h"

namespace
{
float nextRandom (TyvAudioProcessor& p)
{
    return p.mutateRandom ? p.mutateRandom() : juce::Random::getSystemRandom().nextFloat();
}

// The value a step starts from: the snapshot's, else the parameter's own.
float baseValue (const TyvAudioProcessor& p, const juce::RangedAudioParameter& parameter)
{
    const auto found = p.mutateSnapshot.find (parameter.paramID);
    return found != p.mutateSnapshot.end() ? found->second : parameter.getValue();
}

void mutateRangedParameter (TyvAudioProcessor& p, float amount, const char* id, float spread, float low, float high)
{
    auto* parameter = p.parameters.getParameter (id);
    // An unknown ID is skipped before a random number is drawn.
    if (parameter == nullptr)
        return;
    const Mutate::Row row { id, spread, low, high, false };
    parameter->setValueNotifyingHost (Mutate::rangedValue (row, baseValue (p, *parameter), amount, nextRandom (p)));
}

// A modulation amount that was (nearly) off stays off; any other moves
// within the gentle part of its range.
void mutateCrossModParameter (TyvAudioProcessor& p, float amount, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    if (parameter == nullptr)
        return;
    const float base = baseValue (p, *parameter);
    // The test looks at the snapshot's value, so an amount that started off gets exactly zero on
    // every step, whatever it holds now.
    if (base < Mutate::crossModOffBelow)
        parameter->setValueNotifyingHost (0.0f);
    else
        parameter->setValueNotifyingHost (Mutate::crossModValue (base, amount, nextRandom (p)));
}
} // namespace

void TyvAudioProcessor::mutateParameters (float amount)
{
    if (! mutateSnapshotTaken)
    {
        mutateSnapshot.clear();
        // Captured in full before the loop below writes anything, so no mutated value enters the
        // snapshot.
        for (auto* parameter : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                mutateSnapshot[ranged->paramID] = ranged->getValue();
        mutateSnapshotTaken = true;
    }

    for (auto* row = Mutate::begin(); row != Mutate::end(); ++row)
    {
        if (row->crossMod)
            mutateCrossModParameter (*this, amount, row->id);
        else
            mutateRangedParameter (*this, amount, row->id, row->spread, row->low, row->high);
    }
}
