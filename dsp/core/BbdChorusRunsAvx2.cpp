// The chorus's runs once more, for processors with AVX2: the same lanes and
// the same operations, but in three-operand form, which spares the register
// copies of the two-operand one. Only the runs are built for AVX2 (the
// target pragma below): everything included before it stays baseline code.
#include "dsp/core/BbdChorus.h"
#include "dsp/core/BbdChorusSteps.h"

#include "dsp/core/CubicRead.h"
#include "dsp/core/SectionHelpers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#if BBD_CHORUS_AVX2_RUNS

 #include <immintrin.h>

using namespace bbdchorus;

namespace
{
// The shared table's address, taken as the program starts (see
// BbdChorusRuns.cpp), before the pragma.
const double* const sharedTable = sharedLfoTable();
} // namespace

// AVX2 without fused multiply-add: every lane must round exactly as the
// baseline build does.
 #pragma GCC push_options
 #pragma GCC target("avx2,no-fma")
 #define TYVESSA_CHORUS_SSE2 1
 #define TYVESSA_CHORUS_ISA avx2
 #define TYVESSA_CHORUS_AVX2 1

 #include "dsp/core/BbdChorusRunsKernel.h"

 #pragma GCC pop_options

#endif
