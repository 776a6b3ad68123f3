#include <gtest/gtest.h>

#include "dsp/lanes/Exp2Lanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// exp2Floats stands in for std::exp2 where the voices' cross-modulation
// needs it to the bit: the lanes must give the library's very floats.
namespace
{
uint32_t bitsOf (float x)
{
    uint32_t b = 0;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

float fromBits (uint32_t b)
{
    float x = 0.0f;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

// Each value of x through exp2Floats against std::exp2 (a NaN may be any NaN).
void expectTheLibrarysFloats (const std::vector<float>& x)
{
    std::vector<float> out (x.size());
    lanes::exp2Floats (x.data(), out.data(), (int) x.size());
    int wrong = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float expected = std::exp2 (x[i]);
        const bool same = std::isnan (expected) ? std::isnan (out[i]) : bitsOf (expected) == bitsOf (out[i]);
        if (! same && ++wrong <= 5)
            ADD_FAILURE() << "exp2 (" << std::hexfloat << x[i] << ") gave " << out[i] << ", the library " << expected;
    }
    EXPECT_EQ (wrong, 0);
}
} // namespace

// Every 61st float (both signs, every exponent the sweep of a voice reaches
// and the rest below 2^7), a spread that lands on every table entry and
// rounding case many times over.
TEST (Exp2Floats, GivesTheLibrarysFloatAcrossTheRange)
{
    std::vector<float> x;
    x.reserve (1 << 22);
    for (uint64_t b = 0; b < 0x43000000u; b += 61)
    {
        x.push_back (fromBits ((uint32_t) b));
        x.push_back (-fromBits ((uint32_t) b));
        if (x.size() >= (1u << 22))
        {
            expectTheLibrarysFloats (x);
            x.clear();
        }
    }
    expectTheLibrarysFloats (x);
}

// Values the library takes its own way (overflow, underflow, the subnormal
// results, infinities and NaN), alone and beside ordinary ones, at every
// count and position within a pack of four.
TEST (Exp2Floats, TakesTheLibrarysWayBeyondTheRange)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float specials[] = { 128.0f, -128.0f, 127.99f, -127.99f, 130.0f, -140.0f, -149.5f, -150.0f, -151.0f,
                               1.0e10f, -1.0e10f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f,
                               std::numeric_limits<float>::denorm_min(), 0.3f, -2.75f };
    for (const float special : specials)
        for (int n = 1; n <= 9; ++n)
            for (int at = 0; at < n; ++at)
            {
                std::vector<float> x ((size_t) n);
                for (int i = 0; i < n; ++i)
                    x[(size_t) i] = 0.37f * (float) (i - 3);
                x[(size_t) at] = special;
                SCOPED_TRACE (testing::Message() << special << " at " << at << " of " << n);
                expectTheLibrarysFloats (x);
            }
}

// Where the output is the input (as the voices call it).
TEST (Exp2Floats, WorksInPlace)
{
    std::vector<float> x = { -3.5f, -0.01f, 0.0f, 0.25f, 1.0f, 2.5f, 7.0f };
    const std::vector<float> before = x;
    lanes::exp2Floats (x.data(), x.data(), (int) x.size());
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ (bitsOf (x[i]), bitsOf (std::exp2 (before[i]))) << before[i];
}

#if defined(__GLIBC__) && defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
// The GNU library runs exp2f with fused multiply-adds on such a processor:
// there the lanes must take its method, not fall back to a call per lane
// (which would give the right floats at the old cost).
TEST (Exp2Floats, RunsSideBySideWhereTheLibraryFusesItsSteps)
{
    if (! (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma")))
        GTEST_SKIP() << "this processor lacks AVX2 or FMA";
    EXPECT_TRUE (lanes::exp2FloatsSideBySide());
}
#endif
