#pragma once

#include "dsp/oscillators/WaveWarp.h"

// Saturators of different voices or oscillators, one sample each, side by
// side: each gives the very bits its own AdaaTanh::process() gives, so an
// owner of many can overlap the saturators' long dependency chains (a
// logarithm with a division inside, then the slope's division) instead of
// waiting on them one after another.
namespace saturatorgroup
{
// The widest set of lanes one pass takes; more saturators take more passes.
constexpr int maxLanes = 16;

// saturators[0 .. count - 1] take in[i] and give out[i]; any count. With
// avx2 (only where lanes::wideKernelsAvailable()) the AVX2 build runs
// them, with the same bits. One or two saturators run on their own: lanes
// would only wait as long for them.
void process (AdaaTanh* const* saturators, int count, const float* in, float* out, bool avx2) noexcept;
} // namespace saturatorgroup
