#pragma once

#include <JuceHeader.h>

#include <atomic>

namespace TyvDSP
{
// The fastest rate a sample is analysed at. Every measure and every candidate
// render costs in proportion to the rate, and nothing the search compares
// lies above 20 kHz, so a faster file is brought down to this rate first;
// files at this rate or below are analysed as they are.
constexpr double highestAnalysisRate = 48000.0;

// The rate a file of `fileRate` is analysed at.
inline double analysisRateFor (double fileRate) noexcept
{
    return fileRate > highestAnalysisRate ? highestAnalysisRate : fileRate;
}

// Band-limited conversion of every channel of `in` from `inRate` down to
// `outRate` (a windowed-sinc low-pass at the new Nyquist frequency, about
// 80 dB down from 10 % above it). The result holds floor(n x outRate /
// inRate) samples per channel, sample m taken at the time of input sample
// m x inRate / outRate. False, with `out` unfinished, when `cancel` went up.
bool resampleDown (const juce::AudioBuffer<float>& in, double inRate, double outRate, juce::AudioBuffer<float>& out,
                   const std::atomic<bool>* cancel = nullptr);
} // namespace TyvDSP
