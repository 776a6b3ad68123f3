/*
 * Runs groups of ladder filters side by side and compares each lane, bit for bit, with a copy of
 * its filter run alone. The first test goes through the whole filter call, in each available
 * build, several modes and full and partly filled groups, and compares outputs as well as the
 * states left behind. The second steps the ladder itself in four lanes and in one, with inputs the
 * full call would not let through. Both rely on copying a filter once it is fully set up, so that
 * the pair starts from the same state.
 */
#include <gtest/gtest.h>

#include "dsp/filters/FilterJobs.h"
#include "dsp/filters/LadderAcrossTime.h"
#include "dsp/filters/VoiceFilter.h"
#include "dsp/lanes/KernelChoice.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Filters side by side first take every saturator on its curve and only
// where some lane left it run the step again with the choices: at that
// step, for every lane. Each case drives one lane or a few off the curves
// (a state or an output held from a louder sound, a loud or broken input)
// while the others stay on them; every lane must still come out exactly as
// its filter alone.
namespace
{
constexpr int laneCount = VoiceFilter::sideBySideLanes;
constexpr int samples = 400;

// One setup for the comparison. The functions take the lane number, so a single case can treat
// lanes differently, and the input depends on nothing but lane and sample.
struct CurveCase
{
    const char* name;
    std::function<float (int lane)> resonance;
    // Changes a prepared and set filter in lane `lane` before the run.
    std::function<void (VoiceFilter&, int lane)> upset;
    std::function<float (int lane, int k)> input;
};

void PrintTo (const CurveCase& c, std::ostream* os)
{
    *os << c.name;
}

// The frequency grows with the lane, so lanes that got swapped or mixed would show as different
// outputs.
float quietSine (int lane, int k)
{
    return 0.2f * (float) std::sin (0.01 * k * (lane + 1));
}

// The runs with a count of 3 use lanes 0 to 2 only, so a case that upsets just lane 3 or above
// shows its effect only in the full groups.
const CurveCase curveCases[] = {
    { "PlainStateBeyondTheCurve", [] (int) { return 0.0f; },
      [] (VoiceFilter& f, int lane) {
          if (lane == 3)
              f.stage1 = 5.9f;
      },
      quietSine },
    { "PlainStatesBeyondTheCurveInSeveralLanes", [] (int) { return 0.0f; },
      [] (VoiceFilter& f, int lane) {
          f.stage2 = lane % 2 == 0 ? -5.5f : 0.0f;
          f.stage4 = lane == 5 ? 4.0f : 0.0f;
      },
      quietSine },
    { "ResonantLaneDrivenLoud", [] (int) { return 0.9f; }, [] (VoiceFilter&, int) {},
      [] (int lane, int k) { return lane == 2 ? 30.0f * quietSine (lane, k) : 0.01f * quietSine (lane, k); } },
    { "ResonantEstimateOffItsCurve", [] (int) { return 1.0f; }, [] (VoiceFilter&, int) {},
      [] (int lane, int k) { return lane == 6 && (k / 20) % 2 == 0 ? 40.0f : quietSine (lane, k); } },
    { "ResonantOutputsHeldFromALouderSound", [] (int) { return 0.6f; },
      [] (VoiceFilter& f, int lane) {
          if (lane == 1)
          {
              f.lastOut1 = 5.0f;
              f.lastOut4 = -5.0f;
              f.stage3 = 5.9f;
          }
      },
      quietSine },
    { "ResonantLaneBroken", [] (int) { return 0.7f; }, [] (VoiceFilter&, int) {},
      [] (int lane, int k) {
          // Ten NaN samples and later a single infinity are each followed by quiet input, so the
          // way back from a broken state is compared too, and the neighbouring lanes must not
          // notice.
          if (lane == 4 && k >= 50 && k < 60)
              return std::numeric_limits<float>::quiet_NaN();
          if (lane == 4 && k == 120)
              return -std::numeric_limits<float>::infinity();
          return quietSine (lane, k);
      } },
    { "FeedbackInSomeLanesOnly", [] (int lane) { return lane % 3 == 0 ? 0.0f : 0.95f; },
      [] (VoiceFilter& f, int lane) {
          if (lane == 0)
              f.stage1 = -5.9f;
      },
      [] (int lane, int k) { return (lane == 7 ? 12.0f : 1.0f) * quietSine (lane, k); } },
};

using SideBySide = void (*) (VoiceFilter* const*, int, const float*, float*, int, int, float) noexcept;

bool sameBits (float a, float b)
{
    // Comparing bytes tells 0.0 from -0.0 and lets a NaN match an identical NaN; == would do
    // neither.
    return std::memcmp (&a, &b, sizeof a) == 0;
}

class SideBySideCurves : public testing::TestWithParam<CurveCase>
{
};
} // namespace

