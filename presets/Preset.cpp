/*
 * Overwrites one FX slot of a preset in a single call, storing type and knob values as given.
 */
#include "presets/Preset.h"

void setPresetFxSlot (Preset& preset, int slot, int type, float p1, float p2, float p3, float p4, float p5,
                      bool parallel)
{
    // Tested before the rack switch is set, so a refused index leaves that alone too.
    if (slot < 0 || slot >= (int) preset.fxSlots.size())
        return;

    preset.fxRackOn = true;
    auto& s = preset.fxSlots[(size_t) slot];
    s.typeId = type;
    s.enabled = true;
    s.parallel = parallel;
    s.params = { p1, p2, p3, p4, p5 };
}
