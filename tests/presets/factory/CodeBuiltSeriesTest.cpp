#include <gtest/gtest.h>

#include "presets/factory/FactoryNames.h"
#include "presets/factory/LegacyPresetNames.h"
#include "CodeBuiltTestTools.h"

#include <ostream>
#include <string>

// Where each code-built series lands in the factory list, under which
// build-time name (the entry's final name, or the older name that still finds
// it), and that each of its presets is a sound of its own.
namespace
{
using tyvtest::GivenPresets;
using tyvtest::seriesNamed;

struct Landing
{
    const char* prefix;
    int firstEntry;
    int count;
    int renamed; // build-time names that are older names of their final names
};

void PrintTo (const Landing& l, std::ostream* os) { *os << l.prefix; }

const Landing landings[] = {
    { "KEY", 50, 36, 0 },  { "PAD", 86, 30, 3 },  { "BAS", 116, 52, 2 }, { "BRS", 168, 30, 3 },
    { "ARP", 198, 30, 4 }, { "LED", 228, 28, 6 }, { "EXP", 256, 30, 3 }, { "ARC", 286, 40, 12 },
    { "AST", 326, 35, 17 }, { "SEQ", 361, 40, 2 }, { "SPL", 401, 28, 2 }, { "MOD", 429, 30, 0 },
};

class SeriesLanding : public testing::TestWithParam<Landing>
{
};

TEST_P (SeriesLanding, EveryRecordLandsAtItsEntryUnderItsFinalOrOlderName)
{
    const auto& landing = GetParam();
    const auto& series = seriesNamed (landing.prefix);
    const auto list = tyvtest::builtListHolding (series);

    ASSERT_EQ ((int) series.records.size(), landing.count);
    ASSERT_GE (list.size(), (size_t) (landing.firstEntry + landing.count));
    EXPECT_EQ (series.firstEntry, landing.firstEntry);
    int renamed = 0;
    for (const auto& record : series.records)
    {
        const int entry = landing.firstEntry + record.number - 1;
        const auto& preset = list[(size_t) entry];
        EXPECT_EQ (preset.name, buildTimeName (landing.prefix, record.number, record.title)) << "entry " << entry;

        // The title the rules test is the one the entry ends up with, or the
        // older name that still finds it.
        const std::string finalName = factoryPresetNames[(size_t) entry].name;
        if (preset.name != finalName)
        {
            ++renamed;
            EXPECT_EQ (currentPresetName (preset.name).value_or ("(no newer name)"), finalName)
                << "entry " << entry << " is built as \"" << preset.name << "\"";
        }
    }
    EXPECT_EQ (renamed, landing.renamed);
}

INSTANTIATE_TEST_SUITE_P (CodeBuilt, SeriesLanding, testing::ValuesIn (landings),
                          [] (const testing::TestParamInfo<Landing>& row) { return std::string (row.param.prefix); });

// The series follow one another without a gap, in list order.
TEST (CodeBuiltSeries, RunFromEntry50InListOrder)
{
    int next = 50;
    for (const auto* series : tyvtest::allCodeBuiltSeries())
    {
        EXPECT_EQ (series->firstEntry, next) << series->prefix;
        next = series->firstEntry + (int) series->records.size();
    }
}

// Presets of one series that differ only in name would be one sound twice.
TEST (CodeBuiltSeries, NoTwoPresetsOfASeriesAreTheSameSound)
{
    for (const auto* s : tyvtest::allCodeBuiltSeries())
    {
        const auto& series = *s;
        const auto list = tyvtest::builtListHolding (series);
        const auto first = (size_t) series.firstEntry, end = first + series.records.size();
        for (size_t a = first; a < end; ++a)
            for (size_t b = a + 1; b < end; ++b)
            {
                auto other = list[b];
                other.name = list[a].name;
                other.tags = list[a].tags;
                other.category = list[a].category;
                EXPECT_FALSE (tyvtest::differences (list[a], other).empty()) << list[a].name << " and " << list[b].name;
            }
    }
}
TEST_P (GivenPresets, ReachTheirRuleExactlyAsWritten)
{
    const auto& g = GetParam();
    EXPECT_EQ (tyvtest::joined (tyvtest::differences (tyvtest::beforeItsRule (seriesNamed (g.prefix), g.number),
                                                      g.expected())),
               "");
}
} // namespace
