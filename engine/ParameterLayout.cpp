/*
 * Builds the plugin's full parameter list and turns it into the grouped JUCE layout. SpecList
 * merges the fixed table with rows generated for the perform pads and FX slots, once, on the first
 * call that needs them; lookups then read that one constant list. createParameterLayout walks the
 * rows, has makeParameter create the JUCE object for each, and choiceTexts supplies the texts of
 * choice rows. Group enum values index both the group names and the group array, so their orders
 * must agree.
 */
#include "engine/ParameterLayout.h"

#include "dsp/oscillators/WaveShapes.h"
#include "effects/FxTypes.h"
#include "engine/ParameterTable.h"

#include <cstring>
#include <deque>
#include <string>

namespace
{
// Indexed by ParameterGroup, so entries must stay in enum order: performance is 6 and finds
// grp_perf.
constexpr ParameterGroupInfo kGroups[(int) ParameterGroup::count] = {
    { "grp_perf_xy", "Perform XY" },
    { "grp_synth", "Synth" },
    { "grp_brass", "Brass" },
    { "grp_strings", "Strings" },
    { "grp_flanger", "Flanger" },
    { "grp_arp", "Arpeggiator" },
    { "grp_perf", "Performance" },
    { "grp_mpe", "Aftertouch & MPE" },
    { "grp_space", "Delay & Reverb" },
    { "grp_seq", "Shaper Step Sequencer" },
    { "grp_fxrack", "Modular FX Rack" },
};

// The position is the parameter value, so reordering changes what stored settings mean. Runs from
// longest to shortest: 1/2D (3 beats) comes before 1/1T (2.67 beats).
constexpr const char* kSyncRates[] = { "4/1", "2/1", "1/1", "1/2D", "1/1T", "1/2", "1/4D", "1/2T", "1/4",
                                       "1/8D", "1/4T", "1/8", "1/16D", "1/8T", "1/16", "1/16T", "1/32" };

struct SpecList
{
    // A deque, because push_back leaves existing strings in place; a vector would move them as it
    // grows and invalidate pointers already held in rows.
    std::deque<std::string> text; // owns the generated IDs and names
    std::vector<ParameterSpec> rows;

    const char* keep (std::string s)
    {
        text.push_back (std::move (s));
        return text.back().c_str();
    }

