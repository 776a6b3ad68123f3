#include "engine/TyvAudioProcessor.h"

#include <cmath>

namespace
{
// The processor whose forwarded write is running on this thread. A forwarded
// write reaches the tree's listeners synchronously on the same thread, so a
// per-thread guard stops the echo without dropping a pad that another thread
// moves at the same moment.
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

    for (int i = 0; i < 2 * numPerformPads; ++i)
    {
        if (parameterID != performPadParameterIds[i])
            continue;

        auto* target = performPads.targetParameter (i / 2, i % 2 == 0);
        if (target == nullptr || ! std::isfinite (newValue))
            return;

        // The pad's whole travel covers the target's whole range.
        const ForwardingScope scope (this);
        target->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, newValue));
        return;
    }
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
