#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "bench/loudness/ChordLoudness.h"
#include "presets/PresetLibrary.h"
#include "support/RecordingStorage.h"
#include "support/TestNames.h"

#include <algorithm>
#include <memory>
#include <string>

// The factory programs as a player meets them: a held C4-E4-G4 chord through
// the whole processor, measured as the loudness tool measures it (BS.1770
// loudness, peaks). The trims must bring programs that the bare sounds put
// far apart to one level, and keep every trimmed program below full scale.
namespace
{
class FactoryLoudness : public testing::Test
{
protected:
    // The program of that name, as the library holds it (trims applied).
    Preset program (const std::string& name)
    {
        const auto list = library.view();
        const auto found = std::find_if (list->presets.begin(), list->presets.end(),
                                         [&name] (const Preset& p) { return p.name == name; });
        EXPECT_NE (found, list->presets.end()) << name;
        return found != list->presets.end() ? *found : Preset {};
    }

    juce::ScopedJuceInitialiser_GUI juce;
    tyvtest::RecordingStorage::Log noUserFiles;
    PresetLibrary library { std::make_unique<tyvtest::RecordingStorage> (noUserFiles) };
};

// The chord's loudness alone; the release adds nothing to it.
tyvloudness::ChordTake heldOnly()
{
    tyvloudness::ChordTake take;
    take.releaseSeconds = 0.0;
    return take;
}

TEST_F (FactoryLoudness, ProgramsFromBothEndsOfTheBareLevelsPlayWithinTwoDbOfEachOther)
{
    // Bare, these lie some 35 dB apart: quiet plucks and basses, an organ
    // and sequences that play loud, across six series.
    const char* names[] = {
        "BAS 51: SH-101 House Pluck", "MOD 07: Acid Diode",        "LED 22: Acid Squelch",
        "ARC 30: Dubstep Deep",       "KEY 16: Church Pipe Organ", "SEQ 19: Glitch Hop",
    };

    double quietest = 1000.0, loudest = -1000.0;
    std::string quietestName, loudestName;
    for (const char* name : names)
    {
        const double lufs = tyvloudness::measureChord (program (name), heldOnly()).loudnessLufs;
        if (lufs < quietest)
            quietest = lufs, quietestName = name;
        if (lufs > loudest)
            loudest = lufs, loudestName = name;
    }
    EXPECT_LE (loudest - quietest, 2.0) << loudestName << " at " << loudest << " LUFS, " << quietestName << " at "
                                        << quietest << " LUFS";
}

// Sequences whose trims once lifted them past full scale with the chord.
class ChordPeak : public FactoryLoudness, public testing::WithParamInterface<const char*>
{
};

TEST_P (ChordPeak, TrimmedProgramStaysBelowFullScale)
{
    const auto levels = tyvloudness::measureChord (program (GetParam()));
    EXPECT_LT (levels.samplePeakDb, 0.0) << GetParam();
    EXPECT_GT (levels.loudnessLufs, -40.0) << GetParam() << " no longer sounds";
}

INSTANTIATE_TEST_SUITE_P (FactorySequences, ChordPeak,
                          testing::Values ("SEQ 03: Berlin Hypnotic", "SEQ 20: Minimal Click", "SEQ 24: Shaper Velocity",
                                           "SEQ 33: Poly-Mod Rhythm"),
                          [] (const testing::TestParamInfo<const char*>& row) {
                              return tyvtest::identifierWords (row.param, true);
                          });
} // namespace
