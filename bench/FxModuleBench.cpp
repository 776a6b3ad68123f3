#include "Bench.h"
#include "BenchEngine.h"

#include "effects/FxTypes.h"
#include "effects/modules/AllModules.h"

#include <cstdio>
#include <memory>
#include <string>

// Cost of every FX module type at 8x oversampling of 44.1 kHz, the rack's
// most expensive setting: one frame per call, as the rack drives them.

namespace
{
constexpr double benchRate = 44100.0 * 8.0;

template <int Type>
void benchModule()
{
    using Module = typename FxModuleOf<Type>::type;
    auto module = std::make_unique<Module>();
    module->prepare (benchRate);

    // Default knobs, with a slow wobble on p1 so that modules caching
    // coefficients also pay for knob movement now and then.
    float knobs[5] { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f };
    FxRandom noise { 12345u };
    const int frames = (int) benchRate; // one second of audio
    float sink = 0.0f;

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
    {
        if ((i & 4095) == 0)
            knobs[0] = 4.0f + (float) ((i >> 12) % 3);
        const float x = 0.5f * (tyvbench::unitNoise (noise) - 0.5f);
        float l = x, r = -x;
        module->process (l, r, knobs);
        sink += l + r;
    }
    const double seconds = tyvbench::secondsSince (start);

    // One second of audio was rendered, so the seconds taken are the share
    // of one core that one slot of this type costs at 8x.
    const std::string name = "fx-module/8x/" + std::to_string (Type) + " " + fxTypeName (Type);
    char unit[64];
    std::snprintf (unit, sizeof (unit), "ns  (%.2f %% of real time)", seconds * 100.0);
    tyvbench::report (name, "time per frame", seconds / frames * 1.0e9, unit);
    if (sink == 12345.678f) // keeps the output alive
        std::printf ("%f\n", sink);
}

} // namespace

TYV_BENCH ("fx-module/8x")
{
    for (int type = 0; type < numFxTypes; ++type)
        if (type != fxTypeEmpty)
            tyvbench::forFxType (type, [] (auto t) { benchModule<decltype (t)::value>(); });
}
