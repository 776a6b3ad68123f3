#pragma once

#include "dsp/oscillators/WaveWarp.h"
#include "dsp/lanes/LaneBits.h"
#include "dsp/lanes/LaneMath.h"
#include "dsp/lanes/WideLanes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// waveWarp for W voices side by side. "FOLD" goes operation for operation,
// to the bit: the curve's integrals are read for every lane at once (both
// rows share the amount, so only the table position differs from lane to
// lane). "P.DIST" and "ASYM" take their power, sine and tanh lane-wide
// (LaneMath.h) in place of the library's scalar calls, which would cost more
// than the rest of the voice: they land within about 1e-7 of the voice
// warped alone rather than on its very bits.
namespace voicelanes
{
inline namespace TYVESSA_LANES_ISA
{
template <int W>
struct WarpLanes
{
    float input[(std::size_t) W];
    int32_t row[(std::size_t) W];
    float blend[(std::size_t) W];
    double integral[(std::size_t) W];

    template <typename Get>
    void load (Get&& at, int count) noexcept
    {
        for (int i = 0; i < W; ++i)
        {
            const WarpState& s = at (i < count ? i : 0);
            input[i] = s.input;
            row[i] = s.row;
            blend[i] = s.blend;
            integral[i] = s.integral;
        }
    }

    template <typename Get>
    void store (Get&& at, int count) const noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            WarpState& s = at (i);
            s.input = input[i];
            s.row = row[i];
            s.blend = blend[i];
            s.integral = integral[i];
        }
    }

    // One sample on every lane; x is warped in place. Only the lanes where
    // keep is set move their state on (the others do not play this sample).
    // With exact set the bends too give each voice's very bits, through the
    // library's calls lane by lane: for a warped signal that goes on to
    // modulate a pitch, where a ring of cross-modulation would grow the
    // least difference into another sound altogether.
    void process (float* x, float amount, int mode, const bool* keep, bool exact) noexcept
    {
        if (amount < 0.01f)
        {
            for (int i = 0; i < W; ++i)
                if (keep[i])
                {
                    input[i] = x[i];
                    row[i] = -1;
                }
            return;
        }
        if ((mode == 1 || mode == 2) && exact)
        {
            for (int i = 0; i < W; ++i)
                if (keep[i])
                {
                    WarpState s { input[i], row[i], blend[i], integral[i] };
                    x[i] = waveWarp (s, x[i], amount, mode);
                    input[i] = s.input;
                    row[i] = s.row;
                }
            return;
        }
        if (mode == 1 || mode == 2)
        {
            bend (x, amount, mode, keep);
            return;
        }
        fold (x, amount, keep);
    }

private:
    using V = typename lanes::LanesOf<W>::V;
    using L = lanes::Wide<V>;
    using D = typename L::D;
    using M = typename L::M;

    // WarpTable::integral of rows g and g + 1 at x, blended (1 - f, f): the
    // table positions lane-wide and the points read by index.
    static D blendedIntegral (const WarpTable& table, int g, D fd, D x) noexcept
    {
        using namespace lanes;
        constexpr int last = WarpTable::numPoints - 1;
        const D lo = L::splatD (-(double) WarpTable::range), hi = L::splatD ((double) WarpTable::range);
        const D t = (x - lo) * L::splatD (819.2);

        const float* v0 = &table.values[(std::size_t) g * WarpTable::numPoints];
        const float* v1 = v0 + WarpTable::numPoints;
        const double* in0 = &table.integrals[(std::size_t) g * WarpTable::numPoints];
        const double* in1 = in0 + WarpTable::numPoints;
        // Lanes outside the table (or NaN) read point 0 and take the
        // straight continuation below.
        const auto inside = (t > L::splatD (0.0)) & (t < L::splatD ((double) last + 1.0));
        const auto truncated = truncateToInt (select (inside, t, L::splatD (0.0)));
        const auto lastStart = L::splatU ((uint32_t) last - 1u);
        const auto k = select (lessSigned (truncated, lastStart), truncated, lastStart);
        const auto next = k + L::splatU (1u);

        const D whole = signedToDouble (k);
        const D start0 = gatherD (in0, k), start1 = gatherD (in1, k);
        const D a0 = toDouble (gather (v0, k)), a1 = toDouble (gather (v1, k));
        const D b0 = toDouble (gather (v0, next)), b1 = toDouble (gather (v1, next));
        const D u = t - whole;
        const D step = L::splatD ((double) table.step), half = L::splatD (0.5);
        D r0 = start0 + (a0 * u + (b0 - a0) * half * u * u) * step;
        D r1 = start1 + (a1 * u + (b1 - a1) * half * u * u) * step;

        // The curve is flat beyond the table, so its antiderivative continues linearly.
        const M below = ! (x > lo), above = x >= hi;
        if (any (below | above))
        {
            r0 = select (below, L::splatD (in0[0]) + (x - lo) * L::splatD ((double) v0[0]),
                         select (above, L::splatD (in0[last]) + (x - hi) * L::splatD ((double) v0[last]), r0));
            r1 = select (below, L::splatD (in1[0]) + (x - lo) * L::splatD ((double) v1[0]),
                         select (above, L::splatD (in1[last]) + (x - hi) * L::splatD ((double) v1[last]), r1));
        }
        return r0 * (L::splatD (1.0) - fd) + r1 * fd;
    }

