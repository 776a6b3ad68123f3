#include "dsp/lanes/Exp2Lanes.h"
#include "dsp/lanes/KernelChoice.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if TYVESSA_HAS_AVX2_KERNELS
 #include <immintrin.h>
#endif

namespace
{
void exp2OneByOne (const float* x, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::exp2 (x[i]);
}

#if TYVESSA_HAS_AVX2_KERNELS
// The C library's exp2f on x86 takes, with FMA, 2^x = 2^(k/32) 2^r with
// |r| <= 1/64: k by rounding x to a multiple of 1/32 (adding and taking away
// 1.5 2^47), 2^(k/32) from a table of 2^(i/32) for i = k mod 32 with the
// rest of k added to the exponent bits, 2^r by a cubic, all in doubles and
// rounded to float once. The same steps, four lanes at a time, give the
// same floats (every float with |x| < 128 checked against the library).
// Each entry is 2^(i/32)'s bits less i << 47, so that adding k << 47 puts
// back both the entry's own and the whole powers of two.
struct Exp2Table
{
    uint64_t bits[32];

    Exp2Table() noexcept
    {
        for (int i = 0; i < 32; ++i)
        {
            const double power = std::exp2 ((double) i / 32.0);
            uint64_t b = 0;
            std::memcpy (&b, &power, sizeof b);
            bits[i] = b - ((uint64_t) i << 47);
        }
    }
};

const Exp2Table table;

__attribute__ ((target ("avx2,fma"))) void exp2Fused (const float* x, float* out, int n) noexcept
{
    const __m256d shift = _mm256_set1_pd (0x1.8p+52 / 32.0);
    const __m256d c0 = _mm256_set1_pd (0x1.c6af84b912394p-5), c1 = _mm256_set1_pd (0x1.ebfce50fac4f3p-3),
                  c2 = _mm256_set1_pd (0x1.62e42ff0c52d6p-1), one = _mm256_set1_pd (1.0);
    const __m128 limit = _mm_set1_ps (128.0f);
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 xf = _mm_loadu_ps (x + i);
        // Beyond +-128 (and NaN) the library takes its own path for
        // overflow, underflow and the subnormal results.
        if (_mm_movemask_ps (_mm_cmplt_ps (_mm_and_ps (xf, magnitude), limit)) != 0xf)
        {
            exp2OneByOne (x + i, out + i, 4);
            continue;
        }
        const __m256d xd = _mm256_cvtps_pd (xf);
        __m256d kd = _mm256_add_pd (xd, shift);
        const __m256i ki = _mm256_castpd_si256 (kd);
        kd = _mm256_sub_pd (kd, shift);
        const __m256d r = _mm256_sub_pd (xd, kd);
        const __m256i entry = _mm256_i64gather_epi64 ((const long long*) table.bits, _mm256_and_si256 (ki, _mm256_set1_epi64x (31)), 8);
        const __m256d s = _mm256_castsi256_pd (_mm256_add_epi64 (entry, _mm256_slli_epi64 (ki, 47)));
        const __m256d z = _mm256_fmadd_pd (c0, r, c1);
        const __m256d r2 = _mm256_mul_pd (r, r);
        __m256d y = _mm256_fmadd_pd (c2, r, one);
        y = _mm256_fmadd_pd (z, r2, y);
        _mm_storeu_ps (out + i, _mm256_cvtpd_ps (_mm256_mul_pd (y, s)));
    }
    exp2OneByOne (x + i, out + i, n - i);
}

// The library chooses its FMA build on a processor with FMA and AVX2; a
// few values across the range confirm that it is the method above (another
// library keeps the one-by-one calls).
bool libraryRunsTheFusedMethod() noexcept
{
    if (! (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma")))
        return false;
    constexpr int count = 4096;
    float x[count], fused[count];
    for (int i = 0; i < count; ++i)
        x[i] = -127.5f + 255.0f * (float) i / (float) count + 1.0e-3f * (float) (i % 7);
    exp2Fused (x, fused, count);
    for (int i = 0; i < count; ++i)
    {
        const float library = std::exp2 (x[i]);
        if (std::memcmp (&library, &fused[i], sizeof library) != 0)
            return false;
    }
    return true;
}

// Decided as the program loads, never on the audio thread.
const bool sideBySide = libraryRunsTheFusedMethod();
#else
const bool sideBySide = false;
#endif
} // namespace

bool lanes::exp2FloatsSideBySide() noexcept
{
    return sideBySide;
}

void lanes::exp2Floats (const float* x, float* out, int n) noexcept
{
#if TYVESSA_HAS_AVX2_KERNELS
    if (sideBySide)
    {
        exp2Fused (x, out, n);
        return;
    }
#endif
    exp2OneByOne (x, out, n);
}
