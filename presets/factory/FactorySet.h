#pragma once

#include "presets/Preset.h"
#include "presets/factory/SeriesRecords.h"

#include <vector>

// The factory list as the library holds it just before the level trims: every
// entry built, overlaid by its text, resolved and given its final name.
// Fills the templates on the way. The loudness tool measures these entries to
// choose the trims; the library trims them and keeps them.
std::vector<Preset> buildNamedFactoryPresets (FactoryTemplates& templates);
