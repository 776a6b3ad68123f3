#pragma once

#include "presets/Preset.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The finishing rules of the code-built factory series. The builder hands each
// preset of a series, with its build-time name ("KEY 07: ..."), to the series'
// rule; the rule completes what the series has in common (working category,
// values the builder left unset, choices taken from words in the name, FX
// modules) and appends exactly one preset to the end of the list. Words in
// names are matched with regard to case, anywhere in the name.
//
// The category and tags a rule writes are working values that the final name
// table replaces; every other value it sets stays with the sound.

void finishKeys (std::vector<Preset>& presets, Preset preset);
void finishPad (std::vector<Preset>& presets, Preset preset);
void finishBass (std::vector<Preset>& presets, Preset preset);
void finishBrass (std::vector<Preset>& presets, Preset preset);
void finishArp (std::vector<Preset>& presets, Preset preset);
void finishLead (std::vector<Preset>& presets, Preset preset);
void finishExperimental (std::vector<Preset>& presets, Preset preset);
// `category` is stored as given and chooses the FX module ("Keys", "Pad",
// "Strings", "Bass"; others choose none), compared byte for byte.
void finishArc (std::vector<Preset>& presets, Preset preset, std::string_view category);
void finishAstral (std::vector<Preset>& presets, Preset preset);
// `patternIndex` names the factory step pattern the sound plays; it is stored
// as given and checked against the pattern list when the preset is applied.
void finishSeq (std::vector<Preset>& presets, Preset preset, int32_t patternIndex);
void finishSplit (std::vector<Preset>& presets, Preset preset);
// Keeps the category the builder gave; a preset whose rack is already on
// passes unchanged.
void finishMod (std::vector<Preset>& presets, Preset preset);

// The SYN and RIV rules read the working tags as well as the name. The RIV
// rule keeps the category and tags its builder gave.
void finishSynth (std::vector<Preset>& presets, Preset preset);
void finishRiviera (std::vector<Preset>& presets, Preset preset);

// True when the preset's name, else its tags, holds `text` (with regard to
// case); the category is not consulted. An empty text is held by any preset.
bool nameOrTagsContain (const Preset& preset, std::string_view text);
