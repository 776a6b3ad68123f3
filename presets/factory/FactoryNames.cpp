/*
 * Overwrites names, categories and tags from the table row at the same position, so the list must
 * already be in its final order.
 */
#include "presets/factory/FactoryNames.h"

#include <algorithm>

void applyFinalNames (std::vector<Preset>& presets)
{
    const auto n = std::min (presets.size(), factoryPresetNames.size());
    for (size_t i = 0; i < n; ++i)
    {
        auto& preset = presets[i];
        if (i == 0 && preset.name == "Default")
        {
            preset.category.clear();
            continue;
        }

        const auto& row = factoryPresetNames[i];
        preset.name = row.name;
        preset.category = row.category;
        preset.tags = row.tags;
    }
}
