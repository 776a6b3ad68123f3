/*
 * Runs W halfband decimators at once, each lane turning an even and an odd input sample into one
 * output sample. load gathers the scalar decimators' states into per-lane arrays, process or
 * processPairs advances them, and store writes them back. Each output is the mean of two allpass
 * chains, one fed the current even sample and the other the previous pair's odd sample. Both
 * processing methods check each result and hand bad lanes to repair, which resets them.
 */
#pragma once

#include "dsp/core/HalfbandDecimator.h"
#include "dsp/lanes/WideLanes.h"

#include <cmath>
#include <cstddef>

namespace voicelanes
{
inline namespace TYVESSA_LANES_ISA
{
// HalfbandDecimator, lane by lane.
template <int W>
struct DecimatorLanes
{
    static constexpr int sections = HalfbandDecimator::sectionsPerBranch;
    // Section first, lane second, so a[k] is W adjacent floats that one vector load reads. Nothing
    // here has an initial value, so load must run before any processing.
    float a[sections][(std::size_t) W], b[sections][(std::size_t) W], delayedOdd[(std::size_t) W];

    template <typename Get>
    void load (Get&& at, int count) noexcept
    {
        for (int i = 0; i < W; ++i)
        {
            // Spare lanes repeat lane 0: with W = 4 and count = 3, lane 3 takes at (0). So at (0)
            // must be valid even when count is 0.
            const HalfbandDecimator& d = at (i < count ? i : 0);
            for (int k = 0; k < sections; ++k)
            {
                a[k][i] = d.stateA[k];
                b[k][i] = d.stateB[k];
            }
            delayedOdd[i] = d.delayedOdd;
        }
    }

    template <typename Get>
    void store (Get&& at, int count) const noexcept
    {
        // Spare lanes are never written back. count must not exceed W, or the arrays are read past
        // their ends.
        for (int i = 0; i < count; ++i)
        {
            HalfbandDecimator& d = at (i);
            for (int k = 0; k < sections; ++k)
            {
                d.stateA[k] = a[k][i];
                d.stateB[k] = b[k][i];
            }
            d.delayedOdd = delayedOdd[i];
        }
    }

    void process (const float* even, const float* odd, float* out) noexcept
    {
        using namespace lanes;
        using V = typename LanesOf<W>::V;
        using L = Wide<V>;
        V x = L::load (even);
        for (int k = 0; k < sections; ++k)
        {
            const V c = L::splat (HalfbandDecimator::branchA[k]);
            const V y = c * x + L::load (a[k]);
            // One state serves the whole first-order allpass. With c = 0.5 and state 0, input 1
            // gives y = 0.5 and state 0.75; input 0 then gives y = 0.75 and state -0.375.
            L::store (x - c * y, a[k]);
            x = y;
        }
        V z = L::load (delayedOdd);
        for (int k = 0; k < sections; ++k)
        {
            const V c = L::splat (HalfbandDecimator::branchB[k]);
            const V y = c * z + L::load (b[k]);
            L::store (z - c * y, b[k]);
            z = y;
        }
        // Must follow the read of delayedOdd above, or the odd branch would lose its one-pair
        // delay. A non-finite odd sample therefore shows in the output only on the next call.
        L::store (L::load (odd), delayedOdd);
        const V y = (x + z) * L::splat (0.5f);
        L::store (y, out);
        if (! all (isFinite (y)))
            repair (out);
    }

    // process over n pairs, pair t's even lanes at in + 2 t W and its odd
    // lanes right after them, its result to out + t W: the same bits, with
    // the allpass states in registers from pair to pair.
    void processPairs (const float* in, int n, float* out) noexcept
    {
        using namespace lanes;
        using V = typename LanesOf<W>::V;
        using L = Wide<V>;
        V stateA[sections], stateB[sections];
        const auto loadStates = [&] {
            for (int k = 0; k < sections; ++k)
            {
                stateA[k] = L::load (a[k]);
                stateB[k] = L::load (b[k]);
            }
        };
        const auto storeStates = [&] {
            for (int k = 0; k < sections; ++k)
            {
                L::store (stateA[k], a[k]);
                L::store (stateB[k], b[k]);
            }
        };
        loadStates();
        V odd = L::load (delayedOdd);
        for (int t = 0; t < n; ++t)
        {
            // With W = 4, pair 1 reads its even lanes at in + 8 and its odd lanes at in + 12, and
            // writes to out + 4.
            V x = L::load (in + 2 * t * W);
            for (int k = 0; k < sections; ++k)
            {
                const V c = L::splat (HalfbandDecimator::branchA[k]);
                const V y = c * x + stateA[k];
                stateA[k] = x - c * y;
                x = y;
            }
            V z = odd;
            for (int k = 0; k < sections; ++k)
            {
                const V c = L::splat (HalfbandDecimator::branchB[k]);
                const V y = c * z + stateB[k];
                stateB[k] = z - c * y;
                z = y;
            }
            odd = L::load (in + (2 * t + 1) * W);
            const V y = (x + z) * L::splat (0.5f);
            L::store (y, out + t * W);
            if (! all (isFinite (y)))
            {
                // repair works on the members, so the local states go out first and come back
                // after; without the reload, the bad values would persist.
                storeStates();
                L::store (odd, delayedOdd);
                repair (out + t * W);
                loadStates();
                odd = L::load (delayedOdd);
            }
        }
        storeStates();
        L::store (odd, delayedOdd);
    }

private:
    // A non-finite input would otherwise stay in the allpass states for good.
    void repair (float* out) noexcept
    {
        for (int i = 0; i < W; ++i)
        {
            // Only lanes with a bad output are reset; the others keep their states.
            if (! std::isfinite (out[i]))
            {
                for (int k = 0; k < sections; ++k)
                    a[k][i] = b[k][i] = 0.0f;
                delayedOdd[i] = 0.0f;
                out[i] = 0.0f;
            }
        }
    }
};
} // namespace TYVESSA_LANES_ISA
} // namespace voicelanes
