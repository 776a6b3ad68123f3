#include <gtest/gtest.h>

#include "effects/modules/AllModules.h"
#include "support/ForFxType.h"
#include "support/SignalMeasure.h"
#include "support/TestNames.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// The modules' per-sample paths are rewritten for speed now and then
// (phasors in place of sines per grain, voices and bands side by side,
// coefficients kept while their inputs rest, faster buffer reads). None of
// that may be heard: every module type renders a fixed input, with its knobs
// moved half-way through, and must come out within -120 dB of what it gave
// before, sample by sample and in the level of every stretch, at 1x and 8x.
// The ORGANIC ENSEMBLE rows were recorded again when its sweeps took a
// lane-wide sine for the library's sinf: on this white noise at the rack's
// rate a last-place change in a swept delay time is heard at -75 dB.
// OrganicEnsembleSines (FxModuleSlowPathTest.cpp) holds it within -100 dB
// of the library's sines on a bright tone.

namespace
{
using Knobs = std::array<float, 5>;

constexpr double renderSeconds = 0.25;
constexpr int segments = 8;
constexpr int samplesKept = 24;

struct KnobMove
{
    Knobs from, to;
};

// Three moves that between them reach every branch of the modules: the
// defaults into a freeze, a chord change and brighter settings; extremes of
// the engines and filters; the shimmer, tilt and drift switched off and on.
constexpr KnobMove knobMoves[] = {
    { { 3, 5, 5, 5, 6 }, { 6.5f, 3.5f, 7, 4, 8 } },
    { { 2, 8, 3, 8, 10 }, { 8, 1, 9, 2, 5 } },
    { { 5, 5, 5, 0, 6 }, { 9.5f, 9.5f, 0.5f, 10, 3 } },
};

struct Render
{
    std::vector<float> left, right;
};

// Noise and two tones, different in the two channels, falling silent for
// the last fifth so that the tails are heard too.
template <typename Module>
Render render (Module& module, double rate, const KnobMove& move)
{
    const int frames = (int) (renderSeconds * rate);
    FxRandom noise { 20261214u };
    Render out;
    out.left.resize ((size_t) frames);
    out.right.resize ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const float n1 = (float) (noise.next() >> 8) / 16777216.0f - 0.5f;
        const float n2 = (float) (noise.next() >> 8) / 16777216.0f - 0.5f;
        const bool sounding = i < frames * 4 / 5;
        float l = sounding ? 0.3f * n1 + 0.25f * (float) std::sin (2.0 * M_PI * 220.0 * t) : 0.0f;
        float r = sounding ? 0.2f * n2 + 0.25f * (float) std::sin (2.0 * M_PI * 331.0 * t) : 0.0f;
        const Knobs& knobs = i < frames / 2 ? move.from : move.to;
        module.process (l, r, knobs.data());
        out.left[(size_t) i] = l;
        out.right[(size_t) i] = r;
    }
    return out;
}

// What is kept of a render: the level of the whole, of each eighth, and
// samples spread over it (left and right in turn).
struct Signature
{
    double rms = 0.0;
    std::array<double, segments> segmentRms {};
    std::array<double, samplesKept> samples {};
};

Signature signatureOf (const Render& r)
{
    std::vector<float> both (r.left);
    both.insert (both.end(), r.right.begin(), r.right.end());
    Signature s;
    s.rms = tyvtest::rms (both);
    const size_t n = r.left.size();
    for (int k = 0; k < segments; ++k)
    {
        const auto from = (std::ptrdiff_t) ((size_t) k * n / segments), to = (std::ptrdiff_t) ((size_t) (k + 1) * n / segments);
        std::vector<float> part (r.left.begin() + from, r.left.begin() + to);
        part.insert (part.end(), r.right.begin() + from, r.right.begin() + to);
        s.segmentRms[(size_t) k] = tyvtest::rms (part);
    }
    for (int j = 0; j < samplesKept; ++j)
    {
        const size_t at = (size_t) (j + 1) * n / (samplesKept + 1);
        s.samples[(size_t) j] = (j % 2 == 0 ? r.left : r.right)[at];
    }
    return s;
}

Signature renderSignature (int type, int factor, int move)
{
    Signature s;
    tyvtest::forFxType (type, [&] (auto t) {
        auto module = std::make_unique<typename FxModuleOf<decltype (t)::value>::type>();
        module->prepare (44100.0 * factor);
        s = signatureOf (render (*module, 44100.0 * factor, knobMoves[move]));
    });
    return s;
}

struct RecordedRender
{
    int type;
    int factor;
    int move;
    Signature before;
};

void PrintTo (const RecordedRender& c, std::ostream* os)
{
    *os << fxTypeName (c.type) << " at " << c.factor << "x, knob move " << c.move;
}

// Recorded from the modules before their paths were rewritten for speed.
const RecordedRender recordedRenders[] = {
#include "FxModuleRecordedRenders.inc"
};

class FxModuleRecordedRender : public testing::TestWithParam<RecordedRender>
{
};
} // namespace

TEST_P (FxModuleRecordedRender, SoundsAsBefore)
{
    const auto c = GetParam();
    const Signature now = renderSignature (c.type, c.factor, c.move);
    ASSERT_GT (c.before.rms, 1.0e-4) << "the recorded render is silent";

    const double tolerance = 1.0e-6 * c.before.rms; // -120 dB
    EXPECT_NEAR (now.rms, c.before.rms, tolerance);
    for (int k = 0; k < segments; ++k)
        EXPECT_NEAR (now.segmentRms[(size_t) k], c.before.segmentRms[(size_t) k], tolerance) << "eighth " << k;
    for (int j = 0; j < samplesKept; ++j)
        EXPECT_NEAR (now.samples[(size_t) j], c.before.samples[(size_t) j], tolerance) << "sample " << j;
}

INSTANTIATE_TEST_SUITE_P (EveryModule, FxModuleRecordedRender, testing::ValuesIn (recordedRenders),
                          [] (const testing::TestParamInfo<RecordedRender>& param) {
                              return tyvtest::fxTypeTestName (param.param.type) + "_x" + std::to_string (param.param.factor)
                                     + "_move" + std::to_string (param.param.move);
                          });

// Prints the table above for every module type when TYVESSA_PRINT_RENDERS is
// set: run it before a module's sound path changes and keep the rows.
TEST (FxModuleRecordedRenderTable, PrintsTheTableWhenAsked)
{
    if (std::getenv ("TYVESSA_PRINT_RENDERS") == nullptr)
        GTEST_SKIP() << "set TYVESSA_PRINT_RENDERS to print the recorded renders";
    for (int type = 0; type < numFxTypes; ++type)
    {
        if (type == fxTypeEmpty)
            continue;
        for (int factor : { 1, 8 })
            for (int move = 0; move < (int) std::size (knobMoves); ++move)
            {
                const Signature s = renderSignature (type, factor, move);
                std::printf ("    { %d, %d, %d, { %.9g, {", type, factor, move, s.rms);
                for (int k = 0; k < segments; ++k)
                    std::printf ("%s%.9g", k == 0 ? " " : ", ", s.segmentRms[(size_t) k]);
                std::printf (" }, {");
                for (int j = 0; j < samplesKept; ++j)
                    std::printf ("%s%.9g", j == 0 ? " " : ", ", s.samples[(size_t) j]);
                std::printf (" } } },\n");
            }
    }
}
