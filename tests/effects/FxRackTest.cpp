/*
 * Builds a bare FxRack for each case, feeds it a few frames and compares samples, meter and order
 * fields with values worked out by hand. makeRack and placeModule set the rack's public fields
 * directly; frames then go through a Runner (processFrameWith, processSamplesWith) or through
 * processSamples with no slot ready, which leaves just the gain and limiter at work. Changing the
 * order takes two calls: setSlotOrder stores the packed order and unpackOrder turns it into the
 * audioOrder that frames follow. The preparation tests at the end read the C library's heap
 * counters, so they need an allocator that keeps them.
 */
#include <gtest/gtest.h>

#include "effects/FxRack.h"
#include "support/AllocationCounter.h"

#include <malloc.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The rack's routing, order, gain and limiter are checked through its public
// pieces with small stand-in modules (slot runners), so the tests do not
// depend on what the real modules sound like. FxRackPassTest drives the
// processor's real pass, timer and refresh.

namespace
{
// The soft clip is off so that expected outputs stay linear in the input. outGain keeps its
// constructed value, and tests that never set it rely on that being 1. unpackOrder has to run
// before the first frame, as it fills audioOrder.
std::unique_ptr<FxRack> makeRack()
{
    auto rack = std::make_unique<FxRack>();
    rack->on = true;
    rack->softClip = false;
    rack->unpackOrder();
    return rack;
}

// Puts a module of `type` into `slot`, on and prepared, as the timer would.
void placeModule (FxRack& rack, int slot, int type, bool parallel)
{
    rack.slots[slot].on = true;
    rack.slots[slot].type = type;
    rack.slots[slot].parallel = parallel;
    // A slot runs just when preparedType matches its type. Nothing is really prepared here: the
    // Runner takes the module's place, so marking the slot is enough.
    rack.preparedType[slot] = type;
}

using Runner = std::function<void (int, int, float&, float&, const float*)>;

// Runs one stereo frame. The rack calls the runner once for each ready slot, handing it the slot
// index, the type, both samples to change in place and that slot's knobs.
void runFrame (FxRack& rack, float& left, float& right, const Runner& runner)
{
    rack.processFrameWith (left, right, runner);
}
} // namespace

//==============================================================================
TEST (FxRack, SerialSlotsChainInOrderAndParallelSlotsTakeTheRackInput)
{
    // A: 2x + 0.1 and B: 3x do not commute, so the result shows which ran
    // first; P: 0.5x + 0.01 shows whether it saw the input or a serial output.
    constexpr int slotA = 4, slotB = 1, slotP = 2;
    // Each slot gets a different function of its input, so a wrong order or a wrong source for P
    // gives a different number instead of passing by chance.
    const Runner modules = [] (int slot, int, float& l, float& r, const float*) {
        if (slot == slotA) { l = 2.0f * l + 0.1f; r = 2.0f * r + 0.1f; }
        if (slot == slotB) { l *= 3.0f; r *= 3.0f; }
        if (slot == slotP) { l = 0.5f * l + 0.01f; r = 0.5f * r + 0.01f; }
    };

    struct Case
    {
        int order[6];
        float expectedAt1; // output for an input of 1.0 with outGain 0.5
    };
    // For an input of 1.0 the first order gives A = 2.1, then B = 6.3; P sees the input and gives
    // 0.51, so 0.5 * 6.81 = 3.405. The second gives B = 3, A = 6.1 and again P = 0.51, so 3.305.
    // Had P taken A's output in the first order, it would have given 1.06 instead.
    const Case cases[] = {
        { { 4, 2, 1, 0, 3, 5 }, 0.5f * (3.0f * (2.0f + 0.1f) + 0.51f) }, // A, P, B
        { { 1, 3, 0, 5, 4, 2 }, 0.5f * (2.0f * 3.0f + 0.1f + 0.51f) },   // B, A, then P last
    };

    for (const auto& c : cases)
    {
        auto rack = makeRack();
        rack->outGain = 0.5f;
        placeModule (*rack, slotA, 3, false);
        placeModule (*rack, slotB, 9, false);
        placeModule (*rack, slotP, 25, true);
        // setSlotOrder returns false for anything but a permutation, so the assertion stops the
        // case before frames run in the wrong order.
        ASSERT_TRUE (rack->setSlotOrder (c.order));
        rack->unpackOrder();

        float l = 1.0f, r = -2.0f;
        runFrame (*rack, l, r, modules);
        EXPECT_NEAR (l, c.expectedAt1, 1.0e-6f) << "order starting with slot " << c.order[0];

        // The right channel runs the same chain on its own input.
        const bool aFirst = c.order[0] == slotA;
        // For -2.0 the serial chain gives 3 * (-3.9) = -11.7 with A first and -12 + 0.1 = -11.9
        // with B first. P adds -0.99 to either before the gain.
        const float serialR = aFirst ? 3.0f * (2.0f * -2.0f + 0.1f) : 2.0f * (3.0f * -2.0f) + 0.1f;
        EXPECT_NEAR (r, 0.5f * (serialR + 0.5f * -2.0f + 0.01f), 1.0e-6f);
    }
}

