#pragma once

#include "presets/PresetLibraryStorage.h"

#include <functional>

// The library's files in the folder "Tyvessa" of an application-data folder:
// the favourites, the user presets, and a folder with one preset file per
// user preset (written for the user to take elsewhere, never read here).
// Files that an earlier version kept in the folder "TYV" are read when ours
// are missing; that folder is never written.
//
// Several instances may share the folder. A write holds the folder's lock,
// reads what is on disk and applies this library's changes to it: user
// presets that others saved stay, a preset this library saved replaces the
// stored one of that name, and favourites change only where this library
// marked or unmarked them. Presets are never removed. A file on disk that
// cannot be read is moved aside under a new name, never overwritten.
class LibraryFolder final : public PresetLibraryStorage
{
public:
    static constexpr const char* folderName = "Tyvessa";
    static constexpr const char* olderFolderName = "TYV";
    static constexpr const char* favoritesFileName = "favorites.xml";
    static constexpr const char* userPresetsFileName = "user_presets.xml";
    static constexpr const char* singlePresetsFolderName = "UserPresets";
    static constexpr const char* singlePresetExtension = ".tyvpreset";
    static constexpr const char* favoritesTag = "TYVESSA_FAVORITES";
    static constexpr const char* olderFavoritesTag = "TYV_FAVORITES";
    static constexpr const char* favoriteTag = "FAV";
    static constexpr const char* userPresetsTag = "TYVESSA_USER_PRESETS";
    static constexpr const char* olderUserPresetsTag = "TYV_USER_PRESETS";

    // Gives the current name of a favourite saved under an older name;
    // nothing keeps the name as it is.
    using CurrentName = std::function<std::optional<std::string> (const std::string&)>;

    explicit LibraryFolder (const juce::File& applicationDataFolder, CurrentName currentName = {});

    juce::File folder() const;
    juce::File olderFolder() const;

    // Favourites from our file, else from the older folder's.
    std::optional<std::set<std::string>> readFavorites() override;
    // User presets only once our folder exists: from our file, else from the
    // older folder's.
    std::optional<std::vector<Preset>> readUserPresets() override;

    juce::Result writeUserPresets (const UserPresets& userPresets) override;
    juce::Result writeFavorites (const Favorites& favorites) override;

    // The file in the single-preset folder that holds, or will hold, the
    // preset of this name: the name's file-name stem, numbered when a file
    // of that stem already holds a preset of another name (or no preset).
    // An empty File when no number up to a limit is free.
    juce::File singlePresetFile (const std::string& presetName) const;

private:
    // The names of a favourites document's entries, older names made current.
    std::set<std::string> favoriteNames (const juce::XmlElement& root) const;

    juce::File applicationData;
    CurrentName currentName;
};
