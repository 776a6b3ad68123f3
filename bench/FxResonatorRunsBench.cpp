#include "Bench.h"
#include "BenchEngine.h"

#include "effects/FxTypes.h"
#include "effects/modules/AllModules.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The chord engine, the phaser and the modal synthesizer at 8x of 44.1 kHz,
// driven as the full-stack case's rack drives them: the knobs it sets (all
// at 5, MIX at 6) held, a chord with a little noise for input, and the
// frames handed over in runs of a rack chunk. One case per type, so that a
// profile can take one alone ("fx-runs/8x/35$").
namespace
{
constexpr double benchRate = 44100.0 * 8.0;
constexpr int runFrames = 256;

template <int Type>
void benchRuns()
{
    using Module = typename FxModuleOf<Type>::type;
    auto module = std::make_unique<Module>();
    module->prepare (benchRate);
    const float knobs[5] { 5.0f, 5.0f, 5.0f, 5.0f, 6.0f };

    const int frames = (int) benchRate; // one second of audio
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    FxRandom noise { 4242u };
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / benchRate;
        const float chord = (float) (0.2 * std::sin (2.0 * M_PI * 220.0 * t) + 0.15 * std::sin (2.0 * M_PI * 277.2 * t)
                                     + 0.15 * std::sin (2.0 * M_PI * 329.6 * t));
        left[(size_t) i] = chord + 0.02f * tyvbench::bipolarNoise (noise);
        right[(size_t) i] = chord + 0.02f * tyvbench::bipolarNoise (noise);
    }

    const double start = tyvbench::threadSeconds();
    for (int i = 0; i < frames; i += runFrames)
        fxProcessFrames (*module, left.data() + i, right.data() + i, std::min (runFrames, frames - i), knobs);
    const double seconds = tyvbench::threadSeconds() - start;

    float sink = 0.0f;
    for (int i = 0; i < frames; i += 997)
        sink += left[(size_t) i] + right[(size_t) i];

    const std::string name = "fx-runs/8x/" + std::to_string (Type) + " " + fxTypeName (Type);
    char unit[64];
    std::snprintf (unit, sizeof (unit), "ns  (%.2f %% of real time)", seconds * 100.0);
    tyvbench::report (name, "time per frame", seconds / frames * 1.0e9, unit);
    if (sink == 12345.678f) // keeps the output alive
        std::printf ("%f\n", (double) sink);
}
} // namespace

TYV_BENCH ("fx-runs/8x/3") { benchRuns<3>(); }
TYV_BENCH ("fx-runs/8x/35") { benchRuns<35>(); }
TYV_BENCH ("fx-runs/8x/42") { benchRuns<42>(); }
