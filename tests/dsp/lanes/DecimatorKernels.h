#pragma once

#include "dsp/core/HalfbandDecimator.h"

// Two decimators over runs of one length, side by side, and one alone, as
// the AVX2 and the AVX-512 kernel builds compile them. Call only where
// lanes::kernelsAvailable says the build runs.
namespace tyvtest
{
void decimateTwoAvx2 (HalfbandDecimator* const* d, const float* const* in, int n, float* const* out);
void decimateOneAvx2 (HalfbandDecimator& d, const float* in, int n, float* out);
void decimateTwoAvx512 (HalfbandDecimator* const* d, const float* const* in, int n, float* const* out);
void decimateOneAvx512 (HalfbandDecimator& d, const float* in, int n, float* out);
} // namespace tyvtest
