#include "engine/ParameterReader.h"
#include "engine/TyvAudioProcessor.h"

static_assert (numFxSlots == numFxRackSlots, "one parameter set per rack slot");

void TyvAudioProcessor::refreshRackSettings() noexcept
{
    const ParameterReader r { blockReads };
    r.flag ("FX_RACK_ON", fxRack.on);
    r.convert ("FX_RACK_OUT_VOL", fxRack.outGain, conv::rackOutputGain);
    r.flag ("FX_RACK_SOFTCLIP", fxRack.softClip);

    // Straight from the cells fetched at construction; a missing cell, or one
    // holding something that is not a number, gives the layout's default.
    const FxRackSlot defaults;
    for (int n = 0; n < numFxRackSlots; ++n)
    {
        const auto& cells = fxSlotParams[n];
        auto& slot = fxRack.slots[n];

        slot.on = r.cellOr (cells.on, defaults.on, conv::flag);
        slot.type = r.cellOr (cells.type, defaults.type, fxSlotTypeFromValue);
        for (int k = 0; k < numFxKnobs; ++k)
            slot.params[k] = r.cellOr (cells.knobs[k], defaults.params[k], conv::rackKnob);
        slot.parallel = r.cellOr (cells.parallel, defaults.parallel, conv::flag);
    }
}
