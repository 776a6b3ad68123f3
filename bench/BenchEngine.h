#pragma once

#include "effects/FxModule.h"
#include "effects/FxRack.h"
#include "effects/FxTypes.h"
#include "effects/modules/AllModules.h"
#include "Bench.h"
#include "engine/TyvAudioProcessor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include <memory>

// Set-up shared by the benches that drive the processor or the FX modules.
namespace tyvbench
{
// Sets a parameter as a host would. An unknown id is a mistake in the bench
// itself: it would time a set-up other than the one it names, so it stops.
inline void setParameter (TyvAudioProcessor& processor, const std::string& id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    if (p == nullptr)
    {
        std::fprintf (stderr, "bench: no parameter \"%s\"\n", id.c_str());
        std::exit (1);
    }
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// "FX_SLOT_<slot>_<name>"; slots count from 0.
inline std::string fxSlotParameterId (int slot, const char* name)
{
    return "FX_SLOT_" + std::to_string (slot) + "_" + name;
}

// Tape delay, plate reverb, looper, crystal grains, reverse warp, tape scrub:
// the modules with the longest buffers.
constexpr int heavyRackTypes[numFxRackSlots] { 6, 8, 22, 36, 37, 40 };

// The rack on at 8x with the heavy modules in all six slots, each switched
// on; perSlot (slot) sets anything else a slot needs.
template <typename PerSlot>
void setUpHeavyRack (TyvAudioProcessor& processor, PerSlot&& perSlot)
{
    setParameter (processor, "OVERSAMPLING", 3.0f);
    setParameter (processor, "FX_RACK_ON", 1.0f);
    for (int n = 0; n < numFxRackSlots; ++n)
    {
        setParameter (processor, fxSlotParameterId (n, "TYPE"), (float) heavyRackTypes[n]);
        setParameter (processor, fxSlotParameterId (n, "ON"), 1.0f);
        perSlot (n);
    }
}

using ::forFxType;

// Seconds one slot of a module type takes for a second of audio at 8x of
// 44.1 kHz (one frame per call, as the rack drives them), timed over a
// share of a second.
template <int Type>
double fxModuleCost (double shareOfSecond)
{
    using Module = typename FxModuleOf<Type>::type;
    constexpr double rate = 44100.0 * 8.0;
    auto module = std::make_unique<Module>();
    module->prepare (rate);
    float knobs[5] { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f };
    FxRandom noise { 12345u };
    const int frames = (int) (rate * shareOfSecond);
    volatile float sink = 0.0f;
    const double start = threadSeconds();
    for (int i = 0; i < frames; ++i)
    {
        const float x = 0.5f * ((float) (noise.next() >> 8) / 16777216.0f - 0.5f);
        float l = x, r = -x;
        module->process (l, r, knobs);
        sink = sink + l;
    }
    return (threadSeconds() - start) / shareOfSecond;
}

// The `count` module types that cost the most, dearest first.
inline std::vector<int> dearestFxTypes (int count)
{
    std::vector<std::pair<double, int>> costs;
    for (int type = 0; type < numFxTypes; ++type)
        if (type != fxTypeEmpty)
            forFxType (type, [&costs, type] (auto t) { costs.push_back ({ fxModuleCost<decltype (t)::value> (0.1), type }); });
    std::sort (costs.begin(), costs.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<int> types;
    for (int i = 0; i < count && i < (int) costs.size(); ++i)
        types.push_back (costs[(size_t) i].second);
    return types;
}

// Noise from the modules' own generator: uniform in 0 .. 1, and white in -1 .. 1.
inline float unitNoise (FxRandom& random) noexcept
{
    return (float) (random.next() >> 8) / 16777216.0f;
}

inline float bipolarNoise (FxRandom& random) noexcept
{
    return 2.0f * unitNoise (random) - 1.0f;
}
} // namespace tyvbench