TEST (FxRack, ParallelOnlyRackAddsTheSlotOutputToTheDrySignal)
{
    auto rack = makeRack();
    placeModule (*rack, 0, 5, true);
    // Leaving the samples alone makes the slot's output equal to its input. With no serial slot
    // the chain hands the dry through, and the two add: 0.25 + 0.25 = 0.5.
    const Runner keepsDry = [] (int, int, float&, float&, const float*) {};

    float l = 0.25f, r = -0.125f;
    runFrame (*rack, l, r, keepsDry);
    EXPECT_FLOAT_EQ (l, 0.5f) << "a parallel slot that leaves the dry in doubles it";
    EXPECT_FLOAT_EQ (r, -0.25f);
}

TEST (FxRack, SlotsReceiveTheirOwnKnobsUnchanged)
{
    auto rack = makeRack();
    placeModule (*rack, 3, 12, false);
    const float knobs[5] { 0.0f, 2.5f, 5.0f, 7.75f, 10.0f };
    std::copy (knobs, knobs + 5, rack->slots[3].params);

    // The expectations sit inside the runner and would never be evaluated if the slot were
    // skipped, so the call count is what proves that they ran.
    int calls = 0;
    const Runner check = [&] (int slot, int type, float&, float&, const float* p) {
        ++calls;
        EXPECT_EQ (slot, 3);
        EXPECT_EQ (type, 12);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (p[k], knobs[k]);
    };
    float l = 0.0f, r = 0.0f;
    runFrame (*rack, l, r, check);
    EXPECT_EQ (calls, 1);
}

TEST (FxRack, SlotsThatAreNotReadyAreSkipped)
{
    // Off, empty, unprepared, or prepared for the previous type: a serial
    // slot passes the signal on and a parallel one adds nothing.
    struct Case
    {
        const char* what;
        bool on;
        int type;
        int prepared;
    };
    const Case cases[] = {
        { "off", false, 7, 7 },
        { "empty", true, fxTypeEmpty, fxTypeEmpty },
        { "unprepared", true, 7, -1 },
        { "prepared for the old type", true, 7, 13 },
    };

    for (bool parallel : { false, true })
        for (const auto& c : cases)
        {
            auto rack = makeRack();
            // A gain other than 1 shows that the output stage still runs when every slot is
            // skipped: 0.4 * 1.5 = 0.6 and -0.2 * 1.5 = -0.3.
            rack->outGain = 1.5f;
            rack->slots[2] = { c.on, c.type, { 5, 5, 5, 5, 5 }, parallel };
            rack->preparedType[2] = c.prepared;

            int calls = 0;
            float l = 0.4f, r = -0.2f;
            // The runner overwrites both samples with 9, so a slot that runs by mistake shows in
            // the output as well as in the count.
            runFrame (*rack, l, r, [&] (int, int, float& a, float& b, const float*) { ++calls; a = b = 9.0f; });
            EXPECT_EQ (calls, 0) << c.what;
            EXPECT_FLOAT_EQ (l, 0.6f) << c.what << (parallel ? " parallel" : " serial");
            EXPECT_FLOAT_EQ (r, -0.3f) << c.what;
            EXPECT_FALSE (rack->isSlotRunning (2)) << c.what;
        }
}

