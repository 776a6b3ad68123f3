#pragma once

#include "presets/Preset.h"

#include <array>
#include <vector>

// The processor's list of presets (factory presets followed by the user's)
// and its sixteen program slots.
class PresetLibrary
{
public:
    static constexpr int numProgramSlots = 16;

    PresetLibrary();

    int size() const noexcept { return (int) presets.size(); }
    bool isValidIndex (int index) const noexcept { return index >= 0 && index < size(); }

    // A copy of the entry; an index outside the list gives a default preset.
    Preset get (int index) const;

    // Copies the preset into program slot bank * 8 + slot, named "Program A-1" .. "Program B-8".
    void storeProgram (int bank, int slot, const Preset& preset);

    std::vector<Preset> presets;
    std::array<Preset, numProgramSlots> programs;
};
