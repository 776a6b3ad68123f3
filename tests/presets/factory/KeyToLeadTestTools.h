#pragma once

#include <gtest/gtest.h>

#include "presets/PresetAttributes.h"
#include "presets/factory/CodeBuiltSeries.h"

#include <string>
#include <vector>

namespace tyvtest
{
// The 50 entries before the keyboard series stand in as default presets, so
// every finished preset of the six series lands at its own list entry.
constexpr int entriesBeforeKeys = 50;

inline const FactoryTemplates& builtTemplates()
{
    static const FactoryTemplates templates = [] {
        FactoryTemplates t;
        fillFactoryTemplates (t);
        return t;
    }();
    return templates;
}

inline std::vector<Preset> builtKeyToLeadList()
{
    std::vector<Preset> list ((size_t) entriesBeforeKeys);
    appendKeyToLeadSeries (list, builtTemplates());
    return list;
}

// What a record's preset looks like when its rule receives it.
inline Preset beforeItsRule (const CodeBuiltSeries& series, int number)
{
    for (const auto& record : series.records)
        if (record.number == number)
            return buildSeriesPreset (series.prefix, record, builtTemplates());
    ADD_FAILURE() << series.prefix << " has no record " << number;
    return {};
}

inline const CodeBuiltSeries& seriesNamed (const std::string& prefix)
{
    for (const auto& s : keyToLeadSeries())
        if (prefix == s.prefix)
            return s;
    ADD_FAILURE() << "no series " << prefix;
    return keyToLeadSeries()[0];
}

// Every field where two presets differ, by its element key, with both values
// ("vcf_cut 4.2 != 4.5"); the few settings-block fields the element leaves
// out are compared as well. Empty when they are the same sound by the same name.
inline std::vector<std::string> differences (const Preset& a, const Preset& b)
{
    using PresetAttributes::Locate;
#define TYV_OTHER(member) { #member, [] (Preset& p) noexcept -> PresetAttributes::Field { return p.member; } }
    static const std::pair<const char*, Locate> others[] = {
        TYV_OTHER (synth.driveMode),   TYV_OTHER (synth.atVcfCutoff),     TYV_OTHER (synth.atVibrato),
        TYV_OTHER (synth.atCrossMod),  TYV_OTHER (synth.mpeTimbreCutoff), TYV_OTHER (synth.sagCutoffFactor),
        TYV_OTHER (synth.velocityCurve),
    };
#undef TYV_OTHER

    std::vector<std::string> out;
    Preset x = a, y = b; // the locators take a writable preset
    auto compare = [&] (const char* key, Locate locate) {
        const auto fx = locate (x), fy = locate (y);
        if (fx.text != nullptr)
        {
            if (*fx.text != *fy.text)
                out.push_back (std::string (key) + " \"" + *fx.text + "\" != \"" + *fy.text + "\"");
        }
        else if (fx.number() != fy.number())
        {
            out.push_back (std::string (key) + " " + std::to_string (fx.number()) + " != "
                           + std::to_string (fy.number()));
        }
    };
    for (auto* row = PresetAttributes::begin(); row != PresetAttributes::end(); ++row)
        compare (row->key, row->field);
    for (const auto& [key, locate] : others)
        compare (key, locate);
    return out;
}

inline std::string joined (const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& line : lines)
        s += line + "\n";
    return s;
}
} // namespace tyvtest