TEST (FxRack, RackWithoutRunningSlotsIsGainThenSoftClip)
{
    auto rack = makeRack();
    // Slots 0, 2 and 4 are on, but slot 0 is empty and none has been prepared; the others are off,
    // slot 1 being parallel too. The loop thus mixes several reasons for not running in one rack,
    // and processSamples must not reach a module.
    for (int s = 0; s < numFxRackSlots; ++s)
        rack->slots[s] = { s % 2 == 0, s % 3 == 0 ? fxTypeEmpty : 20, { 5, 5, 5, 5, 5 }, s == 1 };

    std::vector<float> left { 0.1f, -0.3f, 0.5f, 0.0f }, right { 0.2f, 0.2f, -0.5f, 1.0f };

    rack->outGain = 1.5f;
    auto l = left, r = right;
    rack->processSamples (l.data(), r.data(), 4);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (l[i], left[i] * 1.5f);
        EXPECT_FLOAT_EQ (r[i], right[i] * 1.5f);
    }

    rack->softClip = true;
    l = left, r = right;
    rack->processSamples (l.data(), r.data(), 4);
    // fxRackSoftClip also reports the overshoot through its second argument; this test compares
    // just the returned sample.
    float unused = 0.0f;
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (l[i], fxRackSoftClip (left[i] * 1.5f, unused));
        EXPECT_FLOAT_EQ (r[i], fxRackSoftClip (right[i] * 1.5f, unused));
    }
    // The input of 1.0 reaches the limiter as 1.5 after the gain. The loop above compares the rack
    // with the same curve it uses, so this line checks on its own that limiting took place.
    EXPECT_LT (r[3], 1.0f) << "1.5 is limited";
}

TEST (FxRack, MonoFramesFeedBothInputsAndWriteOnlyTheLeft)
{
    auto rack = makeRack();
    placeModule (*rack, 0, 31, false);

    std::vector<float> seenLeft, seenRight;
    // The two channels are changed differently, so that any of the right output leaking into the
    // mono result would show. The samples are recorded before the change, as the rack fed them.
    const Runner widen = [&] (int, int, float& l, float& r, const float*) {
        seenLeft.push_back (l);
        seenRight.push_back (r);
        l += 1.0f;
        r *= 10.0f;
    };

    float mono[3] { 0.1f, -0.2f, 0.3f };
    // A null right pointer selects mono. The expected values are the left results alone, such as
    // -0.2 + 1 = 0.8 for the second frame.
    rack->processSamplesWith (mono, nullptr, 3, widen);
    EXPECT_EQ (seenLeft, seenRight);
    EXPECT_FLOAT_EQ (mono[0], 1.1f);
    EXPECT_FLOAT_EQ (mono[1], 0.8f);
    EXPECT_FLOAT_EQ (mono[2], 1.3f);
}

TEST (FxRack, RackOffLeavesFramesUntouched)
{
    auto rack = makeRack();
    rack->on = false;
    // A gain of zero would silence the frame if the output stage still ran, so the exact
    // comparisons below prove that an off rack bypasses the gain as well as the slots.
    rack->outGain = 0.0f;
    placeModule (*rack, 0, 8, false);
    int calls = 0;
    float l = 0.7f, r = -0.7f;
    runFrame (*rack, l, r, [&] (int, int, float&, float&, const float*) { ++calls; });
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (l, 0.7f);
    EXPECT_EQ (r, -0.7f);
}

