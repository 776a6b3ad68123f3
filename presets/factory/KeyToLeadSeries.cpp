#include "presets/factory/CodeBuiltSeries.h"

#include "presets/factory/FinishingRules.h"

const std::array<CodeBuiltSeries, 6>& keyToLeadSeries()
{
    static const std::array<CodeBuiltSeries, 6> series { {
        { "KEY", 50, keySeriesRecords, finishKeys },
        { "PAD", 86, padSeriesRecords, finishPad },
        { "BAS", 116, bassSeriesRecords, finishBass },
        { "BRS", 168, brassSeriesRecords, finishBrass },
        { "ARP", 198, arpSeriesRecords, finishArp },
        { "LED", 228, leadSeriesRecords, finishLead },
    } };
    return series;
}

void appendKeyToLeadSeries (std::vector<Preset>& presets, const FactoryTemplates& templates)
{
    for (const auto& series : keyToLeadSeries())
        for (const auto& record : series.records)
            series.finish (presets, buildSeriesPreset (series.prefix, record, templates));
}
