#pragma once

#include <JuceHeader.h>

#include <vector>

// Menus are built apart from showing them; tests read what a built menu
// holds through these.
namespace tyvtest
{
struct MenuItem
{
    juce::String text;
    int id = 0;
    bool enabled = false, ticked = false, separator = false;
    const juce::PopupMenu* subMenu = nullptr;
    bool header = false;
};

// The menu's own items in order (submenus are items, not opened).
inline std::vector<MenuItem> menuItems (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        items.push_back ({ i.text, i.itemID, i.isEnabled, i.isTicked, i.isSeparator, i.subMenu.get(), i.isSectionHeader });
    }
    return items;
}

inline std::vector<juce::String> menuTexts (const juce::PopupMenu& menu)
{
    std::vector<juce::String> texts;
    for (const auto& item : menuItems (menu))
        texts.push_back (item.text);
    return texts;
}

// The first item of the menu (not its submenus) with this text; a
// default item, with no text, when there is none.
inline MenuItem menuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (const auto& item : menuItems (menu))
        if (item.text == text)
            return item;
    return {};
}
} // namespace tyvtest
