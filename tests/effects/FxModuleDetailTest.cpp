#include <gtest/gtest.h>

#include "FxModuleMeasure.h"

#include <JuceHeader.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

// Behaviour of the dynamics, filter, saturation and modulation modules that
// a single render-and-measure row cannot show: state over time, resets,
// unprepared modules and hostile knob values.

using namespace fxmeasure;

namespace
{
// Every module type these families build.
constexpr int familyTypes[] = { 1, 43, 44, 25, 9, 2, 17, 18, 30, 0, 32, 20, 15, 19, 21, 33, 29, 3, 4, 5, 26, 14, 31, 24 };

template <int Type>
struct Probe
{
    using Module = typename FxModuleOf<Type>::type;

    // Runs noise through one module with knobs A, clears it, then renders a
    // test signal with knobs B; and renders the same on a fresh module.
    static bool resetMatchesFresh (double rate)
    {
        auto used = std::make_unique<Module>();
        used->prepare (rate);
        const Knobs a { 8, 2, 9, 7, 6 };
        const Knobs b { 3, 6, 4, 5, 10 };
        renderWith (*used, rate, a, noiseBurstOf (0.8f, 1.0), (int) (0.25 * rate));
        used->reset();
        const auto afterReset = renderWith (*used, rate, b, sineOf (330.0, 0.4f, 1.0f, -0.6f), (int) (0.1 * rate));

        auto fresh = std::make_unique<Module>();
        fresh->prepare (rate);
        const auto freshRender = renderWith (*fresh, rate, b, sineOf (330.0, 0.4f, 1.0f, -0.6f), (int) (0.1 * rate));
        return afterReset.out[0] == freshRender.out[0] && afterReset.out[1] == freshRender.out[1];
    }

    // Knob values outside 0..10 act like the nearest end of the scale.
    static bool outOfRangeKnobsActAsClamped()
    {
        const Knobs wild { -4.0f, 13.0f, -0.5f, 25.0f, 11.0f };
        const Knobs clamped { 0.0f, 10.0f, 0.0f, 10.0f, 10.0f };
        auto m1 = std::make_unique<Module>();
        auto m2 = std::make_unique<Module>();
        m1->prepare (48000.0);
        m2->prepare (48000.0);
        const auto r1 = renderWith (*m1, 48000.0, wild, sineOf (220.0, 0.7f), 4800);
        const auto r2 = renderWith (*m2, 48000.0, clamped, sineOf (220.0, 0.7f), 4800);
        return r1.out[0] == r2.out[0] && r1.out[1] == r2.out[1];
    }

    static bool nanKnobsStayFinite()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        auto m = std::make_unique<Module>();
        m->prepare (44100.0);
        const Knobs hostile { nan, inf, -inf, nan, 10.0f };
        const auto r = renderWith (*m, 44100.0, hostile, sineOf (220.0, 0.7f), 4410);
        for (int ch = 0; ch < 2; ++ch)
            for (float x : r.out[ch])
                if (! std::isfinite (x))
                    return false;
        return true;
    }
};

template <int Type>
void checkType()
{
    for (double rate : { 44100.0, 352800.0 })
        EXPECT_TRUE (Probe<Type>::resetMatchesFresh (rate)) << fxTypeName (Type) << " at " << rate;
    EXPECT_TRUE (Probe<Type>::outOfRangeKnobsActAsClamped()) << fxTypeName (Type);
    EXPECT_TRUE (Probe<Type>::nanKnobsStayFinite()) << fxTypeName (Type);
}

template <int... Types>
void checkTypes (std::integer_sequence<int, Types...>)
{
    (checkType<familyTypes[Types]>(), ...);
}

template <typename Module>
bool unpreparedPassesUnchanged()
{
    Module m;
    const Knobs k { 5, 5, 5, 5, 10 };
    const auto r = renderWith (m, 44100.0, k, sineOf (440.0, 0.5f, 1.0f, 0.3f), 2000);
    return r.out[0] == r.in[0] && r.out[1] == r.in[1];
}
} // namespace

TEST (FxModuleFamilies, ResetRestoresThePreparedStateAndKnobsAreClamped)
{
    checkTypes (std::make_integer_sequence<int, (int) std::size (familyTypes)>());
}

TEST (FxModuleFamilies, ModulesWithBuffersPassAudioUntilPrepared)
{
    EXPECT_TRUE (unpreparedPassesUnchanged<StereoFlangerModule>());
    EXPECT_TRUE (unpreparedPassesUnchanged<DimensionChorusModule>());
    EXPECT_TRUE (unpreparedPassesUnchanged<OrganicEnsembleModule>());
    EXPECT_TRUE (unpreparedPassesUnchanged<RotarySpeakerModule>());
    EXPECT_TRUE (unpreparedPassesUnchanged<BinauralPannerModule>());
    EXPECT_TRUE (unpreparedPassesUnchanged<ResonantCombModule>());
    EXPECT_TRUE (unpreparedPassesUnchanged<CassetteWearModule>());
}

