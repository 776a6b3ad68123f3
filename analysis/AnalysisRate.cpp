#include "analysis/AnalysisRate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace TyvDSP
{
namespace
{
    // Zero crossings of the output rate's sinc on each side, and the Kaiser
    // window's shape for about 80 dB of stop band.
    constexpr int zeroCrossings = 24;
    constexpr double kaiserBeta = 7.857;
    // Beyond this many distinct phases the weights are read from a fine
    // table of the kernel instead of being kept per phase.
    constexpr int64_t mostPhases = 2048;
    constexpr int tableSteps = 1024; // table points per output sample
    constexpr int cancelInterval = 4096;

    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        const double q = 0.25 * x * x;
        for (int k = 1; k < 64 && term > 1.0e-17 * sum; ++k)
        {
            term *= q / ((double) k * k);
            sum += term;
        }
        return sum;
    }

    // The kernel at u output samples from the centre (the output rate's
    // sinc under the window), up to the input rate's scale.
    double kernel (double u)
    {
        const double x = u / zeroCrossings;
        if (std::abs (x) >= 1.0)
            return 0.0;
        const double pu = juce::MathConstants<double>::pi * u;
        const double sinc = std::abs (u) < 1.0e-12 ? 1.0 : std::sin (pu) / pu;
        return sinc * besselI0 (kaiserBeta * std::sqrt (1.0 - x * x)) / besselI0 (kaiserBeta);
    }

    // The taps of one output sample, lying at `fraction` (0..1) of an input
    // sample after input sample `base`: inputs base - half + 1 .. base + half.
    // Scaled to sum to 1, so that every phase passes a constant unchanged.
    template <typename KernelAt>
    void phaseWeights (double fraction, double ratio, int half, float* weights, KernelAt&& at)
    {
        double sum = 0.0;
        for (int j = 0; j < 2 * half; ++j)
        {
            const double d = (double) (j - half + 1) - fraction;
            const double w = at (std::abs (d) / ratio);
            weights[j] = (float) w;
            sum += w;
        }
        if (sum > 0.0)
            for (int j = 0; j < 2 * half; ++j)
                weights[j] = (float) (weights[j] / sum);
    }

    float dot (const float* x, int n, int64_t first, const float* weights, int taps)
    {
        // Inputs outside the sample count as silence.
        const int64_t lo = std::max<int64_t> (0, -first);
        const int64_t hi = std::min<int64_t> (taps, (int64_t) n - first);
        float sum = 0.0f;
        for (int64_t j = lo; j < hi; ++j)
            sum += x[first + j] * weights[j];
        return sum;
    }
} // namespace

bool resampleDown (const juce::AudioBuffer<float>& in, double inRate, double outRate, juce::AudioBuffer<float>& out,
                   const std::atomic<bool>* cancel)
{
    const int channels = in.getNumChannels();
    const int n = in.getNumSamples();
    const double ratio = inRate / outRate; // input samples per output sample, above 1
    const auto count = (int) std::floor ((double) n / ratio + 1.0e-9);
    out.setSize (channels, std::max (0, count));
    if (count <= 0 || channels <= 0)
        return true;

    const int half = (int) std::ceil (zeroCrossings * ratio);
    const int taps = 2 * half;

    // Whole rates meet every so many samples, so the taps come in a few
    // phases, worked out exactly once each.
    int64_t step = 0, phases = 0;
    if (inRate == std::floor (inRate) && outRate == std::floor (outRate))
    {
        const auto a = (int64_t) inRate, b = (int64_t) outRate;
        const int64_t g = std::gcd (a, b);
        step = a / g;
        phases = b / g;
    }

    std::vector<float> bank;
    std::vector<double> table;
    if (phases > 0 && phases <= mostPhases)
    {
        bank.resize ((size_t) (phases * taps));
        for (int64_t p = 0; p < phases; ++p)
            phaseWeights ((double) p / (double) phases, ratio, half, bank.data() + p * taps, kernel);
    }
    else
    {
        phases = 0;
        table.resize ((size_t) zeroCrossings * tableSteps + 2);
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = kernel ((double) i / tableSteps);
    }
    auto fromTable = [&table] (double u) {
        const double position = u * tableSteps;
        const auto i = (size_t) position;
        if (i + 1 >= table.size())
            return 0.0;
        const double f = position - (double) i;
        return table[i] + f * (table[i + 1] - table[i]);
    };

    std::vector<float> weights ((size_t) taps);
    for (int m = 0; m < count; ++m)
    {
        if (m % cancelInterval == 0 && cancel != nullptr && cancel->load (std::memory_order_relaxed))
            return false;

        int64_t base;
        const float* w;
        if (phases > 0)
        {
            const int64_t position = (int64_t) m * step;
            base = position / phases;
            w = bank.data() + (position % phases) * taps;
        }
        else
        {
            const double t = (double) m * ratio;
            base = (int64_t) std::floor (t);
            phaseWeights (t - (double) base, ratio, half, weights.data(), fromTable);
            w = weights.data();
        }
        for (int c = 0; c < channels; ++c)
            out.setSample (c, m, dot (in.getReadPointer (c), n, base - half + 1, w, taps));
    }
    return true;
}
} // namespace TyvDSP