    SpecList()
    {
        rows.reserve (numParameters);

        // Pads count from 1 and take rows 0 to 7, X before Y: PERF_PAD2_X is row 2.
        for (int pad = 1; pad <= numPerformPads; ++pad)
            for (const char* axis : { "X", "Y" })
            {
                const auto n = std::to_string (pad);
                rows.push_back ({ ParameterGroup::perfXY, keep ("PERF_PAD" + n + "_" + axis),
                                  keep ("Perf Pad " + n + " " + axis), ParameterKind::floating, 0.0f, 1.0f, 0.5f,
                                  0.0f, 1.0f, nullptr });
            }

        int fixedCount = 0;
        const auto* fixed = fixedParameterTable (fixedCount);

        // Rack rows are held back here so that the slot rows can go in front of them.
        for (int i = 0; i < fixedCount; ++i)
            if (fixed[i].group != ParameterGroup::fxRack)
                rows.push_back (fixed[i]);

        // Slots count from 0 but their knobs from 1, as in FX_SLOT_0_P1. Eight rows per slot make
        // 48.
        for (int slot = 0; slot < numFxSlots; ++slot)
        {
            const auto n = std::to_string (slot);
            const auto id = [&] (const char* suffix) { return keep ("FX_SLOT_" + n + "_" + suffix); };
            const auto name = [&] (const char* suffix) { return keep ("FX Slot " + n + " " + suffix); };
            const auto g = ParameterGroup::fxRack;

            rows.push_back ({ g, id ("ON"), name ("On"), ParameterKind::boolean, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, nullptr });
            rows.push_back ({ g, id ("PARALLEL"), name ("Parallel"), ParameterKind::boolean, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f,
                              nullptr });
            rows.push_back ({ g, id ("TYPE"), name ("Type"), ParameterKind::choice, 0.0f, 0.0f, (float) fxTypeEmpty,
                              1.0f, 1.0f, kModuleListKey });

            for (int k = 1; k <= 5; ++k)
            {
                const auto knob = std::to_string (k);
                rows.push_back ({ g, keep ("FX_SLOT_" + n + "_P" + knob), keep ("FX Slot " + n + " Param " + knob),
                                  ParameterKind::floating, 0.0f, 10.0f, 5.0f, 0.01f, 1.0f, nullptr });
            }
        }

        // The rack-wide rows close the list, after the last slot.
        for (int i = 0; i < fixedCount; ++i)
            if (fixed[i].group == ParameterGroup::fxRack)
                rows.push_back (fixed[i]);

        // Hosts list parameters group by group.
        std::stable_sort (rows.begin(), rows.end(), [] (const ParameterSpec& a, const ParameterSpec& b) {
            // The sort must be stable: rows of one group compare equal and have to keep the order
            // in which they were pushed.
            return (int) a.group < (int) b.group;
        });
    }
};

const SpecList& specList()
{
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static const SpecList list;
    return list;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
{
    const juce::ParameterID pid { spec.id, 1 };

    switch (spec.kind)
    {
        case ParameterKind::floating:
            return std::make_unique<juce::AudioParameterFloat> (
                pid, spec.name, juce::NormalisableRange<float> (spec.minimum, spec.maximum, spec.interval, spec.skew),
                spec.defaultValue);
        case ParameterKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (pid, spec.name, choiceTexts (spec),
                                                                 (int) spec.defaultValue);
        case ParameterKind::boolean:
            return std::make_unique<juce::AudioParameterBool> (pid, spec.name, spec.defaultValue >= 0.5f);
        case ParameterKind::integer:
            return std::make_unique<juce::AudioParameterInt> (pid, spec.name, (int) spec.minimum, (int) spec.maximum,
                                                              (int) spec.defaultValue);
    }

    // Reached only if kind holds a value outside the enum.
    jassertfalse;
    return {};
}
} // namespace

const ParameterGroupInfo& parameterGroupInfo (ParameterGroup group) noexcept
{
    // Out-of-range values are clamped, so ParameterGroup::count (11) yields the last entry, 10.
    const auto index = juce::jlimit (0, (int) ParameterGroup::count - 1, (int) group);
    return kGroups[index];
}

const std::vector<ParameterSpec>& parameterSpecs()
{
    return specList().rows;
}

const ParameterSpec* findParameterSpec (const char* id) noexcept
{
    if (id == nullptr)
        return nullptr;

    for (const auto& spec : parameterSpecs())
        if (std::strcmp (spec.id, id) == 0)
            return &spec;

    return nullptr;
}

juce::StringArray waveformChoices()
{
    juce::StringArray texts;
    for (int shape = 0; shape < numWaveShapes; ++shape)
        texts.add (waveShapeInfo (shape).name);
    return texts;
}

juce::StringArray syncRateChoices()
{
    return juce::StringArray (kSyncRates, (int) std::size (kSyncRates));
}

juce::StringArray fxModuleChoices()
{
    juce::StringArray texts;
    for (int type = 0; type < numFxTypes; ++type)
        texts.add (fxTypeName (type));
    return texts;
}

juce::StringArray choiceTexts (const ParameterSpec& spec)
{
    if (spec.kind != ParameterKind::choice || spec.choices == nullptr)
        return {};

    // Keys are compared by content, not address, and must be tested before the text is split as a
    // literal list.
    if (std::strcmp (spec.choices, kWaveformListKey) == 0)
        return waveformChoices();
    if (std::strcmp (spec.choices, kSyncRateListKey) == 0)
        return syncRateChoices();
    if (std::strcmp (spec.choices, kModuleListKey) == 0)
        return fxModuleChoices();

    return juce::StringArray::fromTokens (spec.choices, "|", "");
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    std::array<std::unique_ptr<juce::AudioProcessorParameterGroup>, (size_t) ParameterGroup::count> groups;

    for (int g = 0; g < (int) ParameterGroup::count; ++g)
        groups[(size_t) g] = std::make_unique<juce::AudioProcessorParameterGroup> (kGroups[g].id, kGroups[g].name, "/");

    // Appending in row order keeps each group's children in the same order as parameterSpecs().
    for (const auto& spec : parameterSpecs())
        groups[(size_t) spec.group]->addChild (makeParameter (spec));

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Ownership of each group, with its parameters, passes to the layout.
    for (auto& group : groups)
        layout.add (std::move (group));
    return layout;
}
