#include "engine/ParameterReader.h"
#include "engine/TyvAudioProcessor.h"

namespace
{
bool flag (const std::atomic<float>* cell, bool fallback) noexcept
{
    return cell != nullptr ? conv::flag (cell->load (std::memory_order_relaxed)) : fallback;
}
} // namespace

static_assert (numFxSlots == numFxRackSlots, "one parameter set per rack slot");

void TyvAudioProcessor::refreshRackSettings() noexcept
{
    const ParameterReader r { parameterCache };
    r.flag ("FX_RACK_ON", fxRack.on);
    r.convert ("FX_RACK_OUT_VOL", fxRack.outGain, conv::rackOutputGain);
    r.flag ("FX_RACK_SOFTCLIP", fxRack.softClip);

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
            slot.params[k] = cells.knobs[k] != nullptr ? conv::rackKnob (cells.knobs[k]->load (std::memory_order_relaxed))
                                                       : defaults.params[k];
        slot.parallel = flag (cells.parallel, defaults.parallel);
    }
}
