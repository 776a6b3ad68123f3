/*
 * Edits go one way: a slot is checked, its settings are written into the equaliser's `bands`, and
 * only then is its target published. Adding and removing also request a jump, which has to follow
 * the publishing because it adopts whatever target is published. The response functions read the
 * same `bands` and design their own coefficients, so a drawn curve shows the settings, not a glide
 * in progress.
 */
#include "effects/MasterEqualizerBands.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr juce::uint32 bandPalette[MasterEqualizer::numBands] = {
    0xFFFACC15, 0xFF38BDF8, 0xFFC084FC, 0xFF34D399, 0xFFF472B6,
    0xFFFB923C, 0xFFA78BFA, 0xFF2DD4BF, 0xFFF43F5E, 0xFF60A5FA,
};

bool validSlot (int band) noexcept
{
    return band >= 0 && band < MasterEqualizer::numBands;
}

void storeSettings (MasterEqBand& band, int type, float freq, float gain, float q) noexcept
{
    // A value that is not a number would design a silent or blown-up filter.
    const auto held = [] (float v, float lo, float hi, float fallback) {
        // Clamping alone would let NaN through, since its comparisons are all false. A frequency
        // of 30000 becomes 20000, but NaN or infinity becomes 1000.
        return std::isfinite (v) ? std::clamp (v, lo, hi) : fallback;
    };
    band.type = type;
    band.freq = held (freq, MasterEqualizer::minFreq, MasterEqualizer::maxFreq, 1000.0f);
    band.gain = held (gain, MasterEqualizer::minGain, MasterEqualizer::maxGain, 0.0f);
    band.q = held (q, MasterEqualizer::minQ, MasterEqualizer::maxQ, 1.0f);
}
} // namespace

namespace MasterEqBands
{
juce::Colour bandColour (int slot) noexcept
{
    return juce::Colour (bandPalette[validSlot (slot) ? slot : 0]);
}

int addBand (MasterEqualizer& eq, int type, float freq, float gain, float q) noexcept
{
    for (int b = 0; b < MasterEqualizer::numBands; ++b)
    {
        if (eq.bands[b].active)
            continue;

        auto& band = eq.bands[b];
        band.active = true;
        band.enabled = true;
        // Every field is overwritten, because a removed band leaves its old settings in the slot.
        storeSettings (band, type, freq, gain, q);
        band.colour = bandColour (b);
        eq.updateBandCoefficients (b);
        eq.jumpToTarget (b, true);
        return b;
    }
    return -1;
}

void setBand (MasterEqualizer& eq, int b, int type, float freq, float gain, float q, bool enabled) noexcept
{
    if (! validSlot (b) || ! eq.bands[b].active)
        return;
    storeSettings (eq.bands[b], type, freq, gain, q);
    eq.bands[b].enabled = enabled;
    // With no jump requested, the filter keeps its state and glides, even when the band is being
    // disabled.
    eq.updateBandCoefficients (b);
}

void removeBand (MasterEqualizer& eq, int b) noexcept
{
    if (! validSlot (b))
        return;
    eq.bands[b].active = false;
    eq.updateBandCoefficients (b);
    eq.jumpToTarget (b, true);
}

int countActiveBands (const MasterEqualizer& eq) noexcept
{
    return (int) std::count_if (std::begin (eq.bands), std::end (eq.bands), [] (const MasterEqBand& b) { return b.active; });
}

float magnitudeDb (const BiquadCoefficients& c, float freq, double rate) noexcept
{
    const double sr = rate > 1000.0 ? rate : 44100.0;
    const double w = 2.0 * 3.14159265358979323846 * (double) freq / sr;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
    // std::norm gives the squared magnitude, hence the factor 10 below: a ratio of 4 is about 6.02
    // dB.
    const double n = std::norm ((double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z2);
    const double d = std::norm (1.0 + (double) c.a1 * z1 + (double) c.a2 * z2);
    if (d < 1.0e-12)
        return 0.0f;
    if (n / d <= 1.0e-12)
        return -72.0f;
    return (float) (10.0 * std::log10 (n / d));
}

float bandResponseDb (const MasterEqualizer& eq, int b, float freq) noexcept
{
    // A disabled band still returns its curve here; responseDb leaves it out of the sum.
    if (! validSlot (b) || ! eq.bands[b].active)
        return 0.0f;
    const auto& band = eq.bands[b];
    BiquadCoefficients c;
    designBiquad (c, band.type, band.freq, band.gain, band.q, eq.sampleRate);
    return magnitudeDb (c, freq, eq.sampleRate);
}

float responseDb (const MasterEqualizer& eq, float freq) noexcept
{
    // Bands in series multiply their magnitudes, so their decibels add: +6 and -2 give +4. With no
    // enabled band the sum stays 0.
    float sum = 0.0f;
    for (int b = 0; b < MasterEqualizer::numBands; ++b)
        if (eq.bands[b].active && eq.bands[b].enabled)
            sum += bandResponseDb (eq, b, freq);
    return sum;
}
} // namespace MasterEqBands
