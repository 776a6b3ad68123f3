/*
 * Each named type is rendered twice, once per rate, by a fresh module working in place on half a
 * second of seeded noise and sine tones. The two output buffers are then folded into one 64-bit
 * hash, left before right. Input, knob sets and run lengths all follow from constants, so a
 * changed hash points to changed arithmetic. Nothing is compared here; the printed lines of two
 * runs have to be set side by side.
 */
#include "Bench.h"
#include "BenchEngine.h"

#include "effects/FxModule.h"
#include "effects/FxTypes.h"
#include "effects/modules/AllModules.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

// A print of what each named module type renders (BENCH_FX_TYPES), so that
// two builds can be checked to give the same bits: at 1x and 8x, in runs of
// odd lengths and frame by frame, across knob moves, a clear, silence and a
// few frames that are not numbers or are out of all proportion.

namespace
{
uint64_t mixIn (uint64_t hash, const float* x, size_t n)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (x);
    // FNV-1a over the raw bytes rather than the float values, so even 0.0 and -0.0 hash
    // differently.
    for (size_t i = 0; i < n * sizeof (float); ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

template <int Type>
uint64_t renderPrint (double rate)
{
    using Module = typename FxModuleOf<Type>::type;
    auto module = std::make_unique<Module>();
    module->prepare (rate);
    const int frames = (int) (0.5 * rate);
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    FxRandom noise { 777u };
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const bool sounding = i < frames * 3 / 5;
        const float a = (float) (noise.next() >> 8) / 16777216.0f - 0.5f;
        left[(size_t) i] = sounding ? 0.4f * a + 0.4f * (float) std::sin (2.0 * M_PI * 190.0 * t) : 0.0f;
        right[(size_t) i] = sounding ? -0.3f * a + 0.5f * (float) std::sin (2.0 * M_PI * 297.0 * t) : 0.0f;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float bad[][2] = { { nan, 0.1f }, { inf, -inf }, { 2.0e30f, -1.0e30f }, { 0.3f, nan } };
    for (int k = 0; k < 4; ++k)
    {
        // At 1x, with 22050 frames, these land on 2205, 4655, 7105 and 9555, all before the input
        // falls silent at 13230, so the recovery is part of the hash.
        left[(size_t) (frames / 10 + k * frames / 9)] = bad[k][0];
        right[(size_t) (frames / 10 + k * frames / 9)] = bad[k][1];
    }

    const float knobSets[][5] = { { 5, 5, 5, 5, 6 }, { 2, 8, 3, 8, 10 }, { 9.5f, 1, 8, 2, 4 }, { 0.5f, 9.5f, 6, 7, 8 },
                                  { 7, 3, 1, 10, 7 } };
    int run = 0;
    for (int i = 0; i < frames;)
    {
        // Each run that starts within 300 frames of the seven-eighths point gets a reset first, so
        // short runs there can cause several.
        if (i >= frames * 7 / 8 && i - 300 < frames * 7 / 8)
            module->reset();
        // Chosen once per run: at 1x the set changes every 4410 frames, and a run that straddles
        // the boundary finishes on the old knobs.
        const float* knobs = knobSets[(i * 5) / frames];
        // Lengths go 1, 38, 75, 112, 1 and so on, never above 311; the outer min keeps the last
        // run inside the buffers.
        const int n = std::min (frames - i, run % 5 == 4 ? 1 : 1 + (run * 37) % 311);
        if (run % 7 == 3)
            for (int f = 0; f < n; ++f)
                module->process (left[(size_t) (i + f)], right[(size_t) (i + f)], knobs);
        else
            fxProcessFrames (*module, left.data() + i, right.data() + i, n, knobs);
        i += n;
        ++run;
    }
    uint64_t hash = 1469598103934665603ull;
    hash = mixIn (hash, left.data(), left.size());
    return mixIn (hash, right.data(), right.size());
}
} // namespace

TYV_BENCH ("fx-render-print")
{
    // There is no fallback to all types here: an empty list prints nothing.
    std::vector<int> types = tyvbench::namedFxTypes();
    for (int type : types)
        for (double rate : { 44100.0, 44100.0 * 8.0 })
            tyvbench::forFxType (type, [rate, type] (auto t) {
                const uint64_t print = renderPrint<decltype (t)::value> (rate);
                std::printf ("fx-render-print %2d %-24s %6.0f Hz  %016llx\n", type, fxTypeName (type), rate,
                             (unsigned long long) print);
            });
}
