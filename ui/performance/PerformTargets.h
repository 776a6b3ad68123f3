#pragma once

#include <JuceHeader.h>

#include <array>

// The parameters a perform pad's axis can be pointed at, as the pad page's
// target menus and assign-button captions show them.
namespace TyvUI
{
struct PerformParamEntry
{
    const char* paramId;     // parameter ID in the processor's tree
    const char* displayName; // menu item and assign-button caption
    const char* category;    // the menu's sub-menu
};

constexpr int numPerformTargets = 58;

// Rows grouped by category, so that a menu numbering its items from 1 across
// the sub-menus in order gives item k to row k.
const std::array<PerformParamEntry, numPerformTargets>& performParamTable() noexcept;

// The row that targets the given parameter, or nullptr.
const PerformParamEntry* findPerformTarget (const juce::String& paramId) noexcept;

// What an assign button shows for a target: its display name, or the ID
// itself when the target is not one of the table's (a configuration saved by
// another version may name anything).
juce::String performTargetCaption (const juce::String& paramId);

// The categories in the order in which they first appear in the table.
juce::StringArray performTargetCategories();
} // namespace TyvUI
