#pragma once

#include <JuceHeader.h>

#include <optional>
#include <set>
#include <string>

// The FX chain bar's rules as plain functions: stepping through factory and
// user chains, the chain menu and its answers, and turning a typed name into
// a chain file inside the chain folder.
namespace TyvUI::ChainBar
{
// Which chain the bar shows: an index into the factory chains or the user files.
struct Position
{
    int index = 0;
    bool user = false;

    bool operator== (const Position& o) const noexcept { return index == o.index && user == o.user; }
};

// The next position `delta` steps on in the list of all factory chains then
// all user chains, wrapping at either end; nothing when both lists are empty.
std::optional<Position> step (Position current, int delta, int factoryCount, int userCount) noexcept;

// Favourites are held as UTF-8 byte strings, so they sort in byte order.
using Favourites = std::set<std::string>;

// The chain menu: a favourites submenu, the factory chains and, when there
// are any, the user chains. Items are 1001 + factory index and 2001 + user
// index.
juce::PopupMenu buildMenu (const juce::StringArray& factoryNames, const juce::StringArray& userNames,
                           const Favourites& favourites, Position shown);
// The position a menu answer picks, or nothing.
std::optional<Position> menuChoice (int result, int factoryCount, int userCount) noexcept;

// What saving under a typed name does: nothing (a blank name), write the
// chain file, or ask first because a file of that name is there.
struct SavePlan
{
    enum Action { nothing, write, confirmReplace };
    Action action = nothing;
    juce::String name; // the chain's name: the file's stem
    juce::File file;   // always a child of the chain folder
};
SavePlan planSave (const juce::File& chainFolder, const juce::String& typedName);
} // namespace TyvUI::ChainBar
