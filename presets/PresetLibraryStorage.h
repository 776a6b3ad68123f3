#pragma once

#include "presets/Preset.h"

#include <JuceHeader.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Where the preset library keeps the user's presets and favourites between
// runs. The library reads both once, when it is built, and writes after every
// change. Other instances (another plug-in, the standalone program) may share
// the store and write to it meanwhile, so a write is told what this library
// changed since its last successful write: a store shared between instances
// keeps what the others wrote and applies only these changes to it. A write
// that fails says why; the library keeps the change in memory and its change
// record, so the next write carries it again.
class PresetLibraryStorage
{
public:
    virtual ~PresetLibraryStorage() = default;

    // The stored user presets in their stored order, those named "Default"
    // included (the library puts them in place of its first entry); nothing
    // when nothing could be read.
    virtual std::optional<std::vector<Preset>> readUserPresets() = 0;
    // The favourite names, in their current form; nothing when nothing could be read.
    virtual std::optional<std::set<std::string>> readFavorites() = 0;

    struct UserPresets
    {
        Preset first;                       // the library's first entry, stored as "Default"
        std::vector<Preset> entries;        // the user entries in list order, none named "Default"
        std::set<std::string> changedNames; // entries saved since the last write ("Default" for the first)
    };
    virtual juce::Result writeUserPresets (const UserPresets& userPresets) = 0;

    struct Favorites
    {
        std::set<std::string> names;   // as the library holds them
        std::set<std::string> added;   // marked since the last write
        std::set<std::string> removed; // unmarked since the last write
    };
    virtual juce::Result writeFavorites (const Favorites& favorites) = 0;
};

// The store every processor's library uses: the library folder in the
// user's application-data folder.
std::unique_ptr<PresetLibraryStorage> makeUserPresetStorage();
