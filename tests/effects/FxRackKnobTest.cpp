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

//==============================================================================
// A slot's module runs over the frames between its knob steps in one go. Cut
// into passes of a single frame the chain runs every slot and every smoother
// frame by frame; cut into whole blocks, in runs that a glide's steps, a
// switch's fade and a module fading in or out break at any frame. Both must
// give the same samples, to the bit.
namespace
{
struct RunsCase
{
    const char* name;
    bool mono;
    std::vector<int> passLengths; // cycled through within each block
};

void PrintTo (const RunsCase& c, std::ostream* os)
{
    *os << c.name;
}

struct KnobMove
{
    int block, slot, knob;
    float value;
};

// Three slots at 8x: a folder (serial) whose FOLD glides while its
// RESOLUTION moves, a resonator bank (parallel) that gives way to a comb,
// and a ladder (serial) whose MODE switches; blocks of a host's 128 frames.
std::vector<float> renderRuns (const RunsCase& c)
{
    constexpr double rate = 44100.0 * 8;
    constexpr int block = 128 * 8;
    constexpr int blocks = 24;
    constexpr int types[3] { 21, 10, 2 };
    constexpr KnobMove moves[] {
        { 4, 0, 0, 8.0f }, { 4, 0, 3, 2.5f }, { 6, 2, 2, 6.0f }, { 7, 0, 0, 2.0f },
        { 12, 0, 1, 5.3f }, { 13, 0, 1, 5.31f }, { 14, 0, 1, 5.35f }, { 15, 2, 0, 9.0f },
    };

    auto rack = std::make_unique<FxRack>();
    rack->on = true;
    rack->unpackOrder();
    rack->setSampleRate (rate);
    rack->startBank (0, rate);
    for (int s = 0; s < 3; ++s)
    {
        rack->prepareInBank (0, s, types[s]);
        rack->slots[s].on = true;
        rack->slots[s].type = types[s];
        rack->live.types[s] = types[s];
    }
    rack->prepareInBank (0, 1, 30);
    rack->slots[1].parallel = true;
    const float start[3][5] { { 2, 5, 5, 5, 8 }, { 5, 5, 5, 5, 6 }, { 5, 5, 0, 5, 7 } };
    for (int s = 0; s < 3; ++s)
        std::copy (start[s], start[s] + 5, rack->slots[s].params);
    rack->live.bank = 0;
    rack->live.rate = rate;
    rack->live.fadeStep = (float) (1.0 / (0.002 * rate));
    rack->snapView (rack->live);
    rack->hasLive = true;

    std::vector<float> out;
    std::vector<float> left ((size_t) block), right ((size_t) block);
    FxRandom noise { 99u };
    for (int b = 0; b < blocks; ++b)
    {
        for (const auto& m : moves)
            if (m.block == b)
                rack->slots[m.slot].params[m.knob] = m.value;
        if (b == 9)
        {
            rack->slots[1].type = 30;
            rack->live.types[1] = 30;
        }

        for (int i = 0; i < block; ++i)
        {
            const double t = (double) (b * block + i) / rate;
            const float hiss = 0.05f * ((float) (noise.next() >> 8) / 16777216.0f - 0.5f);
            left[(size_t) i] = 0.3f * (float) std::sin (2.0 * pi * 330.0 * t) + hiss;
            right[(size_t) i] = 0.3f * (float) std::sin (2.0 * pi * 220.0 * t) - hiss;
        }

        size_t next = 0;
        for (int done = 0; done < block;)
        {
            const int n = std::min (block - done, c.passLengths[next++ % c.passLengths.size()]);
            rack->processSamplesIn (rack->live, left.data() + done, c.mono ? nullptr : right.data() + done, n);
            done += n;
        }
        out.insert (out.end(), left.begin(), left.end());
        if (! c.mono)
            out.insert (out.end(), right.begin(), right.end());
    }
    return out;
}

class FxRackRuns : public testing::TestWithParam<RunsCase>
{
};
} // namespace

TEST_P (FxRackRuns, RunsBetweenKnobStepsSoundAsFrameByFrame)
{
    const auto c = GetParam();
    const auto inRuns = renderRuns (c);
    const auto frameByFrame = renderRuns ({ "frames", c.mono, { 1 } });
    ASSERT_EQ (inRuns.size(), frameByFrame.size());
    for (size_t i = 0; i < inRuns.size(); ++i)
        ASSERT_EQ (inRuns[i], frameByFrame[i]) << "sample " << i << " of the blocks written one after another";
    EXPECT_GT (largestStep (inRuns, 0, inRuns.size()), 0.01) << "the chain plays something";
}

INSTANTIATE_TEST_SUITE_P (Passes, FxRackRuns,
                          testing::Values (RunsCase { "whole_blocks", false, { 1024 } },
                                           RunsCase { "whole_blocks_mono", true, { 1024 } },
                                           RunsCase { "uneven_passes", false, { 300, 1, 7, 64, 129 } }),
                          [] (const testing::TestParamInfo<RunsCase>& param) { return std::string (param.param.name); });
