#pragma once

#include "dsp/OneLane.h"
#include "dsp/VoiceFilterLaneKernels.h"
#include "dsp/WideLanes.h"

#include <algorithm>
#include <cmath>

// One ladder filter without feedback, a run of samples at a time. Without
// the feedback a stage reads only its own state and the stage before it, so
// the four stages' chains run side by side, each a few samples behind the
// one before it, and the input and output mixes go across time. Every value
// is the one Ladder<F1>::step computes, by the same operations.
namespace filterlanes
{
inline namespace TYVESSA_LANES_ISA
{
namespace acrosstime
{
// Samples a run takes at most (the heat moves every 16), and the room its
// buffers need for a last, partial pack.
constexpr int maxRun = 16;
constexpr int room = maxRun + 8;

// Whether a run of n steps can go across time: no feedback, and finite
// inputs and coefficients (which keep the state finite, as every stage
// input is bounded).
inline bool fits (const Ladder<F1>& path, const float* in, const float* G, int n) noexcept
{
    if (! path.linearOnly || n > maxRun)
        return false;
    bool finite = std::isfinite (path.r.v) && std::isfinite (path.oGain.v);
    for (int k = 0; k < n; ++k)
        finite = finite && std::isfinite (in[k]) && std::isfinite (G[k]);
    return finite;
}

// n steps (fits) of a ladder whose drive and gain stay throughout (its heat
// moves after the last step at the earliest): in holds the input stage's
// outputs, G and compensation each step's coefficients (compensation with
// room for a last, partial pack); out gets the filter's outputs for `mode`,
// before the output limit. The state, the step count and the heat end as
// the single steps leave them.
template <typename VT>
void run (Ladder<F1>& path, const float* in, const float* G, const float* compensation, int n, int mode,
          float* out) noexcept
{
    using L = lanes::Wide<VT>;
    constexpr int T = L::width;
    static_assert (room >= maxRun + T - 1, "room for a last pack");

    // Whole packs, the last one padded with zeros.
    const int padded = (n + T - 1) / T * T;
    float u[room], w[4][room];
    std::copy (in, in + n, u);
    std::fill (u + n, u + padded, 0.0f);
    for (int k = 0; k < n; k += T)
        L::store (L::splat (1.06f) * rationalTanh (L::splat (0.94f) * L::load (u + k)), u + k);

    if (path.unclean)
    {
        path.s1 = finiteOrZero (path.s1);
        path.s2 = finiteOrZero (path.s2);
        path.s3 = finiteOrZero (path.s3);
        path.s4 = finiteOrZero (path.s4);
    }
    // Stage i works on step t - i * lag at time t: a stage's chain reads its
    // own state and a saturator output `lag` times old, so the four chains
    // overlap, and their four saturators go in one pack. rows[t][i] gets
    // stage i's output at time t.
    constexpr int lag = 2;
    float rows[room + 3 * lag][4];
    F1 s[4] = { path.s1, path.s2, path.s3, path.s4 }, y[4] = { path.last1, path.last2, path.last3, path.last4 };
    const F4 r = lanes::splat (path.r.v), gain = lanes::splat (path.oGain.v);
    const auto at = [&] (int t, bool whole) noexcept {
        float now[4];
        for (int i = 0; i < 4; ++i)
        {
            const int k = t - i * lag;
            now[i] = 0.0f;
            if (! whole && (k < 0 || k >= n))
                continue;
            const F1 held = limit (s[i], -6.0f, 6.0f);
            const F1 v = (F1 { i == 0 ? u[k] : rows[t - lag][i - 1] } - held) * F1 { G[k] };
            y[i] = held + v;
            s[i] = y[i] + v;
            now[i] = y[i].v;
        }
        lanes::store (rationalTanh (make (now[0], now[1], now[2], now[3]) * r) * gain, rows[t]);
    };
    int t = 0;
    for (; t < std::min (n, 3 * lag); ++t)
        at (t, false);
    for (; t < n; ++t)
        at (t, true);
    for (; t < n + 3 * lag; ++t)
        at (t, false);
    for (int i = 0; i < 4; ++i)
    {
        for (int k = 0; k < n; ++k)
            w[i][k] = rows[k + i * lag][i];
        std::fill (w[i] + n, w[i] + padded, 0.0f);
    }
    path.s1 = s[0];
    path.s2 = s[1];
    path.s3 = s[2];
    path.s4 = s[3];
    path.last1 = y[0];
    path.last2 = y[1];
    path.last3 = y[2];
    path.last4 = y[3];
    path.unclean = false;

    float mixed[room], result[room];
    for (int k = 0; k < n; k += T)
    {
        const VT w2 = L::load (w[1] + k);
        const VT o = L::load (w[3] + k) + L::splat (0.00055f) * w2;
        L::store (o, mixed + k);
        L::store (Ladder<VT>::modeOutput (L::load (u + k), L::load (w[0] + k), w2, L::load (w[2] + k), o,
                                          L::load (compensation + k), mode),
                  result + k);
    }
    for (int k = 0; k < n; ++k)
        out[k] = result[k];

    // The heat, where the last step is due for it.
    const unsigned lastPhase = (path.steps + (unsigned) n - 1u) % 16u;
    path.steps += (unsigned) n;
    if ((path.counter[0] + lastPhase) % 16u == 0)
    {
        const int k = n - 1;
        path.moveHeat (F1 { w[0][k] }, F1 { w[1][k] }, F1 { w[2][k] }, F1 { mixed[k] }, M1 { true });
    }
}
} // namespace acrosstime
} // namespace TYVESSA_LANES_ISA
} // namespace filterlanes
