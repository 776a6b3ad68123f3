#include <gtest/gtest.h>

#include "FxModuleMeasure.h"
#include "support/TestNames.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

// The rack's oversampling is a quality choice: every module must sound the
// same at 8x as at 1x. A fixed stereo pink noise runs through each module type
// at 44.1 kHz and at 352.8 kHz; the output's level and its octave-band
// spectrum (what reaches the host after the rack's decimator, so only the
// audio band counts) must agree within the tolerance of the module's family.

using namespace fxmeasure;

namespace
{
constexpr double baseRate = 44100.0;
constexpr int factor = 8;

// Tolerances in dB: for the level, for each octave band within 30 dB of the
// loudest one, and for the top octave (11 to 22 kHz), where 1x loses level to
// linear interpolation and frequency warping and gains aliases: the
// differences oversampling is there to make.
struct Tolerance
{
    double level;
    double band;
    double topOctave;
};

// Designs that follow the rate exactly: compressors, equalisers, shifters.
constexpr Tolerance exact { 0.3, 0.6, 3.6 };
// Fractional delay reads, one-poles and resonators whose 1x response bends
// towards the top of the band.
constexpr Tolerance warped { 0.5, 1.5, 4.5 };
// Saturators and quantisers: at 1x their harmonics above the band fold back.
constexpr Tolerance nonlinear { 0.5, 2.0, 5.0 };
// A folder's 1x aliases fill the top octave.
constexpr Tolerance folding { 0.5, 2.0, 10.0 };
// Grains, random walks and noise exciters: the same random draws land on
// slightly different frames, so the band energies agree only statistically.
constexpr Tolerance random { 1.0, 2.0, 5.0 };

struct Row
{
    const char* what;
    int type;
    Knobs knobs;
    Tolerance tolerance;
};

void PrintTo (const Row& row, std::ostream* os)
{
    *os << fxTypeName (row.type) << ": " << row.what;
}

constexpr Knobs defaults { 5, 5, 5, 5, 5 };

// clang-format off
const Row rows[] = {
    { "default knobs", 1, defaults, exact },
    { "default knobs", 43, defaults, exact },
    { "default knobs", 44, defaults, nonlinear },
    { "default knobs", 25, defaults, nonlinear },
    { "wide tilt", 25, { 8, 5, 5, 10, 10 }, nonlinear },
    { "default knobs", 9, defaults, exact },
    { "default knobs", 2, defaults, nonlinear },
    { "default knobs", 17, defaults, nonlinear },
    { "default knobs", 18, defaults, nonlinear },
    { "default knobs", 30, defaults, warped },
    { "bright feedback", 30, { 3, 9, 8, 2, 10 }, warped },
    { "default knobs", 0, defaults, nonlinear },
    { "dark tone", 0, { 5, 5, 0, 5, 10 }, nonlinear },
    { "default knobs", 32, defaults, random },
    { "default knobs", 20, defaults, nonlinear },
    { "default knobs", 15, defaults, nonlinear },
    { "default knobs", 19, defaults, nonlinear },
    { "default knobs", 21, defaults, nonlinear },
    { "default knobs", 33, defaults, nonlinear },
    { "default knobs", 29, defaults, folding },
    { "default knobs", 3, defaults, warped },
    { "full mix", 3, { 5, 5, 5, 5, 10 }, warped },
    { "default knobs", 4, defaults, warped },
    { "default knobs", 5, defaults, warped },
    { "default knobs", 26, defaults, warped },
    { "default knobs", 14, defaults, exact },
    { "shifted up", 14, { 10, 5, 0, 10, 10 }, exact },
    { "shifted down", 14, { 0, 5, 0, 0, 10 }, exact },
    { "default knobs", 31, defaults, warped },
    { "default knobs", 24, defaults, exact },
    { "default knobs", 6, defaults, warped },
    { "dark repeats", 6, { 2, 8, 3, 0, 10 }, warped },
    { "default knobs", 13, defaults, nonlinear },
    { "default knobs", 22, defaults, warped },
    { "default knobs", 40, defaults, warped },
    { "default knobs", 37, defaults, random },
    { "default knobs", 8, defaults, warped },
    { "long and bright", 8, { 9, 5, 0, 0, 10 }, warped },
    { "default knobs", 11, defaults, warped },
    { "default knobs", 28, defaults, warped },
    { "default knobs", 10, defaults, warped },
    { "long ring", 10, { 3, 10, 2, 5, 10 }, warped },
    { "default knobs", 42, defaults, random },
    { "long modes and space", 42, { 5, 0, 3, 10, 10 }, warped },
    { "default knobs", 7, defaults, random },
    { "default knobs", 23, defaults, random },
    { "default knobs", 36, defaults, random },
    { "default knobs", 38, defaults, random },
    { "default knobs", 41, defaults, random },
    { "recording", 39, { 0, 5, 5, 5, 5 }, random },
    { "default knobs", 34, defaults, warped },
    { "default knobs", 35, defaults, warped },
    { "default knobs", 12, defaults, nonlinear },
    { "harmonic algorithm", 12, { 5, 10, 5, 5, 10 }, nonlinear },
    // Marbles keeps its delay at 120 samples whatever the rate, the one
    // intended difference; fully wet, a delay changes no level or band.
    { "fully wet", 27, { 5, 5, 5, 5, 10 }, random },
};
// clang-format on

// One stretch of pink noise, band-limited to 20 kHz and periodic over its
// length, built in the frequency domain so that the very same signal can be
// sampled at any whole multiple of 44.1 kHz: about -20 dBFS rms per channel,
// the channels independent.
constexpr size_t noiseLength = 65536; // 1.486 s at 44.1 kHz

std::vector<float> pinkNoise (int channel, int multiple)
{
    const size_t n = noiseLength * (size_t) multiple;
    std::vector<std::complex<double>> spectrum (n);
    FxRandom noise { 2463534242u + 977u * (uint32_t) channel };
    for (size_t k = 1; k < noiseLength / 2; ++k)
    {
        const double f = (double) k * baseRate / (double) noiseLength;
        if (f < 20.0 || f > 20000.0)
            continue;
        const double angle = 2.0 * pi * unitNoise (noise);
        const auto bin = std::polar (1.0 / std::sqrt (f), angle);
        spectrum[k] = bin;
        spectrum[n - k] = std::conj (bin);
    }
    // The inverse transform, as the conjugate of the forward one.
    for (auto& c : spectrum)
        c = std::conj (c);
    tyvtest::fftInPlace (spectrum);

    std::vector<float> x (n);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += spectrum[i].real() * spectrum[i].real();
    const double scale = 0.1 / std::sqrt (sum / (double) n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (scale * spectrum[i].real());
    return x;
}

Render renderNoise (int type, const Knobs& knobs, int multiple)
{
    Render r;
    r.rate = baseRate * multiple;
    for (int ch = 0; ch < 2; ++ch)
        r.in[ch] = pinkNoise (ch, multiple);
    r.out[0] = r.in[0];
    r.out[1] = r.in[1];
    tyvtest::forFxType (type, [&] (auto t) {
        auto module = std::make_unique<typename FxModuleOf<decltype (t)::value>::type>();
        module->prepare (r.rate);
        for (size_t i = 0; i < r.out[0].size(); ++i)
            module->process (r.out[0][i], r.out[1][i], knobs.data());
    });
    return r;
}

struct Spectrum
{
    static constexpr int numBands = 9; // octaves centred on 63 Hz .. 16 kHz
    double bandPower[numBands] {};
    double level = 0.0; // power from 20 Hz to 20 kHz
};

// Band powers of the last n samples (Hann window), in mean-square units, so
// that renders of the same length in seconds compare at any rate.
Spectrum spectrumOf (const std::vector<float>& x, size_t n, double rate)
{
    std::vector<std::complex<double>> a (n);
    const size_t from = x.size() - n;
    double windowPower = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) n);
        a[i] = w * x[from + i];
        windowPower += w * w;
    }
    tyvtest::fftInPlace (a);

    Spectrum s;
    const double binHz = rate / (double) n;
    for (size_t k = 1; k < n / 2; ++k)
    {
        const double f = (double) k * binHz;
        const double power = 2.0 * std::norm (a[k]) / (windowPower * (double) n);
        if (f >= 20.0 && f <= 20000.0)
            s.level += power;
        for (int b = 0; b < Spectrum::numBands; ++b)
        {
            const double centre = 62.5 * std::exp2 ((double) b);
            if (f >= centre / std::sqrt (2.0) && f < centre * std::sqrt (2.0))
                s.bandPower[b] += power;
        }
    }
    return s;
}

