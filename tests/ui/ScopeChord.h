#pragma once

#include "engine/TyvAudioProcessor.h"

#include <atomic>
#include <cmath>

namespace tyvtest
{
// Stands in for the audio thread's output: a chord whose notes restart every
// half second (fresh onsets for the cover and the scope), written into the
// processor's output ring from sample `t` on, `numSamples` of them.
inline void writeScopeChord (TyvAudioProcessor& processor, long long& t, int numSamples, double rate)
{
    int index = processor.scopeWriteIndex.load();
    for (int i = 0; i < numSamples; ++i, ++t)
    {
        const double seconds = (double) t / rate;
        const double envelope = std::exp (-4.0 * std::fmod (seconds, 0.5));
        double v = 0.0;
        for (const double hz : { 55.0, 110.0, 440.0, 1320.0 })
            v += std::sin (2.0 * juce::MathConstants<double>::pi * hz * seconds);
        processor.scopeBuffer[0][index] = (float) (0.2 * envelope * v);
        processor.scopeBuffer[1][index] = (float) (0.18 * envelope * v);
        index = (index + 1) & (TyvAudioProcessor::scopeSize - 1);
    }
    std::atomic_thread_fence (std::memory_order_release);
    processor.scopeWriteIndex = index;
}
} // namespace tyvtest
