#include <gtest/gtest.h>

#include "dsp/RationalTanh.h"
#include "effects/modules/AllModules.h"
#include "effects/modules/ModuleLanes.h"
#include "support/SignalMeasure.h"
#include "support/TestNames.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

// Some modules no longer take a library sine, exp2 or tan on every sample:
// their slowly moving phases turn phasors, and their coefficients follow
// short series from knots taken now and then. Here each of them renders
// against its former per-sample form, kept below as the reference, over
// renders long enough to cross many knots and phasor refreshes, with knobs
// held, gliding in the rack's small steps and jumping: sample by sample the
// two must agree within -120 dB of the signal.

using namespace TyvFx;

namespace
{
using KnobSet = std::array<float, 5>;

//==============================================================================
// AH GALAXY: the voices' sines, exp2 and tan worked out in full per sample.
struct GalaxyReference
{
    double sampleRate = 44100.0;
    double driftPhase = 0.0;
    float band[12] {}, low[12] {};

    void prepare (double rate) { sampleRate = rate; }

    void process (float& l, float& r, const float* knobs)
    {
        const float gravity = fxtools::clamp01 (knobs[2] / 10.0f);
        const float k4 = knobs[3] / 10.0f;
        const float w = fxtools::clamp01 (knobs[4] / 10.0f);
        const float cluster = 0.5f + 0.2f * knobs[0], expand = 0.5f + 0.25f * knobs[1];
        driftPhase += (0.05 + 0.8 * (double) k4) / sampleRate;
        if (driftPhase >= 1000.0)
            driftPhase = 0.0;

        using namespace lanes;
        static constexpr float intervals[8] = { 0, 7, 14, 19, 26, 0, 0, 0 };
        static constexpr double driftRates[8] = { 1.0, 1.73, 2.46, 3.19, 3.92, 1.0, 1.0, 1.0 };
        const float swing = 0.8f * (1.0f - 0.7f * gravity);
        float g[8];
        for (int group = 0; group < 8; group += 4)
        {
            const D4 angle = loadD (driftRates + group) * splatD (driftPhase);
            const F4 m = toFloat (sinTwoPi (angle * splatD (1.0 / twoPi)));
            const F4 semitones = (splat (swing) * m + splat (cluster) * load (intervals + group)) * splat (expand);
            const D4 f = fxlanes::clampD (splatD (196.0) * fxlanes::exp2 (toDouble (semitones) / splatD (12.0)),
                                          0.01 * referenceRate / twoPi, 1.3 * referenceRate / twoPi);
            store (toFloat (fxlanes::tan (splatD (3.141592653589793) * f / splatD (sampleRate))), g + group);
        }
        constexpr float damping = 1.0f / 12.0f;
        float sums[2] = { 0.0f, 0.0f };
        for (int i = 0; i < 5; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                const int j = 2 * i + c;
                const float a1 = 1.0f / (1.0f + g[i] * (g[i] + damping)), a2 = g[i] * a1, a3 = g[i] * a2;
                const float v = (c == 0 ? l : r) - low[j];
                const float bandOut = a1 * band[j] + a2 * v;
                const float lowOut = low[j] + a2 * band[j] + a3 * v;
                const float next1 = 2.0f * bandOut - band[j], next2 = 2.0f * lowOut - low[j];
                band[j] = std::isfinite (next1) ? next1 : 0.0f;
                low[j] = std::isfinite (next2) ? next2 : 0.0f;
                sums[c] += damping * bandOut;
            }
        }
        l = mixWet (l, rationalTanh (0.5f * sums[0]), w);
        r = mixWet (r, rationalTanh (0.5f * sums[1]), w);
    }
};

//==============================================================================
// ANALOG PHASER: the LFO's sines, exp2 and tan from the library per sample.
struct PhaserReference
{
    double sampleRate = 44100.0;
    double lfoPhase = 0.0;
    float stages[2][8] {};
    ReferenceSampleDelay feedback[2];

    void prepare (double rate)
    {
        sampleRate = rate;
        for (auto& f : feedback)
            f.prepare (rate);
    }

