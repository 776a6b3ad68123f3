#pragma once

// The shared soft saturator: x (27 + x^2) / (27 + 9 x^2), exactly +-1 beyond +-3.
inline float rationalTanh (float x) noexcept
{
    if (x < -3.0f)
        return -1.0f;
    if (x > 3.0f)
        return 1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}
