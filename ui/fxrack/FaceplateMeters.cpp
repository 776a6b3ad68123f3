/*
 * Turns meter readings and knob values into what the displays draw: angles, a bit set, a fill,
 * texts and a height. Comparisons are arranged so that NaN lands on a defined branch, and a
 * switched-off slot gives each meter its resting value. The last two functions fetch the readings
 * from the rack, giving 0 unless the slot is on and holds a matching module.
 */
#include "ui/fxrack/FaceplateMeters.h"

#include "effects/FxRack.h"

#include <algorithm>
#include <cmath>

namespace TyvUI::FaceplateMeters
{
namespace
{
// NaN reads as the low end, so a broken reading rests the needle.
float clampReading (float v, float lo, float hi) noexcept
{
    // The test is v > lo because NaN fails it; with v < lo, NaN would pass through std::min.
    return v > lo ? std::min (v, hi) : lo;
}

// The integer part of a knob value clamped to lo..hi (NaN reads as lo).
int knobStep (float scaled, int lo, int hi) noexcept
{
    if (! (scaled > (float) lo))
        return lo;
    // Both limits are tested as floats, since casting a float that does not fit an int is
    // undefined.
    if (scaled >= (float) hi)
        return hi;
    return (int) scaled;
}
} // namespace

float tapeNeedleAngle (float level, bool slotOn) noexcept
{
    const float v = slotOn ? clampReading (level, 0.0f, 1.5f) : 0.0f;
    // Level 1 gives a root of about 0.95 and an angle near 0.63 rad.
    const float s = clampReading (std::sqrt (0.9f * v), 0.0f, 1.25f);
    return 1.45f * s - 0.75f;
}

float opticalNeedleAngle (float reductionDb, bool slotOn) noexcept
{
    const float r = slotOn ? clampReading (reductionDb, 0.0f, 20.0f) : 0.0f;
    return 0.58f - (r / 20.0f) * 1.3f;
}

std::uint8_t ladderLitSet (float reductionDb, bool slotOn) noexcept
{
    if (! slotOn)
        return 0;
    const float r = std::isnan (reductionDb) ? 0.0f : reductionDb;
    // LED 0 means no reduction and goes out from 0.5 dB, so between 0.5 and 2 dB none is lit. 9 dB
    // lights LEDs 1, 2 and 3, a set of 0x0e.
    std::uint8_t lit = r < 0.5f ? 1u : 0u;
    for (std::size_t i = 1; i < ladderLabelsDb.size(); ++i)
        if (r >= ladderLabelsDb[i])
            lit = (std::uint8_t) (lit | (1u << i));
    return lit;
}

float levelerFill (float reductionDb, bool slotOn) noexcept
{
    return slotOn ? clampReading (reductionDb / 15.0f, 0.0f, 1.0f) : 0.0f;
}

bool levelerBarShown (float reductionDb, bool slotOn) noexcept
{
    return slotOn && levelerFill (reductionDb, slotOn) > 0.01f;
}

int warpsAlgorithm (float knob2) noexcept
{
    // Each algorithm covers 2.5 of knob travel: 6.0 gives 2.4, so algorithm 2.
    return knobStep (knob2 / 2.5f, 0, 3);
}

const char* warpsAlgorithmName (int algorithm) noexcept
{
    static constexpr const char* names[] { "RING MOD", "WAVEFOLD", "FREQ SHIFT", "CHEBYSHEV" };
    return names[std::clamp (algorithm, 0, 3)];
}

ChordReadout chordReadout (float knob1, float knob2, float knob4) noexcept
{
    struct Chord
    {
        const char* name;
        std::array<int, 4> offsets;
    };
    static constexpr Chord chords[8] {
        { "MAJ TRIAD", { 0, 4, 7, 12 } },  { "MIN TRIAD", { 0, 3, 7, 12 } }, { "DOM 7th", { 0, 4, 7, 10 } },
        { "MIN 7th", { 0, 3, 7, 10 } },    { "MAJ 9th", { 0, 4, 11, 14 } },  { "MIN 11th", { 0, 3, 10, 17 } },
        { "QUARTAL", { 0, 5, 10, 15 } },   { "AMBIENT 5th", { 0, 7, 14, 21 } },
    };

    ChordReadout out;
    // A chord covers 1.25 of knob travel: 5.0 gives chord 4.
    out.chord = knobStep (knob1 * 0.8f, 0, 7);
    out.name = chords[out.chord].name;
    out.offsets = chords[out.chord].offsets;

    // Highest threshold first; NaN fails them all and reads as root position.
    if (knob2 >= 7.5f)
    {
        out.inversion = " (Drop-2)";
        out.offsets[2] -= 12;
    }
    else if (knob2 >= 5.0f)
    {
        out.inversion = " (2nd Inv)";
        out.offsets[0] += 12;
        out.offsets[1] += 12;
    }
    else if (knob2 >= 2.5f)
    {
        out.inversion = " (1st Inv)";
        out.offsets[0] += 12;
    }
    else
    {
        out.inversion = " (Root)";
    }

    if (knob4 < 4.0f)
    {
        out.engine = "[HARMONIZER]";
        out.engineColour = 0xff81d4fau;
    }
    else if (knob4 <= 6.0f)
    {
        out.engine = "[HYBRID RESONATOR]";
        out.engineColour = 0xff80cbc4u;
    }
    else
    {
        // Also a knob that reads as no number: the last engine, like the module.
        out.engine = "[MODAL RESONATOR]";
        out.engineColour = 0xffffcc80u;
    }
    return out;
}

float chordGraphY (float windowTop, int semitones) noexcept
{
    // Higher notes sit higher: 12 semitones give 8.5 px, while 21 would give 2.2 and is held at
    // 3.5.
    const float y = windowTop + 12.0f - (float) (semitones - 7) * 0.7f;
    return std::clamp (y, windowTop + 3.5f, windowTop + 20.5f);
}

namespace
{
// The slot's published meter when it is on and holds one of `types`.
float slotReading (const FxRack& rack, int slot, std::initializer_list<int> types) noexcept
{
    // The index is tested first, so slots is not read out of bounds.
    if (slot < 0 || slot >= numFxRackSlots || ! rack.slots[slot].on)
        return 0.0f;
    for (int type : types)
        if (rack.slots[slot].type == type)
            return rack.slotMeter (slot);
    return 0.0f;
}
} // namespace

float getSlotGainReduction (const FxRack& rack, int slot) noexcept
{
    return slotReading (rack, slot, { 1, 43, 44 });
}

float getSlotTapeLevel (const FxRack& rack, int slot) noexcept
{
    return slotReading (rack, slot, { 0 });
}
} // namespace TyvUI::FaceplateMeters
