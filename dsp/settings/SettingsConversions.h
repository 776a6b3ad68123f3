#pragma once

#include <cmath>
#include <cstdint>

// Every conversion from a parameter's own units into the units the DSP reads,
// in one place so that each refresh file uses the same arithmetic. All of them
// are pure, allocation-free and safe on the audio thread. Clamps map a NaN to
// their lower bound, so a broken value never reaches an effect as NaN.
namespace SettingsConversions
{
constexpr double fallbackSampleRate = 44100.0;
constexpr double twoPi = 6.283185307179586;

// A usable sample rate: the given one, or 44100 when it is not positive (or NaN).
inline double usableRate (double rate) noexcept
{
    return rate > 0.0 && std::isfinite (rate) ? rate : fallbackSampleRate;
}

inline float clampTo (float v, float lo, float hi) noexcept
{
    if (! (v >= lo)) // also catches NaN
        return lo;
    return v > hi ? hi : v;
}

inline int clampTo (int v, int lo, int hi) noexcept
{
    return v < lo ? lo : (v > hi ? hi : v);
}

//==============================================================================
// Basic forms.

inline bool flag (float v) noexcept { return v > 0.5f; }
inline bool notFlag (float v) noexcept { return ! (v > 0.5f); }

// Truncation toward zero, kept inside the int range (NaN gives 0).
inline int index (float v) noexcept
{
    if (! (v == v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483520;
    if (v <= -2147483520.0f)
        return -2147483520;
    return (int) v;
}

// Nearest integer, halves away from zero.
inline int nearestInt (float v) noexcept
{
    return index (std::round (v));
}

inline int nearestIntClamped (float v, int lo, int hi) noexcept { return clampTo (nearestInt (v), lo, hi); }

// The value, or fallback when it is infinite or not a number.
inline float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

inline float tenth (float v) noexcept { return v / 10.0f; }
inline float fifth (float v) noexcept { return v / 5.0f; }
inline float hundredth (float v) noexcept { return v / 100.0f; }

//==============================================================================
// Envelope knobs (0..10) to seconds: (v / 10)^2.5 x span + floor. Knob values
// below 0 count as 0 so that the power never sees a negative base.

inline float envelopeCurveSeconds (float knob, float span, float floor) noexcept
{
    const float x = knob > 0.0f ? knob / 10.0f : 0.0f;
    return std::pow (x, 2.5f) * span + floor;
}

inline float synthAttackSeconds (float knob) noexcept { return envelopeCurveSeconds (knob, 4.5f, 0.001f); }
inline float synthDecaySeconds (float knob) noexcept { return envelopeCurveSeconds (knob, 6.0f, 0.01f); }
inline float synthReleaseSeconds (float knob) noexcept { return envelopeCurveSeconds (knob, 6.0f, 0.015f); }
inline float brassAttackSeconds (float knob) noexcept { return envelopeCurveSeconds (knob, 4.0f, 0.004f); }
inline float brassDecaySeconds (float knob) noexcept { return envelopeCurveSeconds (knob, 5.0f, 0.02f); }
inline float brassReleaseSeconds (float knob) noexcept { return envelopeCurveSeconds (knob, 5.0f, 0.02f); }

// True when a cached envelope knob no longer matches the raw value (a NaN on
// either side always counts as a change); the cache then takes the new value.
inline bool takeIfChanged (float raw, float& cached) noexcept
{
    if (raw == cached)
        return false;
    cached = raw;
    return true;
}

//==============================================================================
// Choice remaps.

// "2x Standard" (0) -> 1, "4x Ultra HD" (1) -> 2, "1x Eco (Low CPU)" (2) -> 0:
// the voice's internal index for factors 1, 2, 4.
inline int voiceOversamplingIndex (float v) noexcept
{
    switch (nearestIntClamped (v, 0, 2))
    {
        case 0:  return 1;
        case 1:  return 2;
        default: return 0;
    }
}

// "2", "4", "6", "8" notes.
inline int brassSilenceNoteCount (float v) noexcept
{
    switch (index (v))
    {
        case 0:  return 2;
        case 1:  return 4;
        case 2:  return 6;
        default: return 8;
    }
}

// The transpose choice (-24, -12, 0, +12, +24) as semitones; a value that is
// not finite plays untransposed.
inline float transposeSemitones (float v) noexcept
{
    if (! std::isfinite (v))
        return 0.0f;
    return (float) (clampTo (index (v), 0, 4) - 2) * 12.0f;
}

inline int keyEngineIndex (float v) noexcept { return nearestIntClamped (v, 0, 2); }
inline int arpOctaves (float v) noexcept { return index (v) + 1; }

// The LFO route of one oscillator: 0 OFF, 1 LFO 1, 2 LFO 2; enabled unless OFF.
inline int lfoRoute (float v) noexcept { return index (v); }
inline bool lfoRouteEnabled (int route) noexcept { return route > 0; }

//==============================================================================
// Flanger.

inline float flangerSpeedHz (float v) noexcept { return clampTo (v, 0.02f, 15.0f); }
inline float flangerIntensity (float v) noexcept { return clampTo (v / 10.0f, 0.0f, 1.0f); }
inline float flangerFeedback (float v) noexcept { return clampTo (v / 10.0f, 0.0f, 0.94f); }
inline float flangerManual (float v) noexcept { return clampTo (v / 10.0f, 0.0f, 1.0f); }

//==============================================================================
// Stereo delay.

inline float delayTimeSeconds (float v) noexcept { return clampTo (v, 0.02f, 2.4f); }
inline float delayFeedback (float v) noexcept { return clampTo (v / 10.0f, 0.0f, 0.92f); }
inline float delayMix (float v) noexcept { return clampTo (v / 10.0f, 0.0f, 1.0f); }
inline float delayDamping (float v) noexcept { return clampTo (v / 10.0f, 0.0f, 0.95f); }

// Corner of the feedback low-pass: 4800 Hz at damping 0 down to 1380 Hz at 0.95.
inline float delayDampCornerHz (float damping) noexcept { return (1.0f - damping) * 3600.0f + 1200.0f; }

inline float delayDampCoefficient (float damping, double rate) noexcept
{
    const double r = usableRate (rate);
    const double c = 1.0 - std::exp (-twoPi * (double) delayDampCornerHz (damping) / r);
    return clampTo ((float) c, 0.01f, 1.0f);
}

// A 120 Hz one-pole (753.982239 = 2 pi x 120).
inline float delayLowCutCoefficient (double rate) noexcept
{
    return (float) (1.0 - std::exp (-753.982239 / usableRate (rate)));
}

// The 20 ms smoothing of the delay's mix.
inline float delayMixSmoothCoefficient (double rate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (usableRate (rate) * 0.02)));
}

//==============================================================================
// Plate reverb.

inline float reverbSize (float v) noexcept { return clampTo (v / 10.0f * 0.55f + 0.4f, 0.3f, 0.96f); }
inline float reverbDamping (float v) noexcept { return clampTo ((1.0f - v / 10.0f) * 0.48f + 0.06f, 0.05f, 0.65f); }
inline float reverbMix (float v) noexcept { return clampTo (v / 10.0f, 0.0f, 1.0f); }

//==============================================================================
// FX rack.

// 0 -> silence, 7 -> unity, 10 -> 2.0 (linear on both sides of 7).
inline float rackOutputGain (float v) noexcept
{
    const float g = v <= 7.0f ? v / 7.0f : (v - 7.0f) / 3.0f + 1.0f;
    return g > 0.0f ? g : 0.0f;
}

// A slot knob as every module takes it: 0..10. A host can hand over a value
// that is not a number; it reads as the knob's middle (its default) rather
// than reaching a module's delay lines.
inline float rackKnob (float v) noexcept
{
    if (! (v == v))
        return 5.0f;
    return v > 0.0f ? (v < 10.0f ? v : 10.0f) : 0.0f;
}

//==============================================================================
// Step sequencer.

inline int seqLength (float v) noexcept { return nearestIntClamped (v, 2, 32); }
inline int seqRateIndex (float v) noexcept { return nearestIntClamped (v, 0, 11); }
inline int seqTriggerMode (float v) noexcept { return nearestIntClamped (v, 0, 2); }
inline float seqSwing (float v) noexcept { return clampTo (v / 100.0f, 0.0f, 0.85f); }
inline float seqSmooth (float v) noexcept { return clampTo (v / 100.0f, 0.0f, 1.0f); }
inline float seqVolDepth (float v) noexcept { return clampTo (v / 100.0f, 0.0f, 1.0f); }
inline float seqFilterDepth (float v) noexcept { return clampTo (v / 100.0f, -1.0f, 1.0f); }
inline float seqFilterCutoffHz (float v) noexcept { return clampTo (v, 20.0f, 20000.0f); }
inline float seqFilterReso (float v) noexcept { return clampTo (v / 100.0f, 0.0f, 0.95f); }
inline float seqPitchDepth (float v) noexcept { return clampTo (v, -24.0f, 24.0f); }
inline float seqPanDepth (float v) noexcept { return clampTo (v / 100.0f, -1.0f, 1.0f); }
inline float seqMix (float v) noexcept { return clampTo (v / 100.0f, 0.0f, 1.0f); }
} // namespace SettingsConversions
