#pragma once

#include "dsp/oscillators/WaveWarp.h"
#include "dsp/lanes/WideLanes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Side-by-side forms of the small per-sample blocks the voices share: W
// lanes that repeat the scalar block operation for operation. Lanes are
// loaded from and stored back to the scalar objects, which stay the voices'
// real state.
namespace voicelanes
{
inline namespace TYVESSA_LANES_ISA
{
// AdaaTanh, lane by lane. The short form is the scalar AdaaTanh's own
// arithmetic (fastmath::log1pShort and products with the reciprocals), so a
// lane gives the voice's very bits, inside a cross-modulation ring too. The
// exact form (lanes::log1p, as the library's log1p to the last bit or one
// next to it) rounds as a saturator built on the library's logarithm would;
// no voice uses it now.
template <int W, bool Short = false>
struct AdaaLanes
{
    bool primed[(std::size_t) W];
    float lastInput[(std::size_t) W];
    float lastAntiderivative[(std::size_t) W];
    // While every lane barely moves the antiderivatives are not needed, and
    // lastAntiderivative waits to be found from lastInput by the form named
    // here (none: it is up to date). Marking it owed is always safe.
    enum Owed : int8_t
    {
        none,
        exact,
        shortForm
    };
    Owed owed = none;

    template <typename Get>
    void load (Get&& at, int count) noexcept
    {
        for (int i = 0; i < W; ++i)
        {
            const AdaaTanh& s = at (i < count ? i : 0);
            primed[i] = s.primed;
            lastInput[i] = s.lastInput;
            lastAntiderivative[i] = s.lastAntiderivative;
        }
        owed = none;
    }

    template <typename Get>
    void store (Get&& at, int count) const noexcept
    {
        float kept[(std::size_t) W];
        owedAntiderivatives (kept);
        for (int i = 0; i < count; ++i)
        {
            AdaaTanh& s = at (i);
            s.primed = primed[i];
            s.lastInput = lastInput[i];
            s.lastAntiderivative = kept[i];
        }
    }

    // Finds what is owed, so that single lanes can be read or written.
    void settle() noexcept
    {
        if (owed != none)
            owedAntiderivatives (lastAntiderivative);
        owed = none;
    }

    // lastAntiderivative as it stands once every owed lane is found.
    void owedAntiderivatives (float* out) const noexcept
    {
        using namespace lanes;
        using L = Wide<typename LanesOf<W>::V>;
        const auto last = toDouble (L::load (lastInput));
        if (owed == none)
            std::copy (lastAntiderivative, lastAntiderivative + W, out);
        else
            L::store (toFloat (owed == shortForm ? antiderivative<true> (last) : antiderivative<false> (last)), out);
    }

    void reset() noexcept
    {
        for (int i = 0; i < W; ++i)
            primed[i] = false;
    }

    // The logarithm's argument held to its range (a lane beyond 3 takes the
    // straight part and only needs a harmless value there).
    template <typename D>
    static D minOf3 (D y) noexcept
    {
        const D three = lanes::splatLike (y, 3.0);
        return lanes::select (y < three, y, three);
    }

    // A NaN or infinite input held to something the clipper can pass.
    template <typename V>
    static V held (V x) noexcept
    {
        using namespace lanes;
        // Clamped to +-big, and a NaN to 0.
        const V big = Pack<V>::splat (1.0e6f);
        return select (x == x, minOf (maxOf (x, neg (big)), big), Pack<V>::splat (0.0f));
    }

    // The antiderivative of the rational tanh, in double. The short form's
    // products with the reciprocals and shorter logarithm stay within a few
    // units of the last place of the scalar form, far below what the float
    // it is kept in, or the quotient over the step, can tell apart.
    // Inlined: the wide lanes it takes and gives would otherwise go through
    // memory at every call.
    template <bool ShortForm = Short, typename D>
    [[gnu::always_inline]] static D antiderivative (D xd) noexcept
    {
        using namespace lanes;
        const D a = absD (xd);
        return select (a <= splatLike (a, 3.0), curve<ShortForm, false> (a * a), straight (a));
    }

    // The same from the float lanes x, with both tests made on the floats:
    // the double of |x| is exact, so |x| <= 3 decides alike, and a lane past
    // 3, which takes the straight part, gets its harmless logarithm from |x|
    // held to 3 before it is squared rather than after. The doubles' own
    // tests would each take the mask through a narrowing and a widening.
    template <bool ShortForm = Short, typename V>
    [[gnu::always_inline]] static auto antiderivativeOf (V x) noexcept
    {
        using namespace lanes;
        const V a = abs (x), three = Pack<V>::splat (3.0f);
        const auto clamped = toDouble (minOf (a, three));
        return select (a <= three, curve<ShortForm, true> (clamped * clamped), straight (toDouble (a)));
    }

    // The antiderivative's curved part at a squared input a2, up to 9 where
    // it is taken; Bounded where a2 is known to be no more than 9 already.
    template <bool ShortForm, bool Bounded, typename D>
    [[gnu::always_inline]] static D curve (D a2) noexcept
    {
        using namespace lanes;
        if constexpr (ShortForm)
        {
            D y = a2 * splatLike (a2, 1.0 / 3.0);
            if constexpr (! Bounded)
                y = minOf3 (y);
            return splatLike (a2, 4.0 / 3.0) * log1pShort (y) + a2 * splatLike (a2, 1.0 / 18.0);
        }
        else
        {
            return splatLike (a2, 4.0 / 3.0) * log1p (a2 / splatLike (a2, 3.0)) + a2 / splatLike (a2, 18.0);
        }
    }

    template <typename D>
    [[gnu::always_inline]] static D straight (D a) noexcept
    {
        return a - lanes::splatLike (a, 3.0) + lanes::splatLike (a, 2.3483925);
    }

    // The antiderivative's slope over the step from last (whose
    // antiderivative, kept as a float, is before) to x (whose antiderivative
    // is now); the clipper at the step's middle where the step is too small
    // to divide by, which is rare: its division waits for it.
    template <typename V, typename D>
    static V slope (V x, V last, D now, V before) noexcept
    {
        using namespace lanes;
        const V dx = x - last;
        const V y = toFloat ((now - toDouble (before)) / toDouble (dx));
        const auto wide = abs (dx) > Pack<V>::splat (0.0001f);
        if (all (wide))
            return y;
        return select (wide, y, rationalTanh ((last + x) * Pack<V>::splat (0.5f)));
    }

    // ShortForm chooses the form per call, for owners that know only at run
    // time whether the output feeds back.
    template <bool ShortForm = Short>
    void process (const float* in, float* out) noexcept
    {
        using namespace lanes;
        using V = typename LanesOf<W>::V;
        using L = Wide<V>;
        using D = typename L::D;

        const V x = held (L::load (in));
        const V last = L::load (lastInput);
        if (! any (abs (x - last) > Pack<V>::splat (0.0001f)))
        {
            // Every lane takes the clipper at the step's middle (a flat
            // stretch of a pulse, a quiet tail).
            V y = rationalTanh ((last + x) * Pack<V>::splat (0.5f));
            y = primeWhereNeeded (x, y);
            L::store (y, out);
            L::store (x, lastInput);
            owed = ShortForm ? shortForm : exact;
            return;
        }

        const D antiderivativeNow = antiderivativeOf<ShortForm> (x);
        V before;
        if (owed == none)
        {
            before = L::load (lastAntiderivative);
        }
        else
        {
            float found[(std::size_t) W];
            owedAntiderivatives (found);
            before = L::load (found);
            owed = none;
        }

        V y = primeWhereNeeded (x, slope (x, last, antiderivativeNow, before));
        L::store (y, out);

        L::store (x, lastInput);
        L::store (toFloat (antiderivativeNow), lastAntiderivative);
    }

    // process over `ticks` steps, step t's lanes at in + t * W, each step's
    // result handed to emit (t, y): the same bits, with the last input and
    // antiderivative kept in registers from step to step. Nothing feeds
    // back, so every step's antiderivative is found whether or not its lanes
    // move: a lane that barely moves takes the clipper at the step's middle
    // either way, and the antiderivative is the one the next step would have
    // found.
    template <typename Emit>
    [[gnu::always_inline]] void processSpan (const float* in, int ticks, Emit&& emit) noexcept
    {
        using namespace lanes;
        using V = typename LanesOf<W>::V;
        using L = Wide<V>;
        using D = typename L::D;
        if (ticks <= 0)
            return;

        float found[(std::size_t) W];
        owedAntiderivatives (found);
        V before = L::load (found), last = L::load (lastInput);
        V x = held (L::load (in));
        D now = antiderivativeOf (x);
        emit (0, primeWhereNeeded (x, slope (x, last, now, before)));
        for (int t = 1; t < ticks; ++t)
        {
            last = x;
            before = toFloat (now);
            x = held (L::load (in + t * W));
            now = antiderivativeOf (x);
            emit (t, slope (x, last, now, before));
        }
        L::store (x, lastInput);
        L::store (toFloat (now), lastAntiderivative);
        owed = none;
    }

private:
    // The plain clipper on the lanes not yet primed, which are rare: their
    // clipper waits for them.
    template <typename V>
    V primeWhereNeeded (V x, V y) noexcept
    {
        using namespace lanes;
        using L = Wide<V>;
        // Every lane looked at, without an early way out, so that the
        // lanes are looked at together.
        bool allPrimed = true;
        for (int i = 0; i < W; ++i)
            allPrimed &= primed[i];
        if (! allPrimed)
        {
            y = select (L::mask (primed), y, rationalTanh (x));
            for (int i = 0; i < W; ++i)
                primed[i] = true;
        }
        return y;
    }
};
} // namespace TYVESSA_LANES_ISA
} // namespace voicelanes
