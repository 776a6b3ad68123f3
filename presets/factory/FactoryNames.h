#pragma once

#include "presets/Preset.h"

#include <array>
#include <vector>

// The name, browser category and tags that one factory entry ends with,
// whatever its builder or its embedded text gave it.
struct FactoryNameRow
{
    const char* name;
    const char* category;
    const char* tags; // 3 to 10 words joined by ";"
};

constexpr int numFactoryPresets = 586;

// Row i belongs to list entry i.
extern const std::array<FactoryNameRow, numFactoryPresets> factoryPresetNames;

// Renames the factory entries by list position (entries beyond the table stay
// as they are). Entry 0 named "Default" keeps its name and tags and only loses
// its category, so the neutral start-up sound keeps the tags its text carries.
void applyFinalNames (std::vector<Preset>& presets);
