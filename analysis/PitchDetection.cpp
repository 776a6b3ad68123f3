#include "analysis/AnalysisMath.h"
#include "analysis/LevelContour.h"
#include "analysis/SampleAnalysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TyvDSP::analysis
{
namespace
{
    struct FramePitch
    {
        double hz = 0.0;
        double confidence = 0.0;
    };

    // YIN over one window of maxLag samples from `x`, which must hold
    // 2 x maxLag samples: the first dip of the cumulative mean normalised
    // difference below 0.15, followed to its bottom (without one, the
    // deepest point), refined between its neighbours.
    FramePitch yinFrame (const float* x, int minLag, int maxLag, double sampleRate, std::vector<double>& c)
    {
        c.assign ((size_t) maxLag + 1, 1.0);
        // The differences of several lags at once, each summed in the same
        // order as alone: independent sums overlap instead of each waiting
        // on its last addition.
        constexpr int lagsAtOnce = 8;
        double running = 0.0;
        for (int first = 1; first <= maxLag; first += lagsAtOnce)
        {
            const int lags = std::min (lagsAtOnce, maxLag - first + 1);
            double d[lagsAtOnce] = {};
            if (lags == lagsAtOnce)
            {
                for (int i = 0; i < maxLag; ++i)
                {
                    const double now = (double) x[i];
                    for (int l = 0; l < lagsAtOnce; ++l)
                    {
                        const double diff = now - (double) x[i + first + l];
                        d[l] += diff * diff;
                    }
                }
            }
            else
            {
                for (int l = 0; l < lags; ++l)
                    for (int i = 0; i < maxLag; ++i)
                    {
                        const double diff = (double) x[i] - (double) x[i + first + l];
                        d[l] += diff * diff;
                    }
            }
            for (int l = 0; l < lags; ++l)
            {
                const int tau = first + l;
                running += d[l];
                c[(size_t) tau] = running > 1.0e-7 ? d[l] * tau / running : 1.0;
            }
        }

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
            return {};

        const double a = c[(size_t) tau - 1], b = c[(size_t) tau], e = c[(size_t) tau + 1];
        const double den = 2.0 * (2.0 * b - a - e);
        const double refined = std::abs (den) > 1.0e-6 ? tau + (e - a) / den : (double) tau;
        return { refined > 0.0 ? sampleRate / refined : 0.0, std::clamp (1.0 - b, 0.0, 1.0) };
    }

    // Where the pitch is read: frames from 50 ms after the onset to 350 ms
    // after it, where the sound has settled past its attack but is still
    // well above its tail. A short or quiet sound takes what it has.
    std::vector<int> steadyFrameStarts (const float* samples, int count, double sampleRate, int frameLength)
    {
        std::vector<int> starts;
        const LevelContour contour = levelContour (samples, count, sampleRate);
        const int lastStart = count - frameLength - 1;
        if (lastStart < 0)
            return starts;

        const int onsetSample = contour.onset * contour.hop;
        const int step = std::max (frameLength / 2, nearestEvenInt (0.01 * sampleRate));
        auto loudEnough = [&] (int start, float share) {
            if (contour.frames() == 0)
                return true;
            const int first = std::clamp (start / contour.hop, 0, contour.frames() - 1);
            const int last = std::clamp ((start + frameLength) / contour.hop, first, contour.frames() - 1);
            double sum = 0.0;
            for (int f = first; f <= last; ++f)
                sum += contour.level[(size_t) f];
            return sum / (last - first + 1) >= share * contour.peak;
        };

        const int from = onsetSample + nearestEvenInt (0.05 * sampleRate);
        const int to = onsetSample + nearestEvenInt (0.35 * sampleRate);
        for (int s = from; s <= std::min (to, lastStart); s += step)
            if (loudEnough (s, 0.2f))
                starts.push_back (s);
        if (starts.size() >= 3)
            return starts;

        starts.clear();
        for (int s = std::min (onsetSample, lastStart); s <= std::min (to, lastStart); s += step)
            if (loudEnough (s, 0.05f))
                starts.push_back (s);
        if (starts.empty())
            starts.push_back (std::min (onsetSample, lastStart));
        return starts;
    }

    double medianOf (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[(values.size() - 1) / 2];
    }

    // The spectrum of the steady part, fine enough to tell a harmonic from
    // the point half-way to the next one at the lowest pitch read.
    class SteadySpectrum
    {
    public:
        SteadySpectrum (const float* samples, int count, double sampleRate, int start, int length)
            : rate (sampleRate)
        {
            const int wanted = std::max (length, nearestEvenInt (0.18 * sampleRate));
            int order = 10;
            while ((1 << order) < wanted && order < 16)
                ++order;
            MagnitudeSpectrum spectrum (order);
            const int size = spectrum.getSize();
            const int first = std::clamp (start, 0, std::max (0, count - size));
            binHz = sampleRate / size;
            const float* mag = spectrum.transform (samples, count, first);
            magnitudes.assign (mag, mag + size / 2);
        }

        // The energy of the strongest bin within `halfWidthHz` of `hz`.
        double energyAt (double hz, double halfWidthHz) const
        {
            const int lo = std::max (1, (int) std::floor ((hz - halfWidthHz) / binHz));
            const int hi = std::min ((int) magnitudes.size() - 1, (int) std::ceil ((hz + halfWidthHz) / binHz));
            const float m = lo <= hi ? largestIn (magnitudes.data(), lo, hi) : 0.0f;
            return (double) m * m;
        }

        // The share of the harmonic energy of f0 (partials up to 5 kHz) that
        // lies in its odd partials: near 0 when f0 is an octave below the
        // sound's own fundamental, whose partials are all its even ones.
        double oddShare (double f0) const
        {
            const double top = std::min (5000.0, 0.45 * rate);
            double odd = 0.0, all = 0.0;
            for (int k = 1; k <= 32 && k * f0 <= top; ++k)
            {
                const double width = std::clamp (0.015 * k * f0, 1.5 * binHz, 0.35 * f0);
                const double e = energyAt (k * f0, width);
                all += e;
                if ((k % 2) != 0)
                    odd += e;
            }
            return all > 1.0e-12 ? odd / all : 0.0;
        }

    private:
        double rate;
        double binHz = 1.0;
        std::vector<float> magnitudes;
    };

    // Octave errors of the period reading. A frequency read an octave or two
    // below the sound's own leaves every odd partial of the reading empty; one
    // read an octave high leaves the partials between its own to the lower
    // octave. The pitch is the lowest octave whose odd partials hold a real
    // share of the sound (a weak fundamental under a strong second harmonic
    // still counts), and none below it that the spectrum has nothing at.
    double correctOctave (const SteadySpectrum& spectrum, double f0, double highest)
    {
        constexpr double present = 0.015;
        for (int i = 0; i < 2 && 2.0 * f0 <= highest && spectrum.oddShare (f0) < present; ++i)
            f0 *= 2.0;
        for (int i = 0; i < 2 && f0 / 2.0 >= 35.0 && spectrum.oddShare (f0 / 2.0) >= present; ++i)
            f0 /= 2.0;
        return f0;
    }
} // namespace

float detectPitchYin (const float* samples, int count, double sampleRate, float& confidence)
{
    confidence = 0.0f;
    const int minLag = std::max (2, nearestEvenInt (sampleRate / 1500.0));
    const int maxLag = std::min (nearestEvenInt (sampleRate / 35.0), count / 3);
    if (maxLag <= minLag || minLag + maxLag >= count)
        return 0.0f;

    // Several frames over the steady part; the median of those that found a
    // period is the pitch, the median certainty of all of them its confidence.
    const std::vector<int> starts = steadyFrameStarts (samples, count, sampleRate, 2 * maxLag);
    std::vector<double> found, certainty, c;
    for (const int start : starts)
    {
        const FramePitch p = yinFrame (samples + start, minLag, maxLag, sampleRate, c);
        certainty.push_back (p.confidence);
        if (p.hz > 0.0 && p.confidence > 0.35)
            found.push_back (p.hz);
    }
    confidence = (float) medianOf (certainty);
    if (found.empty())
        return 0.0f;

    std::vector<double> logHz;
    for (const double hz : found)
        logHz.push_back (std::log (hz));
    double f0 = std::exp (medianOf (logHz));

    const int spanStart = starts.front();
    const int spanLength = starts.back() + 2 * maxLag - spanStart;
    const SteadySpectrum spectrum (samples, count, sampleRate, spanStart, spanLength);
    f0 = correctOctave (spectrum, f0, sampleRate / minLag);
    return (float) f0;
}
} // namespace TyvDSP::analysis
