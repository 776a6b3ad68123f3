#pragma once

#include "effects/FxDelayBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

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
// a knob moves, and only those that the moved knob changes. The result is
// the same as recomputing them every frame. Values are compared bit for
// bit, so the raw knobs of modules that read them unclamped count as
// unchanged only when they are exactly the same.
struct KnobWatch
{
    static constexpr unsigned allKnobs = 31u;

    float last[5] {};
    bool valid = false;

    // Bit k set for each knob k that moved since the last call; every bit on
    // the first call and after invalidate.
    unsigned changes (const float* knobs) noexcept
    {
        unsigned moved = valid ? 0u : allKnobs;
        for (int i = 0; i < 5; ++i)
        {
            if (std::memcmp (&last[i], &knobs[i], sizeof (float)) != 0)
            {
                moved |= 1u << i;
                last[i] = knobs[i];
            }
        }
        valid = true;
        return moved;
    }

    unsigned changes (const Knobs& k) noexcept { return changes (k.p); }
    bool changed (const float* knobs) noexcept { return changes (knobs) != 0; }
    bool changed (const Knobs& k) noexcept { return changed (k.p); }

    void invalidate() noexcept { valid = false; }
};

// A KnobWatch for a bank of resonators, whose coefficients cost far more to
// derive than a frame costs to run: while a knob glides it takes the knobs'
// values at most once per control period (a fraction of a millisecond), so a
// glide re-derives them a few dozen times rather than at every step. A
// resonator bank takes its new tuning in small steps without a click; the
// glide's end is taken within one period. Knobs outside `relevant` (read per
// frame by the module) never start a period.
struct PacedKnobWatch
{
    static constexpr double periodSeconds = 4.0 / 44100.0;

    KnobWatch watch;
    int periodFrames = 1;
    int wait = 0;

    void prepare (double rate) noexcept
    {
        periodFrames = std::max (1, (int) std::lround (periodSeconds * rate));
        invalidate();
    }

    unsigned changes (const float* knobs, unsigned relevant) noexcept
    {
        if (wait > 0)
        {
            --wait;
            return 0;
        }
        const unsigned moved = watch.changes (knobs) & relevant;
        if (moved != 0)
            wait = periodFrames - 1;
        return moved;
    }

    // A cleared module takes the knobs it is given next at once.
    void restart() noexcept { wait = 0; }

    void invalidate() noexcept
    {
        watch.invalidate();
        wait = 0;
    }
};

// One-pole coefficient for a time constant: 1 - exp(-1 / (seconds * rate)).
inline float timeCoefficient (double seconds, double rate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
}

//==============================================================================
// Per-sample constants. Many of the modules' smoothing steps, pole radii, hold
// lengths and clamps were written as numbers per sample at 44.1 kHz. The rack
// runs them at up to eight times that rate, where the same number per sample
// would mean a filter eight times as fast, a resonance eight times as short.
// These conversions give each such number its 44.1 kHz meaning at the
// module's own rate, so that oversampling changes the quality, not the sound.
constexpr double referenceRate = 44100.0;

// A pole (per-sample decay factor) written for 44.1 kHz, at `rate`: the same
// decay in time.
inline double poleAt (double pole44, double rate) noexcept
{
    if (! (pole44 > 0.0))
        return 0.0;
    return std::pow (pole44, referenceRate / rate);
}

// The step of a one-pole "state += c (input - state)" written for 44.1 kHz, at
// `rate`: the same time constant. Steps of 1 or more stay as they are.
inline float stepAt (double step44, double rate) noexcept
{
    if (! (step44 < 1.0))
        return (float) step44;
    return (float) (1.0 - poleAt (1.0 - step44, rate));
}

// A count of samples at 44.1 kHz, at `rate`: the same time.
inline double samplesAt (double samples44, double rate) noexcept
{
    return samples44 * rate / referenceRate;
}

// The coefficient of a first-order all-pass (z^-1 - a) / (1 - a z^-1) written
// for 44.1 kHz, at `rate`: its phase turns through -90 degrees at the same
// frequency.
inline double allPassCoefficientAt (double a44, double rate) noexcept
{
    const double t = (1.0 - a44) / (1.0 + a44); // tan (pi f / 44100)
    const double f = std::atan (t) * referenceRate / pi;
    const double tr = std::tan (pi * std::min (f, 0.49 * rate) / rate);
    return (1.0 - tr) / (1.0 + tr);
}

// White noise per sample spreads its power over the whole band, so at a
// higher rate less of it lands in the audible band. Scaling it by this keeps
// its level per hertz, and so the level of whatever filters it.
inline float noiseScaleAt (double rate) noexcept
{
    return (float) std::sqrt (rate / referenceRate);
}

// A value held back by one sample at 44.1 kHz: as many frames as make that
// time at the module's rate. A feedback path written with a one-sample delay
// keeps its delay in time, and so its tuning, under oversampling.
struct ReferenceSampleDelay
{
    static constexpr int maxFrames = 64;

    float ring[maxFrames] {};
    int frames = 1;
    int index = 0;

    void prepare (double rate) noexcept
    {
        frames = std::min (maxFrames, std::max (1, (int) std::lround (rate / referenceRate)));
        clear();
    }

