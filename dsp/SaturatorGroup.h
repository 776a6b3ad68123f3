#pragma once

#include "dsp/WaveWarp.h"

// Up to eight output saturators of different voices, one sample each, side by
// side: each gives the very bits its own AdaaTanh::process() gives, so an
// owner of many voices can overlap the saturators' long dependency chains
// (a logarithm with a division inside, then the slope's division) instead of
// waiting on them one after another.
namespace saturatorgroup
{
constexpr int maxSaturators = 8;

// saturators[0 .. count - 1] take in[i] and give out[i]; count is 1..8.
// With avx2 (only where synthlanes::wideKernelsAvailable()) the AVX2 build
// runs them, with the same bits.
void process (AdaaTanh* const* saturators, int count, const float* in, float* out, bool avx2) noexcept;
} // namespace saturatorgroup
