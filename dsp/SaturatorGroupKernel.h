#pragma once

#include "dsp/SaturatorLanes.h"
#include "dsp/SaturatorGroup.h"

// saturatorgroup::process's body, built once per instruction set: the file
// that includes this header decides which (see FloatLanes.h).
namespace saturatorgroup
{
inline namespace TYVESSA_LANES_ISA
{
inline void run (AdaaTanh* const* saturators, int count, const float* in, float* out) noexcept
{
    float x[(std::size_t) maxSaturators], y[(std::size_t) maxSaturators];
    for (int i = 0; i < maxSaturators; ++i)
        x[i] = in[i < count ? i : 0];

    voicelanes::AdaaLanes<maxSaturators, true> lanes;
    const auto saturatorOf = [saturators] (int i) -> AdaaTanh& { return *saturators[i]; };
    lanes.load (saturatorOf, count);
    lanes.process (x, y);
    lanes.store (saturatorOf, count);

    for (int i = 0; i < count; ++i)
        out[i] = y[i];
}
} // namespace TYVESSA_LANES_ISA
} // namespace saturatorgroup
