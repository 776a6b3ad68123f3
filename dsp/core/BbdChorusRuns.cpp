#include "dsp/core/BbdChorus.h"
#include "dsp/core/BbdChorusSteps.h"

#include "dsp/core/CubicRead.h"
#include "dsp/core/SectionHelpers.h"

#if defined(__SSE2__) || defined(_M_X64)
 #define TYVESSA_CHORUS_SSE2 1
 #include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

// BbdChorus::processBlock: a run at a time, in stages, on the AVX2 build of
// the runs where the processor has AVX2 and they are allowed.
using namespace bbdchorus;

namespace
{
// The shared table, whose bounds the plain pass may trust: looked up once as
// the program starts, so that a run neither calls for it nor waits on a
// first-use guard.
const double* const sharedTable = sharedLfoTable();
} // namespace

#define TYVESSA_CHORUS_ISA baseline
#include "dsp/core/BbdChorusRunsKernel.h"

#if BBD_CHORUS_AVX2_RUNS
namespace bbdchorus::avx2
{
void runBlock (BbdChorus& c, float* left, float* right, int numSamples, int mode) noexcept;
}

namespace
{
bool processorHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

const bool wideRunsAvailable = processorHasAvx2();
std::atomic<bool> wideRunsAllowed { true };
} // namespace
#endif

void BbdChorus::allowWideRuns (bool allowed) noexcept
{
#if BBD_CHORUS_AVX2_RUNS
    wideRunsAllowed.store (allowed, std::memory_order_relaxed);
#else
    (void) allowed;
#endif
}

bool BbdChorus::wideRunsInUse() noexcept
{
#if BBD_CHORUS_AVX2_RUNS
    return wideRunsAvailable && wideRunsAllowed.load (std::memory_order_relaxed);
#else
    return false;
#endif
}

void BbdChorus::processBlock (float* left, float* right, int numSamples, int mode) noexcept
{
#if BBD_CHORUS_AVX2_RUNS
    // The same operations in the same order, in three-operand form and with
    // both channels in one register where they go side by side.
    if (wideRunsInUse())
        return bbdchorus::avx2::runBlock (*this, left, right, numSamples, mode);
#endif
    bbdchorus::baseline::runBlock (*this, left, right, numSamples, mode);
}
