#pragma once

#include <JuceHeader.h>

#include "presets/PresetLibrary.h"

#include <optional>

// The categorised preset menu of the preset bar: a favourites submenu, the
// first preset, one submenu per factory category and the user's presets.
// Built from one view of the library, so that what it lists is consistent.
namespace TyvUI::PresetMenu
{
// A factory category: its submenu title and the name prefix of its presets.
struct Category
{
    const char* title;
    const char* prefix;
};

extern const Category categories[14];

// What choosing an item asks for: a library index, and whether it was
// chosen among the favourites (which turns favourites browsing on).
struct Choice
{
    int program = -1;
    bool fromFavourites = false;
};

// Item IDs: a preset's plain entry and its entry in the favourites submenu
// get different odd and even IDs, so that no library size can make the two
// collide. The disabled hint of an empty favourites list has ID -1.
int plainItemId (int index) noexcept;
int favouriteItemId (int index) noexcept;

// The menu's result as a choice; nothing for a dismissed menu, the hint
// or any other ID that no item carries.
std::optional<Choice> decode (int itemId) noexcept;

// The whole menu for the list, with `current` as the current program and
// `browsingFavourites` deciding which of its entries is ticked; the menu and
// every submenu draw with the given look-and-feel (when not null).
juce::PopupMenu build (const PresetList& list, int current, bool browsingFavourites,
                       juce::LookAndFeel* lookAndFeel = nullptr);
} // namespace TyvUI::PresetMenu