double db (double power) { return 10.0 * std::log10 (std::max (power, 1.0e-30)); }

class FxModuleOversampling : public testing::TestWithParam<Row>
{
};
} // namespace

TEST_P (FxModuleOversampling, EightTimesSoundsLikeOnce)
{
    const auto& row = GetParam();
    constexpr size_t n1 = noiseLength / 2; // the last 0.743 s

    const auto once = renderNoise (row.type, row.knobs, 1);
    const auto eight = renderNoise (row.type, row.knobs, factor);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto a = spectrumOf (once.out[ch], n1, baseRate);
        const auto b = spectrumOf (eight.out[ch], n1 * factor, baseRate * factor);

        EXPECT_NEAR (db (b.level), db (a.level), row.tolerance.level)
            << fxTypeName (row.type) << ", " << row.what << ", channel " << ch << ": level at 8x against 1x";

        double loudest = 0.0;
        for (double p : a.bandPower)
            loudest = std::max (loudest, p);
        for (int band = 0; band < Spectrum::numBands; ++band)
        {
            if (db (a.bandPower[band]) < db (loudest) - 30.0)
                continue;
            const bool topOctave = band == Spectrum::numBands - 1;
            EXPECT_NEAR (db (b.bandPower[band]), db (a.bandPower[band]),
                         topOctave ? row.tolerance.topOctave : row.tolerance.band)
                << fxTypeName (row.type) << ", " << row.what << ", channel " << ch << ": octave band at "
                << 62.5 * std::exp2 ((double) band) << " Hz, 8x against 1x";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (AllTypes, FxModuleOversampling, testing::ValuesIn (rows),
                          [] (const testing::TestParamInfo<Row>& row) {
                              return tyvtest::fxTypeTestName (row.param.type) + "_"
                                     + tyvtest::identifierWords (row.param.what, true);
                          });

TEST (FxModuleOversampling, EveryModuleTypeHasARow)
{
    for (int type = 0; type < numFxTypes; ++type)
    {
        if (type == fxTypeEmpty)
            continue;
        EXPECT_TRUE (std::any_of (std::begin (rows), std::end (rows), [type] (const Row& r) { return r.type == type; }))
            << fxTypeName (type);
    }
}
