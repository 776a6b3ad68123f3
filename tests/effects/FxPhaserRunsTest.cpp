#include <gtest/gtest.h>

#include "effects/FxModule.h"
#include "effects/modules/Modulation.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// At 8x the phaser runs a stretch of frames with its chains' stages side by
// side, and starts the stretch again frame by frame when an output is not
// finite, so that an overflow restarts the chain on the frame it happens,
// as it does frame by frame. Infinite and NaN samples inside a run must give
// the same bits as frames one by one, and the phaser must sound again after.

namespace
{
struct Render
{
    std::vector<float> left, right;
};

Render render (bool inRuns)
{
    const double rate = 44100.0 * 8.0;
    auto phaser = std::make_unique<AnalogPhaserModule>();
    phaser->prepare (rate);
    const int frames = 20000;
    Render out;
    out.left.resize ((size_t) frames);
    out.right.resize ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        out.left[(size_t) i] = 0.4f * (float) std::sin (2.0 * M_PI * 440.0 * i / rate);
        out.right[(size_t) i] = 0.4f * (float) std::sin (2.0 * M_PI * 660.0 * i / rate);
    }
    out.left[1000] = std::numeric_limits<float>::infinity();
    out.right[3001] = std::numeric_limits<float>::quiet_NaN();
    out.left[7000] = 1.0e30f;

    const float knobs[5] { 6.0f, 8.0f, 4.0f, 9.0f, 10.0f };
    for (int i = 0; i < frames;)
    {
        const int n = inRuns ? std::min (256, frames - i) : 1;
        if (inRuns)
            fxProcessFrames (*phaser, out.left.data() + i, out.right.data() + i, n, knobs);
        else
            phaser->process (out.left[(size_t) i], out.right[(size_t) i], knobs);
        i += n;
    }
    return out;
}
} // namespace

TEST (FxPhaserRuns, OverflowInsideARunRestartsTheChainAsFrameByFrame)
{
    const Render frames = render (false);
    const Render runs = render (true);
    ASSERT_EQ (0, std::memcmp (frames.left.data(), runs.left.data(), frames.left.size() * sizeof (float)));
    ASSERT_EQ (0, std::memcmp (frames.right.data(), runs.right.data(), frames.right.size() * sizeof (float)));

    // Past the bad frames (and the loud one's ringing) the output is finite
    // and still carries the tones.
    double energy = 0.0;
    for (size_t i = 12000; i < runs.left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (runs.left[i]) && std::isfinite (runs.right[i])) << "frame " << i;
        energy += (double) runs.left[i] * runs.left[i] + (double) runs.right[i] * runs.right[i];
    }
    EXPECT_GT (energy / (double) (runs.left.size() - 12000), 0.01);
}
