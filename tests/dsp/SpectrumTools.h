#pragma once

#include <cmath>
#include <complex>
#include <vector>

// Small spectrum helpers for the oscillator tests: a radix-2 FFT, windowed
// magnitude spectra and the lowest clear spectral peak.
namespace tyvtest
{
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

enum class Window
{
    none,
    hann,
    blackmanHarris // 92 dB side lobes, for measuring small components
};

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

inline double toDb (double ratio)
{
    return 20.0 * std::log10 (ratio + 1e-300);
}
} // namespace tyvtest
