#include "dsp/core/BbdChorus.h"
#include "dsp/core/BbdChorusSteps.h"

#include "dsp/core/CubicRead.h"
#include "dsp/core/SectionHelpers.h"
#include "dsp/lanes/KernelChoice.h"

#if defined(__SSE2__) || defined(_M_X64)
 #define TYVESSA_CHORUS_SSE2 1
 #include <emmintrin.h>
#endif

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

// BbdChorus::processBlock: a run at a time, in stages, on the widest build
// of the runs that the kernels in use allow.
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

namespace bbdchorus::avx2
{
void runBlock (BbdChorus& c, float* left, float* right, int numSamples, int mode) noexcept;
}

void BbdChorus::processBlock (float* left, float* right, int numSamples, int mode) noexcept
{
#if TYVESSA_HAS_AVX2_KERNELS
    // The same operations in the same order, in three-operand form and with
    // both channels in one register where they go side by side.
    if (lanes::kernelsInUse() != lanes::Kernels::baseline)
        return bbdchorus::avx2::runBlock (*this, left, right, numSamples, mode);
#endif
    bbdchorus::baseline::runBlock (*this, left, right, numSamples, mode);
}
