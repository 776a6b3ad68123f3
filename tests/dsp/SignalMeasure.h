#pragma once

#include <cmath>
#include <functional>

namespace tyvtest
{
constexpr double kTwoPi = 6.283185307179586;

inline double toDecibels (double gain)
{
    return 20.0 * std::log10 (gain > 1.0e-12 ? gain : 1.0e-12);
}

// Steady-state gain of a per-sample process at one frequency: a sine runs
// through it for `settle` samples, then the output RMS over `measure` samples
// is divided by the input RMS over the same samples.
inline double measureSineGain (const std::function<float (float)>& process, double frequency, double rate,
                               float amplitude, int settle, int measure)
{
    double inSum = 0.0, outSum = 0.0;
    for (int n = 0; n < settle + measure; ++n)
    {
        const float x = amplitude * (float) std::sin (kTwoPi * frequency * n / rate);
        const float y = process (x);
        if (n >= settle)
        {
            inSum += (double) x * x;
            outSum += (double) y * y;
        }
    }
    return std::sqrt (outSum / inSum);
}
} // namespace tyvtest
