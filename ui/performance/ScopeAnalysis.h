#pragma once

#include <JuceHeader.h>

#include "dsp/core/RelaxedAtomic.h"

#include <vector>

namespace TyvUI
{
// The engine's output ring as the scope reads it: two channels of `size`
// (a power of two) samples. Every position is wrapped with the mask, so a
// window that starts before position 0 reads from the ring's end.
struct ScopeRing
{
    const RelaxedAtomic<float>* left = nullptr;
    const RelaxedAtomic<float>* right = nullptr;
    int size = 4096;

    float at (const RelaxedAtomic<float>* channel, int position) const noexcept
    {
        return channel[position & (size - 1)].load();
    }
};

// What the scope shows of the output: the triggered window, its pitch,
// levels and correlation, and a 64-band spectrum. Message thread only.
class ScopeAnalysis
{
public:
    static constexpr int numBands = 64;
    static constexpr int fftSize = 512;

    ScopeAnalysis();

    // One tick over the ring whose next write position is writeIndex.
    void analyse (const ScopeRing& ring, int writeIndex, double sampleRate, float windowMs, bool withSpectrum);
    // The spectrum of the fftSize samples just before writeIndex.
    void analyseSpectrum (const ScopeRing& ring, int writeIndex);

    float displayGain = 1.0f;
    float pitchHz = 440.0f;
    float peakDb = -96.0f, rmsDb = -96.0f;
    float correlation = 1.0f;
    std::vector<float> scopeLeft, scopeRight;
    std::vector<float> spectrumBars, spectrumPeaks;

private:
    std::vector<float> fftBuffer;
    juce::dsp::FFT fft { 9 };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true };
};

// Where a frequency falls among the 64 spectrum bands (fractional, 0..63):
// the inverse of the bands' bin spacing, so that a backdrop drawn on a
// frequency axis shows each partial at its own frequency.
float spectrumBandPosition (float hz, double sampleRate) noexcept;

// Readout texts.
juce::String noteNameForPitch (float hz);        // "A4" for 440 Hz
juce::String pitchReadout (float pitchHz, float peakDb);
juce::String levelReadout (float db);            // "-96.0 dBFS"
juce::String correlationReadout (float correlation);
} // namespace TyvUI
