/*
 * Defines the first six code-built series, KEY to LED, with their records and finishing rules, and
 * appends them through the shared builder. These rules need nothing but the preset, so
 * finishPresetAlone adapts each one, with no record number passed on.
 */
#include "presets/factory/CodeBuiltSeries.h"

#include "presets/factory/FinishingRules.h"

const std::array<CodeBuiltSeries, 6>& keyToLeadSeries()
{
    static const std::array<CodeBuiltSeries, 6> series { {
        { "KEY", 50, keySeriesRecords, finishPresetAlone<finishKeys> },
        { "PAD", 86, padSeriesRecords, finishPresetAlone<finishPad> },
        { "BAS", 116, bassSeriesRecords, finishPresetAlone<finishBass> },
        { "BRS", 168, brassSeriesRecords, finishPresetAlone<finishBrass> },
        { "ARP", 198, arpSeriesRecords, finishPresetAlone<finishArp> },
        { "LED", 228, leadSeriesRecords, finishPresetAlone<finishLead> },
    } };
    return series;
}

void appendKeyToLeadSeries (std::vector<Preset>& presets, const FactoryTemplates& templates)
{
    const auto& series = keyToLeadSeries();
    appendCodeBuiltSeries (presets, series.data(), series.data() + series.size(), templates);
}
