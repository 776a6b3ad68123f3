#include "ui/performance/ScopeAnalysis.h"

#include <algorithm>
#include <cmath>

namespace TyvUI
{
namespace
{
float levelDb (double linear)
{
    return linear > 0.00001 ? (float) std::max (20.0 * std::log10 (linear), -100.0) : -96.0f;
}
} // namespace

ScopeAnalysis::ScopeAnalysis()
    : spectrumBars ((size_t) numBands, 0.0f), spectrumPeaks ((size_t) numBands, 0.0f), fftBuffer ((size_t) fftSize * 2, 0.0f)
{
}

void ScopeAnalysis::analyse (const ScopeRing& ring, int writeIndex, double sampleRate, float windowMs, bool withSpectrum)
{
    const double sr = sampleRate > 8000.0 ? sampleRate : 44100.0;
    const int n = juce::jlimit (64, 2048, (int) (windowMs * 0.001 * sr));
    scopeLeft.resize ((size_t) n);
    scopeRight.resize ((size_t) n);

    const int mask = ring.size - 1;
    const int searchStart = (writeIndex - n - 300) & mask;

    int start = searchStart;
    bool triggered = false;
    for (int j = 1; j < 256 && ! triggered; ++j)
    {
        if (ring.at (ring.left, searchStart + j - 1) <= 0.0f && ring.at (ring.left, searchStart + j) > 0.0f)
        {
            start = (searchStart + j) & mask;
            triggered = true;
        }
    }

    if (triggered)
    {
        // The first rising crossing at least 8 samples on ends one period.
        for (int k = 8; k < 512; ++k)
        {
            const int previous = k == 8 ? 0 : k - 1;
            if (ring.at (ring.left, start + previous) <= 0.0f && ring.at (ring.left, start + k) > 0.0f)
            {
                const double candidate = sr / k;
                if (candidate >= 20.0 && candidate <= 8000.0)
                    pitchHz = (float) (0.75 * pitchHz + 0.25 * candidate);
                break;
            }
        }
    }

    double peak = 0.0, power = 0.0, lr = 0.0, ll = 0.0, rr = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float l = ring.at (ring.left, start + i);
        const float r = ring.at (ring.right, start + i);
        scopeLeft[(size_t) i] = l;
        scopeRight[(size_t) i] = r;
        peak = std::max (peak, (double) std::max (std::abs (l), std::abs (r)));
        power += ((double) l * l + (double) r * r) * 0.5;
        lr += (double) l * r;
        ll += (double) l * l;
        rr += (double) r * r;
    }

    peakDb = levelDb (peak);
    rmsDb = levelDb (std::sqrt (power / n));
    const double root = std::sqrt (ll * rr);
    correlation = root > 0.00001 ? (float) (lr / root) : 1.0f;

    if (withSpectrum)
        analyseSpectrum (ring, writeIndex);
}

void ScopeAnalysis::analyseSpectrum (const ScopeRing& ring, int writeIndex)
{
    for (int i = 0; i < fftSize; ++i)
    {
        const int position = writeIndex - fftSize + i;
        fftBuffer[(size_t) i] = (ring.at (ring.left, position) + ring.at (ring.right, position)) * 0.5f;
    }
    std::fill (fftBuffer.begin() + fftSize, fftBuffer.end(), 0.0f);
    window.multiplyWithWindowingTable (fftBuffer.data(), (size_t) fftSize);
    fft.performFrequencyOnlyForwardTransform (fftBuffer.data());

    for (int i = 0; i < numBands; ++i)
    {
        const double t = (double) i / numBands;
        const int bin = juce::jlimit (1, 255, (int) (std::pow (t, 2.3) * 250.0 + 1.0));
        const double magnitude = fftBuffer[(size_t) bin] / 128.0 * displayGain;
        const double db = magnitude > 0.0 ? std::max (20.0 * std::log10 (magnitude), -96.0) : -96.0;
        const double f = 20.0 * std::pow (1000.0, t);
        const double tilt = 3.5 * std::log2 (std::max (f, 20.0) / 1000.0);
        const float value = (float) juce::jlimit (0.0, 1.0, (tilt + db + 80.0) / 86.0);

        auto& bar = spectrumBars[(size_t) i];
        bar = value > bar ? value : 0.14f * value + 0.86f * bar;
        auto& peakMark = spectrumPeaks[(size_t) i];
        peakMark = value > peakMark ? value : std::max (peakMark - 0.015f, 0.0f);
    }
}

float spectrumBandPosition (float hz, double sampleRate) noexcept
{
    const double sr = sampleRate > 8000.0 ? sampleRate : 44100.0;
    const double bin = hz * ScopeAnalysis::fftSize / sr;
    if (bin <= 1.0)
        return 0.0f;
    const double t = std::pow ((bin - 1.0) / 250.0, 1.0 / 2.3);
    return (float) juce::jlimit (0.0, 63.0, t * ScopeAnalysis::numBands);
}

juce::String noteNameForPitch (float hz)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int note = juce::jlimit (0, 127, (int) std::lround (12.0 * std::log2 (hz / 440.0) + 69.0));
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

juce::String pitchReadout (float pitchHz, float peakDb)
{
    if (pitchHz > 20.0f && peakDb > -45.0f)
        return juce::String (pitchHz, 1) + " Hz (" + noteNameForPitch (pitchHz) + ")";
    return "-- Hz";
}

juce::String levelReadout (float db)
{
    return juce::String (db, 1) + " dBFS";
}

juce::String correlationReadout (float c)
{
    const char* word = c > 0.85f ? "WIDE STEREO" : c > 0.3f ? "NATURAL" : c > -0.2f ? "DIFFUSE" : "OUT OF PHASE!";
    return juce::String (c, 2) + " (" + word + ")";
}
} // namespace TyvUI
