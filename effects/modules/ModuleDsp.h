#pragma once

#include "effects/FxDelayBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Small building blocks shared by the FX rack modules: knob reading,
// biquad filters, dry/wet mixing and interpolated delay reads.
namespace TyvFx
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 6.283185307179586476925;
constexpr float twoPiF = 6.2831853f;
constexpr float piF = 3.14159265f;

// The five knobs p1..p5 on their 0..10 scale. A value outside the scale
// (or NaN) is pulled to the nearest end, so no mapping below can leave the
// range its formula was written for.
struct Knobs
{
    float p[5];

    explicit Knobs (const float* knobs) noexcept
    {
        for (int i = 0; i < 5; ++i)
        {
            const float v = knobs[i];
            p[i] = v > 0.0f ? (v < 10.0f ? v : 10.0f) : 0.0f;
        }
    }

    float operator[] (int i) const noexcept { return p[i]; }
};

// Remembers the knob values a module derived its coefficients from, so the
// costly ones (exponentials, powers, trigonometry) are recomputed only when
// a knob moves. The result is the same as recomputing them every frame.
// Values are compared bit for bit, so the raw knobs of modules that read
// them unclamped count as unchanged only when they are exactly the same.
struct KnobWatch
{
    float last[5] {};
    bool valid = false;

    bool changed (const float* knobs) noexcept
    {
        bool same = valid;
        for (int i = 0; i < 5; ++i)
        {
            same = same && std::memcmp (&last[i], &knobs[i], sizeof (float)) == 0;
            last[i] = knobs[i];
        }
        valid = true;
        return ! same;
    }

    bool changed (const Knobs& k) noexcept { return changed (k.p); }

    void invalidate() noexcept { valid = false; }
};

// One-pole coefficient for a time constant: 1 - exp(-1 / (seconds * rate)).
inline float timeCoefficient (double seconds, double rate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
}

// x held to lo..hi; NaN comes out as lo.
inline float clampf (float x, float lo, float hi) noexcept
{
    return std::min (hi, std::max (lo, x));
}

inline double clampd (double x, double lo, double hi) noexcept
{
    return std::min (hi, std::max (lo, x));
}

// Lower limit of a cutoff as a fraction of the rate: 0.0005 up to 44.1 kHz,
// 22.05 Hz above, so that oversampling never lifts a low cutoff.
inline double lowestCutoffRatio (double rate) noexcept
{
    return rate > 44100.0 ? 22.05 / rate : 0.0005;
}

// (1 - m) dry + m wet.
inline float mixWet (float dry, float wet, float m) noexcept
{
    return wet * m + dry * (1.0f - m);
}

// A state that went non-finite (overflowing input) restarts from silence
// rather than poisoning every later frame.
inline void flushNonFinite (float& v) noexcept
{
    if (! std::isfinite (v))
        v = 0.0f;
}

inline void flushNonFinite (double& v) noexcept
{
    if (! std::isfinite (v))
        v = 0.0;
}

// Normalised biquad coefficients (a0 = 1). Double precision: at high rates
// a low corner sits so close to DC that single-precision coefficients
// would misplace it audibly.
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// Audio EQ Cookbook shelves and peak for a given w0 (radians per sample),
// linear amplitude A = 10^(dB/40) and alpha; every coefficient is divided
// by a0, or left as it is when a0 is (nearly) zero.
BiquadCoefficients cookbookLowShelf (double w0, double A, double alpha) noexcept;
BiquadCoefficients cookbookHighShelf (double w0, double A, double alpha) noexcept;
BiquadCoefficients cookbookPeak (double w0, double A, double alpha) noexcept;

// Transposed direct form II.
struct BiquadState
{
    double z1 = 0.0, z2 = 0.0;

    float process (float input, const BiquadCoefficients& c) noexcept
    {
        const double x = input;
        const double y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        return (float) y;
    }

    void reset() noexcept { z1 = z2 = 0.0; }
};

// Linear read `delay` samples behind the latest sample pushed (0 = latest),
// delay clamped to the buffer. Unwritten samples read as silence.
inline float tapLinear (const FxDelayBuffer& buffer, double delay) noexcept
{
    const double limit = (double) buffer.size();
    if (! (delay > 0.0))
        delay = 0.0;
    if (delay > limit)
        delay = limit;
    const int i = (int) delay;
    const float f = (float) (delay - (double) i);
    const float a = buffer.tap (i);
    return a + f * (buffer.tap (i + 1) - a);
}

// Phase accumulator in radians, wrapped once per step above 2 pi.
inline void advancePhase (double& phase, double increment) noexcept
{
    phase += increment;
    if (phase > twoPi)
        phase -= twoPi;
}
} // namespace TyvFx
