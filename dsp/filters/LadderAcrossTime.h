#pragma once

#include "dsp/lanes/OneLane.h"
#include "dsp/filters/VoiceFilterLaneKernels.h"
#include "dsp/lanes/WideLanes.h"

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

// c[6], c[4], c[2] and c[0], lane 0 first (c holds eight floats).
inline F4 everySecondDown (const float* c) noexcept
{
#if defined(__SSE2__)
    return { _mm_shuffle_ps (_mm_loadu_ps (c + 4), _mm_loadu_ps (c), _MM_SHUFFLE (0, 2, 0, 2)) };
#else
    return make (c[6], c[4], c[2], c[0]);
#endif
}

// The lanes i of s where 0 <= t - lag i < n take next; the rest keep s.
template <int lag>
inline F4 whereActive (int t, int n, F4 next, F4 s) noexcept
{
#if defined(__SSE2__)
    const __m128i k = _mm_sub_epi32 (_mm_set1_epi32 (t), _mm_setr_epi32 (0, lag, 2 * lag, 3 * lag));
    const __m128i inside = _mm_andnot_si128 (_mm_cmpgt_epi32 (_mm_setzero_si128(), k), _mm_cmpgt_epi32 (_mm_set1_epi32 (n), k));
    return select (M4 { _mm_castsi128_ps (inside) }, next, s);
#else
    bool active[4];
    for (int i = 0; i < 4; ++i)
        active[i] = t - i * lag >= 0 && t - i * lag < n;
    return select (Pack<F4>::mask (active), next, s);
#endif
}

// rows[t][i] into columns[i][t] for t < count (a multiple of 4).
inline void transpose (const float (*rows)[4], int count, float (*columns)[32]) noexcept
{
    for (int t = 0; t < count; t += 4)
    {
#if defined(__SSE2__)
        __m128 a = _mm_loadu_ps (rows[t]), b = _mm_loadu_ps (rows[t + 1]), c = _mm_loadu_ps (rows[t + 2]),
               d = _mm_loadu_ps (rows[t + 3]);
        _MM_TRANSPOSE4_PS (a, b, c, d);
        _mm_storeu_ps (columns[0] + t, a);
        _mm_storeu_ps (columns[1] + t, b);
        _mm_storeu_ps (columns[2] + t, c);
        _mm_storeu_ps (columns[3] + t, d);
#else
        for (int k = t; k < t + 4; ++k)
            for (int i = 0; i < 4; ++i)
                columns[i][k] = rows[k][i];
#endif
    }
}

// Samples a run takes at most (the heat moves every 16), and the room its
// buffers need for a last, partial pack of up to sixteen lanes.
constexpr int maxRun = 16;
constexpr int room = maxRun + 16;

// Whether a run of n steps can go across time: no feedback, and finite
// inputs and coefficients (which keep the state finite, as every stage
// input is bounded).
inline bool fits (const Ladder<F1>& path, const float* in, const float* G, int n) noexcept
{
    if (! path.linearOnly || n > maxRun)
        return false;
    // x - x is 0 for a finite x and NaN otherwise, and a NaN stays in a sum.
    float inputs = 0.0f, coefficients = (path.r.v - path.r.v) + (path.oGain.v - path.oGain.v);
    for (int k = 0; k < n; ++k)
    {
        inputs = inputs + (in[k] - in[k]);
        coefficients = coefficients + (G[k] - G[k]);
    }
    return inputs == 0.0f && coefficients == 0.0f;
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
    static_assert (room >= maxRun + T - 1 && maxRun % T == 0, "room for a last pack");

    // Whole packs, the last one padded with zeros; zeros too while the later
    // stages finish after the last step.
    constexpr int lag = 2;
    constexpr int late = 3 * lag;
    const int padded = (n + T - 1) / T * T;
    float u[room];
    std::copy (in, in + n, u);
    std::fill (u + n, u + std::max (padded, n + late), 0.0f);
    for (int k = 0; k < n; k += T)
        L::store (L::splat (1.06f) * rationalTanh (L::splat (0.94f) * L::load (u + k)), u + k);

    // Stage i works on step t - i * lag at time t: a stage's chain reads its
    // own state and a saturator output `lag` times old, so the four chains
    // go side by side, lane i for stage i, each lane taking the saturated
    // output of the lane below it from `lag` times before. rows[t] and
    // outs[t] get each stage's output at time t, after and before its
    // saturator.
    constexpr int times = (maxRun + late + 3) / 4 * 4;
    float rows[times][4], outs[maxRun + late][4];
    // Each step's coefficient, from `late` steps before the first one, with
    // room for the last time's eight.
    float coefficient[maxRun + late + 8];
    std::fill (coefficient, coefficient + late, 0.0f);
    std::copy (G, G + n, coefficient + late);
    std::fill (coefficient + late + n, coefficient + maxRun + late + 8, 0.0f);
    const F4 r = lanes::splat (path.r.v), gain = lanes::splat (path.oGain.v);
    F4 s = make (path.s1.v, path.s2.v, path.s3.v, path.s4.v);
    if (path.unclean)
        s = finiteOrZero (s);
    F4 older = lanes::splat (0.0f), old = older; // the saturated outputs two times and one time before
    for (int t = 0; t < n + late; ++t)
    {
        const F4 x = below (older, u[t]);
        const F4 step = everySecondDown (coefficient + t);
        const F4 held = limit (s, -6.0f, 6.0f);
        const F4 v = (x - held) * step;
        const F4 y = held + v;
        const F4 next = y + v;
        // Lanes past either end of the run stand still.
        s = t < late || t >= n ? whereActive<lag> (t, n, next, s) : next;
        lanes::store (y, outs[t]);
        const F4 saturated = rationalTanh (y * r) * gain;
        lanes::store (saturated, rows[t]);
        older = old;
        old = saturated;
    }

    // Each stage's outputs in step order: stage i's column from time i * lag
    // on. The times past the last one only reach the lanes of a last,
    // partial pack.
    const int needed = (padded + late + 3) / 4 * 4;
    for (int t = n + late; t < needed; ++t)
        lanes::store (lanes::splat (0.0f), rows[t]);
    float columns[4][32];
    static_assert (times <= 32, "room for every time");
    transpose (rows, needed, columns);
    const float* const w[4] = { columns[0], columns[1] + lag, columns[2] + 2 * lag, columns[3] + 3 * lag };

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
