#include "Bench.h"
#include "BenchEngine.h"

#include "effects/FxRack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// What the rack's knob smoothing costs each module type at 8x oversampling of
// 44.1 kHz. Two copies of the module, warmed up alike, run the same noise and
// the same knob pattern: one takes its knob values directly ("before"), the
// other through a slot's knob smoother ("after": retargeted every 128-sample
// host block, run every frame as the rack runs it). Three knob patterns: knobs
// that stay put; p1 automated by the host, a sweep over the whole range every
// two seconds moving a little every block; and p1 jumping between 2 and 8
// every 100 ms, which glides in the largest steps the smoother takes. A
// module re-derives what a step of a glide changes (the resonator banks at
// their control pace); that is part of what the figures count.
//
// The machine is shared, so the two copies take turns block by block (in
// A B B A order) and each block's thread CPU time goes to its own copy: a
// load that comes and goes weighs on both alike. The copies swap roles half
// way through each round, so that where each one's buffers happen to lie in
// memory favours neither role. The figure is the median over rounds of the
// extra time the smoothed role took.

namespace
{
constexpr double benchRate = 44100.0 * 8.0;
constexpr int hostBlockFrames = 128 * 8;
constexpr int blocksPerRound = 160; // 0.46 s of audio per copy
constexpr int rounds = 11;

enum class Pattern
{
    still,
    automated,
    jumping
};

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

float p1At (Pattern pattern, long frame)
{
    const double seconds = (double) frame / benchRate;
    switch (pattern)
    {
        case Pattern::still: break;
        case Pattern::automated:
        {
            const double phase = std::fmod (seconds, 2.0); // up in one second, down in the next
            return (float) (10.0 * (phase < 1.0 ? phase : 2.0 - phase));
        }
        case Pattern::jumping: return ((int) (seconds * 10.0) % 2) == 0 ? 2.0f : 8.0f;
    }
    return 5.0f;
}

// The same input for both copies: noise drawn from the block's own seed.
void fillInput (std::vector<float>& input, long block)
{
    FxRandom noise { 12345u + 7919u * (uint32_t) block };
    for (auto& x : input)
        x = 0.5f * (tyvbench::unitNoise (noise) - 0.5f);
}

template <typename Module>
struct Copy
{
    std::unique_ptr<Module> module = std::make_unique<Module>();
    FxKnobSmoother smoother;
    float knobs[5] { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f };
    double seconds = 0.0;
    float sink = 0.0f;

    Copy()
    {
        module->prepare (benchRate);
        // Half a second of warm-up, so that no block times a module whose
        // buffers and grains are still empty (and cheap).
        std::vector<float> input ((size_t) hostBlockFrames);
        for (long b = 0; b < (long) (0.5 * benchRate) / hostBlockFrames; ++b)
        {
            fillInput (input, -1 - b);
            for (float x : input)
            {
                float l = x, r = -x;
                module->process (l, r, knobs);
            }
        }
    }

    template <int Type>
    void runBlock (bool smoothed, Pattern pattern, long block, const std::vector<float>& input)
    {
        knobs[0] = p1At (pattern, block * hostBlockFrames);
        const double start = threadSeconds();
        if (smoothed)
        {
            smoother.retarget (knobs, Type, fxSwitchKnobs[(size_t) Type], benchRate);
            auto& m = *module;
            const auto process = [&m] (float& l, float& r, const float* values) { m.process (l, r, values); };
            for (float x : input)
            {
                float l = x, r = -x;
                smoother.run (l, r, process);
                sink += l + r;
            }
        }
        else
        {
            for (float x : input)
            {
                float l = x, r = -x;
                module->process (l, r, knobs);
                sink += l + r;
            }
        }
        seconds += threadSeconds() - start;
    }
};

std::string caseName (int type)
{
    return "fx-knob-smoothing/8x/" + std::to_string (type) + " " + fxTypeName (type);
}

template <int Type>
void benchType()
{
    using Module = typename FxModuleOf<Type>::type;
    const std::string name = caseName (Type);
    const double framesPerRound = (double) blocksPerRound * hostBlockFrames;
    std::vector<float> input ((size_t) hostBlockFrames);

    for (const auto pattern : { Pattern::still, Pattern::automated, Pattern::jumping })
    {
        Copy<Module> first, second;
        std::vector<double> extra, beforeNs, afterNs;
        long block = 0;
        for (int round = 0; round < rounds; ++round)
        {
            double directSeconds = 0.0, smoothedSeconds = 0.0;
            for (int b = 0; b < blocksPerRound; ++b, ++block)
            {
                const bool swapped = b >= blocksPerRound / 2;
                auto& direct = swapped ? second : first;
                auto& smoothed = swapped ? first : second;
                direct.seconds = smoothed.seconds = 0.0;
                fillInput (input, block);
                const bool smoothedFirst = (b % 2) == 1;
                (smoothedFirst ? smoothed : direct).template runBlock<Type> (smoothedFirst, pattern, block, input);
                (smoothedFirst ? direct : smoothed).template runBlock<Type> (! smoothedFirst, pattern, block, input);
                directSeconds += direct.seconds;
                smoothedSeconds += smoothed.seconds;
            }
            extra.push_back ((smoothedSeconds / directSeconds - 1.0) * 100.0);
            beforeNs.push_back (directSeconds / framesPerRound * 1.0e9);
            afterNs.push_back (smoothedSeconds / framesPerRound * 1.0e9);
        }
        if (first.sink + second.sink == 12345.678f) // keeps the output alive
            std::printf ("%f\n", (double) first.sink);

        const auto median = [] (std::vector<double> v) {
            std::nth_element (v.begin(), v.begin() + (ptrdiff_t) (v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        const char* label = pattern == Pattern::still ? "still" : (pattern == Pattern::automated ? "automated" : "jumping");
        char unit[96];
        std::snprintf (unit, sizeof (unit), "%% (%.1f ns before, %.1f ns after, per frame)", median (beforeNs), median (afterNs));
        tyvbench::report (name, label, median (extra), unit);
    }
}

// One case per type ("fx-knob-smoothing/8x/10 MI RINGS"), so that one module
// can be measured alone: tyvessa_bench "fx-knob-smoothing/8x/10 ".
const bool registered = [] {
    for (int type = 0; type < numFxTypes; ++type)
        if (type != fxTypeEmpty)
            tyvbench::Register (caseName (type), [type] {
                tyvbench::forFxType (type, [] (auto t) { benchType<decltype (t)::value>(); });
            });
    return true;
}();
} // namespace
