#pragma once

#include "dsp/OneLane.h"
#include "dsp/VoiceFilterLaneKernels.h"
#include "dsp/WideLanes.h"

#include <algorithm>
#include <cmath>

// One ladder filter without feedback, a run of samples at a time. Without
// the feedback a stage reads only its own state and the stage before it, so
// the four stages' chains run side by side in the lanes of one register,
// each a few samples behind the one before it, and the input and output
// mixes go across time. Every value
// is the one Ladder<F1>::step computes, by the same operations.
namespace filterlanes
{
inline namespace TYVESSA_LANES_ISA
{
namespace acrosstime
{
// The lanes of x one lane up, with `first` in lane 0.
inline F4 below (F4 x, float first) noexcept
{
#if defined(__SSE2__)
    return { _mm_move_ss (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (x.v), 4)), _mm_set_ss (first)) };
#else
    float v[4];
    lanes::store (x, v);
    return make (first, v[0], v[1], v[2]);
#endif
}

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

    // Stage i works on step t - i * lag at time t: a stage's chain reads its
    // own state and a saturator output `lag` times old, so the four chains
    // go side by side, lane i for stage i, each lane taking the saturated
    // output of the lane below it from `lag` times before. rows[t] and
    // outs[t] get each stage's output at time t, after and before its
    // saturator.
    constexpr int lag = 2;
    constexpr int late = 3 * lag;
    float rows[room + late][4], outs[room + late][4];
    // Each step's coefficient, from `late` steps before the first one.
    float coefficient[late + room];
    std::fill (coefficient, coefficient + late + room, 0.0f);
    std::copy (G, G + n, coefficient + late);
    const F4 r = lanes::splat (path.r.v), gain = lanes::splat (path.oGain.v);
    F4 s = make (path.s1.v, path.s2.v, path.s3.v, path.s4.v);
    if (path.unclean)
        s = finiteOrZero (s);
    F4 older = lanes::splat (0.0f), old = older; // the saturated outputs two times and one time before
    for (int t = 0; t < n + late; ++t)
    {
        const float first = t < n ? u[t] : 0.0f;
        const F4 x = below (older, first);
        const float* const g = coefficient + late + t;
        const F4 step = make (g[0], g[-lag], g[-2 * lag], g[-3 * lag]);
        const F4 held = limit (s, -6.0f, 6.0f);
        const F4 v = (x - held) * step;
        const F4 y = held + v;
        const F4 next = y + v;
        // Lanes past either end of the run stand still.
        if (t < late || t >= n)
        {
            bool active[4];
            for (int i = 0; i < 4; ++i)
                active[i] = t - i * lag >= 0 && t - i * lag < n;
            s = select (Pack<F4>::mask (active), next, s);
        }
        else
        {
            s = next;
        }
        lanes::store (y, outs[t]);
        const F4 saturated = rationalTanh (y * r) * gain;
        lanes::store (saturated, rows[t]);
        older = old;
        old = saturated;
    }
    for (int i = 0; i < 4; ++i)
    {
        for (int k = 0; k < n; ++k)
            w[i][k] = rows[k + i * lag][i];
        std::fill (w[i] + n, w[i] + padded, 0.0f);
    }
    float states[4];
    lanes::store (s, states);
    path.s1 = F1 { states[0] };
    path.s2 = F1 { states[1] };
    path.s3 = F1 { states[2] };
    path.s4 = F1 { states[3] };
    path.last1 = F1 { outs[n - 1][0] };
    path.last2 = F1 { outs[n - 1 + lag][1] };
    path.last3 = F1 { outs[n - 1 + 2 * lag][2] };
    path.last4 = F1 { outs[n - 1 + 3 * lag][3] };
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
