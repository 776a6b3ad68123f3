#pragma once

#include <JuceHeader.h>

#include <optional>

// The two menus that put modules into rack slots: the options menu of a
// filled slot (replace, reroute, remove) and the selector of an empty one.
// Both list the 44 effect modules in five groups; an item's ID is its module
// type + 1. Built and decoded apart from any component, so both can be
// checked without showing anything.
namespace TyvUI::ModuleMenus
{
constexpr int removeItemId = 1000;
constexpr int routingItemId = 2000;

struct Group
{
    const char* optionsName;  // in the options menu's "Replace with..."
    const char* selectorName; // in the selector
};

struct Item
{
    int group; // index into groups
    int type;
    const char* optionsText;
    const char* selectorText;
};

extern const Group groups[5];
extern const Item items[44];

// "CHOOSE EURORACK MODULE (44 MODULES)": the count is the number of modules listed.
juce::String selectorHeader();

// The options menu of a filled slot; `parallel` names the routing item.
juce::PopupMenu buildOptionsMenu (bool parallel, juce::LookAndFeel* lookAndFeel);
juce::PopupMenu buildSelectorMenu (juce::LookAndFeel* lookAndFeel);

// What a chosen ID asks for: a module type for the slot (16 empties it),
// or a flip of the slot's routing; nothing for a dismissed menu or an
// unknown ID.
struct Action
{
    std::optional<int> moduleType;
    bool flipRouting = false;
};

Action decodeOptions (int itemId) noexcept;
Action decodeSelector (int itemId) noexcept;
} // namespace TyvUI::ModuleMenus
