#pragma once

#include "presets/Preset.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

// Where the preset library keeps the user's presets and favourites between
// runs. The library reads both once, when it is built, and rewrites each whole
// after every change; what a store cannot write is not reported, and the
// library in memory keeps the change.
class PresetLibraryStorage
{
public:
    virtual ~PresetLibraryStorage() = default;

    // The user's presets in the order they were saved; none when there are none.
    virtual std::vector<Preset> readUserPresets() = 0;
    // The favourite names; none when there are none.
    virtual std::set<std::string> readFavorites() = 0;

    virtual void writeUserPresets (const std::vector<Preset>& userPresets) = 0;
    virtual void writeFavorites (const std::set<std::string>& favorites) = 0;
};

// The store every processor's library uses.
std::unique_ptr<PresetLibraryStorage> makeUserPresetStorage();
