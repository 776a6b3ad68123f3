#include <gtest/gtest.h>

#include "effects/FxRack.h"
#include "support/TestNames.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Turning a knob of a running rack slot must not click. Each module type sits
// in a slot of a real rack, fed a steady sine; one knob jumps from 2 to 8 (and
// back) at a block boundary, as an automated or clicked knob does. The largest
// sample-to-sample step in the 3 ms after the jump must stay within three
// times the largest step of the steady signal before it or after it has
// settled (a glide may briefly raise the pitch); a click is a step tens or
// hundreds of times the signal's own.

namespace
{
using Knobs = std::array<float, 5>;

constexpr double pi = 3.14159265358979323846;
constexpr int hostBlock = 256;

struct JumpCase
{
    int type;
    int factor;
};

void PrintTo (const JumpCase& c, std::ostream* os)
{
    *os << fxTypeName (c.type) << " at " << c.factor << "x";
}

// Knobs whose jumps glide on purpose, longer than any click test could allow:
// the looper's loop time bends its pitch like a tape changing speed.
bool glidesOnPurpose (int type, int knob)
{
    return type == 22 && knob == 0;
}

struct JumpRender
{
    std::vector<float> out;
    size_t jump = 0;
};

JumpRender renderJump (int type, double rate, int factor, const Knobs& before, const Knobs& after)
{
    auto rack = std::make_unique<FxRack>();
    rack->on = true;
    rack->softClip = false;
    rack->unpackOrder();
    rack->setSampleRate (rate);
    rack->prepareSlotModule (0, type, rate);
    rack->resetSlotModule (0, type);
    rack->preparedType[0] = type;
    rack->slots[0].on = true;
    rack->slots[0].type = type;
    std::copy (before.begin(), before.end(), rack->slots[0].params);

    const int block = hostBlock * factor;
    const int settleBlocks = (int) std::ceil (0.4 * rate / block);
    const int afterBlocks = (int) std::ceil (0.12 * rate / block);

    JumpRender r;
    r.jump = (size_t) (settleBlocks * block);
    r.out.resize ((size_t) ((settleBlocks + afterBlocks) * block));
    std::vector<float> left ((size_t) block), right ((size_t) block);
    for (int b = 0; b < settleBlocks + afterBlocks; ++b)
    {
        if (b == settleBlocks)
            std::copy (after.begin(), after.end(), rack->slots[0].params);
        for (int i = 0; i < block; ++i)
        {
            const double t = (double) (b * block + i) / rate;
            left[(size_t) i] = 0.3f * (float) std::sin (2.0 * pi * 220.0 * t);
            right[(size_t) i] = 0.3f * (float) std::sin (2.0 * pi * 220.0 * t + 1.0);
        }
        rack->processSamples (left.data(), right.data(), block);
        std::copy (left.begin(), left.end(), r.out.begin() + (ptrdiff_t) (b * block));
    }
    return r;
}

double largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    double worst = 0.0;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, x.size()); ++i)
        worst = std::max (worst, (double) std::abs (x[i] - x[i - 1]));
    return worst;
}

class FxRackKnobJumps : public testing::TestWithParam<JumpCase>
{
};

std::vector<JumpCase> allCases()
{
    std::vector<JumpCase> cases;
    for (int type = 0; type < numFxTypes; ++type)
        if (type != fxTypeEmpty)
            for (int factor : { 1, 8 })
                cases.push_back ({ type, factor });
    return cases;
}
} // namespace

