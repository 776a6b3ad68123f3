/*
 * Builds whole PresetLibrary objects on a recording storage and compares what they hold with the
 * name table, the templates, the loudness trims and the rule-built series. The fixture creates its
 * library on the first call of library(), so whatever the storage should deliver must be put into
 * the log before that call. Tests address entries by fixed list index, which ties them to the
 * order and length of every series. The last test works without the fixture because it needs
 * several libraries in one process.
 */
#include <gtest/gtest.h>

#include "presets/PresetLibrary.h"
#include "presets/factory/CodeBuiltSeries.h"
#include "presets/factory/FactoryNames.h"
#include "presets/factory/LoudnessTrims.h"
#include "presets/factory/TaggedSeries.h"
#include "support/RecordingStorage.h"
#include "CodeBuiltTestTools.h"

#include <map>
#include <string>

// The factory set as the library holds it once built: its order, categories,
// program slots, the values the templates hand on, and the user's presets
// and favourites read after it.
namespace
{
using tyvtest::differences;
using tyvtest::joined;
using tyvtest::RecordingStorage;

class FactoryAssembly : public testing::Test
{
protected:
    // Creates the library on first use and returns the same one afterwards. Changes made to the
    // log after the first call come too late for what the library reads while it is being built.
    PresetLibrary& library()
    {
        if (built == nullptr)
            built = std::make_unique<PresetLibrary> (std::make_unique<RecordingStorage> (log));
        return *built;
    }

