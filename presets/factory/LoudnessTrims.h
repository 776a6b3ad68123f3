#pragma once

#include "presets/Preset.h"

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// How much louder (positive) or softer (negative) one factory preset has to be
// played to sit level with the others, keyed by its final name.
struct LoudnessTrimRow
{
    const char* name;
    std::size_t nameLength; // bytes of `name` that form the key
    float trimDb;
};

constexpr int numLoudnessTrims = 441;

// Sorted by name in byte order, names unique.
extern const std::array<LoudnessTrimRow, numLoudnessTrims> presetLoudnessTrims;

using LoudnessTrimMap = std::unordered_map<std::string, float>;

// Name -> trim in dB; a row without a name is left out, and a name met twice
// keeps its first trim.
LoudnessTrimMap makeLoudnessTrimMap();

// Levels one preset by its trim: the section volumes take as much of the gain
// as they can (the loudest active section reaching at most 10) and the preset's
// own gain trim takes the rest; the master volume goes to 5. A preset without a
// trim, with a trim under 0.05 dB or with every section output off is left as
// it is.
void trimPresetLevels (const LoudnessTrimMap& trims, Preset& preset);

// trimPresetLevels over the whole list, with the shipped trims.
void applyLoudnessTrims (std::vector<Preset>& presets);
