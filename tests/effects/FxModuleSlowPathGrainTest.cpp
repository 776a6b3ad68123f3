#include <gtest/gtest.h>

#include "effects/modules/AllModules.h"
#include "support/SignalMeasure.h"
#include "support/TestNames.h"
#include "GrainCloudReferences.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The grain clouds work out a stretch of frames at once: each grain's reads
// for the whole stretch in one loop, four grains' windows side by side. The
// sums still take every grain's contribution in the same order with the same
// arithmetic, so the clouds must sound exactly as they did frame by frame
// (the reference forms in GrainCloudReferences.h): the same bits, played in
// runs of any length as the rack hands them over, with knobs held, gliding
// in the rack's small steps and jumping, freezing and thawing, at 1x, 2x and
// 8x, and where a short buffer makes the stretches break up. Long renders
// play on with full buffers until the grains' reads cross the end of the
// ring; hostile ones take infinite, NaN and huge samples inside runs.

namespace
{
using KnobSet = std::array<float, 5>;

struct Row
{
    int type;
    double rate;
    KnobSet from, to; // held, then a glide in the rack's steps, held, a jump back and held again
    double seconds = 0.0; // the render's length; 0 for 0.4 s (at least 4000 frames)
    bool hostile = false;
};

void PrintTo (const Row& row, std::ostream* os)
{
    *os << fxTypeName (row.type) << " at " << row.rate << " Hz";
}

std::string rowName (const Row& row)
{
    return tyvtest::fxTypeTestName (row.type) + "_at" + std::to_string ((int) row.rate) + "Hz_p1From"
           + std::to_string ((int) row.from[0]) + "To" + std::to_string ((int) row.to[0])
           + (row.seconds > 0.0 ? "_" + std::to_string ((int) (10.0 * row.seconds)) + "ds" : "")
           + (row.hostile ? "_hostile" : "");
}

const Row rows[] = {
    // Cloud: the defaults into double speed, long grains, full scatter; half
    // speed with the shortest, densest grains; and a rate so low that the
    // 2 s buffer is a few hundred samples and every stretch must be cut
    // short of the places its own recording overwrites.
    { 7, 44100.0, { 5, 5, 5, 5, 8 }, { 10, 10, 10, 10, 10 } },
    { 7, 88200.0, { 0, 0, 0, 0, 10 }, { 3, 9, 1, 7, 6 } },
    { 7, 352800.0, { 5, 5, 5, 5, 8 }, { 10, 10, 10, 10, 10 } },
    { 7, 352800.0, { 0, 10, 0, 0, 6 }, { 8, 2, 10, 10, 9 } },
    { 7, 220.5, { 3, 10, 6, 10, 10 }, { 9, 10, 0, 10, 7 } },
    // Crystal: two octaves up with the shortest grains and full feedback, so
    // grains near their ends read right behind the head; an octave down into
    // a ninth.
    { 36, 44100.0, { 5, 5, 5, 5, 8 }, { 10, 0, 10, 10, 10 } },
    { 36, 88200.0, { 0, 10, 0, 0, 6 }, { 9, 3, 8, 7, 10 } },
    { 36, 352800.0, { 5, 5, 5, 5, 8 }, { 10, 0, 10, 10, 10 } },
    { 36, 352800.0, { 10, 2, 9, 10, 10 }, { 1, 8, 4, 0, 5 } },
    // Past the end of the ring, so that the grains read across its seam.
    { 36, 44100.0, { 10, 10, 10, 10, 10 }, { 4, 6, 3, 0, 7 }, 3.6 },
    { 36, 88200.0, { 5, 5, 5, 5, 6 }, { 0, 10, 10, 5, 10 }, 3.2 },
    { 36, 44100.0, { 10, 0, 10, 10, 10 }, { 0, 10, 5, 0, 10 }, 0.5, true },
    { 36, 352800.0, { 5, 5, 5, 5, 6 }, { 9, 1, 9, 10, 10 }, 0.3, true },
    // Reverse warp: all slices reversed at double speed into forward ones at
    // half speed; at the rack's defaults, where forward slices hold still
    // on the ring and reversed ones step two samples a frame; a mix of both
    // with the longest slices. The long rows play on until the head has
    // gone round the ring and the reversed slices read across its seam.
    { 37, 44100.0, { 10, 0, 10, 10, 8 }, { 0, 10, 0, 0, 10 } },
    { 37, 88200.0, { 5, 5, 5, 5, 6 }, { 7, 10, 3, 2, 10 } },
    { 37, 352800.0, { 5, 5, 5, 5, 6 }, { 10, 0, 10, 10, 10 } },
    { 37, 352800.0, { 3, 10, 7, 10, 10 }, { 9, 2, 4, 0, 5 } },
    { 37, 44100.0, { 5, 10, 10, 10, 10 }, { 9, 10, 0, 5, 7 }, 3.6 },
    { 37, 88200.0, { 5, 5, 5, 5, 6 }, { 10, 10, 10, 10, 10 }, 3.2 },
    { 37, 44100.0, { 5, 5, 5, 5, 6 }, { 8, 9, 0, 10, 10 }, 0.5, true },
    { 37, 352800.0, { 5, 10, 10, 10, 10 }, { 1, 3, 2, 0, 8 }, 0.3, true },
    // Freeze: recording into a freeze with full drift and tilt (the glide
    // crosses the switch); frozen before anything was recorded (the grains
    // play silence), then thawing into recording.
    { 39, 44100.0, { 2, 5, 5, 3, 8 }, { 8, 10, 10, 7, 10 } },
    { 39, 88200.0, { 6, 5, 5, 5, 6 }, { 1, 2, 9, 9, 9 } },
    { 39, 352800.0, { 2, 5, 5, 3, 8 }, { 8, 10, 10, 7, 10 } },
    { 39, 352800.0, { 6, 5, 5, 5, 6 }, { 1, 2, 9, 9, 9 } },
};

struct Render
{
    std::vector<float> left, right;
};

// Noise and two tones; the knobs for every frame.
void makeInput (const Row& row, int frames, Render& in, std::vector<KnobSet>& knobs)
{
    FxRandom noise { 99991u };
    in.left.resize ((size_t) frames);
    in.right.resize ((size_t) frames);
    knobs.resize ((size_t) frames);
    KnobSet k = row.from;
    for (int i = 0; i < frames; ++i)
    {
        const double share = (double) i / frames;
        if (share >= 0.8)
            k = row.from;
        else if (share >= 0.3 && (i % 8) == 0)
            for (size_t n = 0; n < k.size(); ++n)
                k[n] = row.from[n] + (row.to[n] - row.from[n]) * (float) std::min (1.0, (share - 0.3) / 0.3);
        knobs[(size_t) i] = k;

        const double t = i / row.rate;
        const float n1 = (float) (noise.next() >> 8) / 16777216.0f - 0.5f;
        const float n2 = (float) (noise.next() >> 8) / 16777216.0f - 0.5f;
        in.left[(size_t) i] = 0.3f * n1 + 0.25f * (float) std::sin (2.0 * M_PI * 220.0 * t);
        in.right[(size_t) i] = 0.2f * n2 + 0.25f * (float) std::sin (2.0 * M_PI * 331.0 * t);
    }
}

// Any NaN matches any NaN: which of two NaN operands an instruction passes
// on depends on their order, not on their meaning.
bool sameSample (float a, float b, bool anyNaN)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0 || (anyNaN && std::isnan (a) && std::isnan (b));
}

