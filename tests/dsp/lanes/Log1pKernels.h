#pragma once

// The wide lanes' log1pShort as each kernel build compiles it, `width` lanes
// at a time (4 or 8, and 16 on AVX-512) over n values, n a multiple of 16.
// Call only where lanes::kernelsAvailable says the build runs.
namespace tyvtest
{
void log1pShortAvx2 (int width, const double* in, double* out, int n);
void log1pShortAvx512 (int width, const double* in, double* out, int n);
} // namespace tyvtest
