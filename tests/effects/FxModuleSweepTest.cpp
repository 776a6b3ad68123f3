/*
 * Runs the effect modules through 0.3 s of awkward input and checks for non-finite samples,
 * excessive peaks and allocation. allCases lists module type, base rate and oversampling factor;
 * forFxType turns the run-time type number into a template argument, so sweepModule can build the
 * concrete module. A module is prepared once, then gets new random knobs six times and one reset
 * on the way. A second test skips prepare and asks only for finite output.
 */
#include <gtest/gtest.h>

#include "FxModuleMeasure.h"
#include "support/AllocationCounter.h"
#include "support/TestNames.h"

#include <cmath>
#include <memory>

// Every module type at every rate and oversampling factor, with random knob
// settings and a hostile input: the output stays finite and bounded, and
// processing never allocates.

namespace
{
struct SweepCase
{
    int type;
    double baseRate;
    int factor;
};

void PrintTo (const SweepCase& c, std::ostream* os)
{
    *os << fxTypeName (c.type) << " at " << c.baseRate << " Hz x" << c.factor;
}

// Silence, a loud low sine, noise bursts, a DC step and a full-scale impulse train.
float hostileInput (int frame, double rate, FxRandom& noise)
{
    const double t = frame / rate;
    // Sections last 50 ms and the cycle 250 ms, so the 0.3 s sweep meets all five and returns to
    // silence; at t = 0.17 s, 0.17 * 20 = 3.4 picks the DC step.
    const int section = (int) (t * 20.0) % 5;
    switch (section)
    {
        case 0: return 0.0f;
        case 1: return 0.9f * (float) std::sin (2.0 * 3.14159265358979 * 110.0 * t);
        case 2: return fxmeasure::bipolarNoise (noise);
        case 3: return 1.5f;
        default: return (frame % 97) == 0 ? 4.0f : 0.0f;
    }
}

template <int Type>
void sweepModule (const SweepCase& c)
{
    using Module = typename FxModuleOf<Type>::type;
    auto module = std::make_unique<Module>();
    const double rate = c.baseRate * c.factor;
    module->prepare (rate);

    // The seed depends on the case alone, so a failure repeats with the same knobs: type 6 at
    // 44100 Hz x2 gives 47514 + 62 + 44100 = 91676.
    FxRandom knobs { (uint32_t) (Type * 7919 + c.factor * 31 + (int) c.baseRate) };
    FxRandom noise { 12345u };

    const int frames = (int) (0.3 * rate);
    const int settingsPeriod = frames / 6;
    float p[5] {};
    float peak = 0.0f;

    // Counting starts after construction and prepare, which may allocate; only the loop below,
    // including reset, must not.
    tyvtest::AllocationCounter allocations;
    for (int i = 0; i < frames; ++i)
    {
        if (i % settingsPeriod == 0)
        {
            for (auto& k : p)
                k = 10.0f * fxmeasure::unitNoise (knobs);
            if (i == settingsPeriod * 3)
                module->reset();
        }

        const float x = hostileInput (i, rate, noise);
        float l = x, r = -0.5f * x;
        module->process (l, r, p);

        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r))
            << fxTypeName (Type) << " at frame " << i << " rate " << rate;
        peak = std::max (peak, std::max (std::abs (l), std::abs (r)));
    }

    EXPECT_EQ (allocations.count(), 0u) << fxTypeName (Type) << " allocated while processing";
    EXPECT_LT (peak, 32.0f) << fxTypeName (Type) << " at rate " << rate;
}

// A module that was never prepared must not crash or produce garbage.
template <int Type>
void runUnprepared()
{
    auto module = std::make_unique<typename FxModuleOf<Type>::type>();
    const float p[5] { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f };
    for (int i = 0; i < 64; ++i)
    {
        float l = 0.25f, r = -0.25f;
        module->process (l, r, p);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << fxTypeName (Type);
    }
}

class FxModuleSweep : public testing::TestWithParam<SweepCase>
{
};

std::vector<SweepCase> allCases()
{
    std::vector<SweepCase> cases;
    for (int type = 0; type < numFxTypes; ++type)
        if (type != fxTypeEmpty)
            for (double rate : { 44100.0, 96000.0 })
                for (int factor : { 1, 2, 8 })
                    cases.push_back ({ type, rate, factor });
    return cases;
}
} // namespace

TEST_P (FxModuleSweep, FiniteBoundedAndAllocationFree)
{
    const auto c = GetParam();
    tyvtest::forFxType (c.type, [&] (auto type) { sweepModule<decltype (type)::value> (c); });
}

TEST (FxModuleSweepUnprepared, UnpreparedModulesPassFiniteAudio)
{
    // The empty type is included here, unlike in allCases.
    for (int type = 0; type < numFxTypes; ++type)
        tyvtest::forFxType (type, [] (auto t) { runUnprepared<decltype (t)::value>(); });
}

INSTANTIATE_TEST_SUITE_P (AllTypes, FxModuleSweep, testing::ValuesIn (allCases()),
                          [] (const testing::TestParamInfo<SweepCase>& param) {
                              // The cast drops the decimals that to_string would print for a
                              // double, since a test name may not contain a dot: 44100Hz_x8.
                              return tyvtest::fxTypeTestName (param.param.type) + "_"
                                     + std::to_string ((int) param.param.baseRate) + "Hz_x"
                                     + std::to_string (param.param.factor);
                          });
