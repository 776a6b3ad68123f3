#pragma once

#include <array>
#include <cstdint>

class FxRack;

// What the faceplates' live displays show, as plain numbers: the needles'
// angles, the lit LEDs, the leveler's fill and the two readouts that follow
// their module's knobs. A switched-off slot shows every meter at rest, and
// any input (out of range, not a number) keeps the displays on their faces.
namespace TyvUI::FaceplateMeters
{
// Angles in radians, clockwise from twelve o'clock.
float tapeNeedleAngle (float level, bool slotOn) noexcept;
float opticalNeedleAngle (float reductionDb, bool slotOn) noexcept;

// The gain-reduction ladder's seven LEDs, labelled 0, 2, 4, 8, 12, 16, 20 dB:
// bit i set when LED i is lit.
constexpr std::array<float, 7> ladderLabelsDb { 0.0f, 2.0f, 4.0f, 8.0f, 12.0f, 16.0f, 20.0f };
std::uint8_t ladderLitSet (float reductionDb, bool slotOn) noexcept;

// The leveler bar's fill, 0..1 of its track (15 dB fills it).
float levelerFill (float reductionDb, bool slotOn) noexcept;
// Whether the bar shows at all: on, and more than 1 % filled.
bool levelerBarShown (float reductionDb, bool slotOn) noexcept;

// The meta-modulator's algorithm from its second knob, 0..3, and its name.
int warpsAlgorithm (float knob2) noexcept;
const char* warpsAlgorithmName (int algorithm) noexcept;

// The chord engine's readout from its chord, inversion and engine knobs.
struct ChordReadout
{
    int chord = 0;           // 0..7
    const char* name = "";
    const char* inversion = ""; // " (Root)", " (1st Inv)", " (2nd Inv)", " (Drop-2)"
    const char* engine = "";
    std::uint32_t engineColour = 0;
    std::array<int, 4> offsets {}; // semitones after the inversion
};
ChordReadout chordReadout (float knob1, float knob2, float knob4) noexcept;

// Height in the readout window of a note `semitones` above the root:
// 0.7 px a semitone around the window's row at 12 px, held 3.5 px inside the
// window's 24 px.
float chordGraphY (float windowTop, int semitones) noexcept;

// The per-slot readings the engine publishes, 0 for a slot index outside
// 0..5, a switched-off slot or a slot holding another module: the gain
// reduction (dB, positive) of an optical, RMS or glue compressor slot, and
// the output level of a tape slot.
float getSlotGainReduction (const FxRack& rack, int slot) noexcept;
float getSlotTapeLevel (const FxRack& rack, int slot) noexcept;
} // namespace TyvUI::FaceplateMeters