    void clear() noexcept
    {
        std::fill (std::begin (ring), std::end (ring), 0.0f);
        index = 0;
    }

    // The value pushed `frames` pushes ago.
    float delayed() const noexcept { return ring[index]; }

    void push (float x) noexcept
    {
        ring[index] = x;
        if (++index >= frames)
            index = 0;
    }
};

// The length of a delay read that a knob sets. While the knob turns slowly
// the read glides, bending the pitch by at most a few per cent; a jump is
// neither swept through (a chirp) nor taken at once (a click): the new length
// fades in on a second read over a few milliseconds while the old one fades
// out. Inside a feedback loop the faded read keeps the loop free of steps too.
struct KnobDelay
{
    static constexpr double glidePerFrame = 0.04; // samples of delay per frame
    static constexpr double fadeSeconds = 0.005;

    double current = 0.0;
    double next = 0.0;
    int fadeFrames = 220;
    int fadeLeft = 0;
    bool primed = false;

    void prepare (double rate) noexcept
    {
        fadeFrames = std::max (1, (int) std::lround (fadeSeconds * rate));
        reset();
    }

    // The next follow takes its length at once.
    void reset() noexcept
    {
        fadeLeft = 0;
        primed = false;
    }

    // Once per frame, with the length the knobs ask for now.
    void follow (double wanted) noexcept
    {
        if (! primed)
        {
            current = next = wanted;
            primed = true;
            return;
        }
        if (fadeLeft > 0)
        {
            if (--fadeLeft == 0)
                current = next;
            return;
        }
        const double difference = wanted - current;
        if (std::abs (difference) <= glidePerFrame * fadeFrames)
        {
            current += std::max (-glidePerFrame, std::min (glidePerFrame, difference));
        }
        else
        {
            next = wanted;
            fadeLeft = fadeFrames;
        }
    }

    // readAt (length) of the length in use, or the blend of both while fading.
    template <typename Read>
    float read (Read&& readAt) const noexcept
    {
        if (fadeLeft == 0)
            return readAt (current);
        const float share = 1.0f - (float) fadeLeft / (float) fadeFrames;
        return (1.0f - share) * readAt (current) + share * readAt (next);
    }
};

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

// One equaliser band: a trapezoidal state-variable filter whose input, band
// and low outputs are mixed to an Audio EQ Cookbook curve (shelves and peak).
// It has the cookbook biquad's response, but its states keep their meaning
// while the coefficients move, so a gliding knob does not jolt it. Double
// precision: at high rates a low corner sits very close to DC.
struct EqBandCoefficients
{
    double a1 = 1.0, a2 = 0.0, a3 = 0.0;
    double dry = 1.0, band = 0.0, low = 0.0; // the identity until designed
};

// The band's filter for g = tan (w0 / 2) and damping k, with its mix.
inline EqBandCoefficients eqBandCoefficients (double g, double k, double dry, double band, double low) noexcept
{
    EqBandCoefficients c;
    c.a1 = 1.0 / (1.0 + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    c.dry = dry;
    c.band = band;
    c.low = low;
    return c;
}

struct EqBandState
{
    double s1 = 0.0, s2 = 0.0;

    float process (float input, const EqBandCoefficients& c) noexcept
    {
        const double x = input;
        const double v3 = x - s2;
        const double v1 = c.a1 * s1 + c.a2 * v3;
        const double v2 = s2 + c.a2 * s1 + c.a3 * v3;
        s1 = 2.0 * v1 - s1;
        s2 = 2.0 * v2 - s2;
        return (float) (c.dry * x + c.band * v1 + c.low * v2);
    }

    void reset() noexcept { s1 = s2 = 0.0; }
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

// The sine and cosine of a phase in radians that its owner advances sample
// by sample, by turning them on with the phase (a complex multiply by a short
// series of the step) in place of a sine per sample. They are taken afresh
// from the phase itself every `run` steps and after clear, so the rotation's
// rounding stays within a few units in the last place of a double and the
// floats made of them come out as the library's sine of the phase gives them.
struct PhaseRotor
{
    static constexpr int run = 1024;

    double cosine = 1.0, sine = 0.0;
    int left = 0;

    void clear() noexcept { left = 0; }

    // The phase moved on by `step` radians and is now `phase`. Up to 0.1
    // radians a step, the terms the series leave out are below 1e-18; a
    // larger step takes them from the phase.
    void follow (double phase, double step) noexcept
    {
        if (--left <= 0 || ! (std::abs (step) <= 0.1))
        {
            cosine = std::cos (phase);
            sine = std::sin (phase);
            left = run;
            return;
        }
        const double s2 = step * step;
        const double c = 1.0 - s2 * (0.5 - s2 * (1.0 / 24.0 - s2 * (1.0 / 720.0 - s2 * (1.0 / 40320.0))));
        const double s = step * (1.0 - s2 * (1.0 / 6.0 - s2 * (1.0 / 120.0 - s2 * (1.0 / 5040.0))));
        const double turned = cosine * c - sine * s;
        sine = sine * c + cosine * s;
        cosine = turned;
    }
};
} // namespace TyvFx
