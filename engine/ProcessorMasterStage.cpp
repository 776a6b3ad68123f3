#include "engine/TyvAudioProcessor.h"

#include "dsp/lanes/WideLanes.h"

void TyvAudioProcessor::applyMasterStage (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    if (n <= 0 || buffer.getNumChannels() < 1)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    // Read with the block's other reads, so that a program-change fade-out
    // holds the old sound's level and loudness trim too. A change that began
    // while the block was rendered may show here: then the held values stand.
    const int firstRead = blockReads.position();
    float level = 0.0f, trim = 0.0f;
    bool consoleOn = false;
    const auto readLevel = [&] {
        level = blockReads.read ("TOTAL_VOLUME", 5.0f);
        consoleOn = blockReads.read ("MASTER_CONSOLE", 1.0f) > 0.5f;
        trim = 1.0f;
        blockReads.value (&presetGain, trim);
    };
    readLevel();
    std::atomic_thread_fence (std::memory_order_acquire);
    if (! blockReads.isHolding() && programChangePending.load())
    {
        blockReads.rewindTo (firstRead);
        blockReads.hold (true);
        readLevel();
    }

    smoothers[12].target = totalVolumeToGain (level) * midiVolume * midiExpression * trim;
    if (soundStartsAfresh)
    {
        smoothers[12].snap();
        soundStartsAfresh = false;
    }

    processMasterStage (left, right, n, consoleOn, smoothers[12], consoleSaturator, outputHighPass);

    // The equaliser follows the clamp and may boost past it, but it must not
    // hand the host anything that is not a number. Where no band ran, the
    // stage's own guard stands.
    if (! masterEq.process (left, right, n))
        return;
    for (float* channel : { left, right })
    {
        if (channel == nullptr)
            continue;
        using namespace lanes;
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const F4 x = load (channel + i);
            store (select (isFinite (x), x, splat (0.0f)), channel + i);
        }
        for (; i < n; ++i)
            if (! std::isfinite (channel[i]))
                channel[i] = 0.0f;
    }
}
