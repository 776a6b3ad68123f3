#pragma once

#include "CodeBuiltTestTools.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// What a code-built series has in common, read from its build records: which
// presets set a field at all (a value equal to the default counts when the
// record names it), how many, and within which range. A template copy sets
// whatever its template sets.
namespace tyvtest::profile
{
using namespace buildField;
using PresetAttributes::Locate;
using Numbers = std::vector<int>;

// A field's identity: where it lives in one fixed preset.
inline const void* addressOf (Locate field)
{
    static Preset probe;
    const auto f = field (probe);
    if (f.real != nullptr)
        return f.real;
    if (f.integer != nullptr)
        return f.integer;
    if (f.flag != nullptr)
        return f.flag;
    return f.text;
}

class Profile
{
public:
    explicit Profile (const char* prefix)
    {
        const auto templates = factoryTemplateRecords();
        for (const auto& record : tyvtest::seriesNamed (prefix).records)
        {
            auto& values = explicitValues[record.number];
            if (record.start != RecordStart::fresh)
                for (const auto& v : templates.first[(int) record.start - 1].values)
                    values[addressOf (v.field)] = v.value;
            for (const auto& v : record.values)
                values[addressOf (v.field)] = v.value;
            if (record.start != RecordStart::fresh)
                copies.push_back (record.number);
        }
    }

    Numbers all() const { return where ([] (int) { return true; }); }

    Numbers where (const std::function<bool (int)>& test) const
    {
        Numbers out;
        for (const auto& [number, values] : explicitValues)
            if (test (number))
                out.push_back (number);
        return out;
    }

    bool sets (int number, Locate field) const
    {
        const auto& values = explicitValues.at (number);
        return values.count (addressOf (field)) > 0;
    }

    // The record's value; NaN when it leaves the field out.
    double value (int number, Locate field) const
    {
        const auto& values = explicitValues.at (number);
        const auto it = values.find (addressOf (field));
        return it == values.end() ? std::nan ("") : it->second;
    }

    bool is (int number, Locate field, double v) const { return sets (number, field) && value (number, field) == v; }

    Numbers setting (Locate field, const Numbers& among) const
    {
        return filter (among, [&] (int n) { return sets (n, field); });
    }
    Numbers setting (Locate field) const { return setting (field, all()); }

    Numbers valued (Locate field, double v, const Numbers& among) const
    {
        return filter (among, [&] (int n) { return is (n, field, v); });
    }
    Numbers valued (Locate field, double v) const { return valued (field, v, all()); }

    // Presets among `among` that set the field to a value outside [lo, hi].
    Numbers outside (Locate field, double lo, double hi, const Numbers& among) const
    {
        return filter (among, [&] (int n) {
            const double v = value (n, field);
            return sets (n, field) && (v < lo - 1.0e-9 || v > hi + 1.0e-9);
        });
    }
    Numbers outside (Locate field, double lo, double hi) const { return outside (field, lo, hi, all()); }

    Numbers copies;

private:
    static Numbers filter (const Numbers& among, const std::function<bool (int)>& keep)
    {
        Numbers out;
        std::copy_if (among.begin(), among.end(), std::back_inserter (out), keep);
        return out;
    }

    std::map<int, std::map<const void*, double>> explicitValues;
};

inline Numbers span (int first, int last)
{
    Numbers out;
    for (int n = first; n <= last; ++n)
        out.push_back (n);
    return out;
}

inline Numbers without (Numbers from, const Numbers& leave)
{
    from.erase (std::remove_if (from.begin(), from.end(),
                                [&] (int n) { return std::find (leave.begin(), leave.end(), n) != leave.end(); }),
                from.end());
    return from;
}

inline int count (const Numbers& n) { return (int) n.size(); }

inline const Numbers none {};
} // namespace tyvtest::profile
