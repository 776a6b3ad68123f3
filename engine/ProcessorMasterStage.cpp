#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessor::applyMasterStage (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    if (n <= 0 || buffer.getNumChannels() < 1)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    smoothers[12].target = totalVolumeToGain (blockReads.read ("TOTAL_VOLUME", 5.0f))
                           * midiVolume * midiExpression * presetGain.load (std::memory_order_relaxed);
    const bool consoleOn = blockReads.read ("MASTER_CONSOLE", 1.0f) > 0.5f;

    processMasterStage (left, right, n, consoleOn, smoothers[12], consoleSaturator, outputHighPass);
    masterEq.process (left, right, n);

    // The equaliser follows the clamp and may boost past it, but it must not
    // hand the host anything that is not a number.
    for (float* channel : { left, right })
        if (channel != nullptr)
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (channel[i]))
                    channel[i] = 0.0f;
}
