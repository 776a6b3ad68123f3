#include "presets/PresetXml.h"

#include "presets/PresetAttributes.h"
#include "presets/XmlReading.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <optional>

namespace
{
using PresetAttributes::Absent;
using PresetAttributes::Bounds;
using PresetAttributes::Field;
using PresetAttributes::Row;

juce::String toText (const std::string& utf8)
{
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

// The number a row may store, or nothing when the text must count as absent:
// not a number, not finite, or beyond what the field's type holds (a float
// field cannot hold 1e300, so it is not finite there). Whole-number fields
// take a decimal text truncated toward zero ("1.9" is 1), as hand-written and
// converted files carry them; a field that names one of a list (a module
// type) takes only a whole number within the list.
std::optional<double> readNumber (const juce::XmlElement& e, const Row& row, const Field& field)
{
    const auto parsed = XmlReading::parseNumber (e.getStringAttribute (row.key));
    if (! parsed)
        return std::nullopt;

    double v = *parsed;
    if (field.real != nullptr && std::abs (v) > (double) FLT_MAX)
        return std::nullopt;
    if (field.real == nullptr && row.bounds.mode == Bounds::Mode::reject && v != std::trunc (v))
        return std::nullopt;

    if (row.bounds.mode == Bounds::Mode::clamp)
        v = juce::jlimit (row.bounds.lo, row.bounds.hi, v);
    else if (row.bounds.mode == Bounds::Mode::reject && (v < row.bounds.lo || v > row.bounds.hi))
        return std::nullopt;

    if (field.real != nullptr)
        return v;

    v = std::trunc (v);
    if (field.integer != nullptr && (v < (double) INT_MIN || v > (double) INT_MAX))
        return std::nullopt;
    return v;
}

void readAbsent (const juce::XmlElement& e, const Row& row, Preset& preset, const Field& field)
{
    switch (row.absent.rule)
    {
        case Absent::Rule::keep:
            return;
        case Absent::Rule::value:
            if (field.text != nullptr)
                *field.text = row.absent.text;
            else
                field.setNumber (row.absent.number);
            return;
        case Absent::Rule::copyOf:
            field.setNumber (row.absent.source (preset).number());
            return;
        case Absent::Rule::seqOnFromCategory:
            field.setNumber (preset.category == "SEQ" ? 1.0 : 0.0);
            return;
        case Absent::Rule::nameFromN:
            *field.text = e.getStringAttribute ("n", "Untitled").toStdString();
            return;
    }
}

void readRow (const juce::XmlElement& e, const Row& row, Preset& preset)
{
    const Field field = row.field (preset);

    if (e.hasAttribute (row.key))
    {
        if (field.text != nullptr)
        {
            *field.text = e.getStringAttribute (row.key).toStdString();
            return;
        }
        if (const auto v = readNumber (e, row, field))
        {
            field.setNumber (*v);
            return;
        }
    }

    readAbsent (e, row, preset, field);
}
} // namespace

std::unique_ptr<juce::XmlElement> presetToXml (const Preset& preset)
{
    auto e = std::make_unique<juce::XmlElement> (presetElementTag);

    // The rows locate fields through a mutable preset; writing only reads them.
    auto& p = const_cast<Preset&> (preset);

    for (auto* row = PresetAttributes::begin(); row != PresetAttributes::end(); ++row)
    {
        const Field field = row->field (p);
        if (field.text != nullptr)
            e->setAttribute (row->key, toText (*field.text));
        else if (field.integer != nullptr)
            e->setAttribute (row->key, *field.integer);
        else if (field.flag != nullptr)
            e->setAttribute (row->key, *field.flag ? 1 : 0);
        else
            e->setAttribute (row->key, (double) *field.real);
    }

    return e;
}

bool presetFromXml (const juce::XmlElement& e, Preset& preset)
{
    for (auto* row = PresetAttributes::begin(); row != PresetAttributes::end(); ++row)
    {
        readRow (e, *row, preset);
        if (row->resolveInheritedAfter)
            preset.synth.resolveInheritedVoiceSettings();
    }
    return true;
}
