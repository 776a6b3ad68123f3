/*
 * Preset storage kept in memory: reads return whatever the test put in the log, and writes are
 * counted and copied there without touching a disk. The log lives outside the storage object, so a
 * test can prepare it beforehand and inspect it afterwards.
 */
#pragma once

#include "presets/PresetLibraryStorage.h"

namespace tyvtest
{
// Remembers what the library read and wrote.
struct RecordingStorage final : PresetLibraryStorage
{
    struct Log
    {
        // Unset by default, so a read returns nullopt, which is distinct from a stored but empty
        // list.
        std::optional<std::vector<Preset>> userPresetsToRead;
        std::optional<std::set<std::string>> favoritesToRead;
        int userPresetWrites = 0;
        int favoriteWrites = 0;
        // The last... fields hold only the latest write, since each write replaces them.
        std::vector<Preset> lastUserPresets;
        std::set<std::string> lastChangedNames;
        std::set<std::string> lastFavorites;
        std::set<std::string> lastAdded, lastRemoved;
        // Makes both kinds of write report failure, though they are still counted and recorded
        // first.
        bool failWrites = false;
    };

    explicit RecordingStorage (Log& l) : log (l) {}

    std::optional<std::vector<Preset>> readUserPresets() override { return log.userPresetsToRead; }
    std::optional<std::set<std::string>> readFavorites() override { return log.favoritesToRead; }
    juce::Result writeUserPresets (const UserPresets& presets) override
    {
        ++log.userPresetWrites;
        log.lastUserPresets = presets.entries;
        log.lastChangedNames = presets.changedNames;
        return log.failWrites ? juce::Result::fail ("disk full") : juce::Result::ok();
    }
    juce::Result writeFavorites (const Favorites& favorites) override
    {
        ++log.favoriteWrites;
        log.lastFavorites = favorites.names;
        log.lastAdded = favorites.added;
        log.lastRemoved = favorites.removed;
        return log.failWrites ? juce::Result::fail ("disk full") : juce::Result::ok();
    }

    // A reference, so the log must outlive this object.
    Log& log;
};
} // namespace tyvtest
