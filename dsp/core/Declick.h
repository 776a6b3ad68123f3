#pragma once

#include <cmath>

// The join of a voice to whatever it played before (a new note, a stolen
// voice, a reset signal path): the step is carried as an offset that decays
// over a few milliseconds, and dropped once it no longer matters.
namespace declick
{
constexpr float floor = 0.00001f;

// The per-sample decay of the offset: a 3 ms one-pole at the given rate.
inline float coefficient (double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (0.003 * sampleRate));
}

// Adds the decaying offset to y while it still matters.
inline float apply (float y, float& offset, float coeff) noexcept
{
    if (std::abs (offset) > floor)
    {
        y += offset;
        offset *= coeff;
    }
    else
    {
        offset = 0.0f;
    }
    return y;
}
} // namespace declick
