#pragma once

#include "dsp/lanes/WideLanes.h"

#include <cmath>

// Two chains (left and right) of eight first-order all-passes, each stage
// keeping one value, run over a stretch of frames with the stages side by
// side: at step s stage k works on frame s - k, so the four stages of a lane
// group never wait on each other within a step, and the whole chain costs
// about one stage's latency per frame instead of eight. Every stage does
// exactly the arithmetic it does frame by frame, so the outputs are the
// same bits.
//
// The chain's input is the frame's input plus `feedback` times the chain's
// own output `delay` frames earlier; the stages are eight deep, so the
// output a frame needs is out of the chain in time only when `delay` is at
// least eight.
namespace allpasschains
{
constexpr int stages = 8;

// The frames a stretch covers at most.
constexpr int maxFrames = 64;

// Reversed coefficient rows with room on either side, so that the four
// lanes of a group read theirs with one load: row[last - t] is frame t's
// coefficient, and row[last - s .. last - s + 3] holds frames s .. s - 3.
constexpr int coefficientLast = maxFrames + stages - 1;
constexpr int coefficientRow = coefficientLast + stages + 1;

struct Stretch
{
    // Per channel: coefficients as above; `history` holds the `delay`
    // outputs before the stretch in time order and takes the stretch's
    // outputs after them.
    float coefficients[2][coefficientRow] {};
    float history[2][64 + maxFrames] {};
    const float* input[2] {};
    float feedback = 0.0f;
    int delay = stages;
    int frames = 0;

    float coefficient (int channel, int frame) const noexcept { return coefficients[channel][coefficientLast - frame]; }
    void setCoefficient (int channel, int frame, float c) noexcept { coefficients[channel][coefficientLast - frame] = c; }
    float output (int channel, int frame) const noexcept { return history[channel][delay + frame]; }
};

#if TYVESSA_FLOAT_LANES_SSE2
namespace detail
{
    // (from[3], a[0], a[1], a[2]): a group's inputs are the outputs of the
    // stages before it one step earlier.
    inline lanes::F4 shiftIn (lanes::F4 a, lanes::F4 from) noexcept
    {
        const __m128 t = _mm_shuffle_ps (from.v, a.v, _MM_SHUFFLE (0, 0, 3, 3));
        return { _mm_shuffle_ps (t, a.v, _MM_SHUFFLE (2, 1, 2, 0)) };
    }
    inline float last (lanes::F4 a) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (3, 3, 3, 3))); }
} // namespace detail
#else
namespace detail
{
    inline lanes::F4 shiftIn (lanes::F4 a, lanes::F4 from) noexcept { return lanes::make (from.v[3], a.v[0], a.v[1], a.v[2]); }
    inline float last (lanes::F4 a) noexcept { return a.v[3]; }
} // namespace detail
#endif

// Runs the stretch on `state` (two rows of eight stages), writing the
// outputs into the history. False when an output is not finite: the state
// and the history are then spoilt and the caller runs the frames one by one
// from a copy taken before.
inline bool runSkewed (float (&state)[2][stages], Stretch& stretch) noexcept
{
    using namespace lanes;
    const int n = stretch.frames, delay = stretch.delay;
    const F4 feedback = splat (stretch.feedback);
    F4 s[2][2], y[2][2];
    for (int ch = 0; ch < 2; ++ch)
    {
        s[ch][0] = load (state[ch]);
        s[ch][1] = load (state[ch] + 4);
        y[ch][0] = y[ch][1] = splat (0.0f);
    }
    bool finite = true;
    const F4 lane = make (0.0f, 1.0f, 2.0f, 3.0f);
    const F4 count = splat ((float) n);

    const auto step = [&] (int at, bool whole) noexcept {
        // Stage k works on frame at - k, when that frame is in the stretch.
        const F4 firstFrame = splat ((float) at) - lane;
        const F4 secondFrame = firstFrame - splat (4.0f);
        const M4 live[2] { (splat (0.0f) <= firstFrame) & (firstFrame < count),
                           (splat (0.0f) <= secondFrame) & (secondFrame < count) };
        for (int ch = 0; ch < 2; ++ch)
        {
            float* const history = stretch.history[ch];
            const F4 entering = at < n ? splat (stretch.input[ch][at]) + feedback * splat (history[at]) : splat (0.0f);
            const F4 x[2] { detail::shiftIn (y[ch][0], entering), detail::shiftIn (y[ch][1], y[ch][0]) };
            const float* const row = stretch.coefficients[ch] + coefficientLast - at;
            const F4 c[2] { load (row), load (row + 4) };
            for (int g = 0; g < 2; ++g)
            {
                // (z^-1 - c) / (1 - c z^-1), transposed, as frame by frame.
                y[ch][g] = s[ch][g] - c[g] * x[g];
                const F4 next = x[g] + c[g] * y[ch][g];
                s[ch][g] = whole ? next : select (live[g], next, s[ch][g]);
            }
            const int done = at - (stages - 1);
            if (done >= 0 && done < n)
            {
                const float out = detail::last (y[ch][1]);
                finite = finite && std::isfinite (out);
                history[delay + done] = out;
            }
        }
    };

    const int steps = n + stages - 1;
    for (int at = 0; at < steps; ++at)
        step (at, at >= stages - 1 && at < n);

    for (int ch = 0; ch < 2; ++ch)
    {
        store (s[ch][0], state[ch]);
        store (s[ch][1], state[ch] + 4);
    }
    return finite;
}
} // namespace allpasschains
