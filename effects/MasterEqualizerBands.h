#pragma once

#include "effects/MasterEqualizer.h"

// The curve editor's edits of the master equaliser (message thread). Each
// one rewrites `bands` and hands the band over through the equaliser's
// published target, never touching the coefficients or filter states the
// audio thread uses. Values are held to the editor's ranges.
namespace MasterEqBands
{
// Takes the lowest free slot (colour from the slot's palette entry); the new
// band sounds at once, without a glide and from silent filter state.
// Returns the slot, or -1 when all ten are in use.
int addBand (MasterEqualizer& eq, int type, float freq, float gain, float q) noexcept;

// Ignored for a slot outside 0..9 or not in use; the sound glides to the new curve.
void setBand (MasterEqualizer& eq, int band, int type, float freq, float gain, float q, bool enabled) noexcept;

// Ignored outside 0..9; the band stops at once and its filter state clears.
void removeBand (MasterEqualizer& eq, int band) noexcept;

int countActiveBands (const MasterEqualizer& eq) noexcept;

// The summed curve of the active, enabled bands at freq in dB, each designed
// afresh from its settings.
float responseDb (const MasterEqualizer& eq, float freq) noexcept;

// One band's curve at freq in dB (0 when the slot is not in use).
float bandResponseDb (const MasterEqualizer& eq, int band, float freq) noexcept;

// Magnitude of one biquad at freq in dB: 0 for a vanishing denominator, -72 at a null.
float magnitudeDb (const BiquadCoefficients& c, float freq, double sampleRate) noexcept;

juce::Colour bandColour (int slot) noexcept;
} // namespace MasterEqBands
