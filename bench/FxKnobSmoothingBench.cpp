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
// host block, then run over the block in runs between knob steps, as the rack
// runs it). Three knob patterns: knobs that stay put; p1 automated by the
// host, a sweep over the whole range every two seconds moving a little every
// block; and p1 jumping between 2 and 8 every 100 ms, which glides in the
// largest steps the smoother takes. A module re-derives what a step of a
// glide changes (the resonator banks at their control pace); that is part of
// what the figures count.
//
// The machine is shared, and a block's thread CPU time there carries the
// load's noise, which only ever adds. So each pattern plays the same blocks
// (the same input, the same knob moves, on freshly prepared copies) in
// several passes, the two copies taking turns block by block (in A B B A
// order) and swapping roles from one pass to the next so that where each
// one's buffers happen to lie in memory favours neither role. Each block
// counts with its fastest time over the passes, per role; the figure is the
// extra time the smoothed role's blocks took, summed. A block that costs
// more every time (a glide's steps) still counts in full.

namespace
{
constexpr double benchRate = 44100.0 * 8.0;
constexpr int hostBlockFrames = 128 * 8;
constexpr int blocksPerPass = 258; // 0.75 s of audio per copy: seven jumps
constexpr int passes = 7;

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
    std::vector<float> left = std::vector<float> ((size_t) hostBlockFrames);
    std::vector<float> right = std::vector<float> ((size_t) hostBlockFrames);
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
            take (input);
            fxProcessFrames (*module, left.data(), right.data(), hostBlockFrames, knobs);
        }
    }

    void take (const std::vector<float>& input)
    {
        for (size_t i = 0; i < input.size(); ++i)
        {
            left[i] = input[i];
            right[i] = -input[i];
        }
    }

    template <int Type>
    void runBlock (bool smoothed, Pattern pattern, long block, const std::vector<float>& input)
    {
        knobs[0] = p1At (pattern, block * hostBlockFrames);
        take (input);
        const double start = threadSeconds();
        if (smoothed)
        {
            smoother.retarget (knobs, Type, fxSwitchKnobs[(size_t) Type], benchRate);
            auto& m = *module;
            smoother.run (left.data(), right.data(), hostBlockFrames,
                          [&m] (float* l, float* r, int count, const float* values) { fxProcessFrames (m, l, r, count, values); });
        }
        else
        {
            fxProcessFrames (*module, left.data(), right.data(), hostBlockFrames, knobs);
        }
        seconds += threadSeconds() - start;
        for (int i = 0; i < hostBlockFrames; ++i)
            sink += left[(size_t) i] + right[(size_t) i];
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
    const double framesPerPass = (double) blocksPerPass * hostBlockFrames;
    std::vector<float> input ((size_t) hostBlockFrames);

    for (const auto pattern : { Pattern::still, Pattern::automated, Pattern::jumping })
    {
        // Each block's fastest time over the passes, per role.
        std::vector<double> directBest ((size_t) blocksPerPass, 1.0e9), smoothedBest ((size_t) blocksPerPass, 1.0e9);
        float sink = 0.0f;
        for (int pass = 0; pass < passes; ++pass)
        {
            Copy<Module> first, second;
            auto& direct = (pass % 2) == 0 ? first : second;
            auto& smoothed = (pass % 2) == 0 ? second : first;
            for (int b = 0; b < blocksPerPass; ++b)
            {
                direct.seconds = smoothed.seconds = 0.0;
                fillInput (input, b);
                const bool smoothedFirst = (b % 2) == 1;
                (smoothedFirst ? smoothed : direct).template runBlock<Type> (smoothedFirst, pattern, b, input);
                (smoothedFirst ? direct : smoothed).template runBlock<Type> (! smoothedFirst, pattern, b, input);
                directBest[(size_t) b] = std::min (directBest[(size_t) b], direct.seconds);
                smoothedBest[(size_t) b] = std::min (smoothedBest[(size_t) b], smoothed.seconds);
            }
            sink += first.sink + second.sink;
        }
        if (sink == 12345.678f) // keeps the output alive
            std::printf ("%f\n", (double) sink);

        double directSeconds = 0.0, smoothedSeconds = 0.0;
        for (int b = 0; b < blocksPerPass; ++b)
        {
            directSeconds += directBest[(size_t) b];
            smoothedSeconds += smoothedBest[(size_t) b];
        }
        const char* label = pattern == Pattern::still ? "still" : (pattern == Pattern::automated ? "automated" : "jumping");
        char unit[96];
        std::snprintf (unit, sizeof (unit), "%% (%.1f ns before, %.1f ns after, per frame)",
                       directSeconds / framesPerPass * 1.0e9, smoothedSeconds / framesPerPass * 1.0e9);
        tyvbench::report (name, label, (smoothedSeconds / directSeconds - 1.0) * 100.0, unit);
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
