#pragma once

// Which build of the side-by-side kernels runs: every section, filter group
// and saturator group asks here, so that all of them run on one build.

// GCC builds the AVX2 and AVX-512 kernels with target pragmas on x86.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && ! defined(__clang__)
 #define TYVESSA_HAS_AVX2_KERNELS 1
 #define TYVESSA_HAS_AVX512_KERNELS 1
#else
 #define TYVESSA_HAS_AVX2_KERNELS 0
 #define TYVESSA_HAS_AVX512_KERNELS 0
#endif

namespace lanes
{
// The builds of the kernels, narrowest first. Voices run on the widest the
// processor has (chosen at run time); all give the same samples, to a
// last-bit rounding now and then. Tests cap the choice to hear each build
// on any machine that has it.
enum class Kernels
{
    baseline,
    avx2,
    avx512
};
bool kernelsAvailable (Kernels kernels) noexcept;
void limitKernels (Kernels widest) noexcept;
Kernels kernelsInUse() noexcept;

// The same, as wide (AVX2 or wider) or baseline.
bool wideKernelsAvailable() noexcept;
void allowWideKernels (bool allowed) noexcept;
bool wideKernelsInUse() noexcept;
} // namespace lanes