    // "P.DIST" (mode 1) or "ASYM" (any other), in waveWarp's order of
    // operations.
    void bend (float* x, float amount, int mode, const bool* keep) noexcept
    {
        using namespace lanes;
        float b = amount / 10.0f;
        b = b > 1.0f ? 1.0f : (b > 0.0f ? b : 0.0f);
        const V in = L::load (x), one = L::splat (1.0f), zero = L::splat (0.0f);
        V y;
        if (mode == 1)
        {
            // The sample read as a phase and bent towards its ends; a NaN
            // passes the clamp as it does std::clamp.
            const V phase = L::splat (0.5f) * in + L::splat (0.5f);
            const V p = select (phase < zero, zero, select (one < phase, one, phase));
            const auto low = p < L::splat (0.5f);
            const V base = select (low, L::splat (2.0f) * p, L::splat (2.0f) * (one - p));
            const V r = L::splat (0.5f) * powLanes (base, L::splat (3.2f * b + 1.0f));
            // The upper half's phase is 1 - r, whose sine is that of -r.
            const V s = sinTurnsLanes (r);
            const V sine = select (low, s, neg (s));
            y = tanhLanes ((L::splat (0.95f * b) * sine + L::splat (1.0f - 0.45f * b) * in) * L::splat (0.45f * b + 1.0f));
        }
        else
        {
            y = tanhLanes (((in * in - one) * L::splat (0.65f) * L::splat (b) + in) * L::splat (0.5f * b + 1.0f))
                / L::splat (0.25f * b + 1.0f);
        }

        const M kept = L::mask (keep);
        L::store (select (kept, in, L::load (input)), input);
        L::storeI (select (kept, L::splatU ((uint32_t) -1), L::loadI (row)), row);
        L::store (select (kept, y, in), x);
    }

    void fold (float* x, float amount, const bool* keep) noexcept
    {
        using namespace lanes;
        const WarpTable& table = WarpTable::instance();
        float b = amount / 10.0f;
        b = b > 1.0f ? 1.0f : (b > 0.0f ? b : 0.0f);
        const float position = 20.0f * b;
        const int g = std::min ((int) position, WarpTable::numRows - 2);
        const float f = position - (float) g;
        const D fd = L::splatD ((double) f);

        const V now = L::load (x), prev = L::load (input);
        const D xd = toDouble (now), dx = xd - toDouble (prev);
        const M moving = absD (dx) > L::splatD (0.00001);
        const D integralNow = blendedIntegral (table, g, fd, xd);

        // While the amount stands still, the previous sample already found this.
        const M same = equal (L::loadI (row), L::splatU ((uint32_t) g)) & (L::load (blend) == L::splat (f));
        D before = L::loadD (integral);
        if (! all (same))
            before = select (same, before, blendedIntegral (table, g, fd, toDouble (prev)));
        V y = toFloat ((integralNow - before) / dx);

        float still[(std::size_t) W];
        const bool anyStill = ! all (moving);
        if (anyStill)
        {
            // The input hardly moved: the curve value at the midpoint is the
            // limit of the difference quotient and needs no division.
            bool isMoving[(std::size_t) W];
            L::storeMask (moving, isMoving);
            for (int i = 0; i < W; ++i)
            {
                const float m = (input[i] + x[i]) * 0.5f;
                still[i] = isMoving[i] ? 0.0f : table.value (g, m) * (1.0f - f) + table.value (g + 1, m) * f;
            }
            y = select (moving, y, L::load (still));
        }

        const M kept = L::mask (keep);
        L::store (select (kept, now, prev), input);
        L::storeI (select (kept, select (moving, L::splatU ((uint32_t) g), L::splatU ((uint32_t) -1)), L::loadI (row)), row);
        L::store (select (kept & moving, L::splat (f), L::load (blend)), blend);
        L::storeD (select (kept & moving, integralNow, L::loadD (integral)), integral);
        L::store (select (kept, y, now), x);
    }
};
} // namespace TYVESSA_LANES_ISA
} // namespace voicelanes
