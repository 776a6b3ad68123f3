#pragma once

#include "dsp/lanes/FloatLanes.h"
#include "dsp/filters/VoiceFilter.h"

// Voice filters run side by side, one per lane. Every lane repeats the
// scalar VoiceFilter::process() operation for operation, so each filter ends
// up exactly where it would have been alone. Running several at once shares
// the instructions and, above all, overlaps their long chains of divisions,
// which is what one filter alone mostly waits on.
//
// The lane state is loaded from the filters once, stepped for as many
// samples as the owner wants (reloading a lane's coefficients after its
// filter's set()), and stored back.
namespace filterlanes
{
inline namespace TYVESSA_LANES_ISA
{
using namespace lanes;

template <typename V>
V splat (float x) noexcept
{
    return Pack<V>::splat (x);
}

template <typename V>
V finiteOrZero (V x) noexcept
{
    return select (isFinite (x), x, splat<V> (0.0f));
}

// Lower bound first, then the upper one; a NaN takes the lower bound.
template <typename V>
V limit (V x, float lo, float hi) noexcept
{
    return minOf (maxOf (x, splat<V> (lo)), splat<V> (hi));
}

// The scalar secant slope picks 1 / a or a ratio of polynomials; choosing
// the numerator and the denominator first costs one division instead of two
// and gives the very same quotient.
template <typename V>
[[gnu::always_inline]] inline V stageSlope (V lastOut, V r, V linear) noexcept
{
    const V z = r * lastOut;
    const V z2 = z * z;
    const V a = abs (z);
    const auto steep = a > splat<V> (3.0f);
    const V secant = select (steep, splat<V> (1.0f), z2 + splat<V> (27.0f))
                     / select (steep, a, splat<V> (9.0f) * z2 + splat<V> (27.0f));
    return select (z2 < splat<V> (0.005f), linear, linear * secant);
}

// The same slope for a stage whose output the next step waits on: both
// quotients go side by side and the choice comes after them, off the chain.
template <typename V>
[[gnu::always_inline]] inline V stageSlopeSoon (V lastOut, V r, V linear) noexcept
{
    const V z = r * lastOut;
    const V z2 = z * z;
    const V a = abs (z);
    const V secant = select (a > splat<V> (3.0f), splat<V> (1.0f) / a,
                             (z2 + splat<V> (27.0f)) / (splat<V> (9.0f) * z2 + splat<V> (27.0f)));
    return select (z2 < splat<V> (0.005f), linear, linear * secant);
}

// rationalTanh's curve, unclamped; from -3 to 3 it is rationalTanh.
template <typename V>
[[gnu::always_inline]] inline V tanhCurve (V x) noexcept
{
    const V x2 = x * x;
    return x * (splat<V> (27.0f) + x2) / (splat<V> (27.0f) + splat<V> (9.0f) * x2);
}

// rationalTanh with its clamp off the dependency chain: the curve is exactly
// +-1 at +-3, so taking +-1 after the division for the lanes beyond gives
// the very same bits, a NaN included, while the division no longer waits on
// the clamp.
template <typename V>
[[gnu::always_inline]] inline V tanhSoon (V x) noexcept
{
    return select (abs (x) > splat<V> (3.0f), withSignOf (x, splat<V> (1.0f)), tanhCurve (x));
}

// The filter's gentle output limit; a non-finite result becomes 0.
template <typename V>
V softLimit (V y) noexcept
{
    const V a = abs (y);
    // Mostly nothing to limit (a NaN fails the test and takes the long way).
    if (all (a <= splat<V> (2.0f)))
        return y;
    const V limited = splat<V> (2.0f) + rationalTanh (a - splat<V> (2.0f));
    const V limitedOrPassed = select (a <= splat<V> (2.0f), y, withSignOf (y, limited));
    return select (isFinite (y), limitedOrPassed, splat<V> (0.0f));
}

// The common input stage of process().
template <typename V>
V inputStage (V x0) noexcept
{
    const V x = splat<V> (0.95f) * x0 + splat<V> (0.035f) * x0 * abs (x0);
    return rationalTanh (x) * splat<V> (1.05f);
}

// The lanes of one group of filters; lanes past the last filter repeat the
// first filter's fields, and are never written back.
template <typename V>
struct Group
{
    static constexpr int width = Pack<V>::width;
    VoiceFilter* const* filters;
    int count;

    VoiceFilter& at (int i) const noexcept { return *filters[i < count ? i : 0]; }

    template <typename Field>
    V gather (Field field) const noexcept
    {
        float v[(size_t) width];
        for (int i = 0; i < width; ++i)
            v[i] = at (i).*field;
        return Pack<V>::make (v);
    }

    template <typename Field>
    void scatter (Field field, V x) const noexcept
    {
        float v[(size_t) width];
        Pack<V>::store (x, v);
        for (int i = 0; i < count; ++i)
            filters[i]->*field = v[i];
    }
};

// The ladder path (modes 0, 2, 3, 5) of a group of filters.
template <typename V>
struct Ladder
{
    using Mask = typename Pack<V>::Mask;
    static constexpr int width = Pack<V>::width;

    V s1, s2, s3, s4, last1, last2, last3, last4, heat;
    V feedback, heatCoefficient, G, A, compensation;
    unsigned counter[(size_t) width];
    // Bit b: some lane's heat is due b samples after the last multiple of
    // 16 steps since load.
    unsigned heatDue = 0;
    unsigned steps = 0;
    V thermalShare, o, r, oGain, linear;
    Mask noFeedback;
    bool linearOnly = false, newtonOnly = false;
    // A state may not be finite (just loaded, or a stage overflowed).
    bool unclean = true;

    void load (const Group<V>& group, float thermal) noexcept
    {
        s1 = group.gather (&VoiceFilter::stage1);
        s2 = group.gather (&VoiceFilter::stage2);
        s3 = group.gather (&VoiceFilter::stage3);
        s4 = group.gather (&VoiceFilter::stage4);
        last1 = group.gather (&VoiceFilter::lastOut1);
        last2 = group.gather (&VoiceFilter::lastOut2);
        last3 = group.gather (&VoiceFilter::lastOut3);
        last4 = group.gather (&VoiceFilter::lastOut4);
        heat = group.gather (&VoiceFilter::heat);
        heatCoefficient = group.gather (&VoiceFilter::heatCoefficient);
        for (int i = 0; i < width; ++i)
        {
            counter[i] = group.at (i).counter;
            heatDue |= 1u << ((16u - counter[i] % 16u) % 16u);
        }
        loadCoefficients (group);

        // The stage drive and gain follow the heat, which moves every 16 samples.
        thermalShare = splat<V> (thermal * 0.05f);
        followHeat();
    }

    // After set() on some of the group's filters.
    void loadCoefficients (const Group<V>& group) noexcept
    {
        takeCoefficients (group.gather (&VoiceFilter::feedback), group.gather (&VoiceFilter::G), group.gather (&VoiceFilter::A),
                          group.gather (&VoiceFilter::compensation));
    }

    // What set() gives the ladder, straight from lanes that ran it.
    void takeCoefficients (V newFeedback, V newG, V newA, V newCompensation) noexcept
    {
        feedback = newFeedback;
        G = newG;
        A = newA;
        compensation = newCompensation;
        noFeedback = feedback < splat<V> (0.02f);
        linearOnly = all (noFeedback);
        newtonOnly = ! any (noFeedback);
    }

    void followHeat() noexcept
    {
        o = splat<V> (1.0f) + thermalShare * heat;
        r = splat<V> (0.96f) / o;
        oGain = splat<V> (1.04f) * o;
        linear = oGain * r;
    }

    // The heat of each lane, as set() reads it.
    void storeHeat (const Group<V>& group) const noexcept { group.scatter (&VoiceFilter::heat, heat); }

    void store (const Group<V>& group) const noexcept
    {
        group.scatter (&VoiceFilter::stage1, s1);
        group.scatter (&VoiceFilter::stage2, s2);
        group.scatter (&VoiceFilter::stage3, s3);
        group.scatter (&VoiceFilter::stage4, s4);
        group.scatter (&VoiceFilter::lastOut1, last1);
        group.scatter (&VoiceFilter::lastOut2, last2);
        group.scatter (&VoiceFilter::lastOut3, last3);
        group.scatter (&VoiceFilter::lastOut4, last4);
        group.scatter (&VoiceFilter::heat, heat);
        for (int i = 0; i < group.count; ++i)
            group.filters[i]->counter = (uint8_t) (counter[i] + steps);
    }

    // One sample of the input stage's output `in`, before the output limit.
    V step (V in, int mode) noexcept
    {
        if (unclean)
        {
            s1 = finiteOrZero (s1);
            s2 = finiteOrZero (s2);
            s3 = finiteOrZero (s3);
            s4 = finiteOrZero (s4);
        }
        s1 = limit (s1, -6.0f, 6.0f);
        s2 = limit (s2, -6.0f, 6.0f);
        s3 = limit (s3, -6.0f, 6.0f);
        s4 = limit (s4, -6.0f, 6.0f);

        V u;
        const V linearU = newtonOnly ? splat<V> (0.0f) : splat<V> (1.06f) * rationalTanh (splat<V> (0.94f) * in);
        if (linearOnly)
        {
            u = linearU;
        }
        else
        {
            // One Newton step on u + k y4(u) = in, each stage linearised around its previous output.
            const V c1 = stageSlope (last1, r, linear);
            const V c2 = stageSlope (last2, r, linear);
            const V c3 = stageSlope (last3, r, linear);
            const V c4 = stageSlopeSoon (last4, r, linear);

            const V P1 = G * c1;
            const V S1 = c1 * A * s1;
            const V P2 = P1 * G * c2;
            const V S2 = c2 * (G * S1 + A * s2);
            const V P3 = P2 * G * c3;
            const V S3 = c3 * (G * S2 + A * s3);
            const V P4 = P3 * G * c4;
            const V S4 = c4 * (G * S3 + A * s4);

            const V quotient = (in - feedback * S4) / (splat<V> (1.0f) + feedback * P4);
            const V u0 = limit (quotient, -5.0f, 5.0f);
            // rationalTanh (0.94 u0) without waiting on the limit: beyond +-5
            // the limit leaves the drive past +-3 anyway, and it takes a NaN
            // to -5, whose tanh is -1.
            const V drive = splat<V> (0.94f) * quotient;
            const V t = select (abs (drive) <= splat<V> (3.0f), tanhCurve (drive),
                                select (quotient >= quotient, withSignOf (drive, splat<V> (1.0f)), splat<V> (-1.0f)));
            const V F = feedback * (splat<V> (1.06f) * P4 * t + S4) + u0 - in;
            const V dF = maxOf (splat<V> (0.01f),
                                splat<V> (1.0f) + (splat<V> (1.0f) - t * t) * feedback * P4 * splat<V> (0.94f) * splat<V> (1.06f));
            const V u1 = u0 - F / dF;
            const V newtonU = splat<V> (1.06f) * tanhSoon (splat<V> (0.94f) * u1);
            u = newtonOnly ? newtonU : select (noFeedback, linearU, newtonU);
        }

        const auto stage = [this] (V x, V& s, V& last) noexcept {
            const V v = (x - s) * G;
            const V y = s + v;
            s = y + v;
            last = y;
            return tanhSoon (y * r) * oGain;
        };

        const V w1 = stage (u, s1, last1);
        const V w2 = stage (w1, s2, last2);
        const V w3 = stage (w2, s3, last3);
        const V w4 = stage (w3, s4, last4);

        // A stage output that is not finite leaves its state not finite
        // either (y + v), so one test of the states' sum covers both.
        unclean = ! all (isFinite ((s1 + s2) + (s3 + s4)));
        if (unclean)
        {
            last1 = finiteOrZero (last1);
            last2 = finiteOrZero (last2);
            last3 = finiteOrZero (last3);
            last4 = finiteOrZero (last4);
        }

        const V out = w4 + splat<V> (0.00055f) * w2;
        const V result = modeOutput (u, w1, w2, w3, out, compensation, mode);

        // Each filter's heat moves on its own 16-sample cadence.
        const unsigned phase = steps++ % 16u;
        if ((heatDue >> phase) & 1u)
        {
            bool due[(size_t) width];
            for (int i = 0; i < width; ++i)
                due[i] = (counter[i] + phase) % 16u == 0;
            moveHeat (w1, w2, w3, out, Pack<V>::mask (due));
        }

        return result;
    }

    // The mode's mix of the stage outputs w1 .. w3 and out (the fourth with a
    // trace of the second).
    static V modeOutput (V u, V w1, V w2, V w3, V out, V compensation, int mode) noexcept
    {
        switch (mode)
        {
            case VoiceFilter::bandPass: return splat<V> (4.0f) * w2 - splat<V> (8.0f) * w3 + splat<V> (4.0f) * out;
            case VoiceFilter::highPass:
                return u - splat<V> (4.0f) * w1 + splat<V> (6.0f) * w2 - splat<V> (4.0f) * w3 + out;
            case VoiceFilter::lowPass18: return w3 * compensation;
            default: return out * compensation;
        }
    }

    // The heat of the lanes in `due` after a step that gave these outputs.
    void moveHeat (V w1, V w2, V w3, V out, Mask due) noexcept
    {
        const V power = splat<V> (0.25f) * (w1 * w1 + w2 * w2 + w3 * w3 + out * out)
                        + splat<V> (0.125f) * feedback * out * out;
        V moved = heat + (minOf (splat<V> (1.5f), power) - heat) * splat<V> (16.0f) * heatCoefficient;
        moved = select (isFinite (moved) & (moved >= splat<V> (0.0f)), moved, splat<V> (0.0f));
        heat = select (due, moved, heat);
        followHeat();
    }
};

// The state-variable path (modes 1 and 4) of a group of filters.
template <typename V>
struct StateVariable
{
    V s1, s2, g, twoR, svfNorm, compensation;
    bool unclean = true; // as in Ladder

    void load (const Group<V>& group) noexcept
    {
        s1 = group.gather (&VoiceFilter::svfState1);
        s2 = group.gather (&VoiceFilter::svfState2);
        loadCoefficients (group);
    }

    void loadCoefficients (const Group<V>& group) noexcept
    {
        takeCoefficients (group.gather (&VoiceFilter::g), group.gather (&VoiceFilter::twoR),
                          group.gather (&VoiceFilter::svfNorm), group.gather (&VoiceFilter::compensation));
    }

    void takeCoefficients (V newG, V newTwoR, V newSvfNorm, V newCompensation) noexcept
    {
        g = newG;
        twoR = newTwoR;
        svfNorm = newSvfNorm;
        compensation = newCompensation;
    }

    void store (const Group<V>& group) const noexcept
    {
        group.scatter (&VoiceFilter::svfState1, s1);
        group.scatter (&VoiceFilter::svfState2, s2);
    }

    V step (V in, int mode) noexcept
    {
        if (unclean)
        {
            s1 = finiteOrZero (s1);
            s2 = finiteOrZero (s2);
        }

        const V hp = (in - twoR * s1 - g * s1 - s2) * svfNorm;
        V v = g * tanhSoon (hp);
        const V bp = s1 + v;
        s1 = bp + v;
        v = g * tanhSoon (bp);
        const V lp = s2 + v;
        s2 = lp + v;
        unclean = ! all (isFinite (s1 + s2));

        return mode == VoiceFilter::notch ? lp + hp : lp * compensation;
    }
};

inline bool usesStateVariable (int mode) noexcept
{
    return mode == VoiceFilter::lowPass12 || mode == VoiceFilter::notch;
}

// Calls step (path, beforeSet) with the group's path for `mode` loaded;
// beforeSet (path) must run before any lane's set(), which reads the
// ladder's heat.
template <typename V, typename Step>
void withPath (const Group<V>& group, int mode, float thermal, Step&& step) noexcept
{
    if (usesStateVariable (mode))
    {
        StateVariable<V> path;
        path.load (group);
        step (path, [] (auto&) {});
    }
    else
    {
        Ladder<V> path;
        path.load (group, thermal);
        step (path, [&group] (auto& ladder) { ladder.storeHeat (group); });
    }
}
} // namespace TYVESSA_LANES_ISA
} // namespace filterlanes