    void process (float& left, float& right, const float* knobs)
    {
        const TyvFx::Knobs k (knobs);
        const float k5 = k[4] / 10.0f;
        if (k5 < 0.001f)
            return;
        advancePhase (lfoPhase, twoPi * (0.05 + 6.5 * k[0] / 10.0) / sampleRate);
        const double centre = 200.0 + 2400.0 * k[2] / 10.0, depth = k[1] / 10.0;
        const float feedbackAmount = 0.88f * k[3] / 10.0f;
        const double lfo[2] { std::sin (lfoPhase), std::sin (lfoPhase + pi / 2.0) };
        float* const io[2] { &left, &right };
        for (int ch = 0; ch < 2; ++ch)
        {
            const double f = clampd (centre * std::exp2 (2.0 * depth * lfo[ch]), 50.0, 0.45 * sampleRate);
            const double t = std::tan (pi * f / sampleRate);
            const float c = (float) ((1.0 - t) / (1.0 + t));
            float x = *io[ch] + feedbackAmount * feedback[ch].delayed();
            for (auto& stage : stages[ch])
            {
                const float y = stage - c * x;
                stage = x + c * y;
                x = y;
            }
            feedback[ch].push (x);
            *io[ch] = mixWet (*io[ch], x, 0.5f * k5);
        }
    }
};

//==============================================================================
// ROTARY SPEAKER: six library sines of the rotor phases per sample.
struct RotaryReference
{
    double sampleRate = 44100.0;
    FxDelayBuffer hornLines[2], drumLines[2];
    float hornSpeed = 1.0f, drumSpeed = 0.8f;
    double hornPhase = 0.0, drumPhase = 0.0;
    float crossover[2] {};
    float hornGlide = 0.0f, drumGlide = 0.0f, crossoverStep = 0.0f;

    void prepare (double rate)
    {
        sampleRate = rate;
        hornGlide = stepAt (0.00035, rate);
        drumGlide = stepAt (0.00018, rate);
        crossoverStep = stepAt (clampd (5026.548 / referenceRate, 0.01, 0.45), rate);
        const int length = std::max ((int) (0.035 * rate), 2048);
        for (int ch = 0; ch < 2; ++ch)
        {
            hornLines[ch].prepare (length);
            drumLines[ch].prepare (length);
        }
    }

    void process (float& left, float& right, const float* knobs)
    {
        const TyvFx::Knobs k (knobs);
        const float sr = (float) sampleRate;
        const float target = 0.8f + 6.0f * k[0] / 10.0f;
        hornSpeed += (1.15f * target - hornSpeed) * hornGlide;
        drumSpeed += (0.85f * target - drumSpeed) * drumGlide;
        const float drive = 1.0f + 3.5f * k[2] / 10.0f;
        const float in[2] { rationalTanh (drive * left), rationalTanh (drive * right) };
        const auto advance = [] (double& p, double increment) {
            p += increment;
            if (p >= twoPi)
                p -= twoPi;
        };
        advance (hornPhase, twoPi * hornSpeed / sampleRate);
        advance (drumPhase, twoPi * drumSpeed / sampleRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            crossover[ch] += crossoverStep * (in[ch] - crossover[ch]);
            const float horn = in[ch] - crossover[ch];
            hornLines[ch].push (horn);
            drumLines[ch].push (crossover[ch]);
        }
        const float m = k[3] / 10.0f;
        const float sinH = (float) std::sin (hornPhase), sinD = (float) std::sin (drumPhase);
        const float hornDelay[2] { 0.008f * sr + 0.0022f * sr * m * sinH,
                                   0.008f * sr + 0.0022f * sr * m * (float) std::sin (hornPhase + pi / 2.0) };
        const float drumDelay[2] { 0.01f * sr + 0.0015f * sr * m * sinD,
                                   0.01f * sr + 0.0015f * sr * m * (float) std::sin (drumPhase + 3.1415901) };
        const float hornAm[2] { 0.7f + 0.3f * m * sinH, 0.7f + 0.3f * m * (float) std::sin (hornPhase + 3.1415901) };
        const float drumAm[2] { 0.75f + 0.25f * m * sinD, 0.75f + 0.25f * m * (float) std::sin (drumPhase + 3.1415901) };
        const float balance = clampf (k[1] / 10.0f, 0.0f, 1.0f);
        const float w = clampf (k[4] / 10.0f, 0.0f, 1.0f);
        float* const io[2] { &left, &right };
        for (int ch = 0; ch < 2; ++ch)
        {
            const float horn = tapLinear (hornLines[ch], hornDelay[ch]) * hornAm[ch];
            const float drum = tapLinear (drumLines[ch], drumDelay[ch]) * drumAm[ch];
            *io[ch] = mixWet (*io[ch], (0.4f + 0.8f * balance) * horn + (1.0f - 0.6f * balance) * drum, w);
        }
    }
};

