#include <gtest/gtest.h>

#include "effects/FxKnobSmoother.h"
#include "effects/FxRack.h"
#include "support/ForFxType.h"
#include "support/SignalMeasure.h"
#include "support/TestNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Modules keep what they derive from their knobs (filter coefficients, mode
// tunings, delay lengths) and re-derive only what a moved knob changes; the
// resonator banks re-derive at a control pace while a knob glides. Neither
// may change the sound: a glide must end on exactly what the knobs it reached
// give, and the resonators' coefficients, derived more cheaply than they once
// were, must still sound as they did.

namespace
{
using Knobs = std::array<float, 5>;

// Noise for `burstSeconds`, then silence for the modes to ring out; the sum
// of both output channels.
template <typename Module>
std::vector<float> renderBurst (Module& module, double rate, const Knobs& knobs, double seconds, double burstSeconds)
{
    const int frames = (int) (seconds * rate);
    const int burst = (int) (burstSeconds * rate);
    FxRandom noise { 777u };
    std::vector<float> out ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        const float x = i < burst ? (float) (noise.next() >> 8) / 16777216.0f - 0.5f : 0.0f;
        float l = x, r = 0.5f * x;
        module.process (l, r, knobs.data());
        out[(size_t) i] = l + r;
    }
    return out;
}

//==============================================================================
// The resonator banks' output, as recorded before their coefficients were
// derived from shared cosines: the level of 0.1 s (a 20 ms noise burst and
// its ring) and eight samples spread over it.
struct RecordedRender
{
    int type;
    int factor;
    Knobs knobs;
    double rms;
    std::array<double, 8> samples;
};

void PrintTo (const RecordedRender& c, std::ostream* os)
{
    *os << fxTypeName (c.type) << " at " << c.factor << "x, knobs " << c.knobs[0] << " " << c.knobs[1] << " "
        << c.knobs[2] << " " << c.knobs[3] << " " << c.knobs[4];
}

constexpr Knobs middle { 5, 5, 5, 5, 5 }, brightLong { 2, 8, 7, 3, 10 }, highShort { 9, 1, 3, 9, 6 };

const RecordedRender recordedRenders[] = {
    { 10, 1, middle, 0.11503447, { -0.136956334, -0.000847815245, 1.36259426e-13, -7.83078239e-24, 3.07623887e-34, 4.20389539e-45, 0, 0 } },
    { 10, 1, brightLong, 0.181813328, { -0.567313015, 0.0272926651, -9.99626991e-07, -3.10694317e-11, 1.70915671e-16, 2.11345406e-20, 2.39246919e-25, -9.39148591e-30 } },
    { 10, 1, highShort, 0.0834058729, { 0.0468705371, -2.89750933e-05, -6.02703813e-24, 1.52293117e-41, 1.40129846e-45, 1.40129846e-45, 1.40129846e-45, 1.40129846e-45 } },
    { 10, 8, middle, 0.0977329172, { 0.121877968, -1.15241728e-05, 3.49609562e-14, -2.91916085e-24, 1.53547423e-34, 1.26116862e-43, 7.14662217e-44, 6.44597294e-44 } },
    { 10, 8, brightLong, 0.0497615643, { -0.078393355, -0.00184270716, -7.68335553e-07, -6.50611856e-12, 4.5429151e-16, 7.5133437e-21, -2.82875364e-25, -8.02689007e-30 } },
    { 10, 8, highShort, 0.0773815528, { 0.103045255, -3.40066458e-06, -7.46751668e-24, 7.98459865e-42, -4.34402524e-44, -7.14662217e-44, -6.0255834e-44, -5.46506401e-44 } },
    { 42, 1, middle, 0.162836698, { 0.0755500346, 0.293150306, -0.225022361, 0.182493567, -0.147247925, 0.0630939677, -0.0195275564, 0.00228540413 } },
    { 42, 1, brightLong, 1.03054053, { 2.36452985, 2.04060364, 1.2426002, 0.923266649, 0.293396354, -0.149841174, -0.395084262, -0.4474563 } },
    { 42, 1, highShort, 0.07896118, { -0.00622842461, -0.0208070949, -0.00105070788, 0.00155267864, 0.0137390178, -0.000364259002, -0.0049712914, 0.00222433987 } },
    { 42, 8, middle, 0.161222868, { 0.170947284, 0.264040321, -0.189275041, 0.15035142, -0.091111131, 0.0322450176, 0.0104367053, -0.0235190447 } },
    { 42, 8, brightLong, 0.994552749, { 2.46680546, 2.15326595, 1.09493208, 0.764025807, 0.203051373, -0.136434808, -0.287145853, -0.300051957 } },
    { 42, 8, highShort, 0.0780466319, { 0.0992216766, 0.00870331936, -0.00664215814, 0.00644237408, 0.00528690778, -0.00156152737, -0.00551547948, 0.00110231806 } },
};

class FxResonatorRecordedSound : public testing::TestWithParam<RecordedRender>
{
};
} // namespace

