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
#include <sstream>

// Set-up shared by the benches that drive the processor or the FX modules.
namespace tyvbench
{
// Readies a processor as a host would before the first block: its rate and
// block size, prepareToPlay, and the engine timer's first tick (which hands
// the rack its modules).
inline void prepareAsHost (TyvAudioProcessor& processor, double rate, int block)
{
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    processor.timerCallback();
}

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

// The rack module types named in BENCH_FX_TYPES (numbers apart by spaces),
// leaving out the empty slot and numbers that name no type.
inline std::vector<int> namedFxTypes()
{
    std::vector<int> types;
    if (const char* named = std::getenv ("BENCH_FX_TYPES"))
    {
        std::istringstream in (named);
        for (int type; in >> type;)
            if (type >= 0 && type < numFxTypes && type != fxTypeEmpty)
                types.push_back (type);
    }
    return types;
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
// 44.1 kHz, driven as the rack drives it: a rack of its own with the module
// in one serial slot, on default knobs (mix at 6, as the rack cases set it),
// processing host blocks of 128 samples up-sampled to 1024 frames. So a
// module that works through runs of frames is timed that way, and the chain's
// own share (copies, soft clip, knob smoothing) is timed with it. A second of
// audio plays first, untimed, so that a module is timed in its steady state
// (slices and grains that start a third of a second in, full lines) rather
// than while it still fills. The least of a few tries: what is left is the
// module's own cost, not the moments the core was busy elsewhere. A type of
// -1 times the chain with its slot empty.
inline double rackSlotCost (int type, double shareOfSecond, int tries = 3)
{
    constexpr double rate = 44100.0 * 8.0;
    constexpr int frames = 1024;

    auto rack = std::make_unique<FxRack>();
    rack->on = true;
    rack->softClip = true;
    rack->sampleRate = rate;
    auto& slot = rack->slots[0];
    slot.on = type >= 0;
    slot.type = type >= 0 ? type : fxTypeEmpty;
    slot.params[4] = 6.0f;
    if (type >= 0)
    {
        rack->prepareSlotModule (0, type, rate);
        rack->resetSlotModule (0, type);
    }
    rack->preparedType[0] = slot.type;

    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    FxRandom noise { 12345u };
    volatile float sink = 0.0f;
    const auto playBlock = [&] {
        for (int i = 0; i < frames; ++i)
        {
            const float x = 0.5f * ((float) (noise.next() >> 8) / 16777216.0f - 0.5f);
            left[(size_t) i] = x;
            right[(size_t) i] = -x;
        }
        const double start = threadSeconds();
        rack->processSamples (left.data(), right.data(), frames);
        sink = sink + left[0];
        return threadSeconds() - start;
    };

    for (int b = 0; b < (int) rate / frames; ++b)
        playBlock();

    const int blocks = std::max (1, (int) (rate * shareOfSecond) / frames);
    double best = 1.0e9;
    for (int t = 0; t < tries; ++t)
    {
        double seconds = 0.0;
        for (int b = 0; b < blocks; ++b)
            seconds += playBlock();
        best = std::min (best, seconds / ((double) (blocks * frames) / rate));
    }
    return best;
}

// A module type's cost beside the others, as rackSlotCost times it.
struct FxTypeCost
{
    int type = 0;
    double seconds = 0.0; // per second of audio, the empty chain's share taken off
};

// Every module type (the empty slot left out), dearest first.
inline std::vector<FxTypeCost> rankFxTypes (double shareOfSecond)
{
    const double chain = rackSlotCost (-1, shareOfSecond);
    std::vector<FxTypeCost> costs;
    for (int type = 0; type < numFxTypes; ++type)
        if (type != fxTypeEmpty)
            costs.push_back ({ type, rackSlotCost (type, shareOfSecond) - chain });
    std::stable_sort (costs.begin(), costs.end(), [] (const auto& a, const auto& b) { return a.seconds > b.seconds; });
    return costs;
}

// The `count` module types that cost the most, dearest first. With `print`
// set, every type's figure is printed under `caseName`, so that a run shows
// why these were chosen.
inline std::vector<int> dearestFxTypes (int count, const char* caseName = nullptr)
{
    // BENCH_FX_TYPES="35 8 3 ..." names the types instead, so that two builds
    // can be compared on the same rack whatever each one would rank dearest.
    if (std::vector<int> named = namedFxTypes(); ! named.empty())
    {
        named.resize (std::min (named.size(), (size_t) std::max (count, 0)));
        return named;
    }

    const auto costs = rankFxTypes (0.05);
    std::vector<int> types;
    for (size_t i = 0; i < costs.size(); ++i)
    {
        if ((int) i < count)
            types.push_back (costs[i].type);
        if (caseName != nullptr)
        {
            char label[64];
            std::snprintf (label, sizeof (label), "rack slot cost #%zu: %d %s", i + 1, costs[i].type, fxTypeName (costs[i].type));
            report (caseName, label, costs[i].seconds * 100.0, "% of a core at 8x");
        }
    }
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
