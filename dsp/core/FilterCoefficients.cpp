/*
 * Turns a cutoff and a sample rate into coefficients for two small filters and runs them one
 * sample at a time. The band filter works on two states its caller passes in, while the high-pass
 * holds its own. Both process calls zero the states once one turns non-finite, so a bad sample
 * cannot circulate.
 */
#include "dsp/core/FilterCoefficients.h"

#include "dsp/core/Limit.h"
#include "dsp/settings/SettingsConversions.h"

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

using dspmath::limit; // at a very low rate the upper bound wins
using SettingsConversions::usableRate;
} // namespace

void SvfCoefficients::set (float frequency, float q, double sampleRate) noexcept
{
    const double rate = usableRate (sampleRate);
    const float f = limit (frequency, 20.0f, (float) (0.45 * rate));
    // The tangent places the corner correctly despite the bilinear warping. At 12 kHz and a 48 kHz
    // rate g is about 1, and with q = 1 each of a1, a2 and a3 becomes about 1/3.
    const float g = std::tan ((float) pi * f / (float) rate);

    k = 1.0f / (q > 0.3f ? q : 0.3f);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * g * a1;
}

SvfCoefficients::Output SvfCoefficients::process (float x, float& ic1, float& ic2) const noexcept
{
    const float t = x - ic2;
    const float band = a1 * ic1 + a2 * t;
    const float low = ic2 + a2 * ic1 + a3 * t;
    ic1 = 2.0f * band - ic1;
    ic2 = 2.0f * low - ic2;

    if (! std::isfinite (ic1) || ! std::isfinite (ic2))
    {
        ic1 = ic2 = 0.0f;
        return { 0.0f, 0.0f };
    }
    return { band, low };
}

void HighPassBiquad::prepare (double newSampleRate) noexcept
{
    sampleRate = usableRate (newSampleRate);
    reset();
}

void HighPassBiquad::reset() noexcept
{
    z1 = z2 = 0.0f;
    lastCutoff = -1.0f;
}

void HighPassBiquad::set (float cutoff) noexcept
{
    // Compared with the last applied cutoff, so small moves add up: after 100, 100.06 is skipped
    // but 100.12 recomputes.
    if (std::abs (cutoff - lastCutoff) < 0.1f)
        return;

    lastCutoff = cutoff;

    const double rate = usableRate (sampleRate);
    const float w = 2.0f * (float) pi * limit (cutoff, 15.0f, (float) (0.45 * rate)) / (float) rate;
    const float s = std::sin (w) * 0.70710677f;
    const float c = std::cos (w);
    const float d = 1.0f + s;

    b0 = b2 = (1.0f + c) / 2.0f / d;
    b1 = -(1.0f + c) / d;
    a1 = -2.0f * c / d;
    a2 = (1.0f - s) / d;
}

float HighPassBiquad::process (float x) noexcept
{
    const float y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;

    if (! std::isfinite (y) || ! std::isfinite (z1) || ! std::isfinite (z2))
    {
        z1 = z2 = 0.0f;
        return 0.0f;
    }
    return y;
}