//==============================================================================
struct Row
{
    int type;
    double factor;
    KnobSet from, to; // held, then a glide in the rack's steps, a jump back and held again
};

void PrintTo (const Row& row, std::ostream* os)
{
    *os << fxTypeName (row.type) << " at " << row.factor << "x";
}

// Knobs at the extremes reach the voices' clamps and the fastest drifts,
// sweeps and rotors.
const Row rows[] = {
    { 28, 1, { 5, 5, 5, 5, 8 }, { 10, 10, 0, 10, 10 } },
    { 28, 8, { 5, 5, 5, 5, 8 }, { 10, 10, 0, 10, 10 } },
    { 28, 2, { 0, 0, 10, 0, 10 }, { 6, 9, 3, 7, 6 } },
    { 3, 1, { 5, 5, 5, 5, 8 }, { 10, 10, 10, 9, 10 } },
    { 3, 8, { 5, 5, 5, 5, 8 }, { 10, 10, 10, 9, 10 } },
    { 3, 2, { 0, 10, 0, 10, 10 }, { 7, 3, 8, 2, 5 } },
    { 31, 1, { 2, 5, 5, 10, 8 }, { 10, 10, 10, 10, 10 } },
    { 31, 8, { 2, 5, 5, 10, 8 }, { 10, 10, 10, 10, 10 } },
    { 31, 2, { 10, 0, 0, 5, 10 }, { 0, 7, 6, 10, 6 } },
};

template <typename Module, typename Reference>
void compare (const Row& row)
{
    const double rate = 44100.0 * row.factor;
    auto module = std::make_unique<Module>();
    auto reference = std::make_unique<Reference>();
    module->prepare (rate);
    reference->prepare (rate);

    const int frames = (int) (0.4 * rate);
    FxRandom noise { 99991u };
    std::vector<float> ours, theirs;
    ours.reserve (2 * (size_t) frames);
    theirs.reserve (2 * (size_t) frames);
    KnobSet knobs = row.from;
    for (int i = 0; i < frames; ++i)
    {
        const double share = (double) i / frames;
        if (share >= 0.8)
            knobs = row.from;
        else if (share >= 0.3 && (i % 8) == 0)
            for (size_t k = 0; k < knobs.size(); ++k)
                knobs[k] = row.from[k] + (row.to[k] - row.from[k]) * (float) std::min (1.0, (share - 0.3) / 0.3);

        const double t = i / rate;
        const float n1 = (float) (noise.next() >> 8) / 16777216.0f - 0.5f;
        const float n2 = (float) (noise.next() >> 8) / 16777216.0f - 0.5f;
        float l = 0.3f * n1 + 0.25f * (float) std::sin (2.0 * M_PI * 220.0 * t);
        float r = 0.2f * n2 + 0.25f * (float) std::sin (2.0 * M_PI * 331.0 * t);
        float refL = l, refR = r;
        module->process (l, r, knobs.data());
        reference->process (refL, refR, knobs.data());
        ours.insert (ours.end(), { l, r });
        theirs.insert (theirs.end(), { refL, refR });
    }

    const double level = tyvtest::rms (theirs);
    ASSERT_GT (level, 1.0e-3);
    double worst = 0.0;
    size_t worstAt = 0;
    for (size_t i = 0; i < ours.size(); ++i)
    {
        const double d = std::abs ((double) ours[i] - (double) theirs[i]);
        if (! (d <= worst))
        {
            worst = d;
            worstAt = i;
        }
    }
    EXPECT_LE (worst, 1.0e-6 * level) << "frame " << worstAt / 2 << " of " << frames;
}

class FxModuleSlowPath : public testing::TestWithParam<Row>
{
};
} // namespace

TEST_P (FxModuleSlowPath, RendersAsItsPerSampleForm)
{
    const Row row = GetParam();
    switch (row.type)
    {
        case 28: compare<CosmicHarmonicsModule, GalaxyReference> (row); break;
        case 3: compare<AnalogPhaserModule, PhaserReference> (row); break;
        case 31: compare<RotarySpeakerModule, RotaryReference> (row); break;
        default: FAIL() << "no reference for type " << row.type;
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, FxModuleSlowPath, testing::ValuesIn (rows),
                          [] (const testing::TestParamInfo<Row>& param) {
                              return tyvtest::fxTypeTestName (param.param.type) + "_x" + std::to_string ((int) param.param.factor);
                          });
