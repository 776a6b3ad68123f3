/*
 * Builds the name-to-trim map once for the whole list, then looks each preset up by its full name
 * and rescales its three section volumes by one shared factor.
 */
#include "presets/factory/LoudnessTrims.h"

#include <algorithm>
#include <cmath>

LoudnessTrimMap makeLoudnessTrimMap()
{
    LoudnessTrimMap map;
    map.reserve (presetLoudnessTrims.size());
    for (const auto& row : presetLoudnessTrims)
        if (row.nameLength > 0)
            map.emplace (std::string (row.name, row.nameLength), row.trimDb);
    return map;
}

void trimPresetLevels (const LoudnessTrimMap& trims, Preset& preset)
{
    const auto it = trims.find (preset.name);
    if (it == trims.end())
        return;

    const float trimDb = it->second;
    if (std::abs (trimDb) < 0.05f)
        return;

    const float gain = std::pow (10.0f, trimDb / 20.0f);

    float peak = 0.0f;
    if (preset.synth.output)
        peak = std::max (preset.synth.volume, 0.0f);
    if (preset.brass.output)
        peak = std::max (peak, preset.brass.volume);
    if (preset.strings.output)
        peak = std::max (peak, preset.strings.volume);
    if (! (peak > 0.0f))
        return;

    // A trim of +6 dB is a gain of about 2.0. With the loudest active section at 8 the scale stops
    // at 10 / 8 = 1.25, which leaves a rest of about 1.6, or 4.1 dB, for the gain trim.
    const float scale = std::min (10.0f / peak, gain);
    for (float* volume : { &preset.synth.volume, &preset.brass.volume, &preset.strings.volume })
        *volume = std::clamp (*volume * scale, 0.0f, 10.0f);

    const float rest = gain / scale;
    preset.gainTrimDb = rest > 1.0001f ? 20.0f * std::log10 (rest) : 0.0f;
    preset.totalVolume = 5.0f;
}

void applyLoudnessTrims (std::vector<Preset>& presets)
{
    const auto trims = makeLoudnessTrimMap();
    for (auto& preset : presets)
        trimPresetLevels (trims, preset);
}
