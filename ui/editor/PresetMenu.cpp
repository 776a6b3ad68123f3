/*
 * Builds the preset popup menu and turns the ID it returns back into a library index. Each ID
 * carries both the index and the submenu it was chosen from, so plainItemId(), favouriteItemId()
 * and decode() have to change together. build() only reads the list it is given.
 */
#include "ui/editor/PresetMenu.h"

#include <limits>

namespace TyvUI::PresetMenu
{
// The space at the end of each prefix is part of the match: "SYN " accepts "SYN Glass" but not
// "SYNC Glass".
const Category categories[14] = {
    { "1: SYNTHS", "SYN " },  { "2: KEYS", "KEY " },       { "3: PADS", "PAD " },      { "4: BASS", "BAS " },
    { "5: BRASS", "BRS " },   { "6: ARP", "ARP " },        { "7: LEADS", "LED " },     { "8: CINEMA", "EXP " },
    { "9: ARCHIVE", "ARC " }, { "10: ASTRAL", "AST " },    { "11: SEQ", "SEQ " },      { "12: SPLIT", "SPL " },
    { "13: MODULAR", "MOD " }, { "14: FRENCH RIVIERA", "RIV " },
};

namespace
{
    // The largest index whose IDs still fit an int: 1073741822 * 2 + 2 = 2147483646.
    constexpr int largestIndex = (std::numeric_limits<int>::max() - 2) / 2;

    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
    juce::String utf8 (const std::string& text) { return juce::String::fromUTF8 (text.c_str(), (int) text.size()); }

    const juce::String heartSuffix = utf8 ("  \xe2\x99\xa5"); // two spaces, U+2665

    juce::String itemText (const Preset& preset)
    {
        const auto name = utf8 (preset.name);
        return preset.favorite ? name + heartSuffix : name;
    }

    bool startsWith (const std::string& name, const char* prefix)
    {
        // Searching backwards from position 0 can match only at the start, so the rest of the name
        // is not scanned.
        return name.rfind (prefix, 0) == 0;
    }
} // namespace

// Index 3 becomes 7 here and 8 as a favourite; decode() halves 6 and 7 back to 3 and reads the
// list from the parity.
int plainItemId (int index) noexcept { return 2 * juce::jlimit (0, largestIndex, index) + 1; }
int favouriteItemId (int index) noexcept { return 2 * juce::jlimit (0, largestIndex, index) + 2; }

std::optional<Choice> decode (int itemId) noexcept
{
    if (itemId <= 0)
        return std::nullopt;
    // The index is not compared with any list, so a caller has to check it against the library it
    // uses.
    const int index = (itemId - 1) / 2;
    return Choice { index, itemId % 2 == 0 };
}

juce::PopupMenu build (const PresetList& list, int current, bool browsingFavourites, juce::LookAndFeel* lookAndFeel)
{
    const int n = list.size();
    // Keeps the loops below inside the list even if the stored count is negative or larger than
    // the list.
    const int factory = juce::jlimit (0, n, list.factoryCount);
    const auto themed = [lookAndFeel] {
        juce::PopupMenu m;
        m.setLookAndFeel (lookAndFeel);
        return m;
    };
    auto menu = themed();

    auto favourites = themed();
    int numFavourites = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto& preset = list.presets[(size_t) i];
        if (! preset.favorite)
            continue;
        // The tick needs browsingFavourites here and its opposite in addPlain, so a current
        // favourite is not ticked in both places.
        favourites.addItem (favouriteItemId (i), itemText (preset), true, i == current && browsingFavourites);
        ++numFavourites;
    }
    if (numFavourites == 0)
        favourites.addItem (-1, utf8 ("(No favorites yet - click \xe2\x99\xa1 to favorite)"), false, false);
    menu.addSubMenu (utf8 ("\xe2\x99\xa5 FAVORITES (") + juce::String (numFavourites) + ")", favourites);
    menu.addSeparator();

    const auto addPlain = [&] (juce::PopupMenu& into, int i) {
        into.addItem (plainItemId (i), itemText (list.presets[(size_t) i]), true, i == current && ! browsingFavourites);
    };

    if (n > 0)
    {
        addPlain (menu, 0);
        menu.addSeparator();
    }

    for (const auto& category : categories)
    {
        auto sub = themed();
        // Starts at 1 because the first preset already stands at the top of the menu.
        for (int i = 1; i < factory; ++i)
            if (startsWith (list.presets[(size_t) i].name, category.prefix))
                addPlain (sub, i);
        menu.addSubMenu (category.title, sub);
    }

    if (n > factory)
    {
        auto user = themed();
        for (int i = factory; i < n; ++i)
            addPlain (user, i);
        menu.addSubMenu (utf8 ("\xe2\x98\x85 USER PRESETS (") + juce::String (n - factory) + ")", user);
    }
    return menu;
}
} // namespace TyvUI::PresetMenu
