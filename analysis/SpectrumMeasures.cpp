#include "analysis/AnalysisMath.h"
#include "analysis/SampleAnalysis.h"

#include <algorithm>
#include <cmath>

namespace TyvDSP::analysis
{
namespace
{
    constexpr int harmonicOrder = 11; // 2048 points
    constexpr int harmonicSize = 1 << harmonicOrder;
    constexpr int harmonicTopBin = harmonicSize / 2 - 1;
    constexpr int maxHarmonics = 18;

    // The centroid in Hz; `fallback` when the spectrum is empty, or the
    // undivided weighted sum when `undividedWhenEmpty` asks for it.
    double centroidHz (const float* magnitudes, double binHz, double fallback, bool undividedWhenEmpty)
    {
        const Centroid c = centroidOf (magnitudes, 1, harmonicTopBin, binHz);
        if (c.sum > 1.0e-7)
            return c.weighted / c.sum;
        return undividedWhenEmpty ? c.weighted : fallback;
    }

    // Turning points of the rectified signal's slope per second, halved: the
    // rate of a slow beating between two close partials.
    double fluctuationRate (const float* x, int length, double sampleRate)
    {
        int turns = 0;
        float previous = 0.0f;
        for (int i = 1; i < length; ++i)
        {
            const float d = std::abs (x[i]) - std::abs (x[i - 1]);
            if ((d > 0.0f && previous < 0.0f) || (d < 0.0f && previous > 0.0f))
                ++turns;
            previous = d;
        }
        return 0.5 * turns / (length / sampleRate);
    }
} // namespace

void analyzeHarmonics (const float* samples, int count, double sampleRate, float f0, SampleAnalysisResult& result)
{
    result.vco1Wave = 0;
    result.vco1PulseWidth = 5.0f;
    result.vcfCutoff = 5.0f;
    result.vcfResonance = 0.0f;
    result.vcfEgIntensity = 0.0f;
    result.vco2On = false;
    result.vco2Detune = 0.0f;
    if (count < harmonicSize)
        return;

    MagnitudeSpectrum spectrum (harmonicOrder);
    const double binHz = sampleRate / harmonicSize;
    const int s1 = std::min (count - harmonicSize, count / 4);
    const float* mag = spectrum.transform (samples, count, s1);

    // Harmonic amplitudes 1..18, up to just below Nyquist.
    float h[maxHarmonics + 1] {};
    double total = 0.0, odd = 0.0, even = 0.0;
    const int halfWidth = std::max (1, nearestEvenInt (3.0 * f0 / (100.0 * binHz)));
    for (int k = 1; k <= maxHarmonics; ++k)
    {
        if (k * (double) f0 >= 0.48 * sampleRate)
            break;
        const int centre = nearestEvenInt (k * (double) f0 / binHz);
        const int lo = std::max (1, centre - halfWidth);
        const int hi = std::min (centre + halfWidth, harmonicTopBin);
        h[k] = lo <= hi ? largestIn (mag, lo, hi) : 0.0f;
        const double energy = (double) h[k] * h[k];
        total += energy;
        ((k % 2) != 0 ? odd : even) += energy;
    }

    // A lone fundamental reads as a triangle; odd-heavy spectra as a pulse,
    // its width from the second harmonic; anything else as a sawtooth.
    if (f0 > 160.0f && total > 1.0e-7 && (double) h[1] * h[1] / total > 0.88)
    {
        result.vco1Wave = 4; // "Triangle"
    }
    else if (odd + even > 1.0e-7)
    {
        if (odd / (odd + even) > 0.62)
        {
            result.vco1Wave = 1; // "Pulse"
            const float second = h[1] > 1.0e-6f ? h[2] / h[1] : 0.0f;
            result.vco1PulseWidth = (h[1] > 1.0e-6f && second >= 0.15f)
                                        ? clampValue ((second - 0.2f) * 6.0f + 5.0f, 1.5f, 8.5f)
                                        : 5.0f;
        }
        else
        {
            result.vco1Wave = 0; // "Sawtooth"
        }
    }

    // Brightness: the cutoff on a log scale of 20 Hz (0) to 20 kHz (10).
    const double c1 = centroidHz (mag, binHz, 1000.0, false);
    const double cutoffHz = std::clamp (2.2 * c1, 60.0, 18000.0);
    result.vcfCutoff = (float) (10.0 * std::log2 (cutoffHz / 20.0) / 9.965784);

    // A harmonic standing well above its natural level marks a resonance.
    double p = 0.0;
    for (int n = 2; n <= 10; ++n)
    {
        const double ratio = h[1] > 1.0e-6f ? (double) h[n] / h[1] : 0.0;
        if (ratio > 1.8 / n)
            p = std::max (p, ratio * n);
    }
    result.vcfResonance = p > 2.0 ? (float) std::clamp (1.5 * (p - 2.0), 0.5, 6.5) : 0.0f;

    // Brighter 10 ms in than later: a filter envelope.
    const int s2 = std::min (std::max (0, nearestEvenInt (0.01 * sampleRate)), count - harmonicSize);
    const double c2 = centroidHz (spectrum.transform (samples, count, s2), binHz, 0.0, true);
    result.vcfEgIntensity = c2 > 1.25 * c1 ? (float) std::clamp (3.0 * (c2 / c1 - 1.0), 0.5, 4.5) : 0.0f;

    // A slow beating suggests a second, detuned oscillator.
    const int length = std::min (nearestEvenInt (0.5 * sampleRate), count - s1);
    if (length > 256)
    {
        const double rate = fluctuationRate (samples + s1, length, sampleRate);
        if (rate >= 0.8 && rate <= 8.0)
        {
            result.vco2On = true;
            result.vco2Detune = (float) std::clamp (0.4 * rate, 0.3, 2.5);
        }
    }
}

void estimateSubLevel (const float* samples, int count, double sampleRate, float f0, SampleAnalysisResult& result)
{
    constexpr int order = 12;
    constexpr int size = 1 << order;
    constexpr int topBin = size / 2 - 1;
    if (count < size || f0 < 20.0f)
        return;

    MagnitudeSpectrum spectrum (order);
    const double binHz = sampleRate / size;
    const int start = std::min (std::max (0, nearestEvenInt (0.2 * count)), count - size);
    const float* mag = spectrum.transform (samples, count, start);

    // Energy in the bass below the fundamental, where only a sub can put it.
    double all = 0.0, low = 0.0;
    const double belowFundamental = std::min (95.0, 0.75 * f0);
    const int last = std::min (nearestEvenInt (3000.0 / binHz), topBin);
    for (int b = 1; b <= last; ++b)
    {
        const double energy = (double) mag[b] * mag[b];
        all += energy;
        const double hz = b * binHz;
        if (hz >= 25.0 && hz <= belowFundamental)
            low += energy;
    }
    const double lowShare = all > 1.0e-7 ? low / all : 0.0;

    auto peakAround = [&] (double hz) {
        const int centre = nearestEvenInt (hz / binHz);
        const int lo = std::max (1, centre - 2), hi = std::min (centre + 2, topBin);
        return lo <= hi ? largestIn (mag, lo, hi) : 0.0f;
    };
    const float subPeak = 0.5f * f0 >= 20.0f ? peakAround (0.5 * f0) : 0.0f;
    const float fundPeak = peakAround (f0);

    // A sub only as loud as the sample's own energy below its fundamental,
    // and never so loud that it becomes the pitch heard.
    if (fundPeak > 1.0e-5f && subPeak > 0.2f * fundPeak)
        result.subLevel = clampValue (6.5f * subPeak / fundPeak, 1.0f, maxSubLevelAtPitch);
    else if (f0 <= 160.0f && lowShare > 0.05)
        result.subLevel = (float) std::clamp (10.0 * lowShare, 0.5, (double) maxSubLevelAtPitch);
    else
        return;

    result.subOctave = 0;
    result.subWave = 0;
}
} // namespace TyvDSP::analysis