TEST_P (FxRackKnobJumps, AJumpStepsNoMoreThanTheSteadySignal)
{
    const auto c = GetParam();
    const double rate = 44100.0 * c.factor;
    const auto ms = [rate] (double milliseconds) { return (size_t) std::llround (milliseconds * 0.001 * rate); };

    for (int knob = 0; knob < 5; ++knob)
    {
        if (glidesOnPurpose (c.type, knob))
            continue;
        for (const auto& [from, to] : { std::pair { 2.0f, 8.0f }, std::pair { 8.0f, 2.0f } })
        {
            Knobs before { 5, 5, 5, 5, 5 }, after { 5, 5, 5, 5, 5 };
            before[(size_t) knob] = from;
            after[(size_t) knob] = to;
            const auto r = renderJump (c.type, rate, c.factor, before, after);

            const double steady = std::max (largestStep (r.out, r.jump - ms (30.0), r.jump),
                                            largestStep (r.out, r.jump + ms (60.0), r.jump + ms (100.0)));
            const double atJump = largestStep (r.out, r.jump, r.jump + ms (3.0));
            EXPECT_LE (atJump, 3.0 * steady + 1.0e-4)
                << fxTypeName (c.type) << " at " << c.factor << "x, knob p" << knob + 1 << " from " << from << " to " << to
                << ": a step of " << atJump << " against a steady " << steady << " (" << atJump / steady << " times)";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (AllTypes, FxRackKnobJumps, testing::ValuesIn (allCases()),
                          [] (const testing::TestParamInfo<JumpCase>& param) {
                              return tyvtest::fxTypeTestName (param.param.type) + "_x" + std::to_string (param.param.factor);
                          });

//==============================================================================
// The knobs across the rack's hand-over: a slot given another module, and the
// bank a crossfade lets go of.
namespace
{
struct HeardKnob
{
    int type;
    float p1;

    bool operator== (const HeardKnob& other) const { return type == other.type && p1 == other.p1; }
};

void PrintTo (const HeardKnob& h, std::ostream* os)
{
    *os << fxTypeName (h.type) << " p1 " << h.p1;
}

// Records the P1 value slot 0's module is handed, frame by frame.
struct KnobRecorder
{
    std::vector<HeardKnob>* heard;

    void operator() (int slot, int type, float&, float&, const float* knobs) const noexcept
    {
        if (slot == 0)
            heard->push_back ({ type, knobs[0] });
    }
};

constexpr int handOverBlock = 256;

// A rack whose live view plays `type` in slot 0 with P1 at `p1`, fading
// slots in and out over a millisecond.
std::unique_ptr<FxRack> liveRack (double rate, int type, float p1)
{
    auto rack = std::make_unique<FxRack>();
    rack->on = true;
    rack->softClip = false;
    rack->unpackOrder();
    rack->setSampleRate (rate);
    rack->slots[0].on = true;
    rack->slots[0].type = type;
    rack->slots[0].params[0] = p1;
    rack->live.bank = 0;
    rack->live.types[0] = type;
    rack->live.rate = rate;
    rack->live.fadeStep = (float) (1.0 / (0.001 * rate));
    rack->snapView (rack->live);
    rack->hasLive = true;
    return rack;
}

// One host block of a view, heard through the recorder.
std::vector<HeardKnob> playBlock (FxRack& rack, FxChainView& view)
{
    std::vector<HeardKnob> heard;
    std::vector<float> left (handOverBlock, 0.1f), right (handOverBlock, -0.1f);
    rack.processSamplesInWith (view, left.data(), right.data(), handOverBlock, KnobRecorder { &heard },
                               [] (int, int) noexcept {});
    return heard;
}
} // namespace

TEST (FxRackKnobHandOver, AModuleGivenToASlotStartsAtTheSlotsKnobs)
{
    // A chain preset puts another module into a running slot and moves its
    // knob in the same block. The old module fades out gliding towards the
    // new value; the new one must hear the value from its first frame, not
    // the glide the old one left half way.
    auto rack = liveRack (44100.0, 30, 2.0f);
    for (int b = 0; b < 4; ++b)
        playBlock (*rack, rack->live);

    rack->slots[0].type = 10;
    rack->slots[0].params[0] = 8.0f;
    rack->live.types[0] = 10;
    const auto heard = playBlock (*rack, rack->live);

    const auto firstNew = std::find_if (heard.begin(), heard.end(), [] (const HeardKnob& h) { return h.type == 10; });
    ASSERT_NE (firstNew, heard.end()) << "the new module starts within the block";
    ASSERT_NE (firstNew, heard.begin()) << "the old module fades out first";
    EXPECT_GT (firstNew[-1].p1, 2.0f) << "the old module glides towards the new value";
    EXPECT_LT (firstNew[-1].p1, 8.0f) << "and is still gliding when the new one starts";
    for (auto h = firstNew; h != heard.end(); ++h)
        EXPECT_EQ (*h, (HeardKnob { 10, 8.0f })) << "frame " << h - heard.begin();
}

TEST (FxRackKnobHandOver, TheBankACrossfadeLetsGoOfOnlyReadsTheKnobs)
{
    // While the rack crossfades to another bank both banks play every block,
    // the outgoing one first. A knob must glide at its own pace all the
    // same, and the outgoing bank hears it where the live one left it.
    auto alone = liveRack (44100.0, 30, 2.0f);
    auto crossfading = liveRack (44100.0, 30, 2.0f);
    crossfading->outgoing = crossfading->live;
    crossfading->outgoing.bank = 1;
    for (int b = 0; b < 4; ++b)
    {
        playBlock (*alone, alone->live);
        playBlock (*crossfading, crossfading->outgoing);
        playBlock (*crossfading, crossfading->live);
    }

    alone->slots[0].params[0] = 8.0f;
    crossfading->slots[0].params[0] = 8.0f;
    float liveLeftAt = 2.0f;
    for (int b = 0; b < 4; ++b)
    {
        const auto expected = playBlock (*alone, alone->live);
        const auto outgoing = playBlock (*crossfading, crossfading->outgoing);
        const auto live = playBlock (*crossfading, crossfading->live);
        EXPECT_EQ (live, expected) << "block " << b;
        for (const auto& h : outgoing)
            ASSERT_EQ (h, (HeardKnob { 30, liveLeftAt })) << "block " << b;
        liveLeftAt = live.back().p1;
    }
    EXPECT_EQ (liveLeftAt, 8.0f) << "the glide is over within the blocks heard";
}
