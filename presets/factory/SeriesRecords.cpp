/*
 * Turns the records of each series into presets, series by series and row by row. A preset starts
 * as a default or a template copy, then takes its name, values, FX slots and possibly a category.
 * The series' finishing rule receives it together with the list.
 */
#include "presets/factory/CodeBuiltSeries.h"

#include <cstdio>

std::string buildTimeName (const char* prefix, int number, const char* title)
{
    char digits[16];
    // The width is a minimum: 7 becomes 07, while 100 keeps its three digits.
    std::snprintf (digits, sizeof (digits), "%02d", number);
    return std::string (prefix) + " " + digits + ": " + title;
}

Preset buildSeriesPreset (const char* prefix, const SeriesRecord& record, const FactoryTemplates& templates)
{
    Preset preset;
    // The template overwrites the whole preset, so name, values and slots must follow it.
    switch (record.start)
    {
        case RecordStart::firstTemplate:  preset = templates[0]; break;
        case RecordStart::secondTemplate: preset = templates[1]; break;
        case RecordStart::thirdTemplate:  preset = templates[2]; break;
        case RecordStart::fresh:          break;
    }

    preset.name = buildTimeName (prefix, record.number, record.title);
    for (const auto& v : record.values)
        v.field (preset).setNumber (v.value);
    for (const auto& s : record.slots)
        setPresetFxSlot (preset, s.slot, s.type, s.knobs[0], s.knobs[1], s.knobs[2], s.knobs[3], s.knobs[4], s.parallel);
    return preset;
}

Preset buildSeriesMember (const CodeBuiltSeries& series, const SeriesRecord& record, const FactoryTemplates& templates)
{
    auto preset = buildSeriesPreset (series.prefix, record, templates);
    // Number 1 reads entry 0; a number outside the row range leaves the category as built.
    if (series.buildCategories != nullptr && record.number >= 1 && (size_t) record.number <= series.records.size())
        preset.category = series.buildCategories[record.number - 1];
    return preset;
}

void appendCodeBuiltSeries (std::vector<Preset>& presets, const CodeBuiltSeries* first, const CodeBuiltSeries* last,
                            const FactoryTemplates& templates)
{
    for (auto* series = first; series != last; ++series)
        for (const auto& record : series->records)
            series->finish (presets, buildSeriesMember (*series, record, templates), record.number);
}
