#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Factory presets that an earlier release of the sound set called by another
// name: favourites saved then still find their preset. Keys are the older
// names; both names of a pair share the series code and number.
const std::unordered_map<std::string, std::string>& legacyPresetNameMap();

// The current name for an older one; nothing when the name was never renamed
// (the caller keeps it as it is). Names compare byte for byte.
std::optional<std::string> currentPresetName (std::string_view olderName);
