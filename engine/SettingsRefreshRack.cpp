#include "engine/TyvAudioProcessor.h"

namespace
{
// FX_RACK_OUT_VOL 0..10 to a linear gain: unity at 7, 2.0 at 10, silent at 0.
float rackOutputGain (float knob) noexcept
{
    const float gain = knob <= 7.0f ? knob / 7.0f : (knob - 7.0f) / 3.0f + 1.0f;
    return gain > 0.0f ? gain : 0.0f; // also turns NaN into silence
}

bool flag (const std::atomic<float>* cell, bool fallback) noexcept
{
    return cell != nullptr ? cell->load (std::memory_order_relaxed) > 0.5f : fallback;
}
} // namespace

static_assert (numFxSlots == numFxRackSlots, "one parameter set per rack slot");

void TyvAudioProcessor::refreshRackSettings() noexcept
{
    fxRack.on = parameterCache.read ("FX_RACK_ON", 0.0f) > 0.5f;
    fxRack.outGain = rackOutputGain (parameterCache.read ("FX_RACK_OUT_VOL", 7.0f));
    fxRack.softClip = parameterCache.read ("FX_RACK_SOFTCLIP", 1.0f) > 0.5f;

    // Straight from the cells fetched at construction; a missing cell keeps
    // the layout's default.
    const FxRackSlot defaults;
    for (int n = 0; n < numFxRackSlots; ++n)
    {
        const auto& cells = fxSlotParams[n];
        auto& slot = fxRack.slots[n];

        slot.on = flag (cells.on, defaults.on);
        slot.type = cells.type != nullptr ? fxSlotTypeFromValue (cells.type->load (std::memory_order_relaxed))
                                          : defaults.type;
        for (int k = 0; k < numFxKnobs; ++k)
            slot.params[k] = cells.knobs[k] != nullptr ? cells.knobs[k]->load (std::memory_order_relaxed)
                                                       : defaults.params[k];
        slot.parallel = flag (cells.parallel, defaults.parallel);
    }
}
