/*
 * Ranks the bank's shapes by how closely their first 16 harmonics match those of a sample at a
 * known pitch, and returns the best shape indices, closest first. The sample's harmonics come from
 * one windowed spectrum, the shapes' from a table filled on the first call that gets that far and
 * only read afterwards. Both sides become 16-value rows compared by direction, so loudness plays
 * no part.
 */
#include "analysis/AnalysisMath.h"
#include "analysis/EvolutionarySearch.h"
#include "dsp/oscillators/WavetableBank.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace TyvDSP
{
namespace
{
    constexpr int harmonics = 16;
    constexpr int analogShapes = 12; // shapes 0..11, the bank's "Analog" group
    using HarmonicRow = std::array<float, harmonics + 1>; // 1..16 used

    // Harmonics 1..16 of every shape's richest table, from one cycle read at
    // 512 points. They depend on nothing but the bank, so they are worked out
    // once per process.
    const std::array<HarmonicRow, WavetableBank::numShapes>& shapeHarmonics()
    {
        static const auto rows = [] {
            std::array<HarmonicRow, WavetableBank::numShapes> r {};
            const float* bank = WavetableBank::get();
            analysis::MagnitudeSpectrum spectrum (9);
            std::vector<float> cycle (512);
            for (int s = 0; s < WavetableBank::numShapes; ++s)
            {
                const float* table = WavetableBank::table (bank, s, 0);
                // Strides evenly through exactly one cycle, so harmonic h lands on bin h and no
                // window is needed.
                for (int m = 0; m < 512; ++m)
                    cycle[(size_t) m] = table[m * WavetableBank::tableSize / 512];
                const float* mag = spectrum.transformUnwindowed (cycle.data());
                for (int h = 1; h <= harmonics; ++h)
                    r[(size_t) s][(size_t) h] = mag[h];
            }
            return r;
        }();
        return rows;
    }
} // namespace

std::vector<int> shortlistWavetables (const float* samples, int numSamples, double sampleRate, float pitchHz,
                                      int maxCount)
{
    using namespace analysis;
    if (pitchHz < 20.0f || numSamples < 1024 || maxCount <= 0)
        return {};

    constexpr int order = 11;
    constexpr int size = 1 << order;
    // A fifth of the way in, pulled back so that 2048 points fit; 0 when the sample is shorter
    // than that.
    const int start = (int) std::min<int64_t> (std::max<int64_t> (nearestEven (0.2f * (float) numSamples), 0),
                                               std::max (numSamples - size, 0));
    MagnitudeSpectrum spectrum (order);
    const float* mag = spectrum.transform (samples, numSamples, start);
    const double binWidth = sampleRate / size;

    float a[harmonics + 1] {};
    double sampleEnergy = 0.0;
    for (int h = 1; h <= harmonics; ++h)
    {
        // Harmonics from here up stay 0 in `a`, yet still count in a shape's energy, so a shape
        // rich up there scores lower.
        if (h * (double) pitchHz >= 0.48 * sampleRate)
            break;
        const int bin = nearestEvenInt (h * (double) pitchHz / binWidth);
        // Two bins either side absorb a slightly wrong pitch: 440 Hz at 48 kHz gives bin 19,
        // searched from 17 to 21.
        const int lo = std::max (bin - 2, 1), hi = std::min (bin + 2, size / 2 - 1);
        a[h] = lo <= hi ? largestIn (mag, lo, hi) : 0.0f;
        sampleEnergy += (double) a[h] * a[h];
    }
    if (sampleEnergy < 0.0000001)
        return {};

    struct Score
    {
        int shape;
        double score;
    };
    std::vector<Score> scores;
    const auto& rows = shapeHarmonics();
    for (int s = 0; s < WavetableBank::numShapes; ++s)
    {
        // At 160 Hz and below only the analog shapes compete, so at most 12 indices come back.
        if (pitchHz <= 160.0f && s >= analogShapes)
            continue;
        double dot = 0.0, shapeEnergy = 0.0;
        for (int h = 1; h <= harmonics; ++h)
        {
            const double t = rows[(size_t) s][(size_t) h];
            dot += t * a[h];
            shapeEnergy += t * t;
        }
        // Cosine of the two rows: (1, 0.5) against (2, 1) gives 2.5 / (2.236 x 1.118) = 1.
        double score = shapeEnergy > 0.0000001 ? dot / (std::sqrt (shapeEnergy) * std::sqrt (sampleEnergy)) : 0.0;
        // An analog shape at 0.90 becomes 1.008 and beats even a perfect match from another group.
        if (s < analogShapes)
            score *= 1.12;
        scores.push_back ({ s, score });
    }

    std::sort (scores.begin(), scores.end(), [] (const Score& x, const Score& y) { return x.score > y.score; });
    std::vector<int> list;
    for (size_t i = 0; i < scores.size() && (int) i < maxCount; ++i)
        list.push_back (scores[i].shape);
    return list;
}
} // namespace TyvDSP
