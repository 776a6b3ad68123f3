#pragma once

#include "presets/FxChainPreset.h"

#include <JuceHeader.h>

#include <set>
#include <string>

// The user's FX chain files and favourite chains, in the folder "Tyvessa" of
// the application-data folder (or, where only an earlier version's folder
// "TYV" holds them, there). Files are read within the library's limits
// (size, encoding, element depth) and refused, with a message, when their
// root is not ours; every file is written whole or not at all.
namespace FxChainFiles
{
constexpr const char* chainsFolderName = "FXChains";
constexpr const char* chainExtension = ".tyvfx";
constexpr const char* chainPattern = "*.tyvfx";
constexpr const char* favouritesFileName = "fx_favorites.xml";
constexpr const char* favouritesTag = "FX_FAVORITES";
constexpr const char* favouriteTag = "FAV";

// The user's application-data folder.
juce::File applicationDataFolder();
} // namespace FxChainFiles

// The folder of user chain files: "FXChains" in our folder when it exists,
// else the earlier version's one when that exists, else ours, created.
juce::File fxChainsFolder (const juce::File& applicationData = FxChainFiles::applicationDataFolder());

// The chain files in the folder (not in sub-folders), in the order the
// folder lists them.
juce::Array<juce::File> scanUserFxChains (const juce::File& chainsFolder);

// Reads a chain file into the record; on failure the record is untouched and
// the message says why (too large, not text, not XML, not a chain).
juce::Result readFxChainFile (const juce::File& file, FxChainPreset& chain);

// Writes the chain to the file, replacing it whole.
juce::Result writeFxChainFile (const juce::File& file, const FxChainPreset& chain);

// Where a chain of this name is saved in the folder: the name made a safe file
// name (no folder parts, no hidden or reserved names), with the extension.
// A chain's name in the editor is its file's name, so a plain name is kept as it is.
juce::File userFxChainFile (const juce::File& chainsFolder, const juce::String& chainName);

// Fills `favourites` from "fx_favorites.xml" (ours, else the earlier
// version's). No file leaves the set as it was and succeeds; a file that
// cannot be read or is not a favourites file leaves it as it was and fails
// with a message.
juce::Result loadFxFavourites (std::set<std::string>& favourites,
                               const juce::File& applicationData = FxChainFiles::applicationDataFolder());

// Writes the whole set, names in byte order, to "fx_favorites.xml" in our
// folder (never the earlier version's). A file there that cannot be read is
// first moved aside, so that nothing is lost.
juce::Result saveFxFavourites (const std::set<std::string>& favourites,
                               const juce::File& applicationData = FxChainFiles::applicationDataFolder());

// Whether the exact name (byte for byte) is a favourite.
bool isFxFavourite (const std::set<std::string>& favourites, const juce::String& name);
