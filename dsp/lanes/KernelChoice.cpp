/*
 * Picks the kernel build as the narrower of two values: the widest the processor has, found once
 * at startup, and a cap that can change while running. The minimum and the availability test both
 * rely on the enum running narrowest first. Availability ignores the cap.
 */
#include "dsp/lanes/KernelChoice.h"

#include <algorithm>
#include <atomic>

namespace
{
using lanes::Kernels;

// Asked once as the program starts, so that the audio thread never waits on
// a first-use guard.
Kernels widestOnThisProcessor() noexcept
{
#if TYVESSA_HAS_AVX2_KERNELS
    __builtin_cpu_init();
 #if TYVESSA_HAS_AVX512_KERNELS
    // A processor lacking one of these four subsets falls through to the AVX2 test.
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw")
        && __builtin_cpu_supports ("avx512vl"))
        return Kernels::avx512;
 #endif
    if (__builtin_cpu_supports ("avx2"))
        return Kernels::avx2;
#endif
    return Kernels::baseline;
}

const Kernels widestAvailable = widestOnThisProcessor();
std::atomic<Kernels> widestAllowed { Kernels::avx512 };
} // namespace

bool lanes::kernelsAvailable (Kernels kernels) noexcept
{
    return kernels <= widestAvailable;
}

void lanes::limitKernels (Kernels widest) noexcept
{
    // Relaxed order is enough, since no other data is published through the cap.
    widestAllowed.store (widest, std::memory_order_relaxed);
}

lanes::Kernels lanes::kernelsInUse() noexcept
{
    // A cap of avx512 on an AVX2 processor gives avx2.
    return std::min (widestAvailable, widestAllowed.load (std::memory_order_relaxed));
}

bool lanes::wideKernelsAvailable() noexcept
{
    return kernelsAvailable (Kernels::avx2);
}

void lanes::allowWideKernels (bool allowed) noexcept
{
    limitKernels (allowed ? Kernels::avx512 : Kernels::baseline);
}

bool lanes::wideKernelsInUse() noexcept
{
    return kernelsInUse() != Kernels::baseline;
}
