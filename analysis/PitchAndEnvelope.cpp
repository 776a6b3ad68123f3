#include "analysis/AnalysisMath.h"
#include "analysis/SampleAnalysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TyvDSP::analysis
{
float detectPitchYin (const float* samples, int count, double sampleRate, float& confidence)
{
    confidence = 0.0f;
    const int minLag = std::max (2, nearestEvenInt (sampleRate / 1500.0));
    const int maxLag = std::min (nearestEvenInt (sampleRate / 35.0), count / 3);
    if (maxLag <= minLag || minLag + maxLag >= count)
        return 0.0f;

    // Cumulative mean normalised difference over one window of maxLag samples.
    std::vector<double> c ((size_t) maxLag + 1, 1.0);
    double running = 0.0;
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        double d = 0.0;
        for (int i = 0; i < maxLag; ++i)
        {
            const double diff = (double) samples[i] - (double) samples[i + tau];
            d += diff * diff;
        }
        running += d;
        c[(size_t) tau] = running > 1.0e-7 ? d * tau / running : 1.0;
    }

    // The first dip below the threshold, followed to its bottom; without
    // one, the deepest point.
    int tau = -1;
    for (int t = minLag; t <= maxLag; ++t)
    {
        if (c[(size_t) t] < 0.15)
        {
            tau = t;
            while (tau + 1 <= maxLag && c[(size_t) tau + 1] < c[(size_t) tau])
                ++tau;
            break;
        }
    }
    if (tau < 0)
    {
        tau = minLag;
        for (int t = minLag + 1; t <= maxLag; ++t)
            if (c[(size_t) t] < c[(size_t) tau])
                tau = t;
    }

    if (tau <= 1 || tau >= maxLag)
        return 0.0f;

    const double a = c[(size_t) tau - 1], b = c[(size_t) tau], e = c[(size_t) tau + 1];
    const double den = 2.0 * (2.0 * b - a - e);
    const double refined = std::abs (den) > 1.0e-6 ? tau + (e - a) / den : (double) tau;

    confidence = clamp01 ((float) (1.0 - b));
    return refined > 0.0 ? (float) (sampleRate / refined) : 0.0f;
}

void measureEnvelope (const float* samples, int count, double sampleRate, float& attack, float& decay,
                      float& sustain, float& release)
{
    attack = 0.01f;
    decay = 0.3f;
    sustain = 0.7f;
    release = 0.2f;

    const int hop = std::max (64, nearestEvenInt (0.005 * sampleRate));
    const int frames = count / hop;
    if (frames < 4)
        return;

    std::vector<float> env ((size_t) frames);
    for (int f = 0; f < frames; ++f)
    {
        double sum = 0.0;
        for (int i = f * hop; i < (f + 1) * hop; ++i)
            sum += (double) samples[i] * samples[i];
        env[(size_t) f] = (float) std::sqrt (sum / hop);
    }

    const auto peakAt = std::max_element (env.begin(), env.end());
    const float peak = *peakAt;
    const int peakIdx = (int) (peakAt - env.begin());
    if (peak < 1.0e-5f)
        return;
    for (auto& e : env)
        e /= peak;

    const double secondsPerFrame = hop / sampleRate;

    int onset = 0;
    while (onset < peakIdx && env[(size_t) onset] < 0.1f)
        ++onset;
    attack = clampValue ((float) (std::max (1, peakIdx - onset) * secondsPerFrame), 0.001f, 4.0f);

    const int sStart = std::min (peakIdx + nearestEvenInt (0.06 * sampleRate / hop), frames - 1);
    const int sEnd = std::min (std::max (sStart, frames - nearestEvenInt (0.1 * sampleRate / hop)), frames - 1);
    float level;
    if (sEnd > sStart + 5)
    {
        double sum = 0.0;
        for (int f = sStart; f < sEnd; ++f)
            sum += env[(size_t) f];
        level = (float) (sum / (sEnd - sStart));
    }
    else
    {
        level = env[(size_t) std::min (peakIdx + 4, frames - 1)];
    }
    if (level < 0.12f)
        level = 0.0f;
    sustain = clamp01 (level);

    const float threshold = sustain + (1.0f - sustain) * 0.15f;
    int dEnd = peakIdx;
    while (dEnd < frames && env[(size_t) dEnd] > threshold)
        ++dEnd;
    decay = clampValue ((float) (std::max (1, dEnd - peakIdx) * secondsPerFrame), 0.02f, 5.0f);

    int rStart = sEnd;
    if (sEnd > peakIdx)
        while (rStart > peakIdx && env[(size_t) rStart] < 0.8f * sustain)
            --rStart;
    int rEnd = rStart;
    while (rEnd < frames && env[(size_t) rEnd] > 0.05f)
        ++rEnd;
    release = clampValue ((float) (std::max (2, rEnd - rStart) * secondsPerFrame), 0.02f, 5.0f);
}
} // namespace TyvDSP::analysis