//==============================================================================
TEST (FxRack, OrderPacksFourBitsPerPosition)
{
    struct Case
    {
        int order[6];
        uint64_t packed;
    };
    // Position 0 sits in the lowest four bits, so the hex digits read from right to left. For { 1,
    // 0, 2, 3, 5, 4 } the digits from the lowest up are 1, 0, 2, 3, 5, 4, which is written
    // 0x453201.
    const Case cases[] = {
        { { 0, 1, 2, 3, 4, 5 }, 0x543210u },
        { { 5, 4, 3, 2, 1, 0 }, 0x012345u },
        { { 1, 0, 2, 3, 5, 4 }, 0x453201u },
    };

    auto rack = makeRack();
    EXPECT_EQ (rack->packedOrder.load(), 0x543210u) << "identity from construction";

    for (const auto& c : cases)
    {
        EXPECT_TRUE (rack->setSlotOrder (c.order));
        EXPECT_EQ (rack->packedOrder.load(), c.packed);
        // unpackOrder must give back in audioOrder what setSlotOrder packed; the loop checks it
        // next to the order field.
        rack->unpackOrder();
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ (rack->order[i], c.order[i]);
            EXPECT_EQ (rack->audioOrder[i], c.order[i]);
        }
    }
}

TEST (FxRack, OrdersThatAreNotPermutationsAreIgnored)
{
    const int bad[][6] = {
        { 0, 1, 2, 3, 4, 4 },
        { 0, 1, 2, 3, 4, 6 },
        { -1, 0, 1, 2, 3, 4 },
        { 16, 1, 2, 3, 4, 5 }, // would alias slot 0 if only the low nibble counted
        { 5, 5, 5, 5, 5, 5 },
    };

    auto rack = makeRack();
    // The order kept is not the identity, so a rejected call that fell back to the default order
    // would be noticed.
    const int kept[6] { 2, 0, 1, 5, 3, 4 };
    ASSERT_TRUE (rack->setSlotOrder (kept));
    const auto packed = rack->packedOrder.load();

    for (const auto& order : bad)
    {
        // A rejected order must leave both the packed value and the order array alone. Checking
        // before writing is what keeps a half-copied order from reaching the audio side.
        EXPECT_FALSE (rack->setSlotOrder (order));
        EXPECT_EQ (rack->packedOrder.load(), packed);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (rack->order[i], kept[i]);
    }
    EXPECT_FALSE (rack->setSlotOrder (nullptr));
}

//==============================================================================
TEST (FxRackSoftClip, CurvePoints)
{
    struct Case
    {
        float in;
        float out;
        float overshoot;
        float tolerance;
    };
    // The knee is at 0.95, below which samples pass unchanged. Overshoot counts the excess in
    // units of 0.05: 1.0 gives 0.05 / 0.05 = 1, while 2.0 would give 21 and is held at 1.5. A
    // tolerance of zero asks for the exact value.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f },
        { 0.5f, 0.5f, 0.0f, 0.0f },
        { 0.95f, 0.95f, 0.0f, 0.0f },
        { 1.0f, 0.9537438f, 1.0f, 2.0e-6f },  // 0.95 + 0.05 rationalTanh (0.075)
        { 2.0f, 0.99706f, 1.5f, 1.0e-4f },    // overshoot clamped; near full scale
        { 1000.0f, 1.0f, 1.5f, 0.0f },
    };

    for (const auto& c : cases)
        for (float sign : { 1.0f, -1.0f })
        {
            // Starts at a value the curve never reports, so a call that failed to write the
            // overshoot would fail the check even where 0 is expected.
            float overshoot = -1.0f;
            const float y = fxRackSoftClip (sign * c.in, overshoot);
            EXPECT_NEAR (y, sign * c.out, c.tolerance) << "x = " << sign * c.in;
            EXPECT_NEAR (overshoot, c.overshoot, 1.0e-6f) << "x = " << sign * c.in;
        }
}

