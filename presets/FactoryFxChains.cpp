/*
 * Keeps the factory effect chains as a compile-time table and expands it into FxChainPreset
 * objects the first time factoryFxChains is called. build walks the rows in order, slotFrom
 * converts each slot, and settings that are the same for every chain are filled in during the walk
 * rather than stored in the table. Callers share one constant list, whose order is the order of
 * the rows.
 */
#include "presets/FactoryFxChains.h"

#include "effects/FxTypes.h"

namespace
{
// The table fills this by position, so the members must keep their order: { 0, S, { 3.5f, 4, 5.5f,
// 2, 7.5f } } is type 0, in series, with five knob values. Whole numbers may stand among the
// floats because a constant that float holds exactly is not a narrowing conversion.
struct SlotRow
{
    // Either fxTypeEmpty or a number from the list above the table; slotFrom copies it unchecked
    // into typeId.
    int type;
    bool parallel;
    // The table's values run from 0 to 10. A list with fewer than five values would still compile
    // and leave the remaining knobs at 0.
    float knobs[5];
};

// One table line, also filled by position. Slots count from 0, so the array covers slots 0 to 4,
// and build appends slot 5 itself.
struct ChainRow
{
    const char* name;
    // 7.0 in nearly every row; a few chains sit slightly lower or higher, at 6.8 or 7.2. It is
    // copied to the preset unscaled.
    float outVolume;
    // Affects only slots of type fxTypeEmpty; a slot with a module in it stays enabled either way.
    bool emptySlotsOff; // the empty slots of this chain are switched off
    SlotRow slots[5];   // slot 5 is empty in every factory chain
};

// One-letter names keep the routing column of the table narrow; the value goes straight into
// SlotRow::parallel.
constexpr bool S = false; // series
constexpr bool P = true;  // parallel bus
// Unused slots must be written out with this. A slot left off the end of a row would be
// zero-initialised, giving type 0, which is a module, with all its knobs at 0. build also uses
// this row for slot 5, so a change here reaches every chain.
constexpr SlotRow E { fxTypeEmpty, S, { 5, 5, 5, 5, 5 } };

// Module types: 0 tape, 1 optical comp, 2 ladder filter, 3 phaser, 4 flanger,
// 5 dimension, 6 tape echo, 7 clouds, 8 plateau, 9 console EQ, 10 rings,
// 11 spring, 12 warps, 15 decimator, 17 ripples, 18 BF-22, 20 centaur,
// 23 beads, 24 spat, 25 M/S, 26 ochd, 27 marbles, 28 galaxy, 29 athru,
// 30 rescomb, 31 rotary, 32 cassette, 33 spank, 34 vocoder, 35 chord engine.
constexpr ChainRow rows[] = {
    { "Warm Tape & Opto Glue", 7.0f, true, { { 0, S, { 3.5f, 4, 5.5f, 2, 7.5f } }, { 1, S, { 4.5f, 3.5f, 5, 5.2f, 8 } }, E, E, E } },
    { "Lush Dimension & Plate", 7.0f, false, { { 5, S, { 3.2f, 6.5f, 5, 8.5f, 7 } }, { 8, P, { 6.5f, 7, 4, 3.5f, 5.5f } }, E, E, E } },
    { "Cosmic Binaural Orbit", 7.0f, false, { { 28, S, { 5, 6, 4.5f, 3, 6.5f } }, { 24, S, { 4, 5, 6, 6.5f, 8 } }, E, E, E } },
    { "West-Coast Pluck", 7.0f, false, { { 17, S, { 4.5f, 6, 2, 0, 9 } }, { 11, P, { 3, 5, 4.5f, 3.5f, 5 } }, E, E, E } },
    { "Vintage Tape Slapback", 7.0f, false, { { 6, P, { 2.8f, 2.5f, 5, 0, 5.5f } }, { 0, S, { 4, 3.5f, 5, 2.5f, 7 } }, E, E, E } },
    { "Centaur Golden Boost", 7.0f, false, { { 20, S, { 3.5f, 5.5f, 6, 5, 6.5f } }, { 9, S, { 5.2f, 4.8f, 5, 5.5f, 10 } }, E, E, E } },
    { "Clouds Ambient Halo", 7.0f, false, { { 7, S, { 7, 6, 5, 5.5f, 5.5f } }, { 8, P, { 7.5f, 8, 3.5f, 2, 6 } }, E, E, E } },
    { "Ensemble & Analog Echo", 7.0f, false, { { 5, S, { 4, 6, 5, 8, 6.5f } }, { 6, P, { 5.5f, 4.5f, 4.5f, 6, 5 } }, E, E, E } },
    { "Dream Pop Shimmer Space", 7.0f, false,
      { { 5, S, { 3.5f, 6.5f, 5.5f, 8.5f, 7 } }, { 6, P, { 6, 5, 4.5f, 7, 5.5f } }, { 8, P, { 7, 7.5f, 4, 5, 6 } }, E, E } },
    { "Galaxy Stargazer Pad", 7.0f, false,
      { { 28, S, { 5.5f, 6.5f, 4.5f, 3.5f, 6 } }, { 5, S, { 3, 5.5f, 5, 7.5f, 6 } }, { 8, P, { 8, 8.5f, 3.5f, 4, 6.5f } }, E, E } },
    { "Analog Warmth & Space", 7.0f, false,
      { { 0, S, { 3.8f, 4, 5, 2, 7.5f } }, { 6, P, { 5.8f, 4.5f, 5, 5, 5.5f } }, { 8, P, { 6, 6.5f, 4.5f, 0, 5 } }, E, E } },
    { "Modal Resonator Ambient", 7.0f, false,
      { { 10, P, { 5, 4.5f, 6.5f, 5, 5.5f } }, { 8, P, { 7.5f, 7.5f, 4, 3, 6 } }, { 1, S, { 5, 3.5f, 5, 5, 8 } }, E, E } },
    { "Liquid Velvet OTA Filter", 7.0f, false,
      { { 17, S, { 6, 4, 1, 3, 8.5f } }, { 6, P, { 6.2f, 5, 5, 6.5f, 5 } }, { 11, P, { 2.5f, 5.5f, 4.5f, 3, 4.5f } }, E, E } },
    { "Phased Electric Dreams", 7.0f, false,
      { { 3, S, { 2.5f, 6, 5, 4, 5.5f } }, { 5, S, { 3.5f, 5.5f, 5, 7, 6 } }, { 8, P, { 6.5f, 7, 4.5f, 2.5f, 5.5f } }, E, E } },
    { "Celestial Beads Granular", 7.0f, false,
      { { 23, S, { 5, 4.5f, 5.5f, 5, 6 } }, { 24, S, { 4.5f, 5, 5.5f, 6.5f, 7.5f } }, { 8, P, { 7.5f, 8, 3.5f, 3, 5.5f } }, E, E } },
    { "Subtle Lo-Fi Nostalgia", 7.0f, false,
      { { 15, S, { 6.5f, 6, 3, 5, 5 } }, { 0, S, { 3.5f, 3.5f, 4.5f, 3, 6.5f } }, { 11, P, { 2.5f, 5, 4, 3, 4.5f } }, E, E } },
    { "Master Stereo Expander", 7.0f, false,
      { { 25, S, { 6.5f, 5, 5.8f, 5, 8.5f } }, { 9, S, { 5.2f, 4.8f, 5, 5.4f, 10 } }, { 1, S, { 3.5f, 2.8f, 5.5f, 5, 7.5f } }, E, E } },
    { "70s Funk Envelope", 7.0f, false,
      { { 2, S, { 6.5f, 4.5f, 0, 3.5f, 8.5f } }, { 20, S, { 3.2f, 5.5f, 5.5f, 5, 6 } }, { 1, S, { 5.5f, 4.5f, 3.5f, 5.5f, 9 } }, E, E } },
    { "Deep Space Odyssey", 7.0f, false,
      { { 28, S, { 5.5f, 6.5f, 4.5f, 3.5f, 6.5f } }, { 23, S, { 4.5f, 4, 5.5f, 5, 5.5f } },
        { 6, P, { 6.2f, 4.5f, 4.5f, 6.5f, 5 } }, { 8, P, { 8.2f, 8.5f, 3.5f, 4.5f, 6.5f } }, E } },
    { "Psych-Rock Echo Chamber", 7.0f, false,
      { { 20, S, { 4.5f, 5, 5.5f, 5.5f, 7 } }, { 4, S, { 2.5f, 6, 4.5f, 4.5f, 5 } }, { 6, P, { 5.8f, 5, 4.5f, 5, 5.5f } },
        { 11, P, { 3, 5.5f, 4.5f, 3.5f, 5 } }, E } },
    { "Binaural Hologram", 7.0f, false,
      { { 5, S, { 2.8f, 5.5f, 5, 8, 6.5f } }, { 24, S, { 5, 4.5f, 5.5f, 6.5f, 8 } }, { 6, P, { 6.5f, 4.5f, 4.5f, 8, 5 } },
        { 8, P, { 7, 7.5f, 4, 2.5f, 5.5f } }, E } },
    { "Ambient Textures", 7.0f, false,
      { { 17, S, { 5.5f, 5, 2, 0, 8.5f } }, { 10, P, { 5, 4.5f, 6, 5, 5.5f } }, { 6, P, { 5.8f, 4.5f, 4.5f, 6, 5 } },
        { 8, P, { 7.5f, 7.5f, 4, 3, 6 } }, E } },
    { "Vaporwave Cassette Vibe", 7.0f, false,
      { { 0, S, { 4, 3.5f, 4, 3.5f, 7 } }, { 15, S, { 7, 6.5f, 2.5f, 4.5f, 5 } }, { 5, S, { 3.5f, 6, 5.5f, 8, 6.5f } },
        { 8, P, { 6.5f, 7, 4.5f, 2, 5.5f } }, E } },
    { "Slow Motion Ochd Drift", 7.0f, false,
      { { 26, S, { 3.2f, 5.5f, 4.5f, 2, 6 } }, { 5, S, { 2.5f, 5.5f, 5, 7.5f, 6 } }, { 6, P, { 6.5f, 4.5f, 4.5f, 6.5f, 5 } },
        { 8, P, { 7.2f, 7.5f, 4, 2.5f, 5.5f } }, E } },
    { "Shoegaze Ambient Cloud", 6.8f, false,
      { { 0, S, { 4.5f, 4, 5, 2.5f, 7.5f } }, { 5, S, { 3.5f, 6.5f, 5, 8.5f, 7 } }, { 7, S, { 6.5f, 6, 5, 5, 5.5f } },
        { 6, P, { 6, 5, 4.5f, 6.5f, 5.5f } }, { 8, P, { 8, 8.5f, 3.5f, 4.5f, 6.5f } } } },
    { "Studio Mastering Chain Pro", 7.0f, false,
      { { 9, S, { 5.2f, 4.8f, 5, 5.4f, 10 } }, { 1, S, { 3.8f, 3, 5.5f, 5.2f, 7.5f } }, { 0, S, { 3.5f, 3, 5.2f, 1.2f, 6 } },
        { 25, S, { 6.5f, 5, 5.8f, 5, 8 } }, { 8, P, { 3.5f, 4, 6, 0, 2.5f } } } },
    { "Ethereal Galaxy Cathedral", 7.0f, false,
      { { 28, S, { 5.5f, 6.5f, 4.5f, 3.5f, 6.5f } }, { 4, S, { 1.5f, 4.5f, 4.5f, 3.5f, 4.5f } },
        { 6, P, { 6.5f, 4.5f, 4.5f, 6.5f, 5 } }, { 8, P, { 8.8f, 9, 3, 6, 7 } }, { 1, S, { 4.5f, 3, 5, 5, 7 } } } },
    { "Generative Modular Garden", 7.0f, false,
      { { 27, S, { 4.5f, 5.5f, 4, 5, 7 } }, { 12, S, { 2, 4.5f, 3.5f, 3, 5.5f } }, { 10, P, { 5, 4.5f, 6, 5, 5 } },
        { 6, P, { 6, 4.5f, 4.5f, 6, 5 } }, { 8, P, { 7.5f, 8, 4, 3, 6 } } } },
    { "Warm Sallen-Key Dub", 6.8f, false,
      { { 18, S, { 6.5f, 2.5f, 4, 3.5f, 8 } }, { 20, S, { 3.5f, 5, 5.5f, 5, 6 } }, { 6, P, { 6, 5, 5, 5.5f, 5.5f } },
        { 11, P, { 2.5f, 5, 4.5f, 3, 4.5f } }, { 1, S, { 5, 3.5f, 4.5f, 5, 7.5f } } } },
    { "Complete Synthwave Journey", 7.0f, false,
      { { 0, S, { 4, 4, 5, 2, 7.5f } }, { 2, S, { 7, 3.5f, 0, 3, 8.5f } }, { 5, S, { 3.5f, 6.5f, 5, 8.5f, 7 } },
        { 6, P, { 5.8f, 4.5f, 4.5f, 6.5f, 5.5f } }, { 8, P, { 7, 7.5f, 4, 3, 6 } } } },
    { "West Coast Fold & Space", 7.0f, false, { { 29, S, { 2, 5.5f, 5, 2, 3.8f } }, { 8, P, { 6.5f, 7, 4, 4, 5.5f } }, E, E, E } },
    { "Leslie Vintage Organ & Strings", 7.0f, false,
      { { 31, S, { 4, 5.5f, 3.5f, 6.5f, 8.5f } }, { 1, S, { 4.5f, 3.5f, 5, 5, 7.5f } }, E, E, E } },
    { "Lo-Fi Cassette Tape Loop", 7.0f, false,
      { { 32, S, { 5.5f, 4.5f, 4, 5, 8.5f } }, { 6, P, { 6, 4.5f, 5, 5, 5.5f } }, { 8, P, { 6, 6.5f, 5, 0, 4.5f } }, E, E } },
    { "Resonant Comb Hologram", 7.0f, false,
      { { 30, S, { 5, 7, 4.5f, 6, 7 } }, { 5, S, { 3.5f, 5.5f, 5, 7.5f, 6 } }, { 8, P, { 7, 7.5f, 4, 3.5f, 5.5f } }, E, E } },
    { "Punchy Transient Pluck", 7.0f, false,
      { { 33, S, { 7.5f, 3.5f, 5.5f, 3, 9 } }, { 0, S, { 4, 4.5f, 5, 1.5f, 7.5f } }, { 6, P, { 5.5f, 4, 5, 6, 5 } }, E, E } },
    { "Robot Voice Vocoder Flange", 7.0f, false,
      { { 34, S, { 5, 6.5f, 4.5f, 6, 8.5f } }, { 4, S, { 3, 6, 5, 4.5f, 6 } }, { 6, P, { 5.5f, 4.5f, 5, 5.5f, 5 } }, E, E } },
    { "Cinematic Neo-Soul Chords", 7.0f, false,
      { { 35, S, { 5.8f, 8.5f, 3.5f, 3, 7.5f } }, { 5, S, { 4, 5, 6, 7, 5 } }, { 6, P, { 5, 4, 5, 6, 4.5f } },
        { 8, P, { 7, 6.5f, 4, 3, 5 } }, E } },
    { "Modal Harp & Strum Resonator", 7.2f, false,
      { { 35, S, { 7.2f, 2, 7.5f, 8, 8 } }, { 0, S, { 4, 4.5f, 6, 3, 6 } }, { 8, P, { 6.5f, 5.5f, 4.5f, 2, 4.5f } }, E, E } },
    { "Bypass / Default Clean", 7.0f, true, { E, E, E, E, E } },
};

// Stops the build when a row is lost or added by accident; adding a chain on purpose means raising
// this number too. It checks only the number of rows, not what is in them.
static_assert (std::size (rows) == 39);

// Converts one table slot into the form a preset stores. The flag comes from the whole chain,
// because a SlotRow does not know which chain it belongs to.
FxSlot slotFrom (const SlotRow& row, bool emptySlotsOff)
{
    // Starting from the shared empty slot gives any field not assigned below the same value as in
    // an empty slot.
    FxSlot slot = emptyChainSlot();
    slot.typeId = row.type;
    slot.parallel = row.parallel;
    // Off only when both conditions hold. In "Warm Tape & Opto Glue" the flag is true, so slots 0
    // and 1 are enabled and the empty ones are not; in "Lush Dimension & Plate" it is false, so
    // even the empty slots are enabled.
    slot.enabled = ! (emptySlotsOff && row.type == fxTypeEmpty);
    // The count must match the size of SlotRow::knobs, and params needs room for at least as many
    // values.
    for (size_t k = 0; k < 5; ++k)
        slot.params[k] = row.knobs[k];
    return slot;
}

std::vector<FxChainPreset> build()
{
    std::vector<FxChainPreset> chains;
    // The final size is known, so the vector allocates once and no preset is moved by later
    // growth.
    chains.reserve (std::size (rows));
    for (const auto& row : rows)
    {
        // Created afresh for each row, so its slot list starts without the slots of the previous
        // chain.
        FxChainPreset chain;
        // Reading the name as UTF-8 leaves room for accented characters, which String's plain
        // const char* constructor does not expect.
        chain.name = juce::String::fromUTF8 (row.name);
        chain.category = "Factory";
        chain.masterOn = false;
        chain.outVolume = row.outVolume;
        chain.softClip = true;
        // Slots are appended in table order, so a slot's position in the row is also its index in
        // the preset.
        for (const auto& slot : row.slots)
            chain.slots.push_back (slotFrom (slot, row.emptySlotsOff));
        // Brings the chain to six slots. It follows the chain's own flag, so it is disabled in the
        // same chains as the other empty slots.
        chain.slots.push_back (slotFrom (E, row.emptySlotsOff));
        chains.push_back (std::move (chain));
    }
    return chains;
}
} // namespace

// The reference stays valid until the program's static objects are destroyed, and since nothing
// changes the list after it is built, references to single presets stay valid as long.
const std::vector<FxChainPreset>& factoryFxChains()
{
    // A local static is initialised once, even when several threads make the first call together.
    // That first call does all the allocating and string building; later calls just return the
    // finished list.
    static const std::vector<FxChainPreset> chains = build();
    return chains;
}
