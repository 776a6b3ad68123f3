#pragma once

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
} // namespace fxtools
