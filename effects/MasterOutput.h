#pragma once

#include <cmath>

// TOTAL_VOLUME knob to linear gain: unity at 5, +2.4 dB per unit above,
// a cubic fade below, silent at 0.05 and less.
inline float totalVolumeToGain (float knob) noexcept
{
    if (knob >= 5.0f)
        return std::pow (10.0f, (knob - 5.0f) * 2.4f / 20.0f);
    if (knob <= 0.05f)
        return 0.0f;
    const float x = knob / 5.0f;
    return x * x * x;
}

// Second-order output high-pass: coefficients and per-channel state.
struct OutputHighPass
{
    float b0 = 1.0f, b1 = -2.0f, b2 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    float z1[2] {}, z2[2] {};

    // 5 Hz Butterworth high-pass, designed in double precision.
    void prepare (double sampleRate) noexcept
    {
        // A rate the host never should give still yields a stable filter.
        const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
        const double w = 2.0 * 3.14159265358979323846 * 5.0 / rate;
        const double c = std::cos (w);
        const double alpha = std::sin (w) / std::sqrt (2.0);
        const double k = 1.0 + alpha;
        b0 = b2 = (float) ((1.0 + c) / (2.0 * k));
        b1 = (float) (-(1.0 + c) / k);
        a1 = (float) (-2.0 * c / k);
        a2 = (float) ((1.0 - alpha) / k);
        clear();
    }

    void clear() noexcept
    {
        for (int c = 0; c < 2; ++c)
            z1[c] = z2[c] = 0.0f;
    }
};
