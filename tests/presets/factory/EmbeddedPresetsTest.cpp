#include <gtest/gtest.h>

#include "presets/PresetAttributes.h"
#include "presets/PresetXml.h"
#include "presets/factory/EmbeddedPresets.h"
#include "presets/factory/FactoryNames.h"
#include "presets/factory/LoudnessTrims.h"

#include <map>
#include <string>
#include <vector>

namespace
{
// Only the name is filled in, and the rest stays at the defaults of Preset. A count of 3 gives
// "Built 0" to "Built 2".
std::vector<Preset> listOf (int count)
{
    std::vector<Preset> list ((size_t) count);
    for (int i = 0; i < count; ++i)
        list[(size_t) i].name = "Built " + std::to_string (i);
    return list;
}
} // namespace

TEST (EmbeddedPresets, ClearKeepsReservedRoom)
{
    auto list = listOf (3);
    // Reserving far more than three entries makes the difference visible: clearing by swapping in
    // a new vector would also empty the list, but would lose this room.
    list.reserve (650);
    clearPresets (list);
    EXPECT_TRUE (list.empty());
    EXPECT_GE (list.capacity(), 650u);
}

TEST (EmbeddedPresets, OverlayReplacesWhatTheTextCarries)
{
    auto list = listOf (3);
    // The two fields probe opposite cases. The element has no favourite flag, so true must
    // survive, while ef_trim is present and must turn 4.0 into -2.0.
    list[1].favorite = true;
    list[1].gainTrimDb = 4.0f;

    const EmbeddedPresetOverlay rows[] = {
        { 1, R"(<TYVESSA_PRESET name="Text One" category="Pad" tags="Vintage" ef_trim="-2.0"/>)" },
    };
    applyPresetOverlays (list, rows, std::size (rows));

    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[1].name, "Text One");
    EXPECT_EQ (list[1].category, "Pad");
    EXPECT_EQ (list[1].gainTrimDb, -2.0f);
    EXPECT_TRUE (list[1].favorite); // not part of the element
    EXPECT_EQ (list[0].name, "Built 0");
    EXPECT_EQ (list[2].name, "Built 2");
}

