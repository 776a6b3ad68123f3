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
// and gives the very same quotient. Curved: the caller takes |r lastOut| as
// no more than 3 (the ratio's side) and keeps the largest it met in `peak`
// to see whether it was so.
template <bool Curved, typename V>
[[gnu::always_inline]] inline V stageSlope (V lastOut, V r, V linear, V& peak) noexcept
{
    const V z = r * lastOut;
    const V z2 = z * z;
    const V a = abs (z);
    V secant;
    if constexpr (Curved)
    {
        peak = maxOf (a, peak);
        secant = (z2 + splat<V> (27.0f)) / (splat<V> (9.0f) * z2 + splat<V> (27.0f));
    }
    else
    {
        const auto steep = a > splat<V> (3.0f);
        secant = select (steep, splat<V> (1.0f), z2 + splat<V> (27.0f))
                 / select (steep, a, splat<V> (9.0f) * z2 + splat<V> (27.0f));
    }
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

    // What one step leaves: the Newton estimate u, the stage outputs, and
    // each stage's new state and output before its saturator.
    //
    // Copied field by field. A copy of the whole struct goes through memory
    // in moves as wide as the widest register, and a lane value stored in
    // one width and loaded in another is not forwarded from the store: each
    // such copy stalled the step's chain, which made a step of four or eight
    // lanes twice as long on AVX-512 and of eight lanes on AVX2.
    struct Chain
    {
        V u, w1, w2, w3, w4;
        V s1, s2, s3, s4, last1, last2, last3, last4;

        Chain() noexcept = default;
        Chain (V u_, V w1_, V w2_, V w3_, V w4_, V s1_, V s2_, V s3_, V s4_, V last1_, V last2_, V last3_,
               V last4_) noexcept
            : u (u_), w1 (w1_), w2 (w2_), w3 (w3_), w4 (w4_), s1 (s1_), s2 (s2_), s3 (s3_), s4 (s4_),
              last1 (last1_), last2 (last2_), last3 (last3_), last4 (last4_)
        {
        }
        Chain (const Chain& c) noexcept
            : Chain (c.u, c.w1, c.w2, c.w3, c.w4, c.s1, c.s2, c.s3, c.s4, c.last1, c.last2, c.last3, c.last4)
        {
        }
        Chain& operator= (const Chain& c) noexcept
        {
            u = c.u, w1 = c.w1, w2 = c.w2, w3 = c.w3, w4 = c.w4;
            s1 = c.s1, s2 = c.s2, s3 = c.s3, s4 = c.s4;
            last1 = c.last1, last2 = c.last2, last3 = c.last3, last4 = c.last4;
            return *this;
        }
    };

    // The four stages as the filter without feedback runs them (the
    // across-time run repeats these very operations). Curved: as
    // newtonChain, for the stages' saturators.
    template <bool Curved>
    [[gnu::always_inline]] Chain plainChain (V u, V& peak) const noexcept
    {
        Chain c;
        c.u = u;
        c.s1 = s1;
        c.s2 = s2;
        c.s3 = s3;
        c.s4 = s4;
        const auto stage = [this, &peak] (V x, V& s, V& last) noexcept {
            const V v = (x - s) * G;
            const V y = s + v;
            s = y + v;
            last = y;
            const V z = y * r;
            if constexpr (Curved)
            {
                peak = maxOf (abs (z), peak);
                return tanhCurve (z) * oGain;
            }
            return tanhSoon (z) * oGain;
        };
        c.w1 = stage (u, c.s1, c.last1);
        c.w2 = stage (c.w1, c.s2, c.last2);
        c.w3 = stage (c.w2, c.s3, c.last3);
        c.w4 = stage (c.w3, c.s4, c.last4);
        return c;
    }

    // The resonant step's saturator of z, given 3z too, as q m: only q
    // = z / (27 + (3z)^2) waits on a division, and m = 27 + z^2 is ready
    // before it, so what follows multiplies by m first. Beyond +-3 q is 1
    // and m +-1; a NaN stays. Curved: as stageSlope.
    struct Split
    {
        V q, m;
    };

    template <bool Curved>
    [[gnu::always_inline]] static Split saturate (V z, V z3, V& peak) noexcept
    {
        if constexpr (Curved)
        {
            peak = maxOf (abs (z), peak);
            return { z / (splat<V> (27.0f) + z3 * z3), splat<V> (27.0f) + z * z };
        }
        const V one = splat<V> (1.0f);
        const auto flat = abs (z) > splat<V> (3.0f);
        return { select (flat, one, z) / select (flat, one, splat<V> (27.0f) + z3 * z3),
                 select (flat, withSignOf (z, one), splat<V> (27.0f) + z * z) };
    }

    // What a curved chain (below) took for granted and met: the largest
    // saturator or slope argument, which must be no more than 3 (a NaN,
    // which the curves pass on as the flat parts' choices do, leaves it
    // as it was), and whether the first estimate's saturator stayed on
    // its curve in every lane.
    struct Taken
    {
        V peak;
        Mask curved;

        bool held() const noexcept { return all (curved) && ! any (peak > splat<V> (3.0f)); }
    };

    // The resonant step: one Newton step on u + k y4(u) = in, each stage
    // linearised around its previous output, then the four stages. The
    // step is a chain of saturators and quotients that each wait on the
    // one before, so each link is formed to wait on a single division: the
    // last stage's slope stays a fraction inside the first estimate's
    // quotient, the estimate's saturator joins the correction's quotient,
    // and a stage's saturator argument comes straight from the saturated
    // output before it, with its square's ninefold taken as (3z)^2.
    //
    // Curved: every saturator and slope on the curved side of its +-3 and
    // the first estimate's saturator on its curve, as nearly always: the
    // same operations without the choices, which cost more than the curves
    // themselves; `taken` tells whether it held.
    template <bool Curved>
    [[gnu::always_inline]] Chain newtonChain (V in, Taken& taken) const noexcept
    {
        const V one = splat<V> (1.0f), three = splat<V> (3.0f), k27 = splat<V> (27.0f);
        V& peak = taken.peak;
        const V c1 = stageSlope<Curved> (last1, r, linear, peak);
        const V c2 = stageSlope<Curved> (last2, r, linear, peak);
        const V c3 = stageSlope<Curved> (last3, r, linear, peak);
        const V P1 = G * c1;
        const V S1 = c1 * A * s1;
        const V P2 = P1 * G * c2;
        const V S2 = c2 * (G * S1 + A * s2);
        const V P3 = P2 * G * c3;
        const V S3 = c3 * (G * S2 + A * s3);

        // The last stage's slope, linear * n / d.
        const V z = r * last4;
        const V z3 = (three * r) * last4;
        const V z2 = z * z;
        const auto small = z2 < splat<V> (0.005f);
        V n, d;
        if constexpr (Curved)
        {
            peak = maxOf (abs (z), peak);
            n = select (small, one, z2 + k27);
            d = select (small, one, k27 + z3 * z3);
        }
        else
        {
            const auto steep = abs (z) > three;
            n = select (small, one, select (steep, one, z2 + k27));
            d = select (small, one, select (steep, abs (z), k27 + z3 * z3));
        }
        const V K = P3 * G * linear;           // P4 = K n / d
        const V M = linear * (G * S3 + A * s4); // S4 = M n / d
        const V qn = in * d - feedback * M * n;
        const V qd = d + feedback * K * n; // at least 1
        const V share = n / d;
        const V P4 = K * share;
        const V S4 = M * share;

        // The first estimate qn / qd, held to +-5 (a NaN to -5), and its
        // saturator tn / td formed from qn and qd without waiting on their
        // quotient: the curve of 0.94 qn / qd up to +-3, +-1 beyond, -1 for
        // a NaN.
        const V quotient = qn / qd;
        const V u0 = limit (quotient, -5.0f, 5.0f);
        const V qd2 = qd * qd, qn2 = qn * qn;
        const V drive = splat<V> (0.94f) * qn;
        const auto curved = abs (drive) <= three * qd;
        V tn = drive * (k27 * qd2 + splat<V> (0.94f * 0.94f) * qn2);
        V td = qd * (k27 * qd2 + splat<V> (2.82f * 2.82f) * qn2);
        if constexpr (Curved)
        {
            taken.curved = curved;
        }
        else
        {
            tn = select (curved, tn, select (quotient >= quotient, withSignOf (drive, one), splat<V> (-1.0f)));
            td = select (curved, td, one);
        }

        // u1 = u0 - F / dF, with F = feedback (1.06 P4 t + S4) + u0 - in
        // and dF = 1 + (1 - t^2) gamma (never below 1, as |t| <= 1), over
        // the common td^2, taken 0.94 times for the saturator that follows.
        // The limited estimate joins last, so that the sum does not wait on
        // it.
        const V gamma = feedback * P4 * splat<V> (0.94f * 1.06f);
        const V a = feedback * splat<V> (1.06f) * P4;
        const V b = feedback * S4 - in;
        const V td2 = td * td;
        const V slope = td2 * (one + gamma) - gamma * (tn * tn);
        const V k = splat<V> (0.94f);
        const V e = k * u0 - ((k * a) * tn * td + (k * b) * td2 + (k * u0) * td2) / slope;
        const Split tu = saturate<Curved> (e, three * e, peak);

        // A stage's input is its gain times the saturated value t = q m
        // before it; y = A s + G x, and the saturator's argument r y is
        // formed from s, m and q, waiting on q alone.
        const V rA = r * A, rA3 = three * rA;
        const auto stage = [&] (Split t, V gain, V& s, V& last) noexcept {
            const V x = (t.q * t.m) * gain;
            const V v = (x - s) * G;
            const V gainG = gain * G;
            const V y = A * s + (gainG * t.m) * t.q;
            const V rGain = r * gainG;
            const V arg = rA * s + (rGain * t.m) * t.q;
            const V arg3 = rA3 * s + ((three * rGain) * t.m) * t.q;
            s = y + v;
            last = y;
            return saturate<Curved> (arg, arg3, peak);
        };
        Chain c;
        c.s1 = s1;
        c.s2 = s2;
        c.s3 = s3;
        c.s4 = s4;
        const V inputGain = splat<V> (1.06f);
        c.u = inputGain * (tu.q * tu.m);
        const Split t1 = stage (tu, inputGain, c.s1, c.last1);
        const Split t2 = stage (t1, oGain, c.s2, c.last2);
        const Split t3 = stage (t2, oGain, c.s3, c.last3);
        const Split t4 = stage (t3, oGain, c.s4, c.last4);
        c.w1 = (t1.q * t1.m) * oGain;
        c.w2 = (t2.q * t2.m) * oGain;
        c.w3 = (t3.q * t3.m) * oGain;
        c.w4 = (t4.q * t4.m) * oGain;
        return c;
    }

    // The curved chain, and where it did not hold, the whole one: the
    // state is untouched until the step takes a chain, so the second
    // starts from where the first did. A single lane makes its choices by
    // branches, which cost it less than the check.
    [[gnu::always_inline]] Chain resonantChain (V in) const noexcept
    {
        Taken taken { splat<V> (0.0f), {} };
        if constexpr (width > 1)
        {
            const Chain curved = newtonChain<true> (in, taken);
            if (taken.held())
                return curved;
        }
        return newtonChain<false> (in, taken);
    }

    // The plain chain on its curves, and where it left them, the whole one.
    [[gnu::always_inline]] Chain plainSteps (V u) const noexcept
    {
        V peak = splat<V> (0.0f);
        if constexpr (width > 1)
        {
            const Chain curved = plainChain<true> (u, peak);
            if (! any (peak > splat<V> (3.0f)))
                return curved;
        }
        return plainChain<false> (u, peak);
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

        Chain c;
        if (newtonOnly)
        {
            c = resonantChain (in);
        }
        else
        {
            c = plainSteps (splat<V> (1.06f) * rationalTanh (splat<V> (0.94f) * in));
            if (! linearOnly)
            {
                const Chain resonant = resonantChain (in);
                const auto pick = [this] (V plain, V newton) { return select (noFeedback, plain, newton); };
                c = Chain { pick (c.u, resonant.u),         pick (c.w1, resonant.w1),       pick (c.w2, resonant.w2),
                            pick (c.w3, resonant.w3),       pick (c.w4, resonant.w4),       pick (c.s1, resonant.s1),
                            pick (c.s2, resonant.s2),       pick (c.s3, resonant.s3),       pick (c.s4, resonant.s4),
                            pick (c.last1, resonant.last1), pick (c.last2, resonant.last2), pick (c.last3, resonant.last3),
                            pick (c.last4, resonant.last4) };
            }
        }
        s1 = c.s1;
        s2 = c.s2;
        s3 = c.s3;
        s4 = c.s4;
        last1 = c.last1;
        last2 = c.last2;
        last3 = c.last3;
        last4 = c.last4;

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

        const V out = c.w4 + splat<V> (0.00055f) * c.w2;
        const V result = modeOutput (c.u, c.w1, c.w2, c.w3, out, compensation, mode);

        // Each filter's heat moves on its own 16-sample cadence.
        const unsigned phase = steps++ % 16u;
        if ((heatDue >> phase) & 1u)
        {
            bool due[(size_t) width];
            for (int i = 0; i < width; ++i)
                due[i] = (counter[i] + phase) % 16u == 0;
            moveHeat (c.w1, c.w2, c.w3, out, Pack<V>::mask (due));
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
