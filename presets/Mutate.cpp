/*
 * Turns a base value and a random number into a varied parameter value, and holds the fixed table
 * saying how far each parameter may move. A caller walks the rows from begin() to end() and uses
 * the crossMod flag to choose between the two value functions. Neither function keeps state or
 * draws numbers itself, so the same base, amount and r give the same result.
 */
#include "presets/Mutate.h"

#include <iterator>

namespace Mutate
{
namespace
{
constexpr Row ranged (const char* id, float spread, float low, float high) { return { id, spread, low, high, false }; }
// These numbers are written again inside crossModValue, which takes no row and so never reads
// them. Change both places together.
constexpr Row crossMod (const char* id) { return { id, 0.4f, 0.0f, 0.2f, true }; }

constexpr Row rows[] = {
    ranged ("SYNTH_VCF_CUTOFF", 0.9f, 0.15f, 0.98f),
    ranged ("SYNTH_VCF_RESO", 0.5f, 0.0f, 0.68f),
    ranged ("SYNTH_VCF_EG_INT", 0.8f, 0.0f, 1.0f),
    ranged ("SYNTH_VEL_TO_FILTER", 0.7f, 0.0f, 1.0f),
    ranged ("SYNTH_CUTOFF_FINE", 0.4f, 0.2f, 0.8f),
    ranged ("SYNTH_VCF_DRIVE", 0.4f, 0.0f, 0.55f),
    ranged ("SYNTH_VCA_CROSSOVER", 0.3f, 0.0f, 0.35f),
    ranged ("SYNTH_VCF_THERMAL", 0.3f, 0.0f, 0.4f),
    crossMod ("SYNTH_CROSS_MOD"),
    crossMod ("SYNTH_FILTER_FM"),
    crossMod ("SYNTH_VCO2_CROSS_MOD"),
    crossMod ("SYNTH_VCO2_FILTER_FM"),
    crossMod ("SYNTH_VCO3_CROSS_MOD"),
    crossMod ("SYNTH_VCO3_FILTER_FM"),
    ranged ("SYNTH_VCO2_DETUNE", 0.5f, 0.2f, 0.8f),
    ranged ("SYNTH_VCO1_PW", 0.8f, 0.05f, 0.95f),
    ranged ("SYNTH_VCO1_PWM_SPEED", 0.7f, 0.0f, 1.0f),
    ranged ("SYNTH_SUB_LEVEL", 0.6f, 0.0f, 1.0f),
    ranged ("SYNTH_ANALOG_DRIFT", 0.5f, 0.0f, 0.6f),
    ranged ("SYNTH_UNISON_DETUNE", 0.5f, 0.0f, 0.6f),
    ranged ("SYNTH_UNISON_SPREAD", 0.7f, 0.0f, 1.0f),
    ranged ("SYNTH_PORTA_TIME", 0.4f, 0.0f, 0.7f),
    ranged ("SYNTH_EG_ATTACK", 0.75f, 0.0f, 0.75f),
    ranged ("SYNTH_EG_DECAY", 0.75f, 0.05f, 0.95f),
    ranged ("SYNTH_EG_SUSTAIN", 0.75f, 0.05f, 1.0f),
    ranged ("SYNTH_EG_RELEASE", 0.75f, 0.02f, 0.8f),
    ranged ("LFO_SPEED", 0.7f, 0.0f, 1.0f),
    ranged ("LFO_DEPTH", 0.7f, 0.0f, 0.9f),
    ranged ("LFO_DELAY", 0.5f, 0.0f, 0.8f),
    ranged ("LFO_FADE_TIME", 0.5f, 0.0f, 0.8f),
    ranged ("BRASS_VCF_CUTOFF", 0.8f, 0.15f, 0.98f),
    ranged ("BRASS_VCF_RESO", 0.5f, 0.0f, 0.65f),
    ranged ("BRASS_VCF_EG_INT", 0.7f, 0.0f, 1.0f),
    ranged ("BRASS_EG_ATTACK", 0.7f, 0.0f, 0.75f),
    ranged ("BRASS_EG_DECAY", 0.7f, 0.05f, 0.95f),
    ranged ("BRASS_EG_SUSTAIN", 0.7f, 0.05f, 1.0f),
    ranged ("BRASS_EG_RELEASE", 0.7f, 0.02f, 0.8f),
    crossMod ("BRASS_CROSS_MOD"),
    crossMod ("BRASS_FILTER_FM"),
    ranged ("STRINGS_ATTACK", 0.7f, 0.0f, 0.8f),
    ranged ("STRINGS_DECAY", 0.7f, 0.05f, 0.95f),
    ranged ("STRINGS_SUSTAIN", 0.7f, 0.05f, 1.0f),
    ranged ("STRINGS_RELEASE", 0.7f, 0.02f, 0.8f),
    ranged ("STRINGS_EQ_HIGH", 0.5f, 0.1f, 0.9f),
    ranged ("STRINGS_EQ_LOW", 0.5f, 0.1f, 0.9f),
    ranged ("STRINGS_VIB_SPEED", 0.5f, 0.1f, 0.9f),
    ranged ("STRINGS_VIB_INT", 0.5f, 0.0f, 0.7f),
    ranged ("FLANGER_SPEED", 0.6f, 0.0f, 1.0f),
    ranged ("FLANGER_INTENSITY", 0.6f, 0.0f, 0.85f),
    ranged ("FLANGER_FEEDBACK", 0.4f, 0.0f, 0.6f),
    ranged ("ARP_GATE", 0.6f, 0.15f, 0.9f),
    ranged ("ARP_SWING", 0.5f, 0.0f, 0.75f),
    ranged ("ARP_RATCHET", 0.7f, 0.0f, 0.8f),
    ranged ("DELAY_TIME", 0.5f, 0.0f, 1.0f),
    ranged ("DELAY_FEEDBACK", 0.4f, 0.0f, 0.58f),
    ranged ("DELAY_DAMP", 0.5f, 0.0f, 1.0f),
    ranged ("DELAY_MIX", 0.5f, 0.0f, 0.65f),
    ranged ("REVERB_SIZE", 0.5f, 0.1f, 0.9f),
    ranged ("REVERB_DAMP", 0.5f, 0.0f, 1.0f),
    ranged ("REVERB_MIX", 0.5f, 0.0f, 0.65f),
    ranged ("AT_VCF_CUTOFF", 0.6f, 0.0f, 0.8f),
    ranged ("AT_VIBRATO", 0.6f, 0.0f, 0.7f),
    crossMod ("AT_CROSS_MOD"),
    ranged ("AT_BOWING", 0.6f, 0.0f, 0.8f),
    ranged ("MPE_TIMBRE_CUTOFF", 0.6f, 0.0f, 0.8f),
};

// Checks the count alone: adding or dropping a row stops the build until the number here is
// changed, but a wrong id still compiles.
static_assert (std::size (rows) == 65, "the mutable parameters");

float held (float v, float low, float high) noexcept
{
    return v > high ? high : (v < low ? low : v);
}
} // namespace

const Row* begin() noexcept { return std::begin (rows); }
const Row* end() noexcept { return std::end (rows); }
std::size_t size() noexcept { return std::size (rows); }

float rangedValue (const Row& row, float base, float amount, float r) noexcept
{
    // The factor 2r - 1 turns r into a step from -1 up to just under 1. For SYNTH_VCF_CUTOFF with
    // base 0.5, amount 0.5 and r 0.75, the step is 0.5 * 0.5 * 0.9 = 0.225, giving 0.725. The hold
    // applies even at amount 0, so a base of 0.1 still comes out as the row's low of 0.15.
    return held (base + (2.0f * r - 1.0f) * amount * row.spread, row.low, row.high);
}

float crossModValue (float base, float amount, float r) noexcept
{
    // The caller tests the base against crossModOffBelow first; nothing here does. Base 0.1,
    // amount 0.25 and r 0.75 give 0.1 + 0.5 * 0.25 * 0.4 = 0.15. The result may land below that
    // threshold, down to 0.
    return held (base + (2.0f * r - 1.0f) * amount * 0.4f, 0.0f, 0.2f);
}
} // namespace Mutate
