#include <gtest/gtest.h>

#include "effects/FxModule.h"
#include "effects/modules/AllModules.h"
#include "support/ForFxType.h"
#include "support/TestNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The rack hands a module its frames in runs over which the knobs hold, and
// a module may work out what its knobs give once per run. A run must sound
// exactly as its frames one at a time: the same bits, whatever the run
// lengths, across knob changes, a clear, and while its buffers fill and wrap.

namespace
{
using Knobs = std::array<float, 5>;

struct RunsCase
{
    int type;
    int factor;
    double hostRate = 44100.0;
};

void PrintTo (const RunsCase& c, std::ostream* os)
{
    *os << fxTypeName (c.type) << " at " << c.factor << "x of " << c.hostRate << " Hz";
}

class FxModuleFrameRuns : public testing::TestWithParam<RunsCase>
{
};

constexpr Knobs knobSets[] = { { 5, 5, 5, 5, 6 }, { 3, 8, 2, 9, 10 }, { 9, 1, 8, 2, 4 }, { 0.5f, 9.5f, 6, 7, 8 } };

struct Stereo
{
    std::vector<float> left, right;
};

// Noise and two tones, silent for the last third; the knobs change every
// quarter and the module is cleared at five sixths. `runLength (n)` gives
// the length of the n-th run; 0 means frame by frame through process. A
// hostile render has a few frames of NaN, infinities and huge values in
// the middle of the first two quarters.
template <typename Module, typename RunLength>
Stereo render (double rate, RunLength&& runLength, bool hostile = false)
{
    auto module = std::make_unique<Module>();
    module->prepare (rate);
    const int frames = (int) (0.6 * rate);
    Stereo out;
    out.left.resize ((size_t) frames);
    out.right.resize ((size_t) frames);
    FxRandom noise { 31337u };
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const bool sounding = i < frames * 2 / 3;
        const float a = (float) (noise.next() >> 8) / 16777216.0f - 0.5f;
        out.left[(size_t) i] = sounding ? 0.3f * a + 0.3f * (float) std::sin (2.0 * M_PI * 220.0 * t) : 0.0f;
        out.right[(size_t) i] = sounding ? -0.2f * a + 0.3f * (float) std::sin (2.0 * M_PI * 331.0 * t) : 0.0f;
    }
    if (hostile)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        const float bad[][2] = { { nan, 0.1f }, { inf, -inf }, { 1.0e30f, -1.0e30f }, { -3.0e38f, nan }, { 0.2f, inf } };
        for (int k = 0; k < 5; ++k)
        {
            const size_t at = (size_t) (frames / 12 + k * frames / 14);
            out.left[at] = bad[k][0];
            out.right[at] = bad[k][1];
        }
    }

    // Runs never straddle a knob change or the clear.
    const int clearAt = frames * 5 / 6;
    const int bounds[] = { frames / 4, frames / 2, frames * 3 / 4, clearAt, frames };
    int run = 0;
    for (int i = 0; i < frames;)
    {
        if (i == clearAt)
            module->reset();
        int end = frames;
        for (int b : bounds)
            if (b > i)
                end = std::min (end, b);

        const size_t quarter = (size_t) ((i >= bounds[0]) + (i >= bounds[1]) + (i >= bounds[2]));
        const Knobs& knobs = knobSets[quarter];
        const int wanted = runLength (run++);
        const int n = wanted <= 0 ? 1 : std::min (wanted, end - i);
        if (wanted <= 0)
            module->process (out.left[(size_t) i], out.right[(size_t) i], knobs.data());
        else
            fxProcessFrames (*module, out.left.data() + i, out.right.data() + i, n, knobs.data());
        i += n;
    }
    return out;
}

size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return i;
    return a.size();
}

// The same, but any NaN matches any NaN: which of two NaN operands an
// instruction passes on depends on their order, not on their meaning.
size_t firstDifferenceButNaN (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (! (std::isnan (a[i]) && std::isnan (b[i])) && std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return i;
    return a.size();
}

class FxModuleHostileRuns : public testing::TestWithParam<RunsCase>
{
};
} // namespace

