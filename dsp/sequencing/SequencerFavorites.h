#pragma once

#include <JuceHeader.h>

#include <set>
#include <string>

// The file of favourite step-pattern names, written by the step panel and
// read once when the engine is built.
namespace SequencerFavorites
{
constexpr const char* fileName = "sequencer_favorites.xml";
constexpr const char* folderName = "Tyvessa";
constexpr const char* olderFolderName = "TYV"; // where earlier versions kept it
constexpr const char* rootTag = "SEQUENCER_FAVORITES";
constexpr const char* entryTag = "FAV";

// The favourites file below an application-data folder: the one in the
// current folder when it exists, else the one in the older folder when that
// exists, else an empty File.
juce::File locate (const juce::File& applicationDataFolder);

// The same below the user's application-data folder.
juce::File locate();

// Replaces names with the name of every FAV element of the file and returns
// true. A missing, unreadable, oversized or malformed file, or one with a
// foreign root, returns false and leaves names unchanged.
bool read (const juce::File& file, std::set<std::string>& names);

// Writes names (in the set's byte-wise order) as the favourites file in the
// current folder below an application-data folder, creating the folder. The
// file is replaced whole, so a failed write leaves the previous one.
bool write (const juce::File& applicationDataFolder, const std::set<std::string>& names);
} // namespace SequencerFavorites
