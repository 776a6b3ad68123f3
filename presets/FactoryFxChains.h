#pragma once

#include "presets/FxChainPreset.h"

#include <vector>

// The 39 chains that ship with the instrument, in menu order, built on the
// first call (from any thread) and kept to the end of the program. Every one
// has category "Factory", the rack switch off, soft clip on and six slots.
const std::vector<FxChainPreset>& factoryFxChains();
