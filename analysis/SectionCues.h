#pragma once

namespace TyvDSP::analysis
{
// What tells a brass or a bowed-strings sound from an organ, a flute, a plain
// oscillator or noise beyond its pitch and envelope.
struct SectionCues
{
    // The level held from 60 ms after the rise for up to a second, against
    // the level at the end of the rise: near 1 for a held note, well below
    // for a struck or plucked one; 0 when the sound is too short to tell.
    float held = 0.0f;

    // The spectral centroid of the settled sound over that of its rise:
    // above 1 when the sound brightens as it grows, as brass does; 1 for a
    // sound whose colour does not change, below 1 for one that starts
    // bright (a pluck, a breath).
    float brightening = 1.0f;

    // The spectral centroid of the held sound in harmonics of f0 (up to
    // 8 kHz): about 1 for a nearly pure tone such as a flute's, 3 to 6 for
    // a brass or bowed tone, beyond that for a bright, buzzy oscillator.
    float richness = 0.0f;

    // A periodic pitch wobble of 3.5 to 8.5 Hz in the held part, as a player
    // or a bow gives it: its depth (standard deviation in cents, 0 without
    // one) and its rate in Hz.
    float vibratoCents = 0.0f;
    float vibratoRate = 0.0f;
};

// Measures the cues on the mono sample with its fundamental f0 in Hz.
SectionCues measureSectionCues (const float* samples, int count, double sampleRate, float f0);
} // namespace TyvDSP::analysis
