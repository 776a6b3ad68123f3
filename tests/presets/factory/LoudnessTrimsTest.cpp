/*
 * Pins how a trim in decibels is spread over a preset's section volumes and its gain trim, and
 * checks the table that supplies the trims. The first tests run trimPresetLevels with small maps
 * of their own on presets from synthOnly. The table tests hold the rows against the factory names,
 * the embedded overlays and the older names, and the last test sends a list through
 * applyLoudnessTrims with the real table. A positive trim raises the volumes until the loudest
 * active section stands at 10 and leaves the rest to the gain trim.
 */
#include <gtest/gtest.h>

#include "presets/factory/EmbeddedPresets.h"
#include "presets/factory/FactoryNames.h"
#include "presets/factory/LegacyPresetNames.h"
#include "presets/factory/LoudnessTrims.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace
{
// Synth section at `synthVolume` (on), brass and strings present but off.
Preset synthOnly (const char* name, float synthVolume)
{
    Preset p;
    p.name = name;
    p.synth.output = true;
    p.synth.volume = synthVolume;
    p.brass.output = false;
    p.brass.volume = 7.0f;
    p.strings.output = false;
    p.strings.volume = 8.0f;
    // This and the gain trim start away from what a trim writes, a total of 5 and a new gain trim,
    // so a preset left alone can be told from a trimmed one.
    p.totalVolume = 8.5f;
    p.gainTrimDb = 1.5f;
    return p;
}

// Compares without a tolerance: a skipped preset must keep its exact values, not ones multiplied
// by a factor close to 1.
void expectLevelsUnchanged (const Preset& after, const Preset& before)
{
    EXPECT_EQ (after.synth.volume, before.synth.volume);
    EXPECT_EQ (after.brass.volume, before.brass.volume);
    EXPECT_EQ (after.strings.volume, before.strings.volume);
    EXPECT_EQ (after.gainTrimDb, before.gainTrimDb);
    EXPECT_EQ (after.totalVolume, before.totalVolume);
}
} // namespace

TEST (TrimPresetLevels, PositiveTrimFillsTheLoudestSectionThenTheGainTrim)
{
    const LoudnessTrimMap trims { { "Quiet", 4.0f } };
    auto p = synthOnly ("Quiet", 8.0f);
    trimPresetLevels (trims, p);

    EXPECT_FLOAT_EQ (p.synth.volume, 10.0f);
    EXPECT_FLOAT_EQ (p.brass.volume, 8.75f);   // inactive sections scale too
    EXPECT_FLOAT_EQ (p.strings.volume, 10.0f); // 8 x 1.25, at most 10
    // The volumes rise by 10 / 8 = 1.25, which is 1.938 dB, and 4 - 1.938 leaves 2.062 dB. The 1.5
    // dB the preset came with is replaced, not added to.
    EXPECT_NEAR (p.gainTrimDb, 2.0618f, 1.0e-3f);
    EXPECT_EQ (p.totalVolume, 5.0f);
}

TEST (TrimPresetLevels, NegativeTrimScalesTheVolumesAndClearsTheGainTrim)
{
    const LoudnessTrimMap trims { { "Loud", -3.0f } };
    auto p = synthOnly ("Loud", 8.0f);
    trimPresetLevels (trims, p);

    // -3 dB is a factor of 10^(-3/20) = 0.70795, and 8 x 0.70795 = 5.6636. Lowering needs no
    // headroom, so nothing is left for the gain trim.
    EXPECT_NEAR (p.synth.volume, 5.6636f, 1.0e-3f);
    EXPECT_NEAR (p.brass.volume, 7.0f * 0.70795f, 1.0e-3f);
    EXPECT_EQ (p.gainTrimDb, 0.0f);
    EXPECT_EQ (p.totalVolume, 5.0f);
}

TEST (TrimPresetLevels, LoudestActiveSectionDecidesTheHeadroom)
{
    const LoudnessTrimMap trims { { "Layered", 6.0f } };
    auto p = synthOnly ("Layered", 4.0f);
    p.brass.output = true;
    p.brass.volume = 10.0f; // already at the top: nothing left for the volumes
    trimPresetLevels (trims, p);

    // The synth has room above 4 but stays, because all sections share one factor, here 10 / 10 =
    // 1. That keeps the balance between them and puts the whole 6 dB into the gain trim.
    EXPECT_EQ (p.synth.volume, 4.0f);
    EXPECT_EQ (p.brass.volume, 10.0f);
    EXPECT_NEAR (p.gainTrimDb, 6.0f, 1.0e-4f);
    EXPECT_EQ (p.totalVolume, 5.0f);
}

TEST (TrimPresetLevels, PresetsLeftAlone)
{
    // The two small trims lie just inside 0.05 dB on either side of zero. "Silent" has a large
    // trim but, with its synth switched off below, no active section to measure headroom from.
    const LoudnessTrimMap trims { { "Tiny", 0.0499f }, { "TinyDown", -0.04f }, { "Silent", 5.0f } };

    auto unnamed = synthOnly ("Not In The Table", 8.0f);
    auto tiny = synthOnly ("Tiny", 8.0f);
    auto tinyDown = synthOnly ("TinyDown", 8.0f);
    auto silent = synthOnly ("Silent", 8.0f);
    silent.synth.output = false;
    auto lowerCase = synthOnly ("tiny", 8.0f);

    for (auto* p : { &unnamed, &tiny, &tinyDown, &silent, &lowerCase })
    {
        const auto before = *p;
        trimPresetLevels (trims, *p);
        expectLevelsUnchanged (*p, before);
    }
}

