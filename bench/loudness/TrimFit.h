#pragma once

#include "bench/loudness/ChordLoudness.h"

// Chooses one preset's loudness trim by measuring it: the trim that brings its
// chord to the target loudness, lowered where the chord would otherwise peak
// above the ceiling, and kept inside the table's range. The trim goes through
// the library's own trimPresetLevels, so what is measured is what ships.
namespace tyvloudness
{
struct TrimGoal
{
    double targetLufs = -18.0;
    double ceilingDbtp = -1.0;
    float lowestDb = -11.57f, highestDb = 11.95f;
    double toleranceDb = 0.25; // close enough to the target
    int maxRenders = 6;
};

struct FittedTrim
{
    float trimDb = 0.0f;
    ChordLevels levels;  // measured with trimDb
    int renders = 0;
    bool atRangeEnd = false;   // the range stopped it short of the target
    bool peakLimited = false;  // the ceiling kept it below the target
};

// The preset with a table trim of trimDb applied, as the library applies it.
Preset withTrim (const Preset& untrimmed, float trimDb);

// The table keeps hundredths of a dB.
float roundTrim (double trimDb);

// Starts from `firstGuess` and walks the trim by the measured error, the
// slope learnt from the renders so far (a compressor in the rack may make a
// dB of trim less than a dB of level).
FittedTrim fitTrim (const Preset& untrimmed, float firstGuess, const TrimGoal& goal, const ChordTake& take = {});
} // namespace tyvloudness
