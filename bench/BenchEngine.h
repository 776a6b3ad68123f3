#pragma once

#include "effects/FxModule.h"
#include "effects/FxRack.h"
#include "effects/FxTypes.h"
#include "engine/TyvAudioProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>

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