TEST_P (SideBySideCurves, EveryLaneComesOutAsItsFilterAlone)
{
    const CurveCase& c = GetParam();
    std::vector<std::pair<const char*, SideBySide>> builds { { "baseline", &VoiceFilter::processSideBySide } };
    // The AVX2 build may run only where the processor has those instructions; elsewhere the call
    // would stop the program.
    if (lanes::wideKernelsAvailable())
        builds.emplace_back ("avx2", &filterjobs::processSideBySideWithAvx2);

    for (const auto& [build, processSideBySide] : builds)
        for (int mode : { 0, 2, 3, 5 })
            for (int count : { 3, laneCount })
            {
                SCOPED_TRACE (std::string (build) + " mode " + std::to_string (mode) + " count " + std::to_string (count));
                VoiceFilter alone[laneCount], together[laneCount];
                VoiceFilter* pointers[laneCount];
                for (int i = 0; i < count; ++i)
                {
                    alone[i].oversampling = 2.0f;
                    alone[i].prepare (48000.0);
                    alone[i].set (200.0f + 700.0f * (float) i, c.resonance (i), 0.5f);
                    // Gives the lanes the counters 0, 3, 6 and so on, so that they do not run in
                    // step and each must follow its own.
                    alone[i].counter = (uint8_t) (3 * i);
                    c.upset (alone[i], i);
                    // The copy comes after the upset and the counter, or the two filters would
                    // start from different states.
                    together[i] = alone[i];
                    pointers[i] = &together[i];
                }

                // Samples are interleaved with a stride of laneCount even when count is 3: lane 2
                // of sample 10 is at 10 * laneCount + 2. Slots of unused lanes stay 0.
                std::vector<float> input ((size_t) samples * laneCount, 0.0f), output ((size_t) samples * laneCount, 0.0f);
                for (int k = 0; k < samples; ++k)
                    for (int i = 0; i < count; ++i)
                        input[(size_t) (k * laneCount + i)] = c.input (i, k);
                // Takes all 400 samples in one call, whereas the lone filters below take the same
                // input one sample at a time.
                processSideBySide (pointers, count, input.data(), output.data(), samples, mode, 0.5f);

                for (int i = 0; i < count; ++i)
                {
                    for (int k = 0; k < samples; ++k)
                    {
                        const float expected = alone[i].process (input[(size_t) (k * laneCount + i)], mode, 0.5f);
                        ASSERT_TRUE (sameBits (output[(size_t) (k * laneCount + i)], expected)) << "lane " << i << " sample " << k;
                    }
                    // The next block would start from these fields, so equal outputs alone are not
                    // enough. In a failure message fields 0 to 3 are the stages, 4 to 7 the last
                    // outputs and 8 the heat.
                    const float fieldsAlone[] = { alone[i].stage1,   alone[i].stage2,   alone[i].stage3,
                                                  alone[i].stage4,   alone[i].lastOut1, alone[i].lastOut2,
                                                  alone[i].lastOut3, alone[i].lastOut4, alone[i].heat };
                    const float fieldsTogether[] = { together[i].stage1,   together[i].stage2,   together[i].stage3,
                                                     together[i].stage4,   together[i].lastOut1, together[i].lastOut2,
                                                     together[i].lastOut3, together[i].lastOut4, together[i].heat };
                    for (size_t f = 0; f < std::size (fieldsAlone); ++f)
                        EXPECT_TRUE (sameBits (fieldsAlone[f], fieldsTogether[f])) << "lane " << i << " field " << f;
                }
            }
}

INSTANTIATE_TEST_SUITE_P (Cases, SideBySideCurves, testing::ValuesIn (curveCases),
                          [] (const testing::TestParamInfo<CurveCase>& tested) { return std::string (tested.param.name); });

// The lanes' step with inputs beyond anything the input stage passes (the
// estimate's saturator leaves its curve while no other argument does) must
// give each lane what a single lane, which always makes the choices, gives.
TEST (LadderCurves, RawInputsGiveWhatOneLaneGives)
{
    using lanes::F1;
    using lanes::F4;
    const float inf = std::numeric_limits<float>::infinity();
    const float raw[] = { 0.3f, 4.0f, -7.5f, 40.0f, 1.0e30f, -inf, inf, std::numeric_limits<float>::quiet_NaN(), -0.2f, 2.9f };

    VoiceFilter together[4], alone[4];
    VoiceFilter* pointers[4];
    VoiceFilter* single[4][1];
    for (int i = 0; i < 4; ++i)
    {
        together[i].oversampling = 2.0f;
        together[i].prepare (48000.0);
        // The lanes get cutoffs from 300 to 6300 Hz and resonances from 0.8 to 0.95, so the
        // feedback is at work in all four.
        together[i].set (300.0f + 2000.0f * (float) i, 0.8f + 0.05f * (float) i, 0.5f);
        alone[i] = together[i];
        pointers[i] = &together[i];
        // A group takes a list of filter pointers, so each lone filter needs a list of its own
        // with one entry.
        single[i][0] = &alone[i];
    }
    const filterlanes::Group<F4> group { pointers, 4 };
    filterlanes::Ladder<F4> lanesPath;
    lanesPath.load (group, 0.5f);
    filterlanes::Ladder<F1> onePath[4];
    for (int i = 0; i < 4; ++i)
        onePath[i].load (filterlanes::Group<F1> { single[i], 1 }, 0.5f);

    for (int k = 0; k < 300; ++k)
    {
        float in[4], out[4];
        // Each lane gets a raw value every seventh step and a sine between. Lane 0 has its turn at
        // k = 0 and lane 1 at k = 6, so no two lanes are hit at once and the other three must stay
        // unharmed. The index moves on by one each turn, so 300 steps take each lane through all
        // ten values at least four times.
        for (int i = 0; i < 4; ++i)
            in[i] = (k + i) % 7 == 0 ? raw[(std::size_t) (k / 7 + i) % std::size (raw)] : 0.5f * (float) std::sin (0.02 * k * (i + 1));
        lanes::store (lanesPath.step (lanes::make (in[0], in[1], in[2], in[3]), 0), out);
        // Stops at the first difference, because the states part there and later steps would
        // differ as a consequence.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE (sameBits (out[i], onePath[i].step (F1 { in[i] }, 0).v)) << "lane " << i << " step " << k;
    }
}