TEST (EmbeddedPresets, OverlayRowsThatCannotApplyAreSkipped)
{
    auto list = listOf (3);
    // Each row fails in its own way and must leave the list as it was. Index 3 is the first one
    // past a list of three. The largest 64-bit index would become -1 if narrowed to int, so the
    // bounds check has to use the full width.
    const EmbeddedPresetOverlay rows[] = {
        { 0, R"(<TYVESSA_PRESET name="Broken" category="Pad")" }, // unterminated
        { 1, "not xml at all" },
        { 2, nullptr },
        { 3, R"(<TYVESSA_PRESET name="Past the end"/>)" },
        { 0xffffffffffffffffull, R"(<TYVESSA_PRESET name="Far past the end"/>)" },
    };
    applyPresetOverlays (list, rows, std::size (rows));

    ASSERT_EQ (list.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (list[(size_t) i].name, "Built " + std::to_string (i));
}

TEST (EmbeddedPresets, AppendReadsIntoFreshPresetsAndSkipsUnreadableTexts)
{
    auto list = listOf (2);
    // A trim on the last existing entry exposes carry-over: were "First" read into a copy of its
    // predecessor, it would show 6.0 and not 0.0.
    list[1].gainTrimDb = 6.0f;
    const char* texts[] = {
        R"(<TYVESSA_PRESET name="First" category="Bass" tags="Vintage"/>)",
        "<TYVESSA_PRESET name=",
        nullptr,
        R"(<TYVESSA_PRESET name="Second" category="Keys" tags="Vintage"/>)",
    };
    appendPresetTexts (list, texts, std::size (texts));

    // Two of the four texts can be read, so 2 + 2 = 4. A skipped text leaves no blank entry, which
    // puts "Second" directly behind "First".
    ASSERT_EQ (list.size(), 4u);
    EXPECT_EQ (list[2].name, "First");
    EXPECT_EQ (list[2].category, "Bass");
    EXPECT_EQ (list[2].gainTrimDb, 0.0f); // a fresh preset, nothing carried over
    EXPECT_EQ (list[3].name, "Second");
}

namespace
{
// Malformed text gives a null pointer, so callers assert on the result before they use it. The
// caller owns the element.
std::unique_ptr<juce::XmlElement> parse (const char* text)
{
    return juce::XmlDocument::parse (juce::String::fromUTF8 (text));
}

// The shipped texts: 31 overlays, then the 27 vintage presets.
std::vector<const char*> shippedTexts()
{
    std::vector<const char*> texts;
    for (const auto& row : embeddedPresetOverlays)
        texts.push_back (row.text);
    for (const auto* text : vintagePresetTexts)
        texts.push_back (text);
    return texts;
}

// What the assembly has by the time the texts are read: 559 built entries.
std::vector<Preset> codeBuiltList()
{
    auto list = listOf (559);
    // A category that is not empty shows that an overlay can also clear a field: entry 0 has to go
    // from "Synths" to "".
    for (auto& p : list)
        p.category = "Synths";
    return list;
}
} // namespace

TEST (EmbeddedPresetTexts, OverlayRowsAreTheListedEntries)
{
    const std::uint64_t expected[] = { 0,   1,   3,   4,   5,   7,   8,   9,   10,  11,  12,  13,  15,  24,  29, 39,
                                       82,  83,  122, 124, 167, 188, 209, 228, 229, 230, 243, 246, 253, 361, 402 };
    // The sizes must match before the loop indexes both tables. Comparing by position also fixes
    // the order of the rows.
    ASSERT_EQ (std::size (expected), embeddedPresetOverlays.size());
    for (size_t i = 0; i < std::size (expected); ++i)
        EXPECT_EQ (embeddedPresetOverlays[i].index, expected[i]);
}

// Each text is exactly what the element writer produces for its sound, in the
// element's original attributes only: read back and written again, it does
// not change.
TEST (EmbeddedPresetTexts, EveryTextIsACompleteWriterElement)
{
    for (const auto* text : shippedTexts())
    {
        const auto element = parse (text);
        ASSERT_NE (element, nullptr) << text;
        const std::string name = element->getStringAttribute ("name").toStdString();
        SCOPED_TRACE (name);

        EXPECT_EQ (element->getTagName(), presetElementTag);
        EXPECT_EQ (element->getNumChildElements(), 0);
        EXPECT_EQ (element->getStringAttribute ("tags"), "Vintage");
        // The count is asserted first so that the loop below stays within the original attributes.
        // These must be the leading rows of the attribute table, in the same order as in the text.
        ASSERT_EQ ((size_t) element->getNumAttributes(), PresetAttributes::numOriginalAttributes);
        for (int a = 0; a < element->getNumAttributes(); ++a)
            EXPECT_EQ (element->getAttributeName (a), PresetAttributes::begin()[a].key);

        Preset p;
        presetFromXml (*element, p);
        const auto rewritten = presetToXml (p);
        // Attribute strings are compared, not parsed numbers, so a value spelled differently from
        // the writer's form fails even if it is numerically equal. Attributes the writer adds
        // after these are not looked at.
        for (int a = 0; a < element->getNumAttributes(); ++a)
            EXPECT_EQ (rewritten->getAttributeValue (a), element->getAttributeValue (a)) << element->getAttributeName (a);
        EXPECT_EQ (std::string (text).find ('\n'), std::string::npos);
    }
}

TEST (EmbeddedPresetTexts, NamesAndCategoriesInTheTexts)
{
    // A sample of the rows, with names and categories as they stand before applyFinalNames. Entry
    // 15 still reads "SYN 16" here and ends up as "SYN 15"; entry 253 goes from "LED 28" to "LED
    // 26".
    const std::map<std::uint64_t, std::pair<const char*, const char*>> overlays = {
        { 0, { "Default", "" } },
        { 1, { "SYN 01: Jupiter Great Red Spot", "Pad" } },
        { 13, { "SYN 13: Saturn Hexagon", "Pad" } },
        { 15, { "SYN 16: Venusian Shimmer", "Pad" } },
        { 29, { factoryPresetNames[29].name, "Synths" } },
        { 82, { "KEY 33: Rhodes Neo-Soul Dark Warmth", "Keys" } },
        { 122, { "BAS 07: Trident Classic Brass Bass", "Bass" } },
        { 253, { "LED 28: Prophet Sync", "Lead" } },
        { 402, { "SPL 02: Dystopian Cyber Synth Split", "Split" } },
    };
    for (const auto& row : embeddedPresetOverlays)
    {
        const auto element = parse (row.text);
        ASSERT_NE (element, nullptr);
        if (const auto it = overlays.find (row.index); it != overlays.end())
        {
            EXPECT_EQ (element->getStringAttribute ("name"), it->second.first) << row.index;
            EXPECT_EQ (element->getStringAttribute ("category"), it->second.second) << row.index;
        }
    }

    // The vintage presets already carry their final names and categories.
    for (size_t v = 0; v < vintagePresetTexts.size(); ++v)
    {
        const auto element = parse (vintagePresetTexts[v]);
        ASSERT_NE (element, nullptr);
        const auto& row = factoryPresetNames[559 + v];
        EXPECT_EQ (element->getStringAttribute ("name"), row.name);
        EXPECT_EQ (element->getStringAttribute ("category"), row.category);
    }
}

TEST (EmbeddedPresetTexts, StartUpSound)
{
    auto list = codeBuiltList();
    // No loudness trim has run at this point, so the levels below are the untrimmed ones.
    applyEmbeddedOverlays (list);
    const auto& p = list[0];

    EXPECT_EQ (p.name, "Default");
    EXPECT_EQ (p.category, "");
    EXPECT_TRUE (p.synth.output);
    EXPECT_EQ (p.synth.volume, 8.0f);
    EXPECT_FALSE (p.brass.output);
    EXPECT_FALSE (p.strings.output);
    EXPECT_EQ (p.totalVolume, 8.5f);
    EXPECT_EQ (p.gainTrimDb, 0.0f);
    EXPECT_FALSE (p.arpOn);
    EXPECT_TRUE (p.mpeEnabled);
    EXPECT_FALSE (p.seqOn);
    EXPECT_EQ (p.seqPattern, -1);
    EXPECT_TRUE (p.fxRackOn);
    EXPECT_EQ (p.fxRackVolume, 6.68f);
    EXPECT_TRUE (p.fxRackSoftClip);
    EXPECT_EQ (p.fxSlots[0].typeId, 43);
    EXPECT_TRUE (p.fxSlots[0].enabled);
    EXPECT_TRUE (p.fxSlots[0].parallel);
    EXPECT_EQ (p.fxSlots[0].params[4], 10.0f);
    for (size_t s = 1; s < p.fxSlots.size(); ++s)
    {
        EXPECT_EQ (p.fxSlots[s].typeId, 16);
        EXPECT_FALSE (p.fxSlots[s].enabled);
        EXPECT_FALSE (p.fxSlots[s].parallel);
    }
}

// An overwritten entry keeps what the element does not carry: the tine model
// of an electric piano built before its text is read over it.
TEST (EmbeddedPresetTexts, OverlayKeepsTheKeyEngine)
{
    auto list = codeBuiltList();
    auto& key33 = list[82];
    // Set by hand because codeBuiltList fills in only names and categories. If the overlay
    // replaced the whole preset instead of reading into it, these values would be lost.
    key33.synth.keyEngine = 1;
    key33.synth.hammerStrike = 3.2f;
    key33.synth.tineBark = 3.8f;
    key33.favorite = true;

    applyEmbeddedOverlays (list);

    EXPECT_EQ (list[82].name, "KEY 33: Rhodes Neo-Soul Dark Warmth");
    EXPECT_EQ (list[82].synth.keyEngine, 1);
    EXPECT_EQ (list[82].synth.hammerStrike, 3.2f);
    EXPECT_EQ (list[82].synth.tineBark, 3.8f);
    EXPECT_TRUE (list[82].favorite);
}

TEST (EmbeddedPresetTexts, AssemblyTailGivesTheFactoryList)
{
    auto list = codeBuiltList();
    applyEmbeddedOverlays (list);
    appendVintagePresets (list);
    ASSERT_EQ (list.size(), (size_t) numFactoryPresets);
    EXPECT_EQ (list[559].name, "Abstractions");
    EXPECT_EQ (list[585].name, "Revenge");
    EXPECT_EQ (list[2].name, "Built 2"); // not overlaid

    // Naming comes after both text steps, since it also corrects what the texts brought in: entry
    // 13 changes from "Pad" to "FX/Texture", and entry 29 from "Synths" to "Pad".
    applyFinalNames (list);
    applyLoudnessTrims (list);

    EXPECT_EQ (list[0].name, "Default");
    EXPECT_EQ (list[0].category, "");
    EXPECT_EQ (list[0].tags, "Vintage");
    EXPECT_EQ (list[15].name, "SYN 15: Venusian Shimmer");
    EXPECT_EQ (list[253].name, "LED 26: Prophet Sync");
    EXPECT_EQ (list[13].category, "FX/Texture");
    EXPECT_EQ (list[29].category, "Pad");
    for (int i = 0; i < numFactoryPresets; ++i)
    {
        EXPECT_EQ (list[(size_t) i].name, factoryPresetNames[(size_t) i].name);
        // The trims must leave the volume of each section within 0 to 10, whichever section they
        // adjust.
        for (const float v : { list[(size_t) i].synth.volume, list[(size_t) i].brass.volume, list[(size_t) i].strings.volume })
            EXPECT_TRUE (v >= 0.0f && v <= 10.0f) << list[(size_t) i].name;
    }
    EXPECT_EQ (list[560].tags, factoryPresetNames[560].tags);

    // Texts at or beyond the end of a shorter list add nothing.
    std::vector<Preset> shortList = listOf (100);
    // With 100 entries, the 18 rows up to index 83 apply and the 13 from index 122 on are skipped.
    applyEmbeddedOverlays (shortList);
    EXPECT_EQ (shortList.size(), 100u);
    EXPECT_EQ (shortList[39].name, factoryPresetNames[39].name);
    EXPECT_EQ (shortList[82].name, "KEY 33: Rhodes Neo-Soul Dark Warmth");
}
