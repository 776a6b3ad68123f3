#pragma once

#include "presets/factory/SeriesRecords.h"

#include <array>
#include <vector>

// A code-built series of the factory set: its name prefix, the list entry its
// first preset lands at, its build records and the finishing rule that
// completes each preset and appends it to the list.
struct CodeBuiltSeries
{
    using FinishingRule = void (*) (std::vector<Preset>&, Preset);

    const char* prefix;
    int firstEntry;
    SeriesRecords records;
    FinishingRule finish;
};

// The three sounds several keyboard presets start from (the grand piano, the
// tine piano, the clavinet), filled with their values and with their inherit
// markers already resolved, so that every copy carries its template's main
// filter and envelope in the VCO2 and VCO3 groups too.
void fillFactoryTemplates (FactoryTemplates& templates);

// The templates' own rows, in template order (their titles are the build-time
// names of the keyboard presets that copy them unchanged).
SeriesRecords factoryTemplateRecords();

// KEY, PAD, BAS, BRS, ARP and LED, in list order (entries 50 to 255).
const std::array<CodeBuiltSeries, 6>& keyToLeadSeries();

// Builds every preset of those six series in order, each from its record (or
// a copy of its template) and hands it to its series' rule, which appends it.
// One preset is built at a time. The list is expected to hold the 50 entries
// before them; the presets land wherever the list ends.
void appendKeyToLeadSeries (std::vector<Preset>& presets, const FactoryTemplates& templates);

// The rows of each series, defined one file per series.
extern const SeriesRecords keySeriesRecords;
extern const SeriesRecords padSeriesRecords;
extern const SeriesRecords bassSeriesRecords;
extern const SeriesRecords brassSeriesRecords;
extern const SeriesRecords arpSeriesRecords;
extern const SeriesRecords leadSeriesRecords;
