#pragma once

#include "presets/factory/SeriesRecords.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// A code-built series of the factory set: its name prefix, the list entry its
// first preset lands at, its build records and the finishing rule that
// completes each preset and appends it to the list.
struct CodeBuiltSeries
{
    // The rule is handed the record's number too: the ARC and SEQ rules take
    // a category word or a step pattern that belongs to the record.
    using FinishingRule = void (*) (std::vector<Preset>&, Preset, int number);

    const char* prefix;
    int firstEntry;
    SeriesRecords records;
    FinishingRule finish;
    // The category each record carries into its rule, indexed by number - 1;
    // null where the rule assigns the category itself.
    const char* const* buildCategories = nullptr;
};

// A rule that needs nothing but the preset.
template <void (*rule) (std::vector<Preset>&, Preset)>
void finishPresetAlone (std::vector<Preset>& presets, Preset preset, int)
{
    rule (presets, std::move (preset));
}

// The three sounds several keyboard presets start from (the grand piano, the
// tine piano, the clavinet), filled with their values and with their inherit
// markers already resolved, so that every copy carries its template's main
// filter and envelope in the VCO2 and VCO3 groups too.
void fillFactoryTemplates (FactoryTemplates& templates);

// The templates' own rows, in template order (their titles are the build-time
// names of the keyboard presets that copy them unchanged).
SeriesRecords factoryTemplateRecords();

// The preset a series' record describes as its rule receives it: named, with
// the record's values and FX slots, and with its build-time category where
// the series gives one.
Preset buildSeriesMember (const CodeBuiltSeries& series, const SeriesRecord& record, const FactoryTemplates& templates);

// KEY, PAD, BAS, BRS, ARP and LED, in list order (entries 50 to 255).
const std::array<CodeBuiltSeries, 6>& keyToLeadSeries();

// The series that follow them, in list order from entry 256.
const std::vector<CodeBuiltSeries>& expToModSeries();

// Builds every preset of the given series in order, each from its record (or
// a copy of its template), and hands it to its series' rule, which appends
// it. One preset is built at a time; the presets land wherever the list ends.
void appendCodeBuiltSeries (std::vector<Preset>& presets, const CodeBuiltSeries* first, const CodeBuiltSeries* last,
                            const FactoryTemplates& templates);

// KEY to LED; the list is expected to hold the 50 entries before them.
void appendKeyToLeadSeries (std::vector<Preset>& presets, const FactoryTemplates& templates);

// EXP onwards; the list is expected to hold the 256 entries before them.
void appendExpToModSeries (std::vector<Preset>& presets, const FactoryTemplates& templates);

// The rows of each series, defined one file per series.
extern const SeriesRecords keySeriesRecords;
extern const SeriesRecords padSeriesRecords;
extern const SeriesRecords bassSeriesRecords;
extern const SeriesRecords brassSeriesRecords;
extern const SeriesRecords arpSeriesRecords;
extern const SeriesRecords leadSeriesRecords;
extern const SeriesRecords experimentalSeriesRecords;
extern const SeriesRecords arcSeriesRecords;
extern const SeriesRecords astralSeriesRecords;
extern const SeriesRecords seqSeriesRecords;
extern const SeriesRecords splitSeriesRecords;
extern const SeriesRecords modSeriesRecords;

// What the ARC records hand their rule: the category word of each, ARC 01 first.
extern const std::array<const char*, 40> arcCategoryWords;

// What the SEQ records hand their rule: the factory step pattern of each, SEQ 01 first.
extern const std::array<int32_t, 40> seqPatternIndices;

// The category each MOD record carries into its rule, MOD 01 first.
extern const std::array<const char*, 30> modBuildCategories;
