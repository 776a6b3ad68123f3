/*
 * Derives biquad coefficients for two shelves and a peak: each designer works out six raw terms,
 * and normalise scales them so that a0 becomes 1 and need not be stored.
 */
#include "effects/modules/ModuleDsp.h"

namespace TyvFx
{
namespace
{
BiquadCoefficients normalise (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    // The threshold keeps a vanishing a0 from blowing the terms up to infinity; an a0 of 1.25
    // gives a factor of 0.8.
    const double inv = std::abs (a0) <= 0.000001 ? 1.0 : 1.0 / a0;
    BiquadCoefficients c;
    c.b0 = b0 * inv;
    c.b1 = b1 * inv;
    c.b2 = b2 * inv;
    c.a1 = a1 * inv;
    c.a2 = a2 * inv;
    return c;
}
} // namespace

// Gain is A squared at DC and 1 at Nyquist, so A = 2 lifts the lows fourfold.
BiquadCoefficients cookbookLowShelf (double w0, double A, double alpha) noexcept
{
    const double cs = std::cos (w0);
    // A must not be negative, or the root turns every coefficient into NaN.
    const double k = 2.0 * std::sqrt (A) * alpha;
    return normalise (A * ((A + 1.0) - (A - 1.0) * cs + k),
                      2.0 * A * ((A - 1.0) - (A + 1.0) * cs),
                      A * ((A + 1.0) - (A - 1.0) * cs - k),
                      (A + 1.0) + (A - 1.0) * cs + k,
                      -2.0 * ((A - 1.0) + (A + 1.0) * cs),
                      (A + 1.0) + (A - 1.0) * cs - k);
}

// The low shelf mirrored by flipping the cosine's sign and the middle terms: 1 at DC, A squared at
// Nyquist.
BiquadCoefficients cookbookHighShelf (double w0, double A, double alpha) noexcept
{
    const double cs = std::cos (w0);
    const double k = 2.0 * std::sqrt (A) * alpha;
    return normalise (A * ((A + 1.0) + (A - 1.0) * cs + k),
                      -2.0 * A * ((A - 1.0) + (A + 1.0) * cs),
                      A * ((A + 1.0) + (A - 1.0) * cs - k),
                      (A + 1.0) - (A - 1.0) * cs + k,
                      2.0 * ((A - 1.0) - (A + 1.0) * cs),
                      (A + 1.0) - (A - 1.0) * cs - k);
}

// A must not be zero. At A = 1 both halves match and the signal passes unchanged.
BiquadCoefficients cookbookPeak (double w0, double A, double alpha) noexcept
{
    const double cs = std::cos (w0);
    return normalise (1.0 + alpha * A,
                      -2.0 * cs,
                      1.0 - alpha * A,
                      1.0 + alpha / A,
                      -2.0 * cs,
                      1.0 - alpha / A);
}
} // namespace TyvFx