TEST_P (FxModuleFrameRuns, RunsSoundAsFramesOneByOne)
{
    const auto c = GetParam();
    const double rate = c.hostRate * c.factor;
    tyvtest::forFxType (c.type, [&] (auto t) {
        using Module = typename FxModuleOf<decltype (t)::value>::type;
        const Stereo frames = render<Module> (rate, [] (int) { return 0; });
        // Runs of a frame, a rack chunk, and lengths that land anywhere.
        const Stereo single = render<Module> (rate, [] (int) { return 1; });
        const Stereo chunks = render<Module> (rate, [] (int) { return 256; });
        const Stereo mixed = render<Module> (rate, [] (int n) { return 1 + (n * 37) % 300; });

        for (const auto* runs : { &single, &chunks, &mixed })
        {
            const size_t left = firstDifference (frames.left, runs->left);
            const size_t right = firstDifference (frames.right, runs->right);
            EXPECT_EQ (left, frames.left.size()) << "left differs from frame " << left;
            EXPECT_EQ (right, frames.right.size()) << "right differs from frame " << right;
        }
    });
}

INSTANTIATE_TEST_SUITE_P (RunModules, FxModuleFrameRuns,
                          testing::Values (RunsCase { 6, 1 }, RunsCase { 6, 8 }, RunsCase { 7, 1 }, RunsCase { 7, 8 },
                                           RunsCase { 8, 1 }, RunsCase { 8, 8 },
                                           RunsCase { 22, 1 }, RunsCase { 22, 8 }, RunsCase { 36, 1 }, RunsCase { 36, 8 },
                                           RunsCase { 37, 1 }, RunsCase { 37, 8 }, RunsCase { 39, 1 }, RunsCase { 39, 8 },
                                           RunsCase { 40, 1 }, RunsCase { 40, 8 },
                                           RunsCase { 3, 1 }, RunsCase { 3, 8 }, RunsCase { 35, 1 }, RunsCase { 35, 8 },
                                           RunsCase { 42, 1 }, RunsCase { 42, 8 }, RunsCase { 23, 1 }, RunsCase { 23, 8 },
                                           // The phaser's chains side by side take their
                                           // output back eight, nine and seventeen frames
                                           // later; at 4x frame by frame.
                                           RunsCase { 3, 4 }, RunsCase { 3, 8, 48000.0 }, RunsCase { 3, 8, 96000.0 },
                                           RunsCase { 28, 1 }, RunsCase { 28, 8 }, RunsCase { 26, 1 }, RunsCase { 26, 8 },
                                           RunsCase { 32, 1 }, RunsCase { 32, 8 }, RunsCase { 5, 1 }, RunsCase { 5, 8 },
                                           RunsCase { 44, 1 }, RunsCase { 44, 8 }, RunsCase { 41, 1 }, RunsCase { 41, 8 },
                                           RunsCase { 11, 1 }, RunsCase { 11, 8 }, RunsCase { 31, 1 }, RunsCase { 31, 8 },
                                           RunsCase { 4, 1 }, RunsCase { 4, 8 }, RunsCase { 1, 1 }, RunsCase { 1, 8 },
                                           RunsCase { 29, 1 }, RunsCase { 29, 8 }, RunsCase { 0, 1 }, RunsCase { 0, 8 },
                                           RunsCase { 17, 1 }, RunsCase { 17, 8 }, RunsCase { 43, 1 }, RunsCase { 43, 8 }),
                          [] (const testing::TestParamInfo<RunsCase>& param) {
                              const auto& c = param.param;
                              return tyvtest::fxTypeTestName (c.type) + "_x" + std::to_string (c.factor)
                                     + (c.hostRate == 44100.0 ? "" : "_of" + std::to_string ((int) c.hostRate));
                          });

