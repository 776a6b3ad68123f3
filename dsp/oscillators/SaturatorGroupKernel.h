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
} // namespace TYVESSA_LANES_ISA
} // namespace saturatorgroup
