#pragma once

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Small arithmetic shared by the sample analysis, the similarity measures and
// the search. Everything here is pure and runs on the matching worker threads.
namespace TyvDSP::analysis
{
// The integer nearest to x, an exact half going to the even neighbour. Written
// out rather than left to the floating-point rounding mode, which a host may
// have changed. Values beyond the int64 range saturate; NaN gives 0.
inline int64_t nearestEven (double x) noexcept
{
    if (! (x == x))
        return 0;
    if (x >= 9.0e18)
        return INT64_MAX;
    if (x <= -9.0e18)
        return INT64_MIN;
    const double lower = std::floor (x);
    const double fraction = x - lower;
    auto n = (int64_t) lower;
    if (fraction > 0.5 || (fraction == 0.5 && (n & 1) != 0))
        ++n;
    return n;
}

inline int nearestEvenInt (double x) noexcept
{
    return (int) std::clamp<int64_t> (nearestEven (x), INT32_MIN, INT32_MAX);
}

// Limits v to lo..hi; a NaN gives lo.
inline float clampValue (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        return lo;
    return v > hi ? hi : v;
}

inline int clampValue (int v, int lo, int hi) noexcept
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline float clamp01 (float v) noexcept { return clampValue (v, 0.0f, 1.0f); }

// A symmetric Hann window of length n: 0.5 (1 - cos(2 pi j / (n - 1))).
inline std::vector<float> hannWindow (int n)
{
    std::vector<float> w ((size_t) n, 1.0f);
    if (n < 2)
        return w;
    for (int j = 0; j < n; ++j)
        w[(size_t) j] = (float) (0.5 * (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * j / (n - 1))));
    return w;
}

// Unnormalised magnitudes of a real FFT of one windowed block, through
// JUCE's transform. Each object serves one thread: the transform itself is
// not shareable between threads without waiting.
class MagnitudeSpectrum
{
public:
    explicit MagnitudeSpectrum (int order)
        : fft (order), size (1 << order), window (hannWindow (1 << order)), work ((size_t) (2 << order), 0.0f)
    {
    }

    int getSize() const noexcept { return size; }

    // Windows samples[start .. start + size) (zeros past `count`) and
    // transforms them; the magnitudes of bins 0 .. size - 1 follow.
    const float* transform (const float* samples, int count, int start) noexcept
    {
        std::fill (work.begin(), work.end(), 0.0f);
        for (int j = 0; j < size; ++j)
        {
            const int i = start + j;
            work[(size_t) j] = (i >= 0 && i < count) ? samples[i] * window[(size_t) j] : 0.0f;
        }
        fft.performFrequencyOnlyForwardTransform (work.data());
        return work.data();
    }

    // Transforms the block as it stands, without a window.
    const float* transformUnwindowed (const float* samples) noexcept
    {
        std::fill (work.begin(), work.end(), 0.0f);
        std::copy (samples, samples + size, work.begin());
        fft.performFrequencyOnlyForwardTransform (work.data());
        return work.data();
    }

private:
    juce::dsp::FFT fft;
    int size;
    std::vector<float> window;
    std::vector<float> work;
};

// The spectral centroid of bins first..last, in Hz, with its magnitude sum.
struct Centroid
{
    double weighted = 0.0;
    double sum = 0.0;
};

inline Centroid centroidOf (const float* magnitudes, int first, int last, double binHz) noexcept
{
    Centroid c;
    for (int b = first; b <= last; ++b)
    {
        c.weighted += b * binHz * magnitudes[b];
        c.sum += magnitudes[b];
    }
    return c;
}

// The largest magnitude in bins lo..hi (0 for an empty range).
inline float largestIn (const float* magnitudes, int lo, int hi) noexcept
{
    float best = 0.0f;
    for (int b = lo; b <= hi; ++b)
        best = std::max (best, magnitudes[b]);
    return best;
}
} // namespace TyvDSP::analysis
