#include "dsp/oscillators/WaveWarp.h"

#include "dsp/core/FastMath.h"
#include "dsp/core/RationalTanh.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int lastPoint = WarpTable::numPoints - 1;
constexpr double twoPi = 6.283185307179586;

int clampRow (int row) noexcept
{
    return std::clamp (row, 0, WarpTable::numRows - 1);
}
} // namespace

WarpTable::WarpTable()
    : values ((size_t) numRows * numPoints), integrals ((size_t) numRows * numPoints)
{
    for (int r = 0; r < numRows; ++r)
    {
        // Higher rows stretch the input further and add a sine fold of the
        // folded signal, so they fold more often.
        const float c = (float) r / 20.0f;
        float* v = &values[(size_t) r * numPoints];

        for (int j = 0; j < numPoints; ++j)
        {
            const float x = (float) j * step - range;
            const float d = x * (4.5f * c + 1.0f);
            const float e = 1.6f * std::tanh (0.75f * d) - std::tanh (1.5f * d);
            const float folded = 0.85f * c * std::sin (e * (1.4f * c + 1.1f)) + (1.0f - 0.45f * c) * e;
            v[j] = 1.02f * std::tanh (1.08f * folded / (0.35f * c + 1.0f));
        }

        // Trapezoid antiderivative, anchored at 0 in the middle so both halves
        // keep their precision.
        double* integral = &integrals[(size_t) r * numPoints];
        const double halfStep = (double) step / 2.0;
        integral[centrePoint] = 0.0;
        for (int j = centrePoint + 1; j < numPoints; ++j)
            integral[j] = integral[j - 1] + ((double) v[j - 1] + (double) v[j]) * halfStep;
        for (int j = centrePoint - 1; j >= 0; --j)
            integral[j] = integral[j + 1] - ((double) v[j] + (double) v[j + 1]) * halfStep;
    }
}

const WarpTable& WarpTable::instance()
{
    static const WarpTable table;
    return table;
}

float WarpTable::value (int row, float x) const noexcept
{
    const float* v = &values[(size_t) clampRow (row) * numPoints];

    if (! (x > -range)) // also catches NaN, which must not become an index
        return v[0];
    if (x >= range)
        return v[lastPoint];

    const float t = (x + range) * inverseStep;
    const int i = std::min ((int) t, lastPoint - 1);
    return v[i] + (v[i + 1] - v[i]) * (t - (float) i);
}

double WarpTable::integral (int row, float x) const noexcept
{
    const size_t base = (size_t) clampRow (row) * numPoints;
    const float* v = &values[base];
    const double* in = &integrals[base];
    const double xd = x;
    const double lo = -(double) range, hi = (double) range;

    // The curve is flat beyond the table, so its antiderivative continues linearly.
    if (! (xd > lo))
        return in[0] + (xd - lo) * (double) v[0];
    if (xd >= hi)
        return in[lastPoint] + (xd - hi) * (double) v[lastPoint];

    const double t = (xd - lo) * 819.2;
    const int i = std::min ((int) t, lastPoint - 1);
    const double u = t - (double) i;
    return in[i] + ((double) v[i] * u + ((double) v[i + 1] - (double) v[i]) * 0.5 * u * u) * (double) step;
}

float waveWarp (WarpState& state, float x, float amount, int mode) noexcept
{
    if (amount < 0.01f)
    {
        state.input = x;
        state.row = -1;
        return x;
    }

    float b = amount / 10.0f;
    b = b > 1.0f ? 1.0f : (b > 0.0f ? b : 0.0f);

    if (mode == 1)
    {
        // Phase distortion: read the sample as a phase, bend it, and play a sine at it.
        state.input = x;
        state.row = -1;
        const float p = std::clamp (0.5f * x + 0.5f, 0.0f, 1.0f);
        const float k = 3.2f * b + 1.0f;
        const float q = p < 0.5f ? 0.5f * std::pow (2.0f * p, k)
                                 : 1.0f - 0.5f * std::pow (2.0f * (1.0f - p), k);
        const float s = std::sin ((float) twoPi * q);
        return std::tanh ((0.95f * b * s + (1.0f - 0.45f * b) * x) * (0.45f * b + 1.0f));
    }

    if (mode == 2)
    {
        // Asymmetric bend: the square term adds even harmonics (and a DC offset).
        state.input = x;
        state.row = -1;
        return std::tanh (((x * x - 1.0f) * 0.65f * b + x) * (0.5f * b + 1.0f)) / (0.25f * b + 1.0f);
    }

    const WarpTable& table = WarpTable::instance();
    const float prev = state.input;
    state.input = x;

    const float position = 20.0f * b;
    const int g = std::min ((int) position, WarpTable::numRows - 2);
    const float f = position - (float) g;

    const double dx = (double) x - (double) prev;
    if (std::abs (dx) > 0.00001)
    {
        const double fd = f;
        const double now = table.integral (g, x) * (1.0 - fd) + table.integral (g + 1, x) * fd;
        // While the amount stands still, the previous sample already found this.
        const double before = state.row == g && state.blend == f
                                  ? state.integral
                                  : table.integral (g, prev) * (1.0 - fd) + table.integral (g + 1, prev) * fd;
        state.row = g;
        state.blend = f;
        state.integral = now;
        return (float) ((now - before) / dx);
    }

    state.row = -1;

    // The input hardly moved: the curve value at the midpoint is the limit of
    // the difference quotient and needs no division.
    const float m = (prev + x) * 0.5f;
    return table.value (g, m) * (1.0f - f) + table.value (g + 1, m) * f;
}

double AdaaTanh::antiderivative (double x) noexcept
{
    const double a = std::abs (x);
    if (a > 3.0)
        return a - 3.0 + 2.3483925;
    const double a2 = a * a;
    const double y = a2 * (1.0 / 3.0);
    return (4.0 / 3.0) * fastmath::log1pShort (y < 3.0 ? y : 3.0) + a2 * (1.0 / 18.0);
}

float AdaaTanh::process (float x) noexcept
{
    // A NaN or infinite input would poison the remembered input and with it
    // every later sample; hold such inputs to something the clipper can pass.
    if (! (std::abs (x) <= 1.0e6f))
        x = x > 0.0f ? 1.0e6f : (x < 0.0f ? -1.0e6f : 0.0f);

    const double ax = antiderivative (x);

    if (! primed)
    {
        primed = true;
        lastInput = x;
        lastAntiderivative = (float) ax;
        return rationalTanh (x);
    }

    const float dx = x - lastInput;
    float result;
    if (std::abs (dx) > 0.0001f)
        result = (float) ((ax - (double) lastAntiderivative) / (double) dx);
    else
        result = rationalTanh ((lastInput + x) * 0.5f);

    lastInput = x;
    lastAntiderivative = (float) ax;
    return result;
}
