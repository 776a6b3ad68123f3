#include "dsp/core/FastMath.h"
#include "dsp/lanes/KernelChoice.h"
#include "dsp/lanes/Log1pKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The kernel builds reduce the logarithm's argument on the doubles' own
// bit patterns: each must land on the scalar saturator's bits, at the
// reduction's edges above all (where 1 + x crosses a power of two or the
// middle of a binade, and where a small x skips the reduction).
namespace
{
double fromBits (uint64_t b)
{
    double x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

uint64_t bitsOf (double x)
{
    uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

struct Point
{
    const char* name;
    double x;
};

std::vector<Point> points()
{
    std::vector<Point> p {
        { "zero", 0.0 },
        { "smallest subnormal", fromBits (1) },
        { "tiny", 1.0e-300 },
        { "last that skips the reduction", fromBits ((0x3fda827aULL << 32) - 1) },
        { "first that is reduced", fromBits (0x3fda827aULL << 32) },
        { "below the binade's middle", fromBits (0x3ff6a09dffffffffULL) - 1.0 },
        { "at the binade's middle", fromBits (0x3ff6a09e00000000ULL) - 1.0 },
        { "just below one", std::nextafter (1.0, 0.0) },
        { "one", 1.0 },
        { "middle of the next binade", fromBits (0x4006a09e00000000ULL) - 1.0 },
        { "just below three", std::nextafter (3.0, 0.0) },
        { "three", 3.0 },
        { "four", 4.0 },
    };
    std::mt19937_64 random (17);
    std::uniform_real_distribution<double> spread (0.0, 4.0);
    while (p.size() % 16 != 0 || p.size() < 4096)
        p.push_back ({ "random", std::ldexp (spread (random), -(int) (p.size() % 40)) });
    return p;
}

void expectScalarBits (void (*kernel) (int, const double*, double*, int), int width)
{
    const std::vector<Point> p = points();
    std::vector<double> in, out (p.size());
    for (const Point& q : p)
        in.push_back (q.x);
    kernel (width, in.data(), out.data(), (int) in.size());
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_EQ (bitsOf (out[i]), bitsOf (fastmath::log1pShort (p[i].x))) << width << " lanes, " << p[i].name << " " << p[i].x;
}
} // namespace

#if TYVESSA_HAS_AVX2_KERNELS
TEST (Log1pKernels, Avx2IsTheScalarBitForBit)
{
    if (! lanes::kernelsAvailable (lanes::Kernels::avx2))
        GTEST_SKIP() << "no AVX2 here";
    for (const int width : { 4, 8 })
        expectScalarBits (tyvtest::log1pShortAvx2, width);
}

TEST (Log1pKernels, Avx512IsTheScalarBitForBit)
{
    if (! lanes::kernelsAvailable (lanes::Kernels::avx512))
        GTEST_SKIP() << "no AVX-512 here";
    for (const int width : { 4, 8, 16 })
        expectScalarBits (tyvtest::log1pShortAvx512, width);
}
#endif
