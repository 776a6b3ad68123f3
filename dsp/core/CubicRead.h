#pragma once

#include <cmath>

// The Catmull-Rom curve through four evenly spaced samples, at t (0..1)
// between y0 and y1.
inline float catmullRom (float ym1, float y0, float y1, float y2, float t) noexcept
{
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
    return ((c3 * t + c2) * t + c1) * t + y0;
}

// Four-point Catmull-Rom read of a circular delay line, delaySamples behind
// writeIndex (the sample written last is at writeIndex, so a delay of 0 reads
// it back). The neighbours wrap around the line.
inline float catmullRomRead (const float* line, int length, int writeIndex, double delaySamples) noexcept
{
    if (line == nullptr || length <= 0)
        return 0.0f;

    double pos = std::fmod ((double) writeIndex - delaySamples, (double) length);
    if (pos < 0.0)
        pos += length;
    if (! (pos >= 0.0 && pos < (double) length)) // NaN delay, or rounding up to length
        pos = 0.0;

    const int i = (int) pos;
    const float t = (float) (pos - (double) i);
    const auto at = [&] (int k) { return line[((k % length) + length) % length]; };

    return catmullRom (at (i - 1), at (i), at (i + 1), at (i + 2), t);
}