TEST (FxRackSoftClip, NeverExceedsFullScaleAndRisesMonotonically)
{
    float previous = 0.0f, overshoot = 0.0f;
    // Walks from 0 to 20 in steps of 0.001, crossing the knee and the stretch where the curve
    // flattens. Equal neighbours are allowed, since the output stays at 1 once it gets there.
    for (int i = 0; i <= 20000; ++i)
    {
        const float x = (float) i * 0.001f;
        const float y = fxRackSoftClip (x, overshoot);
        ASSERT_LE (y, 1.0f) << x;
        ASSERT_GE (y, previous) << x;
        previous = y;
    }

    EXPECT_EQ (fxRackSoftClip (INFINITY, overshoot), 1.0f);
    EXPECT_EQ (fxRackSoftClip (-INFINITY, overshoot), -1.0f);
    // The returned sample is ignored on purpose: the meter smooths the overshoot over time, and a
    // NaN once taken in would never decay out of it.
    fxRackSoftClip (NAN, overshoot);
    EXPECT_EQ (overshoot, 0.0f) << "a NaN sample must not poison the meter";
}

TEST (FxRack, ClipMeterFollowsOvershootAndDecaysWithoutTheClip)
{
    auto rack = makeRack();
    rack->softClip = true;

    std::vector<float> loud (8, 1.0f); // overshoot 1.0 on every frame
    auto copy = loud;
    rack->processSamples (copy.data(), nullptr, 8);
    // The meter moves a fifth of the way to the overshoot on each frame, so from 0 towards 1 it
    // reaches 1 - 0.8^n. After eight frames that is about 0.832.
    EXPECT_NEAR (rack->clipMeter, 1.0f - std::pow (0.8f, 8.0f), 1.0e-5f);
    EXPECT_EQ (rack->clipMeterDisplay.load(), rack->clipMeter);

    // With the clip off the meter is not cleared but shrinks by a factor of 0.85 per frame, so
    // five frames take 0.832 to about 0.369.
    rack->softClip = false;
    const float start = rack->clipMeter;
    copy = loud;
    rack->processSamples (copy.data(), nullptr, 5);
    EXPECT_NEAR (rack->clipMeter, start * std::pow (0.85f, 5.0f), 1.0e-6f);
    EXPECT_EQ (rack->clipMeterDisplay.load(), rack->clipMeter);
    EXPECT_EQ (copy[0], 1.0f) << "no limiting with the clip off";
}

// The rack's last step goes four frames at a time where no frame reaches
// the limiter's knee; a rack fed the same frames one at a time takes the
// frame-by-frame way throughout. Both must give the same bits, output and
// meter alike.
struct LimiterRunCase
{
    const char* name;
    bool softClip;
    float startMeter;
    // A plain function pointer, which the lambdas in the table can become because they capture
    // nothing. Channel 0 is left and 1 is right.
    float (*sample) (int i, int channel);
};

// GoogleTest finds this overload by argument type and prints the case's name in failures instead
// of the struct's raw bytes.
void PrintTo (const LimiterRunCase& c, std::ostream* os)
{
    *os << c.name;
}

class FxRackLimiterRuns : public ::testing::TestWithParam<LimiterRunCase>
{
};

