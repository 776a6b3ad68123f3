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

    // fmod returns its argument unchanged when that is already shorter than
    // the line, which is every read of a delay inside its own line: the
    // library call is only needed for the rest.
    const double behind = (double) writeIndex - delaySamples;
    double pos = std::abs (behind) < (double) length ? behind : std::fmod (behind, (double) length);
    if (pos < 0.0)
        pos += length;
    if (! (pos >= 0.0 && pos < (double) length)) // NaN delay, or rounding up to length
        pos = 0.0;

    const int i = (int) pos;
    const float t = (float) (pos - (double) i);

    // The neighbours lie at most one sample before and two after, so on a
    // line of four or more one step wraps them.
    if (length >= 4)
    {
        const int before = i == 0 ? length - 1 : i - 1;
        const int next = i + 1 >= length ? i + 1 - length : i + 1;
        const int after = i + 2 >= length ? i + 2 - length : i + 2;
        return catmullRom (line[before], line[i], line[next], line[after], t);
    }

    const auto at = [&] (int k) { return line[((k % length) + length) % length]; };
    return catmullRom (at (i - 1), at (i), at (i + 1), at (i + 2), t);
}
