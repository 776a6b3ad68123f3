/*
 * Measures a sound once into a profile of partials and a pitch, then compares two such
 * measurements by plain arithmetic. closenessMeasures does the costly spectrum and pitch work;
 * partialSimilarity and pitchAgreement need only its results. improvementPercent stands apart and
 * works on two accuracy figures alone.
 */
#include "analysis/MatchCloseness.h"

#include "analysis/AnalysisMath.h"
#include "analysis/SampleAnalysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TyvDSP::analysis
{
namespace
{
    // Summed square-rooted magnitudes over the windows that fit.
    std::vector<double> partialProfile (MagnitudeSpectrum& spectrum, const float* x, int n, int first, int last)
    {
        const int size = spectrum.getSize();
        std::vector<double> profile ((size_t) (last - first + 1), 0.0);
        int windows = 0;
        for (const double at : { 0.1, 0.3, 0.5 })
        {
            const int start = (int) (at * n);
            // The first window is taken even when it overruns, moved back as far as the start
            // allows; later ones count only where they fit. With size 8192 and n 12000, the
            // windows near 1200 and 3600 are summed and the one at 6000 is dropped.
            if (start + size > n && windows > 0)
                break;
            const float* mag = spectrum.transform (x, n, std::min (start, std::max (0, n - size)));
            for (int k = first; k <= last; ++k)
                profile[(size_t) (k - first)] += std::sqrt ((double) mag[k]);
            ++windows;
            if (start + size > n)
                break;
        }
        return profile;
    }
} // namespace

namespace
{
    // The partials of x from 30 Hz to 5 kHz (empty where the rate leaves no
    // such range).
    std::vector<double> partialsOf (const float* x, int n, double sampleRate)
    {
        // The order grows until the window spans 0.18 s: 44100 Hz asks for 7938 samples and gets
        // order 13, 48000 Hz asks for 8640 and gets order 14. High rates stop at 16.
        int order = 10;
        while ((1 << order) < nearestEvenInt (0.18 * sampleRate) && order < 16)
            ++order;
        MagnitudeSpectrum spectrum (order);
        const double binHz = sampleRate / spectrum.getSize();
        const int first = std::max (1, (int) (30.0 / binHz));
        const int last = std::min (spectrum.getSize() / 2 - 1, (int) (std::min (5000.0, 0.45 * sampleRate) / binHz));
        if (last <= first)
            return {};
        return partialProfile (spectrum, x, n, first, last);
    }

    double pitchOf (const float* x, int n, double sampleRate)
    {
        float confidence = 0.0f;
        const float hz = detectPitchYin (x, n, sampleRate, confidence);
        // Zero stands for no pitch, which pitchAgreement tests before it takes a logarithm.
        return hz > 25.0f && hz < 4000.0f && confidence > 0.35f ? (double) hz : 0.0;
    }
} // namespace

ClosenessMeasures closenessMeasures (const float* x, int n, double sampleRate)
{
    ClosenessMeasures m;
    m.partials = partialsOf (x, n, sampleRate);
    m.pitchHz = pitchOf (x, n, sampleRate);
    return m;
}

double partialSimilarity (const ClosenessMeasures& a, const ClosenessMeasures& b)
{
    const std::vector<double>& pa = a.partials;
    const std::vector<double>& pb = b.partials;
    if (pa.empty() || pa.size() != pb.size())
        return 1.0;
    double dot = 0.0, qa = 0.0, qb = 0.0;
    for (size_t k = 0; k < pa.size(); ++k)
    {
        dot += pa[k] * pb[k];
        qa += pa[k] * pa[k];
        qb += pb[k] * pb[k];
    }
    // Two silent profiles count as alike, a silent and a sounding one as unlike; past both tests
    // the divisor below cannot be zero.
    if (qa <= 1.0e-12 && qb <= 1.0e-12)
        return 1.0;
    if (qa <= 1.0e-12 || qb <= 1.0e-12)
        return 0.0;
    return std::clamp (dot / std::sqrt (qa * qb), 0.0, 1.0);
}

double pitchAgreement (const ClosenessMeasures& a, const ClosenessMeasures& b)
{
    const double pa = a.pitchHz, pb = b.pitchHz;
    if (pa <= 0.0 || pb <= 0.0)
        return pa <= 0.0 && pb <= 0.0 ? 1.0 : 0.0;
    // The sign is dropped, so the order of the sounds does not matter; 50 cents apart gives 0.5.
    const double cents = std::abs (1200.0 * std::log2 (pa / pb));
    return 1.0 - std::min (cents / 100.0, 1.0);
}

float improvementPercent (float accuracyBefore, float accuracyAfter)
{
    // The negated comparison also turns away NaN, and the second test keeps the divisor positive.
    // Going from 60 to 80 gives 50; reaching 100 is capped at 98.
    if (! (accuracyAfter > accuracyBefore) || accuracyBefore >= 100.0f)
        return 0.0f;
    return clampValue (100.0f * (accuracyAfter - accuracyBefore) / (100.0f - accuracyBefore), 0.0f, 98.0f);
}
} // namespace TyvDSP::analysis
