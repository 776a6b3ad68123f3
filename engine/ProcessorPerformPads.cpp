#include "engine/TyvAudioProcessor.h"

#include <cmath>

namespace
{
// The processor whose forwarded writes run on this thread. A forwarded write
// reaches the tree's listeners synchronously on the same thread; a write
// that lands on another pad is not recorded as that pad's move, so two pads
// targeting each other settle after one write.
thread_local const TyvAudioProcessor* forwardingProcessor = nullptr;

struct ForwardingScope
{
    explicit ForwardingScope (const TyvAudioProcessor* p) noexcept : previous (forwardingProcessor)
    {
        forwardingProcessor = p;
    }
    ~ForwardingScope() { forwardingProcessor = previous; }

    const TyvAudioProcessor* previous;
};
} // namespace

void TyvAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // A restored state carries the pads' targets' own values; forwarding the
    // restored pad positions would overwrite them.
    if (forwardingProcessor == this || restoringState.load())
        return;

    for (int i = 0; i < PendingPadMoves::numAxes; ++i)
    {
        if (parameterID != performPadParameterIds[i])
            continue;

        if (std::isfinite (newValue))
            padMoves.record (i, juce::jlimit (0.0f, 1.0f, newValue));
        return;
    }
}

void TyvAudioProcessor::forwardPadMoves()
{
    if (! padMoves.any())
        return;

    // A save or a restore on a host thread goes first; a restore drops the
    // moves that were waiting, since its own values replace them.
    const std::unique_lock<std::recursive_mutex> serial (stateLock, std::try_to_lock);
    if (! serial.owns_lock() || restoringState.load())
        return;

    const ForwardingScope scope (this);
    padMoves.take ([this] (int axis, float position) {
        // The pad's whole travel covers the target's whole range.
        if (auto* target = performPads.targetParameter (axis / 2, axis % 2 == 0))
            target->setValueNotifyingHost (position);
    });
}

void TyvAudioProcessor::applyPerformXYConfig (const juce::String& config)
{
    PerformPadTargetSet targets;
    if (parsePerformXYConfig (config, targets))
        performPads.setAllTargets (targets);
}

void TyvAudioProcessor::setPerformPadTarget (int pad, bool isX, const juce::String& paramId)
{
    performPads.setTarget (pad, isX, paramId);
}

PerformPadTargets TyvAudioProcessor::getPerformPadTargets (int pad) const
{
    return performPads.getTargets (pad);
}

void TyvAudioProcessor::syncPadParameter (int pad, bool isX, float normalised)
{
    if (pad < 0 || pad >= numPerformPads || ! std::isfinite (normalised))
        return;
    if (auto* parameter = parameters.getParameter (performPadParameterIds[2 * pad + (isX ? 0 : 1)]))
    {
        const ForwardingScope scope (this);
        parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    }
}
