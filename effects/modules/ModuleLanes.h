#pragma once

#include "dsp/lanes/WideLanes.h"

#include <cmath>

// Lane helpers for the FX modules that run their voices or bands side by
// side: library functions they call per sample, in double precision, so that
// the float results they feed land where the library's do (on the same float
// but where the exact value lies within 1e-15 of a rounding boundary).
namespace fxlanes
{
using lanes::D4;
using lanes::F4;

// 2^x for |x| < 1000: 2^n times a series for 2^f, f = x - n in -0.5 .. 0.5.
// Whole x give the exact power.
inline D4 exp2 (D4 x) noexcept
{
    const D4 shift = lanes::splatD (6755399441055744.0); // 1.5 x 2^52: rounds to a whole number
    const D4 shifted = x + shift;
    const D4 n = shifted - shift;
    const D4 f = (x - n) * lanes::splatD (0.6931471805599453);
    // e^f to f^13 (|f| <= 0.35: the first term left out is below 1e-17),
    // in pairs of terms so that the additions do not wait on each other.
    const D4 f2 = f * f, f4 = f2 * f2, f8 = f4 * f4;
    const auto pair = [f] (double a, double b) { return lanes::splatD (a) + lanes::splatD (b) * f; };
    const D4 p01 = pair (1.0, 1.0), p23 = pair (0.5, 1.6666666666666667e-01);
    const D4 p45 = pair (4.1666666666666667e-02, 8.3333333333333333e-03);
    const D4 p67 = pair (1.3888888888888889e-03, 1.9841269841269841e-04);
    const D4 p89 = pair (2.4801587301587302e-05, 2.7557319223985893e-06);
    const D4 p1011 = pair (2.7557319223985893e-07, 2.5052108385441720e-08);
    const D4 p1213 = pair (2.0876756987868099e-09, 1.6059043836821613e-10);
    const D4 low = (p01 + f2 * p23) + f4 * (p45 + f2 * p67);
    const D4 high = (p89 + f2 * p1011) + f4 * p1213;
    const D4 p = low + f8 * high;
    // The low word of `shifted` holds n; 2^n has n plus the bias in its exponent field.
    const lanes::U4 whole = lanes::lowWords (shifted);
    const D4 power = lanes::fromWords (lanes::shiftLeft<20> (whole + lanes::splatU (1023u)), lanes::splatU (0u));
    return p * power;
}

// tan x for |x| <= 0.1, by its series to x^15 (within 1e-17 relative).
inline D4 tanSmall (D4 x) noexcept
{
    // In pairs of terms, as for exp2.
    const D4 x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    const auto pair = [x2] (double a, double b) { return lanes::splatD (a) + lanes::splatD (b) * x2; };
    const D4 low = pair (1.0 / 3.0, 2.0 / 15.0) + x4 * pair (17.0 / 315.0, 62.0 / 2835.0);
    const D4 high = pair (1382.0 / 155925.0, 21844.0 / 6081075.0) + x4 * pair (929569.0 / 638512875.0, 0.0);
    return x + x * x2 * (low + x8 * high);
}

// tan x for |x| < pi / 2: the series while every lane is small, else sine
// over cosine.
inline D4 tan (D4 x) noexcept
{
    if (lanes::all (lanes::absD (x) <= lanes::splatD (0.1)))
        return tanSmall (x);
    const D4 turns = x * lanes::splatD (0.15915494309189535); // 1 / 2 pi
    return lanes::sinTwoPi (turns) / lanes::sinTwoPi (turns + lanes::splatD (0.25));
}

// std::min (hi, std::max (lo, x)), lane by lane.
inline D4 clampD (D4 x, double lo, double hi) noexcept
{
    const D4 low = lanes::splatD (lo), high = lanes::splatD (hi);
    const D4 raised = lanes::select (low < x, x, low);
    return lanes::select (raised < high, raised, high);
}
} // namespace fxlanes
