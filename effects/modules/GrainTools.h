#pragma once

#include "dsp/core/FastMath.h"
#include "effects/FxDelayBuffer.h"
#include "effects/FxModule.h"
#include "effects/modules/ModuleDsp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Small pieces shared by the buffer-based modules (delays, granular and
// spectral families): buffer sizing, reads behind the write head, random
// draws and grain records.
//
// Every read here is addressed by its distance behind the latest sample
// written ("delay"), never by an absolute index. A distance below zero would
// be audio not yet recorded; wrapped around a circular buffer it would turn
// into audio from seconds earlier. The reads therefore clamp at the write
// head, and FxDelayBuffer answers silence for anything older than what it
// holds since its last clear.
namespace fxtools
{
struct GrainWindows;

constexpr double halfPi = 1.5707963267948966;

// The smallest power of two that is at least `minimum` (and at least 1).
inline int powerOfTwoAtLeast (double minimum) noexcept
{
    int n = 1;
    while ((double) n < minimum && n < (1 << 30))
        n <<= 1;
    return n;
}

// Length of the power-of-two grain buffers: at least 65536 and at least
// trunc (seconds * rate) + 64.
inline int grainBufferLength (double seconds, double rate) noexcept
{
    return powerOfTwoAtLeast (std::max (65536.0, std::floor (seconds * rate) + 64.0));
}

// Both channels' capture buffers, sized for `seconds` at `rate`.
inline void prepareGrainBuffers (FxDelayBuffer& left, FxDelayBuffer& right, double seconds, double rate)
{
    const int length = grainBufferLength (seconds, rate);
    left.prepare (length);
    right.prepare (length);
}

// Linear interpolation `delay` samples behind the latest one; the weights fall
// on the two neighbouring samples as for a forward read at that position.
inline float readLinear (const FxDelayBuffer& buffer, double delay) noexcept
{
    if (! (delay > 0.0))
        return buffer.tap (0);
    const double whole = std::floor (delay);
    const int d0 = (int) whole;
    const float u = (float) (delay - whole);
    float newer, older;
    buffer.tapPair (d0, newer, older);
    return (1.0f - u) * newer + u * older;
}

// Catmull-Rom read `delay` samples behind the latest one.
inline float readCubic (const FxDelayBuffer& buffer, double delay) noexcept
{
    return buffer.tapCubic (delay > 0.0 ? delay : 0.0);
}

// "Read d samples back" of a fixed-length line whose next write lands where
// the sample d writes ago sits: d = 0 is the oldest sample the line holds.
inline float readBack (const FxDelayBuffer& buffer, int d) noexcept
{
    const int length = buffer.size();
    d = std::min (d, length - 1);
    return d >= 1 ? buffer.tap (d - 1) : buffer.tap (length - 1);
}

// The module's value in 0..1 from the low 16 bits of its next random state.
inline float draw (FxRandom& random) noexcept
{
    return (float) (random.next() & 0xffffu) / 65536.0f;
}

// 0.5 - 0.5 cos (2 pi age / length), the cosine taken as a sine a quarter
// turn on: every active grain evaluates it on every sample.
inline float hannWindow (double age, double length) noexcept
{
    return 0.5f - 0.5f * (float) fastmath::sinTwoPi (age / length + 0.25);
}

// One grain. `startDelay` is how far behind the latest sample the grain's
// first read lies; a forward grain moves `speed` samples per sample while the
// write head moves one, a reversed grain moves against it.
//
// Its window, 0.5 - 0.5 cos (2 pi age / length), is read from a phasor that
// turns by one step per sample: a complex multiply in place of a sine per
// grain and sample. The phasor is taken afresh from the sine whenever the age
// or the length were set from outside, and every `phasorRun` samples, so the
// rotation's rounding stays within a few units in the last place of a double
// and the float window comes out as the sine gives it.
struct Grain
{
    static constexpr int phasorRun = 2048;

