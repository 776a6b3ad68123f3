/*
 * Builds preset menus from made-up libraries and checks their layout, their ticks and the way a
 * chosen item leads back to a preset. Each library is a list of factory names followed by user
 * names, and build turns it into a JUCE popup menu for a given current preset and browsing mode.
 * Item IDs come from plainItemId and favouriteItemId and go back through decode, so the tests rely
 * on the round trip and not on particular numbers.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "ui/MenuTestSupport.h"
#include "ui/editor/PresetMenu.h"

#include <map>
#include <set>
#include <vector>

namespace
{
using namespace TyvUI::PresetMenu;

// JUCE expects plain ASCII when a String is made from a bare char pointer, so texts with symbols
// are decoded explicitly. In the literals, the blank after the last escape also ends it; a hex
// digit there would be read as part of the escape.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// A library of the given factory and user names, some marked favourite.
PresetList makeList (std::vector<std::string> factory, std::vector<std::string> user, std::set<int> favourites = {})
{
    PresetList list;
    // Factory names are added first, so this count is also the index of the first user preset.
    list.factoryCount = (int) factory.size();
    for (auto* names : { &factory, &user })
        for (auto& name : *names)
        {
            Preset p;
            p.name = name;
            // The size before the push is the index the preset is about to get, so favourites are
            // numbered across both lists. With seven factory names, 8 marks the second user
            // preset.
            p.favorite = favourites.count ((int) list.presets.size()) > 0;
            list.presets.push_back (p);
        }
    return list;
}

using Item = tyvtest::MenuItem;

std::vector<Item> itemsOf (const juce::PopupMenu& menu) { return tyvtest::menuItems (menu); }
std::vector<juce::String> textsOf (const juce::PopupMenu& menu) { return tyvtest::menuTexts (menu); }
} // namespace

TEST (PresetMenu, StructureAndCategories)
{
    const auto list = makeList ({ "Default", "SYN Alpha", "KEY Rhodes", "SYN Beta", "Odd One", "RIV Nice", "SYNTH Wide" },
                                { "SYN Mine", "Other" }, { 3, 8 });
    const auto menu = build (list, 1, false);
    const auto items = itemsOf (menu);

    // Guards the fixed positions used below. The 19 items are the favourites, a separator, the
    // default preset, another separator, 14 categories and the user presets.
    ASSERT_GE (items.size(), 19u);
    EXPECT_EQ (items[0].text, utf8 ("\xe2\x99\xa5 FAVORITES (2)"));
    EXPECT_TRUE (items[1].separator);
    EXPECT_EQ (items[2].text, "Default");
    EXPECT_EQ (items[2].id, plainItemId (0));
    EXPECT_TRUE (items[3].separator);
    for (int c = 0; c < 14; ++c)
        EXPECT_EQ (items[(size_t) (4 + c)].text, categories[c].title);
    EXPECT_EQ (items[18].text, utf8 ("\xe2\x98\x85 USER PRESETS (2)"));
    EXPECT_EQ (items.size(), 19u);

    // Prefixes are matched with their blank: "SYNTH Wide" is in no category.
    EXPECT_EQ (textsOf (*items[4].subMenu), (std::vector<juce::String> { "SYN Alpha", utf8 ("SYN Beta  \xe2\x99\xa5") }));
    EXPECT_EQ (textsOf (*items[5].subMenu), std::vector<juce::String> { "KEY Rhodes" });
    EXPECT_EQ (textsOf (*items[17].subMenu), std::vector<juce::String> { "RIV Nice" });
    // "SYN Mine" is listed here and not under the category of its prefix, which holds factory
    // presets only.
    EXPECT_EQ (textsOf (*items[18].subMenu), (std::vector<juce::String> { "SYN Mine", utf8 ("Other  \xe2\x99\xa5") }));
    EXPECT_FALSE (items[6].enabled) << "an empty category is disabled";

    // Favourites of the whole library, factory and user, in library order.
    const auto favourites = itemsOf (*items[0].subMenu);
    ASSERT_EQ (favourites.size(), 2u);
    // Favourites have IDs of their own, so the same preset can appear here and in its category
    // while the choice still tells which of the two was clicked.
    EXPECT_EQ (favourites[0].id, favouriteItemId (3));
    EXPECT_EQ (favourites[1].id, favouriteItemId (8));
}

TEST (PresetMenu, TicksFollowTheBrowsingMode)
{
    const auto list = makeList ({ "Default", "SYN Alpha" }, {}, { 1 });
    // Collects the IDs of all ticked items, going into submenus, so a stray second tick anywhere
    // in the menu fails the comparison.
    const auto ticked = [] (const juce::PopupMenu& menu) {
        std::vector<int> ids;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                ids.push_back (it.getItem().itemID);
        return ids;
    };
    // Preset 1 appears twice, in its category and among the favourites, and the mode decides which
    // of the two gets the tick.
    EXPECT_EQ (ticked (build (list, 1, false)), std::vector<int> { plainItemId (1) });
    EXPECT_EQ (ticked (build (list, 1, true)), std::vector<int> { favouriteItemId (1) });
    EXPECT_EQ (ticked (build (list, 0, false)), std::vector<int> { plainItemId (0) });
    // Preset 0 is no favourite, so in favourites mode no item stands for it and nothing is ticked.
    EXPECT_TRUE (ticked (build (list, 0, true)).empty());
}

TEST (PresetMenu, EmptyLibraryGivesTheHintAndDisabledCategories)
{
    const auto menu = build (PresetList {}, 0, false);
    const auto items = itemsOf (menu);
    // With no presets, the default entry, its separator and the user submenu are left out, so the
    // 14 categories start at position 2.
    ASSERT_EQ (items.size(), 16u);
    EXPECT_EQ (items[0].text, utf8 ("\xe2\x99\xa5 FAVORITES (0)"));
    const auto hint = itemsOf (*items[0].subMenu);
    ASSERT_EQ (hint.size(), 1u);
    EXPECT_EQ (hint[0].text, utf8 ("(No favorites yet - click \xe2\x99\xa1 to favorite)"));
    // The hint is not a choice: it is disabled, and decode turns its ID into no result, as checked
    // at the end.
    EXPECT_EQ (hint[0].id, -1);
    EXPECT_FALSE (hint[0].enabled);
    EXPECT_TRUE (items[1].separator);
    for (size_t c = 2; c < 16; ++c)
    {
        EXPECT_EQ (items[c].text, categories[c - 2].title);
        EXPECT_FALSE (items[c].enabled);
    }
    EXPECT_FALSE (decode (-1).has_value());
}

TEST (PresetMenu, ResultTable)
{
    struct Row
    {
        int id;
        bool chosen;
        int program;
        bool fromFavourites;
    };
    // JUCE returns 0 when a menu is dismissed, so 0 and negative IDs must give no choice. The
    // remaining rows make the round trip from index to ID and back, on both sides of 10000.
    const Row rows[] = {
        { 0, false, 0, false },
        { -1, false, 0, false },
        { -7, false, 0, false },
        { plainItemId (0), true, 0, false },
        { favouriteItemId (0), true, 0, true },
        { plainItemId (585), true, 585, false },
        { favouriteItemId (585), true, 585, true },
        { plainItemId (10000), true, 10000, false },
        { favouriteItemId (10001), true, 10001, true },
    };
    for (const auto& row : rows)
    {
        const auto choice = decode (row.id);
        // The table's program is compared only when a choice exists, so the zeros in the first
        // three rows are mere fillers.
        ASSERT_EQ (choice.has_value(), row.chosen) << row.id;
        if (choice)
        {
            EXPECT_EQ (choice->program, row.program) << row.id;
            EXPECT_EQ (choice->fromFavourites, row.fromFavourites) << row.id;
        }
    }
}

// Favourites and plain entries once shared one numbering (plain = index + 1,
// favourite = index + 10001), so in a library of more than 10000 presets a
// favourite's item chose a plain entry far away. Every item must stand for
// its own entry, however large the library.
TEST (PresetMenu, EveryItemChoosesItsOwnEntryInAVeryLargeLibrary)
{
    std::vector<std::string> user;
    for (int i = 0; i < 10050; ++i)
        user.push_back ("Mine " + std::to_string (i));
    // These lie at both ends of a library of 10052 presets. The two factory entries shift the user
    // names by two, so index 10001 is "Mine 9999".
    const std::set<int> favourites { 1, 2, 5, 9999, 10000, 10001, 10040 };
    const auto list = makeList ({ "Default", "SYN A" }, user, favourites);
    const auto menu = build (list, 0, false);

    std::map<int, juce::String> seen;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // Separators have ID 0 and submenu headings only open further items; neither stands for a
        // preset.
        if (item.itemID == 0 || item.subMenu != nullptr)
            continue;
        // emplace reports false if the ID is already taken, which is how a shared ID shows up.
        ASSERT_TRUE (seen.emplace (item.itemID, item.text).second)
            << "two items share ID " << item.itemID;
    }

    for (const auto& [id, text] : seen)
    {
        const auto choice = decode (id);
        ASSERT_TRUE (choice.has_value());
        ASSERT_TRUE (list.isValidIndex (choice->program)) << id;
        const auto& chosen = list.presets[(size_t) choice->program];
        // A favourite's text in the menu can carry a mark after the name, so only the beginning is
        // compared.
        EXPECT_TRUE (text.startsWith (juce::String (chosen.name))) << text << " chose " << chosen.name;
        if (choice->fromFavourites)
        {
            EXPECT_TRUE (chosen.favorite) << chosen.name;
        }
    }
    // The loop above checks only items that are present; this makes sure that no favourite is
    // missing from the menu.
    for (int f : favourites)
        EXPECT_EQ (seen.count (favouriteItemId (f)), 1u) << f;
}
