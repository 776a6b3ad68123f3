#include "bench/loudness/TrimFit.h"

#include "presets/factory/LoudnessTrims.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tyvloudness
{
Preset withTrim (const Preset& untrimmed, float trimDb)
{
    Preset preset = untrimmed;
    trimPresetLevels (LoudnessTrimMap { { preset.name, trimDb } }, preset);
    return preset;
}

float roundTrim (double trimDb)
{
    const double hundredths = std::round (trimDb * 100.0);
    return hundredths == 0.0 ? 0.0f : (float) (hundredths / 100.0);
}

namespace
{
struct Point
{
    float trim;
    ChordLevels levels;
};

// How far the level should move from this point: to the target, but no
// further than the ceiling allows (a peak moves with the level).
double wantedMove (const ChordLevels& levels, const TrimGoal& goal)
{
    const double toTarget = goal.targetLufs - levels.loudnessLufs;
    const double toCeiling = goal.ceilingDbtp - levels.truePeakDb;
    return std::min (toTarget, toCeiling);
}

bool withinCeiling (const ChordLevels& levels, const TrimGoal& goal)
{
    return levels.truePeakDb <= goal.ceilingDbtp + 0.05;
}
} // namespace

FittedTrim fitTrim (const Preset& untrimmed, float firstGuess, const TrimGoal& goal, const ChordTake& take)
{
    const auto clampTrim = [&goal] (double t) { return std::clamp (roundTrim (t), goal.lowestDb, goal.highestDb); };

    std::vector<Point> tried;
    float trim = clampTrim (firstGuess);
    for (int render = 0; render < goal.maxRenders; ++render)
    {
        const auto levels = measureChord (withTrim (untrimmed, trim), take);
        tried.push_back ({ trim, levels });
        if (levels.loudnessLufs <= silenceDb)
            break; // nothing to level

        const double move = wantedMove (levels, goal);
        if (std::abs (move) < goal.toleranceDb)
            break;

        // dB of level per dB of trim, from the two nearest tries.
        double slope = 1.0;
        if (tried.size() >= 2)
        {
            const auto& a = tried[tried.size() - 2];
            const auto& b = tried.back();
            if (std::abs (b.trim - a.trim) > 0.2f)
                slope = std::clamp ((b.levels.loudnessLufs - a.levels.loudnessLufs) / (double) (b.trim - a.trim), 0.3, 1.5);
        }

        const float next = clampTrim (trim + move / slope);
        if (next == trim)
            break; // at an end of the range
        bool seen = false;
        for (const auto& p : tried)
            seen = seen || p.trim == next;
        if (seen)
            break;
        trim = next;
    }

    // The try nearest the target among those that keep below the ceiling;
    // failing that, the quietest peak.
    const Point* best = nullptr;
    for (const auto& p : tried)
        if (withinCeiling (p.levels, goal)
            && (best == nullptr
                || std::abs (p.levels.loudnessLufs - goal.targetLufs) < std::abs (best->levels.loudnessLufs - goal.targetLufs)))
            best = &p;
    if (best == nullptr)
        for (const auto& p : tried)
            if (best == nullptr || p.levels.truePeakDb < best->levels.truePeakDb)
                best = &p;

    FittedTrim fit;
    fit.trimDb = best->trim;
    fit.levels = best->levels;
    fit.renders = (int) tried.size();
    const double miss = goal.targetLufs - fit.levels.loudnessLufs;
    fit.peakLimited = miss > goal.toleranceDb && fit.levels.truePeakDb > goal.ceilingDbtp - 0.5;
    fit.atRangeEnd = std::abs (miss) > goal.toleranceDb
                     && ((miss > 0 && fit.trimDb >= goal.highestDb) || (miss < 0 && fit.trimDb <= goal.lowestDb));
    return fit;
}
} // namespace tyvloudness
