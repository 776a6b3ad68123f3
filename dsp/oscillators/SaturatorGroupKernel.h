#pragma once

#include "dsp/oscillators/SaturatorLanes.h"
#include "dsp/oscillators/SaturatorGroup.h"

#include <algorithm>

// saturatorgroup::process's body, built once per instruction set: the file
// that includes this header decides which (see FloatLanes.h).
namespace saturatorgroup
{
inline namespace TYVESSA_LANES_ISA
{
// W lanes for count (1..W) saturators; the unused lanes repeat the first.
template <int W>
inline void runLanes (AdaaTanh* const* saturators, int count, const float* in, float* out) noexcept
{
    float x[(std::size_t) W], y[(std::size_t) W];
    for (int i = 0; i < W; ++i)
        x[i] = in[i < count ? i : 0];

    voicelanes::AdaaLanes<W, true> lanes;
    const auto saturatorOf = [saturators] (int i) -> AdaaTanh& { return *saturators[i]; };
    lanes.load (saturatorOf, count);
    lanes.process (x, y);
    lanes.store (saturatorOf, count);

    for (int i = 0; i < count; ++i)
        out[i] = y[i];
}

// Any count: the narrowest lanes that hold them, up to maxLanes at a time
// (whose chains, several registers wide, overlap one another).
inline void run (AdaaTanh* const* saturators, int count, const float* in, float* out) noexcept
{
    for (int first = 0; first < count; first += maxLanes)
    {
        const int n = std::min (maxLanes, count - first);
        if (n <= 4)
            runLanes<4> (saturators + first, n, in + first, out + first);
        else if (n <= 8)
            runLanes<8> (saturators + first, n, in + first, out + first);
        else
            runLanes<maxLanes> (saturators + first, n, in + first, out + first);
    }
}
// One saturator over W (or fewer: n) consecutive samples at once: the
// antiderivatives need no earlier sample, only the slopes between them do.
template <int W>
inline void acrossTimeLanes (AdaaTanh& saturator, const float* in, float* out, int n) noexcept
{
    using namespace lanes;
    using V = typename LanesOf<W>::V;
    using L = Wide<V>;
    using Adaa = voicelanes::AdaaLanes<W, true>;

    // Inputs and antiderivatives one sample back, the kept state in front;
    // a last, partial pack repeats its last input.
    float padded[(std::size_t) W], x[(std::size_t) W + 1], before[(std::size_t) W + 1], y[(std::size_t) W];
    double now[(std::size_t) W];
    for (int i = 0; i < W; ++i)
        padded[i] = in[i < n ? i : n - 1];
    x[0] = saturator.lastInput;
    before[0] = saturator.lastAntiderivative;
    const V held = Adaa::held (L::load (padded));
    const auto a = Adaa::antiderivative (toDouble (held));
    L::store (held, x + 1);
    L::storeD (a, now);
    L::store (toFloat (a), before + 1);
    L::store (Adaa::slope (L::load (x + 1), L::load (x), L::loadD (now), L::load (before)), y);

    // An unprimed saturator gives its first sample the plain clipper.
    if (! saturator.primed)
    {
        float clipped[(std::size_t) W];
        L::store (rationalTanh (held), clipped);
        y[0] = clipped[0];
    }
    for (int i = 0; i < n; ++i)
        out[i] = y[i];
    saturator.primed = true;
    saturator.lastInput = x[n];
    saturator.lastAntiderivative = before[n];
}

inline void acrossTime (AdaaTanh& saturator, const float* in, float* out, int n) noexcept
{
    constexpr int width = 8;
    for (int first = 0; first < n; first += width)
        acrossTimeLanes<width> (saturator, in + first, out + first, std::min (width, n - first));
}
} // namespace TYVESSA_LANES_ISA
} // namespace saturatorgroup
