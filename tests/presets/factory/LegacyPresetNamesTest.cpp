/*
 * Checks the map from older preset names to current ones and the lookup that answers from it. The
 * first test walks the whole map and holds each pair against the factory name table. The second
 * gives single names to currentPresetName and compares the optional that comes back.
 */
#include <gtest/gtest.h>

#include "presets/factory/FactoryNames.h"
#include "presets/factory/LegacyPresetNames.h"

#include <set>
#include <string>

TEST (LegacyPresetNames, PairsShareSeriesAndNameCurrentFactoryPresets)
{
    std::set<std::string> finalNames;
    for (const auto& row : factoryPresetNames)
        finalNames.insert (row.name);

    const auto& map = legacyPresetNameMap();
    EXPECT_EQ (map.size(), 55u);

    int unchanged = 0;
    std::set<std::string> currents;
    for (const auto& [older, current] : map)
    {
        // The first eight characters are series, number and colon, as in "PAD 01: ", so a renamed
        // preset keeps its place.
        EXPECT_EQ (older.substr (0, 8), current.substr (0, 8)) << older;
        EXPECT_EQ (finalNames.count (current), 1u) << current;
        // insert reports false for a name already in the set, so two older names leading to one
        // current preset fail here.
        EXPECT_TRUE (currents.insert (current).second) << current;
        unchanged += older == current ? 1 : 0;
    }
    // The one pair is BAS 31, whose lookup below returns the same name and not an empty optional.
    EXPECT_EQ (unchanged, 1);
}

TEST (LegacyPresetNames, Lookup)
{
    struct Case
    {
        const char* name;
        const char* expected; // nullptr: not an older name
    };
    const Case cases[] = {
        { "PAD 01: CS-80 Majestic", "PAD 01: Majestic CS-80 Analog Pad" },
        { "ARP 07: Computer Pulse", "ARP 07: Motorik Pulse Sequence" },
        { "AST 33: Day After Eclipse", "AST 33: Shadow Eclipse Dark Lead" },
        { "BAS 31: Taurus Lead Bass", "BAS 31: Taurus Lead Bass" },
        { "LED 14: Heliotrope Flute", "LED 14: Pure Analog Space Flute Lead" },
        { "PAD 01: Majestic CS-80 Analog Pad", nullptr }, // already current
        { "pad 01: cs-80 majestic", nullptr },            // names compare with regard to case
        { "PAD 01: CS-80 Majestic ", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto current = currentPresetName (c.name);
        if (c.expected == nullptr)
            EXPECT_FALSE (current.has_value()) << c.name;
        else
            EXPECT_EQ (current.value_or ("(none)"), c.expected) << c.name;
    }
}