    // Declared before the library because members are destroyed in reverse order: the library and
    // the storage it owns go first, while the log handed to them still exists.
    RecordingStorage::Log log;
    std::unique_ptr<PresetLibrary> built;
};

TEST_F (FactoryAssembly, FiveHundredEightySixEntriesInSeriesOrder)
{
    auto& lib = library();
    ASSERT_EQ (lib.size(), 586);
    EXPECT_EQ (lib.getFactoryCount(), 586);
    EXPECT_EQ (lib.nameOf (0), "Default");
    EXPECT_EQ (lib.get (0).category, "");

    // Entry 0 is the Default, the code-built series fill 1 to 558 and 27 vintage presets fill 559
    // to 585, which makes 586. RIV 100 therefore sits at 459 + 99 = 558.
    const std::pair<int, const char*> firsts[] = {
        { 1, "SYN 01: " },   { 50, "KEY 01: " },  { 86, "PAD 01: " },  { 116, "BAS 01: " }, { 168, "BRS 01: " },
        { 198, "ARP 01: " }, { 228, "LED 01: " }, { 256, "EXP 01: " }, { 286, "ARC 01: " }, { 326, "AST 01: " },
        { 361, "SEQ 01: " }, { 401, "SPL 01: " }, { 429, "MOD 01: " }, { 459, "RIV 01: " },
    };
    for (const auto& [index, prefix] : firsts)
        EXPECT_EQ (lib.nameOf (index).rfind (prefix, 0), 0u) << index << ": " << lib.nameOf (index);
    EXPECT_EQ (lib.nameOf (558), "RIV 100: Cote d'Azur");
    EXPECT_EQ (lib.nameOf (559), factoryPresetNames[559].name) << "the first vintage preset";

    // Every entry carries its final name, category and tags.
    const auto list = lib.view();
    // Starts at 1 because an entry 0 named Default keeps its own tags when the final names are
    // applied, so it need not agree with row 0 of the table.
    for (int i = 1; i < 586; ++i)
    {
        const auto& p = list->presets[(size_t) i];
        const auto& row = factoryPresetNames[(size_t) i];
        EXPECT_TRUE (p.name == row.name && p.category == row.category && p.tags == row.tags) << i << ": " << p.name;
    }
}

TEST_F (FactoryAssembly, TheCategoriesCountAsTheBrowserShowsThem)
{
    std::map<std::string, int> counts;
    const auto list = library().view();
    // Stops at factoryCount so that user presets could not add to the counts. The expected numbers
    // sum to 586, with the Default as the one entry without a category. Comparing whole maps also
    // catches a leftover working category such as Arp or Experimental.
    for (int i = 0; i < list->factoryCount; ++i)
        ++counts[list->presets[(size_t) i].category];
    EXPECT_EQ (counts, (std::map<std::string, int> { { "Pad", 108 }, { "Arp/Seq", 93 }, { "Bass", 89 },
                                                     { "Keys", 86 }, { "Lead", 53 }, { "FX/Texture", 44 },
                                                     { "Brass", 40 }, { "Pluck", 29 }, { "Split", 29 },
                                                     { "Strings", 14 }, { "", 1 } }));
}

TEST_F (FactoryAssembly, ProgramSlotsAreCopiesOfTheirSourceEntries)
{
    auto& lib = library();
    // The position in this array is the slot and the value is the entry it was copied from, so
    // slot 1 comes from entry 50, KEY 01.
    const int sources[] = { 0, 50, 52, 53, 56, 86, 87, 91, 116, 117, 118, 168, 169, 171, 198, 200 };
    for (int i = 0; i < PresetLibrary::numProgramSlots; ++i)
    {
        // Taken as a copy because its name is overwritten below. The name is the one field in
        // which slot and source may differ, so it is levelled out before the comparison.
        auto source = lib.get (sources[i]);
        const auto& slot = lib.programs[(size_t) i];
        // The first eight slots form bank A and the rest bank B, numbered from 1 in each: i = 7
        // gives "Program A-8" and i = 8 gives "Program B-1".
        EXPECT_EQ (slot.name, std::string ("Program ") + (i < 8 ? "A-" : "B-") + std::to_string (i % 8 + 1));
        source.name = slot.name;
        const auto diff = differences (source, slot);
        EXPECT_TRUE (diff.empty()) << "slot " << i << " from entry " << sources[i] << ":\n" << joined (diff);
    }
}

TEST_F (FactoryAssembly, TemplateCopiesKeepTheTemplatesResolvedOscillatorGroups)
{
    // ARC 01 to 03 move their template's main filter and envelope, but their
    // VCO2 and VCO3 groups were resolved in the template before the copy.
    auto& lib = library();
    // Pairs of list entry and template index. The first one spells out std::pair so that the
    // compiler can deduce the element type for the other two.
    for (const auto& [entry, t] : { std::pair { 286, 1 }, { 287, 0 }, { 288, 2 } })
    {
        const auto& templ = lib.templates[(size_t) t].synth;
        const auto s = lib.get (entry).synth;
        EXPECT_FLOAT_EQ (s.vco2VcfCutoff, templ.vcfCutoff) << entry;
        EXPECT_FLOAT_EQ (s.vco3VcfCutoff, templ.vcfCutoff) << entry;
        EXPECT_FLOAT_EQ (s.vco2EgDecay, templ.egDecay) << entry;
        EXPECT_FLOAT_EQ (s.vco3EgRelease, templ.egRelease) << entry;
    }
}

TEST_F (FactoryAssembly, EveryEntryIsResolvedAndTrimmedByItsFinalName)
{
    const auto list = library().view();
    const auto trims = makeLoudnessTrimMap();
    int withTrim = 0;
    for (int i = 0; i < list->factoryCount; ++i)
    {
        const auto& p = list->presets[(size_t) i];
        const auto& s = p.synth;
        // A group value below zero, or an intensity of -900 or less, counts as not resolved. The
        // intensity has the lower limit, so an ordinary negative intensity passes.
        EXPECT_TRUE (s.vco2VcfCutoff >= 0.0f && s.vco3VcfCutoff >= 0.0f && s.vco2EgAttack >= 0.0f
                     && s.vco3EgRelease >= 0.0f && s.vco2VcfEgIntensity > -900.0f)
            << p.name;
        // Adds 1 when a trim exists for the final name. If a preset were renamed without its trim,
        // the total would fall short of the number of trims.
        withTrim += trims.count (p.name) != 0;
    }
    EXPECT_EQ (withTrim, numLoudnessTrims);

    // No embedded text touches the coastline series: each entry is the rule's
    // preset, renamed by its list position and then levelled by that name.
    std::vector<Preset> riviera;
    buildRivieraSeries (riviera);
    for (int n = 1; n <= 100; ++n)
    {
        // RIV 01 is entry 459 and RIV 100 is entry 558.
        const int entry = 458 + n;
        auto expected = riviera[(size_t) n - 1];
        const auto& row = factoryPresetNames[(size_t) entry];
        // The final name has to be in place before the trim is applied, because the trims are
        // looked up by name; under its build name the preset would be levelled differently from
        // the library's entry.
        expected.name = row.name, expected.category = row.category, expected.tags = row.tags;
        trimPresetLevels (trims, expected);
        const auto diff = differences (expected, list->presets[(size_t) entry]);
        EXPECT_TRUE (diff.empty()) << row.name << ":\n" << joined (diff);
    }
}

TEST_F (FactoryAssembly, UserPresetsFollowAndFavouritesMarkBoth)
{
    Preset mine;
    mine.name = "My Own Pad";
    // Must happen before library() is called, since the fixture builds the library there. The
    // favourites are given as names and come back as indices: RIV 05 is 458 + 5 = 463, and the
    // user's preset follows the last factory entry at 586.
    log.userPresetsToRead = std::vector<Preset> { mine };
    log.favoritesToRead = std::set<std::string> { "My Own Pad", "RIV 05: Canebiers EP" };
    auto& lib = library();

    EXPECT_EQ (lib.getFactoryCount(), 586);
    ASSERT_EQ (lib.size(), 587);
    EXPECT_EQ (lib.nameOf (586), "My Own Pad");
    EXPECT_EQ (lib.getFavoriteIndices(), (std::vector<int> { 463, 586 }));
}
} // namespace