TEST_P (FxRackLimiterRuns, WholeBlocksMatchFrameByFrame)
{
    const auto& c = GetParam();
    // 75 frames make eighteen groups of four with three left over.
    constexpr int frames = 75; // whole fours and a tail
    for (const bool stereo : { true, false })
    {
        auto block = makeRack();
        auto single = makeRack();
        for (auto* rack : { block.get(), single.get() })
        {
            rack->softClip = c.softClip;
            rack->outGain = 1.25f;
            // Setting the meter directly lets a case start in mid-decay without first playing loud
            // frames. Both racks need the same start for the bitwise comparison to hold.
            rack->clipMeter = c.startMeter;
        }

        std::vector<float> l1 (frames), r1 (frames);
        for (int i = 0; i < frames; ++i)
        {
            l1[(size_t) i] = c.sample (i, 0);
            r1[(size_t) i] = c.sample (i, 1);
        }
        // The copies must be taken before the first run, because processSamples writes its result
        // over its input.
        auto l2 = l1, r2 = r1;
        block->processSamples (l1.data(), stereo ? r1.data() : nullptr, frames);
        for (int i = 0; i < frames; ++i)
            single->processSamples (l2.data() + i, stereo ? r2.data() + i : nullptr, 1);

        for (int i = 0; i < frames; ++i)
        {
            // Compares bits rather than values: NaN is unequal to itself, so a value check would
            // fail on matching NaNs, and +0 equals -0, so it would miss a changed sign. In the
            // mono round the right vectors are never passed in and stay as they were.
            ASSERT_EQ (std::memcmp (&l1[(size_t) i], &l2[(size_t) i], sizeof (float)), 0) << "left frame " << i;
            ASSERT_EQ (std::memcmp (&r1[(size_t) i], &r2[(size_t) i], sizeof (float)), 0) << "right frame " << i;
        }
        EXPECT_EQ (std::memcmp (&block->clipMeter, &single->clipMeter, sizeof (float)), 0)
            << block->clipMeter << " vs " << single->clipMeter;
        EXPECT_EQ (block->clipMeterDisplay.load(), block->clipMeter);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Materials, FxRackLimiterRuns,
    ::testing::Values (
        LimiterRunCase { "quietFromRest", true, 0.0f, [] (int i, int ch) { return 0.3f * std::sin (0.2f * (float) (i + 5 * ch)); } },
        // A meter at -0 counts as at rest: the first quiet group leaves it +0.
        LimiterRunCase { "quietFromNegativeZero", true, -0.0f, [] (int i, int ch) { return 0.3f * std::sin (0.2f * (float) (i + 5 * ch)); } },
        LimiterRunCase { "kneeAfterLongQuiet", true, 0.0f, [] (int i, int ch) { return i == 61 - ch ? -1.3f : 0.25f; } },
        LimiterRunCase { "quietWhileTheMeterFalls", true, 0.7f, [] (int i, int ch) { return ch == 0 ? 0.01f * (float) i : -0.5f; } },
        LimiterRunCase { "kneeReachedInSomeGroups", true, 0.0f,
                         [] (int i, int ch) { return (i % 9 == 4 && ch == i % 2) ? 1.1f : 0.2f; } },
        LimiterRunCase { "loudThroughout", true, 0.2f, [] (int i, int) { return i % 2 == 0 ? 1.5f : -2.0f; } },
        LimiterRunCase { "notNumbersAndInfinities", true, 0.0f,
                         [] (int i, int ch) {
                             // Covers NaN, both infinities, negative zero and a subnormal. On the
                             // left, frame 0 is NaN and frame 7 is negative infinity; the quiet
                             // frames between show whether an odd value disturbs its neighbours.
                             const float odd[] = { NAN, INFINITY, -INFINITY, -0.0f, 1.0e-40f };
                             return i % 7 == ch ? odd[i % 5] : 0.1f;
                         } },
        LimiterRunCase { "limiterOff", false, 0.9f, [] (int i, int) { return 2.0f * std::sin (0.3f * (float) i); } }),
    [] (const ::testing::TestParamInfo<LimiterRunCase>& param) { return std::string (param.param.name); });

TEST (FxRack, TypeNamesAndValueConversion)
{
    EXPECT_STREQ (fxTypeName (0), "CHOW TAPE");
    EXPECT_STREQ (fxTypeName (16), "EMPTY SLOT");
    EXPECT_STREQ (fxTypeName (44), "BUTTERCOMP");
    EXPECT_STREQ (fxTypeName (45), "EMPTY");
    EXPECT_STREQ (fxTypeName (-1), "EMPTY");

    // Values round to the nearest type with halves going up, then stay within 0 to 44: 2.5 gives 3
    // and 60 gives 44. NaN needs its own answer, the empty slot, because converting it to an
    // integer is undefined.
    const std::pair<float, int> values[] = {
        { 0.0f, 0 }, { 2.5f, 3 }, { 2.49f, 2 }, { 43.6f, 44 }, { 60.0f, 44 }, { -3.0f, 0 }, { NAN, 16 },
    };
    for (const auto& v : values)
        EXPECT_EQ (fxSlotTypeFromValue (v.first), v.second) << v.first;
}

TEST (FxRack, SampleRateChangeUnpreparesEverySlot)
{
    auto rack = makeRack();
    for (int s = 0; s < numFxRackSlots; ++s)
        placeModule (*rack, s, s, false);

    // Module buffers are sized from the rate, so a new rate makes each prepared module stale. A
    // preparedType of -1 matches no type and keeps the slots from running until they are prepared
    // again.
    rack->setSampleRate (96000.0);
    EXPECT_EQ (rack->sampleRate, 96000.0);
    for (int s = 0; s < numFxRackSlots; ++s)
        EXPECT_EQ (rack->preparedType[s], -1);

    // Zero and negative rates fall back to 44100, so lengths computed from the rate stay positive.
    rack->setSampleRate (0.0);
    EXPECT_EQ (rack->sampleRate, 44100.0);
    rack->setSampleRate (-5.0);
    EXPECT_EQ (rack->sampleRate, 44100.0);
}

TEST (FxRack, EditorMeterSlotIsTheFirstOneOnWithTheType)
{
    auto rack = makeRack();
    // Slot 1 has a wanted type but is off and must be passed over. Slot 4 holds type 1, the first
    // in the list asked for below, yet slot 3 wins: the search goes by slot index, not by the
    // list's order.
    rack->slots[1] = { false, 43, {}, false };
    rack->slots[3] = { true, 44, {}, false };
    rack->slots[4] = { true, 1, {}, false };
    rack->slots[5] = { true, 0, {}, false };
    EXPECT_EQ (rack->firstSlotOnWithType ({ 1, 43, 44 }), 3);
    EXPECT_EQ (rack->firstSlotOnWithType ({ 0 }), 5);
    EXPECT_EQ (rack->firstSlotOnWithType ({ 7 }), -1);
}

//==============================================================================
// Preparation sizes, measured as the heap the module state takes, for the
// module types that are built; types still passing audio through are skipped.
namespace
{
// Adds the bytes in use inside the heap to those in separately mapped blocks. glibc maps large
// blocks on their own, so without the second term most big delay buffers would go uncounted.
size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A sanitizer's allocator bypasses the C library's heap statistics.
bool heapStatisticsWork()
{
    const size_t before = heapInUse();
    std::vector<float> probe (1 << 18, 1.0f);
    static float* volatile keep;
    keep = probe.data(); // the allocation must really happen
    return keep != nullptr && heapInUse() >= before + probe.size() * sizeof (float);
}

// Rounds up by doubling from 1, so 0 and 1 both give 1 and an exact power is returned as it is.
// For example, 97084 gives 131072.
size_t powerOfTwoAtLeast (size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Floats every type's buffers take at rack rate r (after the fallback rate).
size_t expectedFloats (int type, double r)
{
    // Cuts to whole samples before any doubling or minimum is applied. Moving the cut after the
    // multiplication could change the expected size by a sample.
    const auto len = [] (double n) { return (size_t) n; };
    const auto maxLen = [] (size_t a, size_t b) { return a > b ? a : b; };
    switch (type)
    {
        case 4: return 2 * len (0.04 * r);
        case 5: return 2 * len (0.08 * r);
        case 6: return 2 * len (2.2 * r);
        case 13: return 2 * len (1.5 * r);
        case 22: return 2 * len (2.5 * r);
        case 7: return len (2.0 * r);
        // At 44100 the length is 97020 + 64 = 97084, which rounds up to 131072 for each of the two
        // buffers. The minimum of 65536 takes over at low rates.
        case 23: return 2 * powerOfTwoAtLeast (maxLen (65536, len (2.2 * r) + 64));
        case 36: case 37: case 39: case 40: return 2 * powerOfTwoAtLeast (maxLen (65536, len (2.5 * r) + 64));
        case 41: return 2 * powerOfTwoAtLeast (maxLen (65536, len (2.0 * r) + 64));
        // The stutter holds its longest burst: 16 plays of a 585 ms slice, the
        // last slowed to 0.35, reach 16.65 slices back.
        case 38: return 2 * maxLen (powerOfTwoAtLeast (maxLen (65536, len (2.0 * r) + 64)), len (16.65 * 0.585 * r) + 64);
        // The second time is rounded to whole samples before it is added: at 44100 that is 9702 +
        // 2029 + 64 = 11795, so each buffer takes 16384.
        case 35: return 2 * powerOfTwoAtLeast (len (0.22 * r + (double) std::lround (0.046 * r)) + 64);
        // These two keep their delays' length in time at any rack rate.
        case 24: return 2 * maxLen (1024, len (0.013 * r) + 4);
        case 26: return 2 * maxLen (4096, len (0.0135 * r) + 4);
        // Its delay is 120 samples at any rate.
        case 27: return 2 * 1024;
        case 30: return 2 * maxLen (4096, len (0.065 * r));
        // The minimum decides at 44100, where 0.035 s is just 1543 samples; at 352800 the time
        // itself decides, with 12348.
        case 31: return 4 * maxLen (2048, len (0.035 * r));
        case 32: return 2 * maxLen (2048, len (0.05 * r));
        case 8: return 8 * len (0.25 * r) + 4 * len (0.03 * r) + 2 * 2 * maxLen (256, len (0.045 * r));
        case 11: return 4 * maxLen (512, len (0.22 * r));
        case 42:
        {
            size_t total = 0;
            // Line lengths are given at 44100 and scaled with the rate, each with 16 samples to
            // spare. At 44100 the total is 4144 + 64 = 4208 floats.
            for (int l : { 587, 853, 1181, 1523 })
                total += maxLen (64, (size_t) std::lround (l * r / 44100.0) + 16);
            return total;
        }
        default: return 0;
    }
}

double fallbackRate (int type, double rate)
{
    // Which of the two fallback rules applies depends on the type number. The expected size must
    // use the same rate as the module, or the comparison would measure the wrong length.
    const bool above1000 = type >= 17 && type <= 42;
    return above1000 ? fxRateAbove1000OrDefault (rate) : fxRateOrDefault (rate);
}
} // namespace

TEST (FxRackPreparation, BuffersFollowTheRackRate)
{
    if (! heapStatisticsWork())
        GTEST_SKIP() << "heap statistics are not available with this allocator";

    for (int type = 0; type < numFxTypes; ++type)
    {
        if (type == fxTypeEmpty)
            continue;

        for (double rate : { 0.0, 44100.0, 352800.0 })
        {
            auto rack = std::make_unique<FxRack>();
            // Taken after the rack exists, so the rack object itself is not counted. Each round
            // uses a new rack, which keeps buffers of an earlier type or rate from being reused.
            const size_t before = heapInUse();
            rack->prepareSlotModule (2, type, rate);
            const size_t taken = heapInUse() - before;

            const size_t expectedBytes = expectedFloats (type, fallbackRate (type, rate)) * sizeof (float);
            EXPECT_GE (taken, expectedBytes) << fxTypeName (type) << " at " << rate;
            // The upper bound leaves 5 % plus 16 KiB for allocator headers, page rounding and
            // small module state. Types expected to take no floats may therefore use up to 16 KiB.
            EXPECT_LE (taken, expectedBytes + expectedBytes / 20 + 16384) << fxTypeName (type) << " at " << rate;
        }
    }
}

TEST (FxRackPreparation, ResetNeitherAllocatesNorFrees)
{
    auto rack = std::make_unique<FxRack>();
    for (int s = 0; s < numFxRackSlots; ++s)
    {
        const int type = (s * 7 + 6) % numFxTypes; // 6, 13, 20, 27, 34, 41
        rack->prepareSlotModule (s, type, 352800.0);
        rack->preparedType[s] = type;
    }

    // Both readings follow the preparation, so just the reset is measured. The counter catches an
    // allocation even if it is released again, and the unchanged heap size catches a buffer that
    // was freed.
    const size_t before = heapInUse();
    tyvtest::AllocationCounter allocations;
    rack->resetAllSlots();
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (heapInUse(), before);
}
