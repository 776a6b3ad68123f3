#pragma once

#include <gtest/gtest.h>

#include "presets/PresetAttributes.h"
#include "presets/factory/CodeBuiltSeries.h"

#include <ostream>
#include <string>
#include <vector>

namespace tyvtest
{
// The entries before a run of series stand in as default presets, so every
// finished preset lands at its own list entry.
constexpr int entriesBeforeKeys = 50;
constexpr int entriesBeforeExperimental = 256;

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

inline std::vector<Preset> builtExpToModList()
{
    std::vector<Preset> list ((size_t) entriesBeforeExperimental);
    appendExpToModSeries (list, builtTemplates());
    return list;
}

// What a record's preset looks like when its rule receives it.
inline Preset beforeItsRule (const CodeBuiltSeries& series, int number)
{
    for (const auto& record : series.records)
        if (record.number == number)
            return buildSeriesMember (series, record, builtTemplates());
    ADD_FAILURE() << series.prefix << " has no record " << number;
    return {};
}

// Every code-built series, in list order.
inline std::vector<const CodeBuiltSeries*> allCodeBuiltSeries()
{
    std::vector<const CodeBuiltSeries*> all;
    for (const auto& s : keyToLeadSeries())
        all.push_back (&s);
    for (const auto& s : expToModSeries())
        all.push_back (&s);
    return all;
}

inline const CodeBuiltSeries& seriesNamed (const std::string& prefix)
{
    for (const auto* s : allCodeBuiltSeries())
        if (prefix == s->prefix)
            return *s;
    ADD_FAILURE() << "no series " << prefix;
    return keyToLeadSeries()[0];
}

// The finished list a series' presets are appended to: the keyboard-to-lead
// run, or the run from EXP on.
inline std::vector<Preset> builtListHolding (const CodeBuiltSeries& series)
{
    return series.firstEntry < entriesBeforeExperimental ? builtKeyToLeadList() : builtExpToModList();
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
// A preset written out here field by field, as its rule must receive it.
struct GivenPreset
{
    const char* prefix;
    int number;
    Preset (*expected)();
};

inline void PrintTo (const GivenPreset& g, std::ostream* os) { *os << g.prefix << " " << g.number; }

inline std::string givenPresetName (const testing::TestParamInfo<GivenPreset>& row)
{
    return std::string (row.param.prefix) + std::to_string (row.param.number);
}

// Each run of series instantiates this with its own presets.
class GivenPresets : public testing::TestWithParam<GivenPreset>
{
};
} // namespace tyvtest
