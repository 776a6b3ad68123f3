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
