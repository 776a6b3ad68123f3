#pragma once

namespace lanes
{
// std::exp2 of n floats into out, the same to the bit as the C library's
// exp2f gives each of them: several at a time where this processor runs the
// library's own method (in doubles, with fused multiply-adds), one by one
// otherwise. out may be x.
void exp2Floats (const float* x, float* out, int n) noexcept;

// Whether exp2Floats takes several at a time here (else it calls std::exp2
// for each).
bool exp2FloatsSideBySide() noexcept;
} // namespace lanes