TEST_P (FxResonatorRecordedSound, SoundsAsRecorded)
{
    const auto c = GetParam();
    const double rate = 44100.0 * c.factor;
    std::vector<float> out;
    tyvtest::forFxType (c.type, [&] (auto t) {
        auto module = std::make_unique<typename FxModuleOf<decltype (t)::value>::type>();
        module->prepare (rate);
        out = renderBurst (*module, rate, c.knobs, 0.1, 0.02);
    });

    // Within -100 dB of the recorded level, sample by sample.
    const double tolerance = 1.0e-5 * c.rms;
    EXPECT_NEAR (tyvtest::rms (out), c.rms, tolerance);
    for (size_t j = 0; j < c.samples.size(); ++j)
        EXPECT_NEAR (out[(j + 1) * out.size() / 9], c.samples[j], tolerance) << "sample " << j;
}

INSTANTIATE_TEST_SUITE_P (Resonators, FxResonatorRecordedSound, testing::ValuesIn (recordedRenders),
                          [] (const testing::TestParamInfo<RecordedRender>& param) {
                              return tyvtest::fxTypeTestName (param.param.type) + "_x" + std::to_string (param.param.factor) + "_"
                                     + std::to_string (param.index % 3);
                          });

//==============================================================================
namespace
{
struct GlideCase
{
    int type;
    int factor;
};

void PrintTo (const GlideCase& c, std::ostream* os)
{
    *os << fxTypeName (c.type) << " at " << c.factor << "x";
}

class FxModuleGlideEnd : public testing::TestWithParam<GlideCase>
{
};

// Runs `module` through a slot's knob smoother in 128-frame host blocks (at
// 1x) while its knobs jump from `from` to `to`, long enough for every glide
// and control period to end.
template <typename Module>
void glide (Module& module, int type, double rate, int factor, const Knobs& from, const Knobs& to)
{
    FxKnobSmoother smoother;
    const int block = 128 * factor;
    const auto process = [&module] (float* l, float* r, int count, const float* values) {
        fxProcessFrames (module, l, r, count, values);
    };
    FxRandom noise { 4242u };
    std::vector<float> left ((size_t) block), right ((size_t) block);
    for (int b = 0; b < (int) (0.06 * rate) / block; ++b)
    {
        smoother.retarget (b < 4 ? from.data() : to.data(), type, fxSwitchKnobs[(size_t) type], rate);
        for (int i = 0; i < block; ++i)
        {
            left[(size_t) i] = 0.3f * ((float) (noise.next() >> 8) / 16777216.0f - 0.5f);
            right[(size_t) i] = -left[(size_t) i];
        }
        smoother.run (left.data(), right.data(), block, process);
    }
}
} // namespace

TEST_P (FxModuleGlideEnd, AGlideEndsOnWhatItsKnobsGive)
{
    // Each knob in turn glides far; once it rests, the module (cleared, its
    // derived values kept) must sound exactly as one set to those knobs
    // from the start. A knob whose move left a derived value stale, or a
    // glide whose last control step was lost, sounds different.
    const auto c = GetParam();
    const double rate = 44100.0 * c.factor;
    for (int knob = 0; knob < 5; ++knob)
    {
        Knobs from { 5, 5, 5, 5, 8 }, to = from;
        from[(size_t) knob] = 1.5f;
        to[(size_t) knob] = 8.5f;

        std::vector<float> glided, direct;
        tyvtest::forFxType (c.type, [&] (auto t) {
            using Module = typename FxModuleOf<decltype (t)::value>::type;
            auto moved = std::make_unique<Module>();
            moved->prepare (rate);
            glide (*moved, c.type, rate, c.factor, from, to);
            moved->reset();
            glided = renderBurst (*moved, rate, to, 0.05, 0.01);

            auto fresh = std::make_unique<Module>();
            fresh->prepare (rate);
            direct = renderBurst (*fresh, rate, to, 0.05, 0.01);
        });

        double worst = 0.0;
        for (size_t i = 0; i < direct.size(); ++i)
            worst = std::max (worst, (double) std::abs (glided[i] - direct[i]));
        EXPECT_LE (worst, 1.0e-6 * std::max (1.0e-3, tyvtest::rms (direct)))
            << fxTypeName (c.type) << " at " << c.factor << "x, knob p" << knob + 1;
    }
}

INSTANTIATE_TEST_SUITE_P (KnobCaches, FxModuleGlideEnd,
                          testing::Values (GlideCase { 8, 1 }, GlideCase { 8, 8 }, GlideCase { 9, 1 }, GlideCase { 9, 8 },
                                           GlideCase { 10, 1 }, GlideCase { 10, 8 }, GlideCase { 13, 1 }, GlideCase { 13, 8 },
                                           GlideCase { 15, 1 }, GlideCase { 15, 8 },
                                           GlideCase { 11, 1 }, GlideCase { 11, 8 }, GlideCase { 14, 1 }, GlideCase { 14, 8 },
                                           GlideCase { 21, 1 }, GlideCase { 21, 8 }, GlideCase { 30, 1 }, GlideCase { 30, 8 },
                                           GlideCase { 42, 1 }, GlideCase { 42, 8 }),
                          [] (const testing::TestParamInfo<GlideCase>& param) {
                              return tyvtest::fxTypeTestName (param.param.type) + "_x" + std::to_string (param.param.factor);
                          });
