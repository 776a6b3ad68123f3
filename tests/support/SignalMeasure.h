#pragma once

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

// What the tests measure on rendered audio: level, peaks, pitch from zero
// crossings or a spectrum, the amplitude of one known component.
namespace tyvtest
{
constexpr double kTwoPi = 6.283185307179586;
constexpr size_t toEnd = std::numeric_limits<size_t>::max();

// A gain in dB; anything below -240 dB reads as -240 dB, NaN stays NaN.
inline double toDb (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}

inline double cents (double ratio)
{
    return 1200.0 * std::log2 (ratio);
}

//==============================================================================
// RMS of x[from .. to), `to` clipped to the end.
inline double rms (const std::vector<float>& x, size_t from = 0, size_t to = toEnd)
{
    to = std::min (to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

// Largest magnitude in x[from .. to), `to` clipped to the end.
inline float peakAbs (const std::vector<float>& x, size_t from = 0, size_t to = toEnd)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

inline float peakAbs (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
    return peak;
}

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// Index of the first largest magnitude at or after `from`.
inline size_t peakIndex (const std::vector<float>& x, size_t from = 0)
{
    size_t best = from;
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}

//==============================================================================
// Times (in samples) of the upward zero crossings after `from`, linearly
// interpolated.
inline std::vector<double> upwardCrossings (const std::vector<float>& x, size_t from = 0)
{
    std::vector<double> times;
    for (size_t i = from + 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            times.push_back ((double) (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]));
    return times;
}

// Mean frequency between the first and the last upward crossing after
// `from`; 0 with fewer than two.
inline double crossingFrequency (const std::vector<float>& x, double rate, size_t from = 0)
{
    const auto t = upwardCrossings (x, from);
    if (t.size() < 2)
        return 0.0;
    return (double) (t.size() - 1) * rate / (t.back() - t.front());
}

//==============================================================================
enum class Window
{
    none,
    hann,          // periodic: the length of a spectrum frame
    symmetricHann, // zero at both ends of the measured span
    blackmanHarris // 92 dB side lobes, for measuring small components
};

// Amplitude of the sinusoid at exactly `hz` in x[from .. to) (`to` clipped
// to the end), windowed so that components a few bins away do not leak in.
inline double toneAmplitude (const std::vector<float>& x, size_t from, size_t to, double hz, double rate,
                             Window window = Window::symmetricHann)
{
    to = std::min (to, x.size());
    const size_t n = to - from;
    double re = 0.0, im = 0.0, weights = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        double w = 1.0;
        if (window == Window::symmetricHann)
            w = 0.5 - 0.5 * std::cos (kTwoPi * (double) i / (double) (n - 1));
        else if (window == Window::hann)
            w = 0.5 - 0.5 * std::cos (kTwoPi * (double) i / (double) n);
        const double phase = kTwoPi * hz * (double) (from + i) / rate;
        re += w * x[from + i] * std::cos (phase);
        im -= w * x[from + i] * std::sin (phase);
        weights += w;
    }
    return weights > 0.0 ? 2.0 * std::sqrt (re * re + im * im) / weights : 0.0;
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

//==============================================================================
inline void fftInPlace (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * 3.141592653589793 / (double) len;
        const std::complex<double> wl (std::cos (angle), std::sin (angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// |X[k]| for k = 0 .. N/2 of the first N samples (N a power of two).
inline std::vector<double> magnitudeSpectrum (const std::vector<float>& x, size_t n, Window window)
{
    std::vector<std::complex<double>> a (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * 3.141592653589793 * (double) i / (double) n;
        double w = 1.0;
        if (window == Window::hann)
            w = 0.5 - 0.5 * std::cos (t);
        else if (window == Window::symmetricHann)
            w = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * (double) i / (double) (n - 1));
        else if (window == Window::blackmanHarris)
            w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        a[i] = { (double) x[i] * w, 0.0 };
    }
    fftInPlace (a);
    std::vector<double> mag (n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        mag[k] = std::abs (a[k]);
    return mag;
}

// Frequency of the lowest local maximum above minHz that comes within
// thresholdDb of the strongest bin, refined by a parabola through the log
// magnitudes around it. 0 when there is none.
inline double lowestPeakHz (const std::vector<double>& mag, double rate, size_t n, double minHz, double thresholdDb)
{
    double top = 0.0;
    for (double m : mag)
        top = std::max (top, m);
    const double floor = top * std::pow (10.0, -thresholdDb / 20.0);
    const size_t first = std::max<size_t> (2, (size_t) (minHz * (double) n / rate));

    for (size_t k = first; k + 1 < mag.size(); ++k)
    {
        if (mag[k] >= floor && mag[k] >= mag[k - 1] && mag[k] > mag[k + 1])
        {
            const double a = std::log (mag[k - 1] + 1e-30), b = std::log (mag[k] + 1e-30), c = std::log (mag[k + 1] + 1e-30);
            const double denom = a - 2.0 * b + c;
            const double offset = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
            return ((double) k + offset) * rate / (double) n;
        }
    }
    return 0.0;
}

// Fundamental of the first 65536 samples from `start` (Hann window, lowest
// clear peak above minHz).
inline double measureFundamentalHz (const std::vector<float>& x, size_t start, double rate, double minHz = 20.0)
{
    constexpr size_t n = 65536;
    std::vector<float> part (x.begin() + (long) start, x.begin() + (long) (start + n));
    const auto mag = magnitudeSpectrum (part, n, Window::hann);
    return lowestPeakHz (mag, rate, n, minHz, 20.0);
}
} // namespace tyvtest