template <typename Module, typename Reference>
void compare (const Row& row)
{
    const int frames = row.seconds > 0.0 ? (int) (row.seconds * row.rate) : std::max (4000, (int) (0.4 * row.rate));
    Render out;
    std::vector<KnobSet> knobs;
    makeInput (row, frames, out, knobs);
    if (row.hostile)
    {
        // Inside the rack's runs, never at their starts; huge values first,
        // as a cloud that feeds its output back plays NaNs from the first
        // infinity on.
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        const float bad[][2] = { { 1.0e30f, -1.0e30f }, { inf, 0.1f }, { nan, -inf }, { 0.2f, nan } };
        for (int k = 0; k < 4; ++k)
        {
            const size_t at = (size_t) (frames / 9 + k * frames / 5 + 3);
            out.left[at] = bad[k][0];
            out.right[at] = bad[k][1];
        }
    }
    Render ref = out;

    auto reference = std::make_unique<Reference>();
    reference->prepare (row.rate);
    for (int i = 0; i < frames; ++i)
        reference->process (ref.left[(size_t) i], ref.right[(size_t) i], knobs[(size_t) i].data());

    // Runs end where the knobs move and otherwise have lengths that land
    // anywhere: single frames, a few, and more than a stretch.
    auto module = std::make_unique<Module>();
    module->prepare (row.rate);
    int run = 0;
    for (int i = 0; i < frames;)
    {
        int end = std::min (frames, i + 1 + (run++ * 37) % 300);
        for (int j = i + 1; j < end; ++j)
            if (std::memcmp (knobs[(size_t) j].data(), knobs[(size_t) i].data(), sizeof (KnobSet)) != 0)
                end = j;
        fxProcessFrames (*module, out.left.data() + i, out.right.data() + i, end - i, knobs[(size_t) i].data());
        i = end;
    }

    std::vector<float> both;
    for (const auto* channel : { &ref.left, &ref.right })
        for (float x : *channel)
            if (std::isfinite (x))
                both.push_back (x);
    ASSERT_GT (tyvtest::rms (both), 1.0e-3);
    for (int i = 0; i < frames; ++i)
    {
        const bool same = sameSample (out.left[(size_t) i], ref.left[(size_t) i], row.hostile)
                          && sameSample (out.right[(size_t) i], ref.right[(size_t) i], row.hostile);
        ASSERT_TRUE (same) << "frame " << i << " of " << frames << ": " << out.left[(size_t) i] << ", "
                           << out.right[(size_t) i] << " against " << ref.left[(size_t) i] << ", " << ref.right[(size_t) i];
    }
}

class FxModuleSlowPathGrain : public testing::TestWithParam<Row>
{
};
} // namespace

TEST_P (FxModuleSlowPathGrain, RunsSoundAsTheFrameByFrameCloud)
{
    const Row row = GetParam();
    switch (row.type)
    {
        case 7: compare<GrainCloudModule, grainrefs::CloudReference> (row); break;
        case 36: compare<ShimmerGrainsModule, grainrefs::ShimmerReference> (row); break;
        case 37: compare<ReverseWarpModule, grainrefs::ReverseWarpReference> (row); break;
        case 39: compare<SpectralFreezeModule, grainrefs::FreezeReference> (row); break;
        default: FAIL() << "no reference for type " << row.type;
    }
}

INSTANTIATE_TEST_SUITE_P (Clouds, FxModuleSlowPathGrain, testing::ValuesIn (rows),
                          [] (const testing::TestParamInfo<Row>& param) {
                              return rowName (param.param) + "_" + std::to_string (param.index);
                          });
