#pragma once

#include <JuceHeader.h>

#include "presets/PresetLibrary.h"

#include <vector>

// What the preset browser lists and how it marks each row, apart from any
// component, so that the rules read (and are tested) on their own.
namespace PresetBrowserRules
{
constexpr const char* favoritesKey = "Favorites";

// The category test for the key of the selected button (empty: all).
bool passesCategory (const Preset& preset, const juce::String& selected);
// The search test: the query, trimmed and lower-cased, occurs in the name,
// the category or the tag text (searched as one string).
bool passesSearch (const Preset& preset, const juce::String& query);
// The library indices of the rows, in library order.
std::vector<int> filter (const PresetList& list, const juce::String& selected, const juce::String& query);

// The footer line for that many rows.
juce::String statusText (int rows, const juce::String& selected);

// The colour of a category pill.
juce::Colour categoryColour (const juce::String& category);

// A row's source badge: USER, INIT, SYNTHS, RIVIERA or FACTORY.
struct Badge
{
    const char* text;
    juce::uint32 fill, textColour;
    bool outlined, bold;
};
Badge sourceBadge (int index, int factoryCount, const std::string& name);
} // namespace PresetBrowserRules
