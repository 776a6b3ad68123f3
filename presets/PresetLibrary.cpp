#include "presets/PresetLibrary.h"

PresetLibrary::PresetLibrary()
{
    // Every program slot carries its slot name from the start, as storing into it gives.
    for (int i = 0; i < numProgramSlots; ++i)
        storeProgram (i / 8, i % 8, Preset {});
}

Preset PresetLibrary::get (int index) const
{
    return isValidIndex (index) ? presets[(size_t) index] : Preset {};
}

void PresetLibrary::storeProgram (int bank, int slot, const Preset& preset)
{
    const int index = bank * 8 + slot;
    if (index < 0 || index >= numProgramSlots)
        return;

    auto& program = programs[(size_t) index];
    program = preset;
    // Reading a slot back from a saved state resolves the inherit markers;
    // resolving them here already keeps a slot the same across save and restore.
    program.synth.resolveInheritedVoiceSettings();
    program.name = std::string ("Program ") + (bank == 0 ? "A-" : "B-") + std::to_string (slot + 1);
}