// Frames that are not numbers or out of all proportion land inside runs as
// well: a run must carry them through its stages exactly as frames one by
// one do, into whatever state they leave until the clear.
TEST_P (FxModuleHostileRuns, HostileFramesInRunsSoundAsFramesOneByOne)
{
    const auto c = GetParam();
    const double rate = c.hostRate * c.factor;
    tyvtest::forFxType (c.type, [&] (auto t) {
        using Module = typename FxModuleOf<decltype (t)::value>::type;
        const Stereo frames = render<Module> (rate, [] (int) { return 0; }, true);
        const Stereo chunks = render<Module> (rate, [] (int) { return 256; }, true);
        const Stereo mixed = render<Module> (rate, [] (int n) { return 1 + (n * 37) % 300; }, true);
        for (const auto* runs : { &chunks, &mixed })
        {
            const size_t left = firstDifferenceButNaN (frames.left, runs->left);
            const size_t right = firstDifferenceButNaN (frames.right, runs->right);
            EXPECT_EQ (left, frames.left.size()) << "left differs from frame " << left;
            EXPECT_EQ (right, frames.right.size()) << "right differs from frame " << right;
        }
    });
}

INSTANTIATE_TEST_SUITE_P (RunModules, FxModuleHostileRuns,
                          testing::Values (RunsCase { 23, 1 }, RunsCase { 23, 8 }, RunsCase { 42, 1 }, RunsCase { 42, 8 },
                                           RunsCase { 7, 8 }, RunsCase { 36, 1 }, RunsCase { 36, 8 }, RunsCase { 37, 1 },
                                           RunsCase { 37, 8 }, RunsCase { 5, 8 }, RunsCase { 41, 8 }, RunsCase { 11, 1 },
                                           RunsCase { 11, 8 }, RunsCase { 26, 8 }, RunsCase { 31, 8 }, RunsCase { 4, 8 },
                                           RunsCase { 1, 8 }, RunsCase { 29, 8 }, RunsCase { 0, 8 }, RunsCase { 17, 1 },
                                           RunsCase { 17, 8 }, RunsCase { 43, 8 }),
                          [] (const testing::TestParamInfo<RunsCase>& param) {
                              return tyvtest::fxTypeTestName (param.param.type) + "_x" + std::to_string (param.param.factor);
                          });

// The OTA filter steps left and right side by side. A frame that is not a
// number clears the filter of its own channel alone, which then plays on as
// a fresh one would; the other channel never hears it. Both slopes.
TEST (OtaFilterRuns, ANonFiniteFrameClearsItsOwnChannelAlone)
{
    constexpr double rate = 44100.0 * 8.0;
    constexpr int frames = 4096, bad = 1000;
    const auto play = [] (std::vector<float> left, std::vector<float> right, const Knobs& knobs) {
        auto module = std::make_unique<OtaFilterModule>();
        module->prepare (rate);
        for (size_t i = 0; i < left.size(); i += 256)
        {
            const int n = (int) std::min<size_t> (256, left.size() - i);
            module->processFrames (left.data() + i, right.data() + i, n, knobs.data());
        }
        return Stereo { left, right };
    };

    std::vector<float> left (frames), right (frames);
    FxRandom noise { 4242u };
    for (size_t i = 0; i < (size_t) frames; ++i)
    {
        const float a = (float) (noise.next() >> 8) / 16777216.0f - 0.5f;
        left[i] = 0.8f * a + 0.5f * (float) std::sin (0.01 * (double) i);
        right[i] = -0.6f * a + 0.5f * (float) std::sin (0.013 * (double) i);
    }
    std::vector<float> hitLeft = left;
    hitLeft[(size_t) bad] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> leftAfter (left.begin() + bad + 1, left.end());
    const std::vector<float> rightAfter (right.begin() + bad + 1, right.end());

    for (const Knobs& knobs : { Knobs { 6, 9, 8, 8, 10 }, Knobs { 4, 7, 2, 6, 8 } })
    {
        SCOPED_TRACE (knobs[2] >= 5.0f ? "four poles" : "two poles");
        const Stereo clean = play (left, right, knobs);
        const Stereo hit = play (hitLeft, right, knobs);
        const Stereo fresh = play (leftAfter, rightAfter, knobs);

        EXPECT_EQ (firstDifference (clean.right, hit.right), clean.right.size());
        const std::vector<float> hitAfter (hit.left.begin() + bad + 1, hit.left.end());
        EXPECT_EQ (firstDifference (fresh.left, hitAfter), fresh.left.size());
    }
}
