#pragma once

#include "dsp/WaveWarp.h"
#include "dsp/WideLanes.h"

#include <cmath>
#include <cstddef>

// Side-by-side forms of the small per-sample blocks the voices share: W
// lanes that repeat the scalar block operation for operation. Lanes are
// loaded from and stored back to the scalar objects, which stay the voices'
// real state.
namespace voicelanes
{
inline namespace TYVESSA_LANES_ISA
{
// AdaaTanh, lane by lane. The antiderivative takes its logarithm from
// lanes::log1p, which rounds like the library's to the last bit or one next
// to it. Where nothing feeds back (short), it takes a cheaper form within a
// few units of the last place instead: such a difference stays a difference
// in the last bit of a sample, while inside a cross-modulation ring it
// would grow from sample to sample.
template <int W, bool Short = false>
struct AdaaLanes
{
    bool primed[(std::size_t) W];
    float lastInput[(std::size_t) W];
    float lastAntiderivative[(std::size_t) W];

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
    }

    template <typename Get>
    void store (Get&& at, int count) const noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            AdaaTanh& s = at (i);
            s.primed = primed[i];
            s.lastInput = lastInput[i];
            s.lastAntiderivative = lastAntiderivative[i];
        }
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

    // ShortForm chooses the form per call, for owners that know only at run
    // time whether the output feeds back.
    template <bool ShortForm = Short>
    void process (const float* in, float* out) noexcept
    {
        using namespace lanes;
        using V = typename LanesOf<W>::V;
        using L = Wide<V>;
        using D = typename L::D;
        using M = typename L::M;

        V x = L::load (in);
        // A NaN or infinite input is held to something the clipper can pass.
        const V big = L::splat (1.0e6f), zero = L::splat (0.0f);
        x = select (abs (x) <= big, x, select (x > zero, big, select (x < zero, neg (big), zero)));

        // The antiderivative of the rational tanh, in double. The short form's
        // products with the reciprocals and shorter logarithm stay within a
        // few units of the last place of the scalar form, far below what the
        // float it is kept in, or the quotient over the step, can tell apart.
        const D xd = toDouble (x);
        const D a = absD (xd);
        const D a2 = a * a;
        D inner;
        if constexpr (ShortForm)
            inner = L::splatD (4.0 / 3.0) * log1pShort (minOf3 (a2 * L::splatD (1.0 / 3.0))) + a2 * L::splatD (1.0 / 18.0);
        else
            inner = L::splatD (4.0 / 3.0) * log1p (a2 / L::splatD (3.0)) + a2 / L::splatD (18.0);
        const D antiderivativeNow = select (a <= L::splatD (3.0), inner, a - L::splatD (3.0) + L::splatD (2.3483925));

        const V last = L::load (lastInput);
        const V dx = x - last;
        V y = toFloat ((antiderivativeNow - toDouble (L::load (lastAntiderivative))) / toDouble (dx));
        // Steps too small to divide by, and lanes not yet primed, are rare:
        // their divisions wait for them.
        const M wide = abs (dx) > L::splat (0.0001f);
        if (! all (wide))
            y = select (wide, y, rationalTanh ((last + x) * L::splat (0.5f)));
        bool allPrimed = true;
        for (int i = 0; i < W; ++i)
            allPrimed = allPrimed && primed[i];
        if (! allPrimed)
        {
            y = select (L::mask (primed), y, rationalTanh (x));
            for (int i = 0; i < W; ++i)
                primed[i] = true;
        }
        L::store (y, out);

        L::store (x, lastInput);
        L::store (toFloat (antiderivativeNow), lastAntiderivative);
    }
};
} // namespace TYVESSA_LANES_ISA
} // namespace voicelanes
