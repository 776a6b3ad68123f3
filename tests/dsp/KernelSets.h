#pragma once

#include "dsp/synth/SynthVoiceLanes.h"

#include <cstdint>
#include <cstring>
#include <ostream>

// Each build of the voice kernels the processor may have: side-by-side
// tests run on every one, and a case skips where this processor lacks it.
namespace tyvtest
{
using lanes::Kernels;

struct KernelSet
{
    Kernels kernels;
    const char* name;
};

inline const KernelSet kernelSets[] = { { Kernels::baseline, "baseline" },
                                        { Kernels::avx2, "avx2" },
                                        { Kernels::avx512, "avx512" } };

inline void PrintTo (const KernelSet& k, std::ostream* os)
{
    *os << k.name;
}

// Runs the voices on one kernel build, at most, while it lives.
struct KernelsUpTo
{
    explicit KernelsUpTo (Kernels k) { lanes::limitKernels (k); }
    ~KernelsUpTo() { lanes::limitKernels (Kernels::avx512); }
};

// A float's bits, for comparisons that must be exact (NaNs included).
inline uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}
} // namespace tyvtest
