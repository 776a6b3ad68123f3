#pragma once

#include "presets/factory/SeriesRecords.h"

#include <vector>

// The two series whose rules read the tags as well as the name (SYN and RIV):
// each row carries its working tags and, for RIV, its working category, in
// front of the build record. The final name table replaces both later; here
// they only steer the rules.
struct TaggedSeriesRecord
{
    const char* category; // null: the series' builder or rule gives it
    const char* tags;
    SeriesRecord record;
};

struct TaggedSeriesRecords
{
    const TaggedSeriesRecord* first = nullptr;
    std::size_t count = 0;

    const TaggedSeriesRecord* begin() const noexcept { return first; }
    const TaggedSeriesRecord* end() const noexcept { return first + count; }
    std::size_t size() const noexcept { return count; }
};

template <std::size_t n>
constexpr TaggedSeriesRecords taggedRecordsOf (const TaggedSeriesRecord (&rows)[n])
{
    return { rows, n };
}

template <std::size_t n>
constexpr bool numberedInOrder (const TaggedSeriesRecord (&rows)[n])
{
    for (std::size_t i = 0; i < n; ++i)
        if (rows[i].record.number != (int) i + 1)
            return false;
    return true;
}

// The preset a row describes, as its rule receives it: a default preset with
// the build-time name, the working tags and category and the row's values.
Preset buildTaggedPreset (const char* prefix, const TaggedSeriesRecord& row);

extern const TaggedSeriesRecords synSeriesRecords;
extern const TaggedSeriesRecords rivieraSeriesRecords;

// SYN 01 to SYN 49, after "Default": 41 through finishSynth, the eight whole
// sounds (isSynPresetWithoutRule) straight onto the list with the category "Synths".
void buildSynSeries (std::vector<Preset>& presets);
bool isSynPresetWithoutRule (int number) noexcept;

// RIV 01 to RIV 100, after the MOD series, each through finishRiviera.
void buildRivieraSeries (std::vector<Preset>& presets);