TEST (RotarySpeaker, HornReachesANewSpeedFasterThanTheDrum)
{
    RotarySpeakerModule m;
    m.prepare (44100.0);
    Knobs slow { 0, 5, 5, 5, 10 };
    for (int i = 0; i < 200000; ++i) // settle at the slow speed
    {
        float l = 0.0f, r = 0.0f;
        m.process (l, r, slow.data());
    }
    const float hornStart = m.hornSpeed, drumStart = m.drumSpeed;
    const float hornEnd = 1.15f * 6.8f, drumEnd = 0.85f * 6.8f;

    Knobs fast { 10, 5, 5, 5, 10 };
    int hornSamples = -1, drumSamples = -1;
    for (int i = 1; i <= 20000 && (hornSamples < 0 || drumSamples < 0); ++i)
    {
        float l = 0.0f, r = 0.0f;
        m.process (l, r, fast.data());
        if (hornSamples < 0 && (m.hornSpeed - hornStart) >= 0.632f * (hornEnd - hornStart))
            hornSamples = i;
        if (drumSamples < 0 && (m.drumSpeed - drumStart) >= 0.632f * (drumEnd - drumStart))
            drumSamples = i;
    }
    EXPECT_NEAR (hornSamples, 2857, 10);
    EXPECT_NEAR (drumSamples, 5556, 15);
}

TEST (FrequencyShifter, NegativeShiftKeepsItsPhaseBounded)
{
    FrequencyShifterModule m;
    m.prepare (44100.0);
    const Knobs down { 0, 10, 0, 10, 10 }; // 2000 Hz down
    for (int i = 0; i < 10 * 44100; ++i)
    {
        float l = 0.1f, r = 0.1f;
        m.process (l, r, down.data());
        ASSERT_LE (std::abs (m.phase), 2.0 * pi);
    }
}

TEST (BinauralPanner, AzimuthZeroFiveAndTenSoundTheSame)
{
    const auto at = [] (float azimuth) {
        return render (24, 44100.0, { azimuth, 5, 3, 6, 10 }, noiseBurstOf (0.5f, 0.1), 0.2);
    };
    const auto a = at (0.0f), b = at (5.0f), c = at (10.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < a.out[ch].size(); ++i)
        {
            ASSERT_NEAR (a.out[ch][i], b.out[ch][i], 1.0e-6f);
            ASSERT_NEAR (a.out[ch][i], c.out[ch][i], 1.0e-6f);
        }
}

TEST (GlueCompressor, SideChainMemoriesRestWhileItsFilterIsOff)
{
    GlueCompressorModule m;
    m.prepare (44100.0);
    const Knobs filtered { 8, 5, 6, 5, 10 };
    renderWith (m, 44100.0, filtered, sineOf (200.0, 0.5f), 1000);
    const float out0 = m.hpOutput[0], in1 = m.hpInput[1];
    ASSERT_NE (out0, 0.0f);

    const Knobs unfiltered { 8, 5, 0.1f, 5, 10 };
    renderWith (m, 44100.0, unfiltered, sineOf (200.0, 0.5f), 1000);
    EXPECT_EQ (m.hpOutput[0], out0);
    EXPECT_EQ (m.hpInput[1], in1);
}

// After a loud passage the reduction releases all the way to none, also
// with denormals flushed as on the audio thread, where the release's step
// underflows long before the reduction does: a reduction left hanging keeps
// the meter off 0 and the module off its quiet path for good.
TEST (RmsCompressor, ReleasesToNoReductionAtAll)
{
    for (const bool flushDenormals : { false, true })
    {
        SCOPED_TRACE (flushDenormals ? "denormals flushed" : "denormals kept");
        std::optional<juce::ScopedNoDenormals> noDenormals;
        if (flushDenormals)
            noDenormals.emplace();
        const double rate = 48000.0;
        RmsCompressorModule m;
        m.prepare (rate);
        const Knobs k { 2, 8, 2, 1, 10 }; // knee at -32 dB, quick release
        const auto play = [&] (float amplitude, double seconds) {
            std::vector<float> left (256), right (256);
            for (int done = 0; done < (int) (seconds * rate); done += 256)
            {
                for (int i = 0; i < 256; ++i)
                    left[(size_t) i] = right[(size_t) i] = amplitude * (float) std::sin ((done + i) * 0.05);
                m.processFrames (left.data(), right.data(), 256, k.data());
            }
        };
        play (0.8f, 0.25);
        ASSERT_GT (m.gainReductionDisplay, 5.0f);
        play (0.001f, 3.0);
        EXPECT_EQ (m.gainReductionDisplay, 0.0f);
    }
}

// A long DC offset starves one polarity's envelope; when that polarity
// returns its control gain must not leap by orders of magnitude.
TEST (GlueCompressor, NoBurstAfterALongDcOffset)
{
    GlueCompressorModule m;
    m.prepare (44100.0);
    const Knobs k { 10, 10, 0, 5, 10 };
    for (int i = 0; i < 30 * 44100; ++i)
    {
        float l = -0.9f, r = -0.9f;
        m.process (l, r, k.data());
    }
    float peak = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        float l = 0.5f * (float) std::sin (i * 0.05), r = l;
        m.process (l, r, k.data());
        peak = std::max (peak, std::abs (l));
    }
    EXPECT_LT (peak, 1.5f);
}

// At the resonance extreme the saturating band-pass memories keep the
// filter stable: an impulse rings out instead of latching.
TEST (SallenKeyFilter, FullResonanceRingsOut)
{
    const auto r = render (18, 44100.0, { 5, 0, 10, 10, 10 }, impulseOf (0.9f), 1.0);
    EXPECT_LT (rms (r.out[0], r.out[0].size() - 4410, r.out[0].size()), 1.0e-5);
}