TEST (TrimPresetLevels, TrimAtTheThresholdApplies)
{
    // The limit itself counts as a trim: 0.05 dB is a factor of about 1.0058, which takes 8 to
    // about 8.046.
    const LoudnessTrimMap trims { { "Edge", 0.05f } };
    auto p = synthOnly ("Edge", 8.0f);
    trimPresetLevels (trims, p);
    EXPECT_GT (p.synth.volume, 8.0f);
    EXPECT_EQ (p.totalVolume, 5.0f);
}

// The table's range: its two ends are rows of their own.
constexpr float lowestTrim = -11.57f, highestTrim = 11.95f;

TEST (LoudnessTrimTable, RowsAreSortedUniqueWithinTheRangeAndNameFactoryPresets)
{
    std::set<std::string> finalNames;
    for (const auto& row : factoryPresetNames)
        finalNames.insert (row.name);

    for (size_t i = 0; i < presetLoudnessTrims.size(); ++i)
    {
        const auto& row = presetLoudnessTrims[i];
        // The length is stored in the row beside the name, so whoever edits a name has to edit its
        // length as well.
        EXPECT_EQ (row.nameLength, std::strlen (row.name)) << row.name;
        EXPECT_EQ (finalNames.count (row.name), 1u) << row.name;
        if (i > 0)
        {
            // Strictly rising neighbours prove both the byte order and that no name occurs twice.
            EXPECT_LT (std::strcmp (presetLoudnessTrims[i - 1].name, row.name), 0) << row.name;
        }
        EXPECT_TRUE (std::isfinite (row.trimDb)) << row.name;
        EXPECT_GE (row.trimDb, lowestTrim) << row.name;
        EXPECT_LE (row.trimDb, highestTrim) << row.name;
    }
}

TEST (LoudnessTrimTable, TellingTrimsAndUntrimmedEntries)
{
    const auto trims = makeLoudnessTrimMap();
    EXPECT_EQ (trims.size(), (size_t) numLoudnessTrims);

    // Having a row does not mean being changed: 0.01 and 0.0 are in the table but lie below the
    // 0.05 dB limit.
    const std::pair<const char*, float> telling[] = {
        { "ARC 12: OB-8 Golden Poly", lowestTrim }, { "ARC 24: TB-303 Bandpass", highestTrim },
        { "KEY 03: Concert Grand", -2.25f },        { "KEY 01: Dyno-Tine EP", -4.34f },
        { "KEY 04: Funky D6 Clavinet", 8.64f },     { "ARC 06: Tubular Church", -5.51f },
        { "ARC 04: Suitcase Tremolo", 0.01f },      { "KEY 31: Rhodes 73 Suitcase", 0.0f },
    };
    for (const auto& [name, trim] : telling)
    {
        // Stops the test before at, which would throw on a missing name.
        ASSERT_EQ (trims.count (name), 1u) << name;
        EXPECT_FLOAT_EQ (trims.at (name), trim) << name;
    }

    // The start-up sound and the vintage presets sit at the common level as they are.
    EXPECT_EQ (trims.count ("Default"), 0u);
    for (int i = 559; i < numFactoryPresets; ++i)
        EXPECT_EQ (trims.count (factoryPresetNames[(size_t) i].name), 0u) << factoryPresetNames[(size_t) i].name;

    // Of the other entries that whole preset texts overwrite, 18 have no row;
    // of the entries renamed since an earlier release, 44.
    int overlaidUntrimmed = 0;
    for (const auto& overlay : embeddedPresetOverlays)
        if (overlay.index != 0)
            overlaidUntrimmed += trims.count (factoryPresetNames[(size_t) overlay.index].name) == 0 ? 1 : 0;
    EXPECT_EQ (overlaidUntrimmed, 18);

    std::set<std::string> renamed;
    for (const auto& [older, current] : legacyPresetNameMap())
        if (older != current)
            renamed.insert (current);
    // The map's 55 pairs less the one that maps a name to itself.
    ASSERT_EQ (renamed.size(), 54u);
    const auto renamedUntrimmed = std::count_if (renamed.begin(), renamed.end(),
                                                 [&trims] (const std::string& name) { return trims.count (name) == 0; });
    EXPECT_EQ (renamedUntrimmed, 44);
}

TEST (ApplyLoudnessTrims, LevelsTheListByName)
{
    std::vector<Preset> list { synthOnly ("KEY 04: Funky D6 Clavinet", 9.3f), synthOnly ("ARC 04: Suitcase Tremolo", 9.0f),
                               synthOnly ("My Own Pad", 9.0f) };
    // Copies taken before the call, since applyLoudnessTrims edits the list in place. The second
    // preset has a row of 0.01 dB, the third has no row, and both must come out as they went in.
    const auto belowThreshold = list[1];
    const auto user = list[2];

    applyLoudnessTrims (list);

    // +8.64 dB: the synth goes to 10 and the remaining 8.01 dB become the gain trim.
    EXPECT_FLOAT_EQ (list[0].synth.volume, 10.0f);
    EXPECT_NEAR (list[0].gainTrimDb, 8.64f - 20.0f * std::log10 (10.0f / 9.3f), 1.0e-3f);
    EXPECT_EQ (list[0].totalVolume, 5.0f);
    expectLevelsUnchanged (list[1], belowThreshold);
    expectLevelsUnchanged (list[2], user);
}
