#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "presets/Preset.h"
#include "presets/PresetAttributes.h"
#include "presets/PresetXml.h"

#include <cmath>
#include <random>
#include <string>

namespace tyvtest
{
// Calls fn (row, field) for every field the preset element carries.
template <typename Fn>
void forEachCarriedField (Preset& preset, Fn&& fn)
{
    for (auto* row = PresetAttributes::begin(); row != PresetAttributes::end(); ++row)
        fn (*row, row->field (preset));
}

// A preset through the element as text and back, into a default preset.
inline Preset throughText (const Preset& preset)
{
    const auto text = presetToXml (preset)->toString();
    const auto parsed = juce::parseXML (text);
    Preset back;
    if (parsed != nullptr)
        presetFromXml (*parsed, back);
    return back;
}

// A whole number in 0 .. n - 1 (0 when n < 2).
inline int pick (std::mt19937& rng, int n)
{
    return n <= 1 ? 0 : std::uniform_int_distribution<int> (0, n - 1) (rng);
}

// The text with 1 .. maxFlips bits flipped at random places.
inline std::string flipBits (std::string text, std::mt19937& rng, int maxFlips)
{
    const int flips = 1 + pick (rng, maxFlips);
    for (int i = 0; i < flips && ! text.empty(); ++i)
        text[(size_t) pick (rng, (int) text.size())] ^= (char) (1 << pick (rng, 8));
    return text;
}

// A float of any magnitude a preset might hold, sign included, or a small
// whole number, or zero: the text forms differ for each.
inline float randomFloat (std::mt19937& rng)
{
    std::uniform_int_distribution<int> kind (0, 4);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    switch (kind (rng))
    {
        case 0:  return 0.0f;
        case 1:  return (float) std::uniform_int_distribution<int> (-1000, 1000) (rng);
        case 2:  return unit (rng) * 10.0f;
        case 3:  return unit (rng) * 1.0e-6f;
        default: return std::ldexp (unit (rng), std::uniform_int_distribution<int> (-100, 100) (rng));
    }
}

inline std::string randomText (std::mt19937& rng)
{
    static const char* const pieces[] = { "Pad", " ", "&", "<", ">", "\"", "'", ";", "\xc3\xa9", "\xe2\x99\xaa", "SEQ",
                                          "A\tB", "\n" };
    std::string s;
    const int n = std::uniform_int_distribution<int> (0, 6) (rng);
    for (int i = 0; i < n; ++i)
        s += pieces[std::uniform_int_distribution<size_t> (0, std::size (pieces) - 1) (rng)];
    return s;
}

// Every carried field at a random value; the FX types stay module numbers
// and the trim stays within what the reader allows.
inline Preset randomPreset (std::mt19937& rng)
{
    Preset p;
    forEachCarriedField (p, [&] (const PresetAttributes::Row& row, const PresetAttributes::Field& f) {
        if (f.text != nullptr)
            *f.text = randomText (rng);
        else if (f.flag != nullptr)
            *f.flag = (rng() & 1u) != 0;
        else if (f.integer != nullptr)
            *f.integer = row.bounds.mode == PresetAttributes::Bounds::Mode::none
                             ? std::uniform_int_distribution<int> (-100000, 100000) (rng)
                             : std::uniform_int_distribution<int> ((int) row.bounds.lo, (int) row.bounds.hi) (rng);
        else
            *f.real = row.bounds.mode == PresetAttributes::Bounds::Mode::none
                          ? randomFloat (rng)
                          : std::uniform_real_distribution<float> ((float) row.bounds.lo, (float) row.bounds.hi) (rng);
    });

    if ((rng() & 1u) != 0)
    {
        PresetSequencerSteps steps;
        for (size_t i = 0; i < steps.levels.size(); ++i)
        {
            steps.levels[i] = std::uniform_real_distribution<float> (0.0f, 1.0f) (rng);
            steps.shapes[i] = std::uniform_int_distribution<int> (0, 4) (rng);
            steps.gates[i] = (rng() & 1u) != 0;
        }
        steps.length = std::uniform_int_distribution<int> (2, PresetSequencerSteps::numSteps) (rng);
        p.seqSteps = steps;
    }
    return p;
}
// What every read must leave, whatever the text: finite floats, and every
// number within its row's bounds.
inline void expectSaneAfterReading (Preset& p, const std::string& what)
{
    forEachCarriedField (p, [&] (const PresetAttributes::Row& row, const PresetAttributes::Field& f) {
        if (f.real != nullptr)
        {
            EXPECT_TRUE (std::isfinite (*f.real)) << what << " left " << row.key << " = " << *f.real;
        }
        if (f.text == nullptr && row.bounds.mode != PresetAttributes::Bounds::Mode::none)
        {
            EXPECT_TRUE (f.number() >= row.bounds.lo && f.number() <= row.bounds.hi)
                << what << " left " << row.key << " = " << f.number();
        }
    });

    if (p.seqSteps)
    {
        const auto& s = *p.seqSteps;
        EXPECT_TRUE (s.length >= 2 && s.length <= PresetSequencerSteps::numSteps) << what;
        for (size_t i = 0; i < s.levels.size(); ++i)
        {
            EXPECT_TRUE (s.levels[i] >= 0.0f && s.levels[i] <= 1.0f) << what << " step " << i;
            EXPECT_TRUE (s.shapes[i] >= 0 && s.shapes[i] <= 4) << what << " step " << i;
        }
    }
}
} // namespace tyvtest
