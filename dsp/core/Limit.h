#pragma once

namespace dspmath
{
// Lower bound first, then the upper one, so the upper bound wins when they
// cross; a NaN takes the lower bound.
inline float limit (float x, float lo, float hi) noexcept
{
    if (! (x >= lo))
        x = lo;
    return x > hi ? hi : x;
}
} // namespace dspmath
