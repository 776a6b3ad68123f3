#include "Bench.h"
#include "BenchEngine.h"

#include "effects/FxTypes.h"
#include "effects/modules/AllModules.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The grain modules at 8x oversampling of a 44.1 kHz host: the worst time of
// a reset followed by a block (a reset must stay cheap even with seconds of
// buffer at the oversampled rate). Their cost per frame is in fx-module/8x.
namespace
{
constexpr double hostRate = 44100.0;
constexpr int factor = 8;
constexpr double rackRate = hostRate * factor;
constexpr int hostBlock = 128;
constexpr int rackBlock = hostBlock * factor;

template <int Type>
void worstResetAndBlock()
{
    using Module = typename FxModuleOf<Type>::type;
    auto module = std::make_unique<Module>();
    module->prepare (rackRate);
    const float knobs[5] { 6.0f, 8.0f, 6.0f, 7.0f, 7.0f };
    FxRandom noise { 2463534242u };
    float sink = 0.0f;

    const auto block = [&] {
        for (int i = 0; i < rackBlock; ++i)
        {
            float l = 0.3f * tyvbench::bipolarNoise (noise), r = 0.3f * tyvbench::bipolarNoise (noise);
            module->process (l, r, knobs);
            sink += l;
        }
    };

    // Fill the buffers first, so that a reset has seconds of audio to forget.
    for (int b = 0; b < (int) (3.0 * rackRate) / rackBlock; ++b)
        block();

    double worstWithReset = 0.0, worstPlain = 0.0, totalWithReset = 0.0;
    constexpr int rounds = 200;
    for (int round = 0; round < rounds; ++round)
    {
        auto start = std::chrono::steady_clock::now();
        block();
        worstPlain = std::max (worstPlain, tyvbench::secondsSince (start));

        start = std::chrono::steady_clock::now();
        module->reset();
        block();
        const double withReset = tyvbench::secondsSince (start);
        worstWithReset = std::max (worstWithReset, withReset);
        totalWithReset += withReset;

        for (int b = 0; b < 20; ++b)
            block();
    }

    const std::string name = std::string ("fx-grain-reset/") + std::to_string (Type) + " " + fxTypeName (Type);
    tyvbench::report (name, "worst block, no reset", worstPlain * 1.0e6, "us");
    tyvbench::report (name, "worst reset + block", worstWithReset * 1.0e6, "us");
    tyvbench::report (name, "mean reset + block", totalWithReset / rounds * 1.0e6, "us");
    tyvbench::report (name, "host block budget (128 at 44.1k)", hostBlock / hostRate * 1.0e6, "us");
    if (sink == 12345.0f)
        std::printf ("%f\n", (double) sink);
}

template <int... Types>
void eachReset()
{
    (worstResetAndBlock<Types>(), ...);
}
} // namespace

TYV_BENCH ("fx-modules/grain-reset-8x")
{
    eachReset<7, 23, 36, 38, 41, 37, 39, 40>();
}
