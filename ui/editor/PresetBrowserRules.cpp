/*
 * Decides which presets appear in the browser and what texts and colours mark them. The functions
 * keep no changing state: filter() runs the category test and the search test on each preset and
 * returns library indices, and the remaining functions turn a count, a category or an index into
 * what is shown.
 */
#include "ui/editor/PresetBrowserRules.h"

namespace PresetBrowserRules
{
namespace
{
// Compares whole strings without regard to case; a word that is merely contained does not count.
bool isAnyOf (const juce::String& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text.equalsIgnoreCase (word))
            return true;
    return false;
}
} // namespace

// Favorites is a flag and not a category, so its key is tested first. The Synths and Arp keys also
// accept other spellings and a name prefix, so a preset named "SYN Glass" in category Bass is
// listed under both Synths and Bass.
bool passesCategory (const Preset& preset, const juce::String& selected)
{
    const auto category = juce::String (preset.category);
    const auto name = juce::String (preset.name);
    if (selected == favoritesKey)
        return preset.favorite;
    if (selected.isEmpty())
        return true;
    if (isAnyOf (selected, { "Synths", "Synth" }))
        return isAnyOf (category, { "Synths", "Synth" }) || name.startsWith ("SYN ");
    if (isAnyOf (selected, { "Arp/Seq", "Arp" }))
        return isAnyOf (category, { "Arp/Seq", "Arp", "SEQ" }) || name.startsWith ("ARP ");
    return category.equalsIgnoreCase (selected);
}

bool passesSearch (const Preset& preset, const juce::String& query)
{
    const auto q = query.trim().toLowerCase();
    // A query of nothing but spaces is empty after trimming and lets every preset through.
    if (q.isEmpty())
        return true;
    for (const auto* text : { &preset.name, &preset.category, &preset.tags })
        if (juce::String (*text).toLowerCase().contains (q))
            return true;
    return false;
}

// The result holds positions in this very list, so it has to be built again once the library
// changes.
std::vector<int> filter (const PresetList& list, const juce::String& selected, const juce::String& query)
{
    std::vector<int> rows;
    for (int i = 0; i < list.size(); ++i)
    {
        const auto& preset = list.presets[(size_t) i];
        if (passesCategory (preset, selected) && passesSearch (preset, query))
            rows.push_back (i);
    }
    return rows;
}

juce::String statusText (int rows, const juce::String& selected)
{
    // Singular for exactly one; zero gives "0 PRESETS AVAILABLE".
    const bool one = rows == 1;
    if (selected == favoritesKey)
        return juce::String (rows) + (one ? " FAVORITE SAVED" : " FAVORITES SAVED");
    return juce::String (rows) + (one ? " PRESET AVAILABLE" : " PRESETS AVAILABLE");
}

juce::Colour categoryColour (const juce::String& c)
{
    struct Row
    {
        std::initializer_list<const char*> names;
        juce::uint32 colour;
    };
    static const Row rows[] = {
        { { "", "Default", "Keys" }, 0xFFF59E0B }, { { "Synths", "Synth" }, 0xFF818CF8 }, { { "Bass" }, 0xFFEF4444 },
        { { "Lead" }, 0xFF10B981 },     { { "Pad" }, 0xFFA855F7 },         { { "Strings" }, 0xFF06B6D4 },
        { { "Brass" }, 0xFFEAB308 },    { { "Pluck" }, 0xFFF97316 },       { { "Arp/Seq" }, 0xFF00E5FF },
        { { "FX/Texture" }, 0xFFEC4899 }, { { "Split" }, 0xFF38BDF8 },
    };
    for (const auto& row : rows)
        for (const char* name : row.names)
            if (c == name)
                return juce::Colour (row.colour);
    return juce::Colour (0xFF6366F1);
}

Badge sourceBadge (int index, int factoryCount, const std::string& name)
{
    const auto n = juce::String (name);
    // The order of the tests matters. With 100 factory presets, index 100 is USER whatever its
    // name, and index 0 is INIT even if its name starts with a known prefix.
    if (index >= factoryCount)
        return { "USER", 0xFF222634, 0xFF9CA3AF, false, false };
    if (index == 0)
        return { "INIT", 0xFF3B2712, 0xFFF59E0B, true, true };
    if (n.startsWith ("SYN "))
        return { "SYNTHS", 0xFF1E1B4B, 0xFF818CF8, true, true };
    if (n.startsWith ("RIV "))
        return { "RIVIERA", 0xFF2B2818, 0xFFFFCA28, true, true };
    return { "FACTORY", 0xFF222634, 0xFF9CA3AF, false, false };
}
} // namespace PresetBrowserRules
