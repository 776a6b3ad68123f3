/*
 * Checks the path from a preset to the parameters placed on the performance pads. The preset's
 * category, name, sounding sections and arp and sequencer switches pick one rule, and that rule
 * names a set of pad targets. autoMapToPreset joins the two steps and gives an empty optional when
 * neither its force argument nor the auto-map switch asks for a mapping. The first three tests
 * build small presets with makePreset; the last two walk allRules and look at the target sets
 * themselves. The tests share no mutable state, so they can run in any order.
 */
#include "support/TestNames.h"
#include "ui/performance/PerformAutoMap.h"
#include "ui/performance/PerformTargets.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

using TyvUI::PerformAutoMapRule;

namespace
{
// Kept by hand because the enum cannot be iterated: a rule added to PerformAutoMapRule escapes the
// loops in the last two tests until it is listed here too.
constexpr PerformAutoMapRule allRules[] = {
    PerformAutoMapRule::bass,          PerformAutoMapRule::lead,      PerformAutoMapRule::pad,
    PerformAutoMapRule::ensemble,      PerformAutoMapRule::strings,   PerformAutoMapRule::brass,
    PerformAutoMapRule::synthAndBrass, PerformAutoMapRule::sequenced, PerformAutoMapRule::keys,
    PerformAutoMapRule::general,
};

// A preset whose sounding sections are given as letters: s synth, b brass,
// t strings; the others are switched off (at full volume, so that only the
// switch silences them).
Preset makePreset (const char* category, const char* name, const char* sounding)
{
    Preset p;
    p.category = category;
    p.name = name;
    // An empty string switches the three sections off, which is how the rows for silent presets
    // are made.
    const juce::String letters (sounding);
    p.synth.output = letters.containsChar ('s');
    p.brass.output = letters.containsChar ('b');
    p.strings.output = letters.containsChar ('t');
    // 8.0 is far above the 0.05 at which a section starts to count as sounding, so the letters
    // alone decide the outcome.
    p.synth.volume = p.brass.volume = p.strings.volume = 8.0f;
    // Set explicitly so the chosen rule does not depend on the defaults of Preset; the
    // parameterised test overwrites both from its row afterwards.
    p.arpOn = false;
    p.seqOn = false;
    return p;
}

// One row of the rule table: the inputs that choosePerformAutoMapRule looks at and the rule they
// must give. The description also becomes the test's name, so two rows may not share one, and
// sounding uses the letters of makePreset.
struct AutoMapCase
{
    const char* description;
    const char* category;
    const char* name;
    const char* sounding;
    bool arpOn;
    bool seqOn;
    PerformAutoMapRule expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AutoMapCase; without it a failing row would be printed as raw bytes.
void PrintTo (const AutoMapCase& c, std::ostream* os)
{
    *os << c.description;
}

class PerformAutoMapCaseTest : public testing::TestWithParam<AutoMapCase>
{
};
} // namespace

// Runs one row through both entry points: first the choice of the rule alone, then the whole
// mapping, which must give exactly the targets of the expected rule.
TEST_P (PerformAutoMapCaseTest, ChoosesTheFirstMatchingRule)
{
    const auto& c = GetParam();
    auto preset = makePreset (c.category, c.name, c.sounding);
    preset.arpOn = c.arpOn;
    preset.seqOn = c.seqOn;

    const auto rule = TyvUI::choosePerformAutoMapRule (preset);
    // Comparing the names makes a failure print the two rules in words instead of numbers.
    EXPECT_EQ (juce::String (TyvUI::performAutoMapRuleName (rule)),
               juce::String (TyvUI::performAutoMapRuleName (c.expected)));

    // Not forced, but with the switch on, so the preset must be mapped through the switch alone.
    const auto targets = TyvUI::autoMapToPreset (preset, false, true);
    // Has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE (targets.has_value());
    EXPECT_TRUE (*targets == TyvUI::performAutoMapTargets (c.expected));
}

using R = PerformAutoMapRule;

// The rows follow the order in which rules are tried, and many match more than one rule to pin
// that order. "Pad Lead" holds both words and gives lead; "Antacid Drops" with the arp on gives
// bass, because the name is looked at before the arp; "Electric Piano" with the arp on gives
// sequenced rather than keys. Words match inside longer ones and in any case, and "  KEYS \t"
// shows that blanks around a category are dropped. Moving a rule in the chooser should break at
// least one such row.
INSTANTIATE_TEST_SUITE_P (
    PerformAutoMap, PerformAutoMapCaseTest,
    testing::Values (
        AutoMapCase { "bass category whatever sounds", "Bass", "Glass Bells", "sbt", false, false, R::bass },
        AutoMapCase { "bass name in capitals", "Keys", "BASS LINE", "s", false, false, R::bass },
        AutoMapCase { "sub inside a longer word", "", "Subtle Glow", "t", false, false, R::bass },
        AutoMapCase { "808 in the name", "Drums", "Boom 808", "s", false, false, R::bass },
        AutoMapCase { "acid inside a longer word", "Keys", "Antacid Drops", "s", true, false, R::bass },
        AutoMapCase { "lead category", "Lead", "Glass", "sbt", false, false, R::lead },
        AutoMapCase { "lead and pad in the name", "Keys", "Pad Lead", "s", false, false, R::lead },
        AutoMapCase { "hero inside a longer word", "", "Heroic", "sb", false, false, R::lead },
        AutoMapCase { "ambient category", "Ambient", "Glass", "sbt", false, false, R::pad },
        AutoMapCase { "pads category", "Pads", "Glass", "b", false, false, R::pad },
        AutoMapCase { "warmth in the name", "Keys", "Winter Warmth", "s", true, false, R::pad },
        AutoMapCase { "brass and strings sounding in keys", "Keys", "Orchestra", "sbt", false, false, R::ensemble },
        AutoMapCase { "brass and strings in a strings category", "Strings", "Hall", "bt", false, false,
                      R::ensemble },
        AutoMapCase { "strings category with only brass", "Strings", "Hall", "b", false, false, R::strings },
        AutoMapCase { "strings with synth", "Keys", "Glass", "st", false, false, R::strings },
        AutoMapCase { "strings alone under an arp", "Arp", "Glass", "t", true, false, R::strings },
        AutoMapCase { "brass alone in keys", "Keys", "Glass", "b", false, false, R::brass },
        AutoMapCase { "brass category with nothing sounding", "Brass", "Glass", "", false, false, R::brass },
        AutoMapCase { "brass category with only synth", "Brass", "Horn Stab", "s", false, false, R::general },
        AutoMapCase { "brass category with only synth named organ", "Brass", "Brass Organ", "s", false, false,
                      R::keys },
        AutoMapCase { "synth and brass", "Keys", "Glass", "sb", false, false, R::synthAndBrass },
        AutoMapCase { "synth and brass under an arp", "Keys", "Glass", "sb", true, false, R::synthAndBrass },
        AutoMapCase { "keys with the arp on", "Keys", "Electric Piano", "s", true, false, R::sequenced },
        AutoMapCase { "keys with the sequencer on", "Keys", "Electric Piano", "s", false, true, R::sequenced },
        AutoMapCase { "seq category", "SEQ", "Glass", "s", false, false, R::sequenced },
        AutoMapCase { "arp category", "Arp", "Glass", "s", false, false, R::sequenced },
        AutoMapCase { "rhythm in the name", "", "Rhythm Box", "", false, false, R::sequenced },
        AutoMapCase { "keys category with blanks and capitals", "  KEYS \t", "Glass", "s", false, false, R::keys },
        AutoMapCase { "poly category", "Poly", "Glass", "s", false, false, R::keys },
        AutoMapCase { "rhodes in the name", "", "Rhodes Mk", "s", false, false, R::keys },
        AutoMapCase { "empty name and category with synth", "", "", "s", false, false, R::general },
        AutoMapCase { "empty name and category silent", "", "", "", false, false, R::general },
        AutoMapCase { "category words are not tested on the name", "FX", "Keys Dream", "s", false, false,
                      R::general }),
    [] (const testing::TestParamInfo<AutoMapCase>& row) { return tyvtest::identifierWords (row.param.description, true); });

// A section counts as sounding only when switched on and above 0.05: at
// exactly 0.05 brass is silent, so strings map alone rather than together
// with brass.
TEST (PerformAutoMap, ASectionSoundsOnlyWhenOnAndAboveTheThreshold)
{
    struct Case
    {
        bool brassOutput;
        float brassVolume;
        PerformAutoMapRule expected;
    };
    // The row with volume 10 and the switch off shows that volume cannot replace the switch. NaN
    // compares false with any threshold, so it must count as silent and leave strings alone.
    const Case cases[] = {
        { true, 0.05f, R::strings },   { true, 0.0f, R::strings },
        { true, 0.06f, R::ensemble },  { false, 10.0f, R::strings },
        { true, std::numeric_limits<float>::quiet_NaN(), R::strings },
    };
    for (const auto& c : cases)
    {
        // Neither "Keys" nor "Glass" triggers an earlier rule and strings sound throughout, so
        // brass alone decides: ensemble when it sounds, strings when it does not.
        auto preset = makePreset ("Keys", "Glass", "bt");
        preset.brass.output = c.brassOutput;
        preset.brass.volume = c.brassVolume;
        EXPECT_EQ (TyvUI::choosePerformAutoMapRule (preset), c.expected)
            << "brass " << (c.brassOutput ? "on" : "off") << " at " << c.brassVolume;
    }
}

TEST (PerformAutoMap, TheSwitchHoldsBackPresetChangesButNotAnExplicitAdapt)
{
    const auto preset = makePreset ("Bass", "Low", "s");
    const auto bass = TyvUI::performAutoMapTargets (R::bass);

    // Of the four combinations of force and switch, this is the one that yields no targets; the
    // loop below covers the other three.
    EXPECT_FALSE (TyvUI::autoMapToPreset (preset, false, false).has_value());
    for (const auto& [force, autoMapOn] : { std::pair { false, true }, std::pair { true, false }, std::pair { true, true } })
    {
        const auto targets = TyvUI::autoMapToPreset (preset, force, autoMapOn);
        ASSERT_TRUE (targets.has_value()) << "force " << force << ", switch " << autoMapOn;
        EXPECT_TRUE (*targets == bass);
    }
}

// After an auto-map every assign button shows a display name, and no pad is
// given the same parameter on both axes or on two pads.
TEST (PerformAutoMap, EveryRuleGivesEightDistinctTableTargets)
{
    for (const auto rule : allRules)
    {
        // Starts empty for each rule: a parameter may serve in several rules but not twice within
        // one.
        juce::StringArray seen;
        for (const auto& pad : TyvUI::performAutoMapTargets (rule))
            for (const auto& id : { pad.xParamId, pad.yParamId })
            {
                // A null result means the ID has no row in the target table, and its button would
                // then show the raw ID as caption.
                EXPECT_NE (TyvUI::findPerformTarget (id), nullptr) << TyvUI::performAutoMapRuleName (rule) << ": " << id;
                EXPECT_FALSE (seen.contains (id)) << TyvUI::performAutoMapRuleName (rule) << " repeats " << id;
                seen.add (id);
            }
    }
}

// What a musician reaches for: the rules' sets differ, and each puts the
// sound's own section under the pads.
TEST (PerformAutoMap, EachRulePutsItsSoundsSectionUnderThePads)
{
    for (const auto a : allRules)
        for (const auto b : allRules)
        {
            // A rule always equals itself, so the diagonal is skipped. The other pairs are each
            // compared in both orders, which is redundant but harmless.
            if (a != b)
            {
                EXPECT_FALSE (TyvUI::performAutoMapTargets (a) == TyvUI::performAutoMapTargets (b))
                    << TyvUI::performAutoMapRuleName (a) << " and " << TyvUI::performAutoMapRuleName (b);
            }
        }

    // Brass is the one rule checked on both axes of each pad; the rules below are checked at
    // single places.
    for (const auto& pad : TyvUI::performAutoMapTargets (R::brass))
        for (const auto& id : { pad.xParamId, pad.yParamId })
            EXPECT_TRUE (id.startsWith ("BRASS_")) << id;

    // Indices count from zero, so seq[1] is the second pad. These spots are fixed by position:
    // moving a target to another pad or axis fails here even if the set stays the same.
    const auto seq = TyvUI::performAutoMapTargets (R::sequenced);
    EXPECT_EQ (seq[1].xParamId, "ARP_GATE");
    EXPECT_EQ (seq[1].yParamId, "ARP_SWING");
    EXPECT_EQ (TyvUI::performAutoMapTargets (R::strings)[0].xParamId, "STRINGS_VOLUME");
    EXPECT_EQ (TyvUI::performAutoMapTargets (R::bass)[3].yParamId, "SYNTH_PORTA_TIME");
    EXPECT_EQ (TyvUI::performAutoMapTargets (R::pad)[3].xParamId, "REVERB_SIZE");
}