    bool active = false;
    bool reverse = false;
    double startDelay = 0.0;
    double age = 0.0;
    double length = 2000.0;
    double speed = 1.0;
    float gainLeft = 0.5f;
    float gainRight = 0.5f;
    // How many turns the window's cosine makes over the grain's life; one
    // unless a module's window falls a hair short of a whole turn.
    double windowTurns = 1.0;

    // How far the grain's read moves away from the latest sample per sample.
    double delayStep() const noexcept { return reverse ? 1.0 + speed : 1.0 - speed; }

    double delayNow() const noexcept { return startDelay + age * delayStep(); }

    float window() noexcept
    {
        if (age != phasorAge || length != phasorLength || windowTurns != phasorTurns || phasorLeft <= 0)
            anchorPhasor();
        return 0.5f - 0.5f * (float) phasorCos;
    }

    // Ages the grain after its contribution; it ends once the age reaches its length.
    void advance() noexcept
    {
        age += 1.0;
        const double c = phasorCos * stepCos - phasorSin * stepSin;
        phasorSin = phasorSin * stepCos + phasorCos * stepSin;
        phasorCos = c;
        phasorAge += 1.0;
        --phasorLeft;
        if (age >= length)
            active = false;
    }

    void setPan (double angle) noexcept
    {
        gainLeft = (float) std::cos (angle);
        gainRight = (float) std::sin (angle);
    }

private:
    friend struct GrainWindows;

    void anchorPhasor() noexcept
    {
        // Times one turn these are exactly age / length and 1 / length.
        const double turns = age / length * windowTurns;
        phasorCos = fastmath::sinTwoPi (turns + 0.25);
        phasorSin = fastmath::sinTwoPi (turns);
        if (length != phasorLength || windowTurns != phasorTurns)
        {
            const double step = windowTurns / length;
            stepCos = fastmath::sinTwoPi (step + 0.25);
            stepSin = fastmath::sinTwoPi (step);
            phasorLength = length;
            phasorTurns = windowTurns;
        }
        phasorAge = age;
        phasorLeft = phasorRun;
    }

    double phasorCos = 1.0, phasorSin = 0.0;
    double stepCos = 1.0, stepSin = 0.0;
    double phasorAge = -1.0, phasorLength = 0.0, phasorTurns = 1.0;
    int phasorLeft = 0;
};

// The furthest-back start a forward grain may need so that it never catches
// up with the write head during its life: when it plays faster than the
// buffer records it gains (speed - 1) samples per sample.
inline double startDelayBehindHead (double wanted, double length, double speed) noexcept
{
    return std::max (wanted, std::max (0.0, (speed - 1.0) * length));
}

template <size_t N>
int firstFreeGrain (const Grain (&grains)[N], int limit = (int) N) noexcept
{
    for (int i = 0; i < std::min (limit, (int) N); ++i)
        if (! grains[(size_t) i].active)
            return i;
    return -1;
}

template <size_t N>
void resetGrains (Grain (&grains)[N], double freshLength) noexcept
{
    for (auto& g : grains)
    {
        g = Grain {};
        g.length = freshLength;
    }
}

// Adds every active grain of a stereo buffer pair, read cubically, to the
// two sums, and ages each grain by one sample.
template <size_t N>
void sumStereoGrains (Grain (&grains)[N], const FxDelayBuffer& left, const FxDelayBuffer& right,
                      float& sumL, float& sumR) noexcept
{
    for (auto& g : grains)
    {
        if (! g.active)
            continue;
        const double delay = g.delayNow();
        const float win = g.window();
        float readL, readR;
        left.tapCubicPair (right, delay > 0.0 ? delay : 0.0, readL, readR);
        sumL += readL * win * g.gainLeft;
        sumR += readR * win * g.gainRight;
        g.advance();
    }
}

inline float clamp01 (float x) noexcept
{
    return TyvFx::clampf (x, 0.0f, 1.0f);
}
} // namespace fxtools
