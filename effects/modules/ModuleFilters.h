#pragma once

#include <algorithm>
#include <cmath>

// State-variable filters shared by several FX modules. The caller supplies
// g = tan (pi f / rate), so that modules can keep it while the frequency
// stays put.
namespace fxtools
{
// Trapezoidal state-variable filter in its a1/a2/a3 form, damping k.
struct TrapezoidalSvf
{
    float s1 = 0.0f, s2 = 0.0f;

    struct Output
    {
        float band, low;
    };

    // What g and k give, for a filter that runs many samples on them.
    struct Coefficients
    {
        float a1, a2, a3;
    };

    static Coefficients coefficients (float g, float k) noexcept
    {
        const float a1 = 1.0f / (1.0f + g * (g + k));
        const float a2 = g * a1;
        return { a1, a2, g * a2 };
    }

    Output process (float input, const Coefficients& c) noexcept
    {
        const float v = input - s2;
        const float band = c.a1 * s1 + c.a2 * v;
        const float low = s2 + c.a2 * s1 + c.a3 * v;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        return { band, low };
    }

    Output process (float input, float g, float k) noexcept { return process (input, coefficients (g, k)); }

    void reset() noexcept { s1 = s2 = 0.0f; }
};

inline float svfGain (double frequency, double rate) noexcept
{
    return (float) std::tan (3.141592653589793 * frequency / rate);
}

// The input gain of a two-pole resonator y = 2 R cos w y1 - R^2 y2 + g x at
// the module's rate, of radius `radius`, whose 44.1 kHz version, of radius
// `radius44`, takes `gain44`: the gain that keeps the resonance's peak level.
// A resonance peaks at about g / ((1 - R) |1 - R e^(-2jw)|); with the same
// decay in time the factor (1 - R) shrinks with the rate and so does the
// angle w, so an unchanged g would ring louder by about the square of the
// rate ratio. Takes cos w at both rates, as the resonator's own coefficient
// needs it anyway: |1 - R e^(-2jw)|^2 = 1 - 2 R cos 2w + R^2.
inline double resonatorInputScale (double gain44, double radius44, double radius, double cosine44, double cosine) noexcept
{
    const auto peakDenominator = [] (double r, double c) {
        const double cos2w = 2.0 * c * c - 1.0;
        return (1.0 - r) * std::sqrt (std::max (0.0, 1.0 - 2.0 * r * cos2w + r * r));
    };
    const double reference = peakDenominator (radius44, cosine44);
    return reference > 0.0 ? gain44 * peakDenominator (radius, cosine) / reference : gain44;
}
} // namespace fxtools
