#include "Bench.h"
#include "BenchEngine.h"

#include "effects/FxModule.h"
#include "effects/FxTypes.h"
#include "effects/modules/AllModules.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

// Single rack modules at 8x of 44.1 kHz as the rack plays them: runs of 256
// frames on held knobs (all at 5, wet at 6, as the full-stack case sets
// them), one second of input. One case per type, so that a profile can take
// one alone ("fx-runs/8x/35$"). The resonators hear a chord with a little
// noise, the grain modules plain noise. The freeze is timed twice: frozen
// from the start, as a slot that comes up with FREEZE at 5 is, and frozen
// over a second it recorded first.

namespace
{
constexpr double runsRate = 44100.0 * 8.0;
constexpr int runFrames = 256;

enum class Input
{
    noise,
    chord
};

template <typename Module>
void renderRuns (Module& module, const float* knobs, int first, int frames, Input input, FxRandom& noise,
                 float& sink)
{
    float left[runFrames], right[runFrames];
    for (int start = 0; start < frames; start += runFrames)
    {
        const int n = std::min (runFrames, frames - start);
        for (int i = 0; i < n; ++i)
        {
            if (input == Input::noise)
            {
                const float x = 0.5f * (tyvbench::unitNoise (noise) - 0.5f);
                left[i] = x;
                right[i] = -0.7f * x;
                continue;
            }
            const double t = (first + start + i) / runsRate;
            const float chord = (float) (0.2 * std::sin (2.0 * M_PI * 220.0 * t)
                                         + 0.15 * std::sin (2.0 * M_PI * 277.2 * t)
                                         + 0.15 * std::sin (2.0 * M_PI * 329.6 * t));
            left[i] = chord + 0.02f * tyvbench::bipolarNoise (noise);
            right[i] = chord + 0.02f * tyvbench::bipolarNoise (noise);
        }
        fxProcessFrames (module, left, right, n, knobs);
        sink += left[n - 1] + right[n - 1];
    }
}

template <int Type>
void benchRuns (Input input, const char* label = "", bool recordFirst = false)
{
    using Module = typename FxModuleOf<Type>::type;
    auto module = std::make_unique<Module>();
    module->prepare (runsRate);
    const float held[5] { 5.0f, 5.0f, 5.0f, 5.0f, 6.0f };
    FxRandom noise { 2468u };
    float sink = 0.0f;
    const int frames = (int) runsRate; // one second of audio
    if (recordFirst)
    {
        const float recording[5] { 0.0f, 5.0f, 5.0f, 5.0f, 6.0f };
        renderRuns (*module, recording, 0, frames, input, noise, sink);
    }

    const double start = tyvbench::threadSeconds();
    renderRuns (*module, held, recordFirst ? frames : 0, frames, input, noise, sink);
    const double seconds = tyvbench::threadSeconds() - start;

    const std::string name = std::string ("fx-runs/8x/") + std::to_string (Type) + " " + fxTypeName (Type) + label;
    char unit[64];
    std::snprintf (unit, sizeof (unit), "ns  (%.2f %% of real time)", seconds * 100.0);
    tyvbench::report (name, "time per frame", seconds / frames * 1.0e9, unit);
    if (sink == 12345.678f) // keeps the output alive
        std::printf ("%f\n", (double) sink);
}
} // namespace

TYV_BENCH ("fx-runs/8x/3") { benchRuns<3> (Input::chord); }
TYV_BENCH ("fx-runs/8x/35") { benchRuns<35> (Input::chord); }
TYV_BENCH ("fx-runs/8x/28") { benchRuns<28> (Input::chord); }
TYV_BENCH ("fx-runs/8x/42") { benchRuns<42> (Input::chord); }
TYV_BENCH ("fx-runs/8x/26") { benchRuns<26> (Input::chord); }
TYV_BENCH ("fx-runs/8x/32") { benchRuns<32> (Input::chord); }
TYV_BENCH ("fx-runs/8x/7") { benchRuns<7> (Input::noise); }
TYV_BENCH ("fx-runs/8x/23") { benchRuns<23> (Input::noise); }
TYV_BENCH ("fx-runs/8x/36") { benchRuns<36> (Input::noise); }
TYV_BENCH ("fx-runs/8x/39") { benchRuns<39> (Input::noise); }
TYV_BENCH ("fx-runs/8x/39-recorded") { benchRuns<39> (Input::noise, " recorded, then frozen", true); }

// The rest of the program-change case's heavy modules.
TYV_BENCH ("fx-runs/8x/6") { benchRuns<6> (Input::chord); }
TYV_BENCH ("fx-runs/8x/8") { benchRuns<8> (Input::chord); }
TYV_BENCH ("fx-runs/8x/22") { benchRuns<22> (Input::chord); }
TYV_BENCH ("fx-runs/8x/37") { benchRuns<37> (Input::noise); }
TYV_BENCH ("fx-runs/8x/40") { benchRuns<40> (Input::chord); }
TYV_BENCH ("fx-runs/8x/4") { benchRuns<4> (Input::chord); }
TYV_BENCH ("fx-runs/8x/11") { benchRuns<11> (Input::chord); }
TYV_BENCH ("fx-runs/8x/17") { benchRuns<17> (Input::chord); }
TYV_BENCH ("fx-runs/8x/8") { benchRuns<8> (Input::chord); }
TYV_BENCH ("fx-runs/8x/18") { benchRuns<18> (Input::chord); }
TYV_BENCH ("fx-runs/8x/1") { benchRuns<1> (Input::chord); }
TYV_BENCH ("fx-runs/8x/31") { benchRuns<31> (Input::chord); }
