#pragma once

#include "dsp/SpectrumTools.h"

#include <cmath>
#include <complex>
#include <vector>

// Measurements of rendered notes: the fundamental from a spectrum, the
// amplitude of one known partial, cycle-by-cycle pitch from zero crossings.
namespace tyvtest
{
// Fundamental of the first 65536 samples from `start` (Hann window, lowest
// clear peak above minHz).
inline double measureFundamentalHz (const std::vector<float>& x, size_t start, double rate, double minHz = 20.0)
{
    constexpr size_t n = 65536;
    std::vector<float> part (x.begin() + (long) start, x.begin() + (long) (start + n));
    const auto mag = magnitudeSpectrum (part, n, Window::hann);
    return lowestPeakHz (mag, rate, n, minHz, 20.0);
}

// Amplitude of the sinusoid at exactly `hz` in x[start .. start + count),
// Hann-windowed; partials a few bins away do not leak into it.
inline double amplitudeAt (const std::vector<float>& x, size_t start, size_t count, double hz, double rate)
{
    std::complex<double> sum (0.0, 0.0);
    double windowSum = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * (double) i / (double) count);
        const double phase = -2.0 * 3.141592653589793 * hz * (double) i / rate;
        sum += (double) x[start + i] * w * std::complex<double> (std::cos (phase), std::sin (phase));
        windowSum += w;
    }
    return 2.0 * std::abs (sum) / windowSum;
}

inline double cents (double ratio)
{
    return 1200.0 * std::log2 (ratio);
}

// Times (in samples) of the upward zero crossings, linearly interpolated.
inline std::vector<double> upwardCrossings (const std::vector<float>& x)
{
    std::vector<double> times;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            times.push_back ((double) (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]));
    return times;
}
} // namespace tyvtest
