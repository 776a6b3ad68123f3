#include "presets/PresetXml.h"

#include "presets/PresetAttributes.h"
#include "presets/ValidText.h"
#include "presets/XmlReading.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <type_traits>

namespace
{
using PresetAttributes::Absent;
using PresetAttributes::Bounds;
using PresetAttributes::Field;
using PresetAttributes::Row;

// Texts go out as valid characters only, so that whatever the preset holds
// the element reads back.
juce::String toText (const std::string& utf8)
{
    const auto valid = ValidText::clean (utf8);
    return juce::String::fromUTF8 (valid.data(), (int) valid.size());
}

// A text attribute as valid characters, whatever the file held.
std::string textOf (const juce::XmlElement& e, const char* key, const char* fallback)
{
    return ValidText::clean (e.getStringAttribute (key, fallback).toStdString());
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
            *field.text = textOf (e, "n", "Untitled");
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
            *field.text = textOf (e, row.key, "");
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
//==============================================================================
// Drawn sequencer steps: four attributes after the table, each list with one
// entry per step, present only when the preset carries steps of its own.
constexpr const char* stepsLengthKey = "seq_len";
constexpr const char* stepLevelsKey = "seq_lv";
constexpr const char* stepShapesKey = "seq_sh";
constexpr const char* stepGatesKey = "seq_gt";
constexpr int numStepShapes = 5;

template <typename T, size_t N>
juce::String joined (const std::array<T, N>& values)
{
    std::string text;
    for (size_t i = 0; i < N; ++i)
    {
        char buffer[32];
        // The shortest text that reads back as the same float.
        char* end = buffer;
        if constexpr (std::is_same_v<T, bool>)
            end = std::to_chars (buffer, buffer + sizeof (buffer), values[i] ? 1 : 0).ptr;
        else
            end = std::to_chars (buffer, buffer + sizeof (buffer), values[i]).ptr;
        if (i > 0)
            text += ',';
        text.append (buffer, end);
    }
    return text;
}

// Each entry of a comma list through read; nothing unless there are exactly
// N entries and every one reads.
template <typename T, size_t N, typename Read>
std::optional<std::array<T, N>> splitList (const juce::String& text, Read read)
{
    juce::StringArray parts;
    parts.addTokens (text, ",", {});
    if (parts.size() != (int) N)
        return std::nullopt;

    std::array<T, N> out {};
    for (size_t i = 0; i < N; ++i)
    {
        const auto value = XmlReading::parseNumber (parts[(int) i]);
        if (! value)
            return std::nullopt;
        const auto entry = read (*value);
        if (! entry)
            return std::nullopt;
        out[i] = *entry;
    }
    return out;
}

void writeSteps (juce::XmlElement& e, const PresetSequencerSteps& steps)
{
    e.setAttribute (stepsLengthKey, steps.length);
    e.setAttribute (stepLevelsKey, joined (steps.levels));
    e.setAttribute (stepShapesKey, joined (steps.shapes));
    e.setAttribute (stepGatesKey, joined (steps.gates));
}

// The element's steps, when all four attributes are there and read whole.
std::optional<PresetSequencerSteps> readSteps (const juce::XmlElement& e)
{
    constexpr size_t n = PresetSequencerSteps::numSteps;
    for (auto* key : { stepsLengthKey, stepLevelsKey, stepShapesKey, stepGatesKey })
        if (! e.hasAttribute (key))
            return std::nullopt;

    const auto length = XmlReading::parseNumber (e.getStringAttribute (stepsLengthKey));
    const auto levels = splitList<float, n> (e.getStringAttribute (stepLevelsKey), [] (double v) {
        return std::optional<float> ((float) std::clamp (v, 0.0, 1.0));
    });
    const auto shapes = splitList<int, n> (e.getStringAttribute (stepShapesKey), [] (double v) {
        return v == std::trunc (v) && v >= 0 && v < numStepShapes ? std::optional<int> ((int) v) : std::nullopt;
    });
    const auto gates = splitList<bool, n> (e.getStringAttribute (stepGatesKey), [] (double v) {
        return std::optional<bool> (v != 0.0);
    });
    if (! length || ! levels || ! shapes || ! gates)
        return std::nullopt;

    PresetSequencerSteps steps;
    steps.length = (int) std::clamp (std::trunc (*length), 2.0, (double) n);
    steps.levels = *levels;
    steps.shapes = *shapes;
    steps.gates = *gates;
    return steps;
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

    if (preset.seqSteps)
        writeSteps (*e, *preset.seqSteps);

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

    if (auto steps = readSteps (e))
        preset.seqSteps = steps;
    return true;
}
