/*
 * Measures how a note holds its level, brightens, spreads its partials and wobbles in pitch, all
 * read from one level contour and one frame index where the rise ends. The contour comes first,
 * since each later measure places its windows relative to that index and stays before the last
 * sounding frame. A measure that lacks enough sound gives a neutral value (0, or 1 for the
 * brightening) instead of failing. The harmonic richness and the vibrato also need a plausible f0
 * and are skipped without one.
 */
#include "analysis/SectionCues.h"

#include "analysis/AnalysisMath.h"
#include "analysis/LevelContour.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TyvDSP::analysis
{
namespace
{
    // The list must not be empty. With an even count the upper of the two middle values is taken:
    // 1, 2, 3, 4 gives index 2, so 3. The copy is deliberate, as nth_element reorders what it
    // works on.
    float medianOf (std::vector<float> values)
    {
        std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
        return values[values.size() / 2];
    }

    // A median rather than a mean, so a short dropout or bump in the held part hardly moves the
    // figure. A median of 0.4 against 0.5 at the end of the rise gives 0.8.
    float heldLevel (const LevelContour& contour, const std::vector<float>& smooth, int riseEnd)
    {
        const int from = riseEnd + contour.framesIn (0.06);
        const int to = std::min ({ riseEnd + contour.framesIn (1.0), contour.lastSounding(), contour.frames() - 1 });
        // At least 0.2 s must remain after the 60 ms gap. This also keeps the median's list from
        // being empty, and the level test guards the division below.
        if (to - from < contour.framesIn (0.2) || smooth[(size_t) riseEnd] <= 0.0f)
            return 0.0f;
        return medianOf (std::vector<float> (smooth.begin() + from, smooth.begin() + to + 1)) / smooth[(size_t) riseEnd];
    }

    // Averages frequency by magnitude from bin 1, so a DC offset has no pull, up to 8 kHz or the
    // last bin below half the rate. At 48 kHz with 1024 points a bin is 46.875 Hz wide, so the top
    // bin is 170. A nearly silent window returns 0, which callers can tell from a real centroid.
    double centroidHzAt (MagnitudeSpectrum& spectrum, const float* samples, int count, int start, double sampleRate)
    {
        const float* mag = spectrum.transform (samples, count, start);
        const double binHz = sampleRate / spectrum.getSize();
        const int top = std::min (spectrum.getSize() / 2 - 1, (int) (8000.0 / binHz));
        const Centroid c = centroidOf (mag, 1, top, binHz);
        return c.sum > 1.0e-7 ? c.weighted / c.sum : 0.0;
    }

    // The centroid 150 ms into the held sound over the centroid where the
    // rise is half-way (at the onset when it rises at once), each from about
    // 23 ms of sound.
    float brighteningOf (const float* samples, int count, double sampleRate, const LevelContour& contour,
                         const std::vector<float>& smooth, int riseEnd)
    {
        // The smallest power of two that holds 23 ms, between 256 and 16384 points: 1014 samples
        // at 44.1 kHz give 1024, but 1104 at 48 kHz already need 2048.
        int order = 8;
        while ((1 << order) < nearestEvenInt (0.023 * sampleRate) && order < 14)
            ++order;
        MagnitudeSpectrum spectrum (order);
        const int length = spectrum.getSize();

        int early = contour.onset * contour.hop;
        // A rise shorter than 20 ms has no useful half-way point, so the early window then starts
        // at the onset itself.
        if (riseEnd - contour.onset >= contour.framesIn (0.02))
        {
            int f = contour.onset;
            while (f < riseEnd && smooth[(size_t) f] < 0.5f * smooth[(size_t) riseEnd])
                ++f;
            // Centres the window on the middle of the frame found; the clamp keeps it from
            // starting before the sample.
            early = std::max (0, f * contour.hop + contour.hop / 2 - length / 2);
        }
        const int late = (riseEnd + contour.framesIn (0.15)) * contour.hop;
        // The late window must end within the sounding part, or its fading end would pass for a
        // change of colour. When either window does not fit, 1 stands for no change.
        if (late + length > (contour.lastSounding() + 1) * contour.hop || early + length > count)
            return 1.0f;

        const double before = centroidHzAt (spectrum, samples, count, early, sampleRate);
        const double after = centroidHzAt (spectrum, samples, count, late, sampleRate);
        return before > 0.0 && after > 0.0 ? (float) (after / before) : 1.0f;
    }

    // The mean centroid of three windows 150, 300 and 450 ms into the held
    // sound (those that lie in it), in harmonics of f0.
    float richnessOf (const float* samples, int count, double sampleRate, const LevelContour& contour, int riseEnd,
                      float f0)
    {
        // Doubling the size above 60 kHz keeps the window near 85 ms: 4096 points at 48 kHz, 8192
        // at 96 kHz.
        MagnitudeSpectrum spectrum (sampleRate > 60000.0 ? 13 : 12);
        const int length = spectrum.getSize();
        double sum = 0.0;
        int windows = 0;
        for (const double seconds : { 0.15, 0.3, 0.45 })
        {
            // Each window is centred on its time, so it reaches half its length to either side.
            // One that leaves the sounding part is skipped, and the mean is taken over those that
            // remain.
            const int start = (riseEnd + contour.framesIn (seconds)) * contour.hop - length / 2;
            if (start < 0 || start + length > std::min (count, (contour.lastSounding() + 1) * contour.hop))
                continue;
            sum += centroidHzAt (spectrum, samples, count, start, sampleRate);
            ++windows;
        }
        return windows > 0 ? (float) (sum / windows / f0) : 0.0f;
    }

    // The period of the frame at `start` near the known one, by the least
    // squared difference over two periods, or 0 when nothing repeats there.
    double periodNear (const float* x, int count, int start, double period)
    {
        // The search spans 6 % either way, about a semitone: a period of 100 samples is looked for
        // from 94 to 106. That is wide enough for a vibrato yet far from the octave.
        const int lo = (int) std::floor (0.94 * period), hi = (int) std::ceil (1.06 * period);
        const int window = (int) std::ceil (2.0 * period);
        // The loop below reads up to start + window + hi, one lag beyond hi, so that sample must
        // exist.
        if (lo < 2 || start + window + hi + 1 > count)
            return 0.0;

        // One extra lag is stored at each end, so the best lag has both neighbours for the
        // interpolation even when it is lo or hi. Lag tau sits at index tau - lo + 1.
        std::vector<double> d ((size_t) (hi - lo + 3), 0.0);
        double bestValue = 1.0e300, energy = 0.0;
        int best = -1;
        for (int tau = lo - 1; tau <= hi + 1; ++tau)
        {
            double sum = 0.0, e = 0.0;
            for (int i = 0; i < window; ++i)
            {
                const double a = x[start + i], b = x[start + i + tau];
                sum += (a - b) * (a - b);
                e += a * a + b * b;
            }
            d[(size_t) (tau - lo + 1)] = sum;
            if (tau >= lo && tau <= hi && sum < bestValue)
            {
                bestValue = sum;
                best = tau;
                energy = e;
            }
        }
        // The difference over the energy is 0 for an exact repeat and near 1 for unrelated sound;
        // above 0.2 the frame counts as unpitched.
        if (best < 0 || energy <= 1.0e-9 || bestValue / energy > 0.2)
            return 0.0;

        // Fits a parabola through the best lag and its neighbours to get a fraction of a sample,
        // without which small pitch swings would be lost in whole-sample steps. Differences 4, 1,
        // 2 give 0.5 * 2 / 4, so the minimum lies 0.25 beyond the best lag.
        const double a = d[(size_t) (best - lo)], b = d[(size_t) (best - lo + 1)], e = d[(size_t) (best - lo + 2)];
        const double den = a - 2.0 * b + e;
        return den > 1.0e-12 ? best + 0.5 * (a - e) / den : (double) best;
    }

    // The pitch every 10 ms through the held part, its slow drift taken out;
    // what is left is a vibrato when it swings at a player's rate.
    void measureVibrato (const float* samples, int count, double sampleRate, const LevelContour& contour, int riseEnd,
                         float f0, SectionCues& cues)
    {
        const double period = sampleRate / f0;
        const int from = (riseEnd + contour.framesIn (0.06)) * contour.hop;
        const int to = std::min (from + nearestEvenInt (1.2 * sampleRate), contour.lastSounding() * contour.hop);
        const int step = std::max (1, nearestEvenInt (0.01 * sampleRate));

        std::vector<double> cents;
        for (int s = from; s < to; s += step)
        {
            const double p = periodNear (samples, count, s, period);
            if (p <= 0.0)
                return; // a gap: not one held tone
            // Positive when the pitch is above f0, as its period is then shorter: 99 samples
            // against 100 is about 17 cents.
            cents.push_back (1200.0 * std::log2 (period / p));
        }
        const int n = (int) cents.size();
        // Sixty steps are about 0.6 s; after the averaging below takes 16 from each end, at least
        // 28 values are left.
        if (n < 60)
            return;

        // Take out what moves slower than a third of a second.
        const int half = 16;
        std::vector<double> swing;
        // Subtracts the mean of the 33 values centred on each one. The ends are left out because
        // their averages would be lopsided.
        for (int i = half; i < n - half; ++i)
        {
            double mean = 0.0;
            for (int j = i - half; j <= i + half; ++j)
                mean += cents[(size_t) j];
            swing.push_back (cents[(size_t) i] - mean / (2 * half + 1));
        }

        double square = 0.0;
        for (const double c : swing)
            square += c * c;
        const double depth = std::sqrt (square / (double) swing.size());

        // Swings counted between half the depth above and below, so that a
        // little jitter on the way through the middle adds none.
        int crossings = 0, side = 0;
        for (const double c : swing)
        {
            // Between the two thresholds the last side is kept. The side starts at 0, so reaching
            // the first swing is not counted as a crossing.
            const int now = c > 0.5 * depth ? 1 : (c < -0.5 * depth ? -1 : side);
            if (side != 0 && now != side)
                ++crossings;
            side = now;
        }
        const double seconds = (double) swing.size() * step / sampleRate;
        // A full cycle crosses twice, hence the half: 10 crossings in 0.88 s are about 5.7 Hz.
        // Outside the range tested next, depth and rate both keep their 0.
        const double rate = 0.5 * crossings / seconds;
        if (rate >= 3.5 && rate <= 8.5)
        {
            cues.vibratoCents = (float) depth;
            cues.vibratoRate = (float) rate;
        }
    }
} // namespace

SectionCues measureSectionCues (const float* samples, int count, double sampleRate, float f0)
{
    SectionCues cues;
    const LevelContour contour = levelContour (samples, count, sampleRate);
    // Too few frames or a nearly silent sample returns the defaults, before the end of the rise is
    // looked for.
    if (contour.frames() < 4 || contour.peak < 1.0e-5f)
        return cues;

    const std::vector<float> smooth = contour.smoothed();
    const int riseEnd = endOfRise (contour);
    cues.held = heldLevel (contour, smooth, riseEnd);
    cues.brightening = brighteningOf (samples, count, sampleRate, contour, smooth, riseEnd);
    // Both measures that take f0 are guarded by this range, as they divide by it: an f0 of 0 would
    // give an endless period.
    if (f0 >= 25.0f && f0 <= 2000.0f)
        cues.richness = richnessOf (samples, count, sampleRate, contour, riseEnd, f0);
    if (f0 >= 25.0f && f0 <= 2000.0f)
        measureVibrato (samples, count, sampleRate, contour, riseEnd, f0, cues);
    return cues;
}
} // namespace TyvDSP::analysis
