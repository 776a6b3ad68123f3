/*
 * Builds the series preset first, then lays the row's tags over it; a null category leaves the
 * builder's own.
 */
#include "presets/factory/TaggedSeries.h"

Preset buildTaggedPreset (const char* prefix, const TaggedSeriesRecord& row)
{
    static const FactoryTemplates noTemplates {}; // these series start every sound afresh
    auto preset = buildSeriesPreset (prefix, row.record, noTemplates);
    preset.tags = row.tags;
    if (row.category != nullptr)
        preset.category = row.category;
    return preset;
}
