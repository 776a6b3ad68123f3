#include "Bench.h"
#include "BenchEngine.h"

#include "effects/FxModule.h"
#include "effects/FxTypes.h"
#include "effects/modules/AllModules.h"

#include <cstdio>
#include <memory>
#include <string>

// The grain-cloud modules at 8x of 44.1 kHz as the rack plays them: runs of
// 256 frames on held knobs (the defaults, wet at 6), one second of noise.
// The freeze is timed twice: frozen from the start, as a slot that comes up
// with FREEZE at 5 is, and frozen over a second it recorded first.

namespace
{
constexpr double runsRate = 44100.0 * 8.0;
constexpr int runFrames = 256;

template <typename Module>
void renderRuns (Module& module, const float* knobs, int frames, FxRandom& noise, float& sink)
{
    float left[runFrames], right[runFrames];
    for (int start = 0; start < frames; start += runFrames)
    {
        const int n = std::min (runFrames, frames - start);
        for (int i = 0; i < n; ++i)
        {
            const float x = 0.5f * (tyvbench::unitNoise (noise) - 0.5f);
            left[i] = x;
            right[i] = -0.7f * x;
        }
        fxProcessFrames (module, left, right, n, knobs);
        sink += left[n - 1] + right[n - 1];
    }
}

template <int Type>
void benchRuns (const char* label, bool recordFirst)
{
    using Module = typename FxModuleOf<Type>::type;
    auto module = std::make_unique<Module>();
    module->prepare (runsRate);
    const float held[5] { 5.0f, 5.0f, 5.0f, 5.0f, 6.0f };
    FxRandom noise { 2468u };
    float sink = 0.0f;
    if (recordFirst)
    {
        const float recording[5] { 0.0f, 5.0f, 5.0f, 5.0f, 6.0f };
        renderRuns (*module, recording, (int) runsRate, noise, sink);
    }

    const int frames = (int) runsRate;
    const double start = tyvbench::threadSeconds();
    renderRuns (*module, held, frames, noise, sink);
    const double seconds = tyvbench::threadSeconds() - start;

    const std::string name = std::string ("fx-runs/8x/") + std::to_string (Type) + " " + fxTypeName (Type) + label;
    char unit[64];
    std::snprintf (unit, sizeof (unit), "ns  (%.2f %% of real time)", seconds * 100.0);
    tyvbench::report (name, "time per frame", seconds / frames * 1.0e9, unit);
    if (sink == 12345.678f)
        std::printf ("%f\n", (double) sink);
}
} // namespace

TYV_BENCH ("fx-runs/8x/7")
{
    benchRuns<7> ("", false);
}

TYV_BENCH ("fx-runs/8x/36")
{
    benchRuns<36> ("", false);
}

TYV_BENCH ("fx-runs/8x/39")
{
    benchRuns<39> ("", false);
}

TYV_BENCH ("fx-runs/8x/39-recorded")
{
    benchRuns<39> (" recorded, then frozen", true);
}