// Every library of a process starts from one factory set: what one library
// does to its list (a new "Default", favourites, a user preset) reaches
// neither the set nor a library made after it.
TEST (FactoryAssemblyShared, ALibraryMadeLaterStartsFromTheUntouchedSet)
{
    RecordingStorage::Log firstLog, secondLog;
    auto first = std::make_unique<PresetLibrary> (std::make_unique<RecordingStorage> (firstLog));
    // Taken by value before anything is changed, so both keep the factory state for the
    // comparisons at the end.
    const Preset factoryDefault = first->get (0);
    const Preset factoryKey = first->get (50);

    Preset mine = first->get (50);
    // Saving under the name Default replaces entry 0 instead of adding one, as the pulse width
    // check below shows.
    mine.name = "Default";
    mine.synth.vco1PulseWidth = 0.25f;
    first->saveUserPreset (mine);
    first->toggleFavorite (50);
    Preset extra = first->get (86);
    extra.name = "Mine";
    first->saveUserPreset (extra);
    // Proves that the first library really changed. Without it the comparisons with the second
    // library could pass simply because nothing had happened.
    ASSERT_EQ (first->get (0).synth.vco1PulseWidth, 0.25f);

    PresetLibrary second (std::make_unique<RecordingStorage> (secondLog));
    EXPECT_EQ (second.size(), 586);
    EXPECT_EQ (second.getFactoryCount(), 586);
    EXPECT_EQ (joined (differences (second.get (0), factoryDefault)), "");
    EXPECT_EQ (joined (differences (second.get (50), factoryKey)), "");
    EXPECT_FALSE (second.get (50).favorite);
    EXPECT_TRUE (second.getFavoriteIndices().empty());
    for (int t = 0; t < PresetLibrary::numTemplates; ++t)
        EXPECT_EQ (joined (differences (second.templates[(size_t) t], first->templates[(size_t) t])), "") << "template " << t;

    // The first library is destroyed before the third is made, so the shared factory set must not
    // depend on the library that was there when it was first used.
    first.reset();
    PresetLibrary third (std::make_unique<RecordingStorage> (secondLog));
    EXPECT_EQ (joined (differences (third.get (0), factoryDefault)), "");
}
