#pragma once

#include <cmath>

// Where a voice's note sits in the stereo field. Bass notes stay centred, so
// the low end stays mono whatever the spread; higher notes take an
// equal-power place at their voice's position.
namespace voicepan
{
constexpr int lowestPlacedNote = 53;
constexpr float centre = 0.70710677f; // both gains of a centred note

// Equal-power gains for a position from -1 (left) to 1 (right).
inline void place (int note, double position, float& left, float& right) noexcept
{
    if (note < lowestPlacedNote)
    {
        left = right = centre;
        return;
    }
    const double angle = (position + 1.0) * 3.141592653589793 / 4.0;
    left = (float) std::cos (angle);
    right = (float) std::sin (angle);
}
} // namespace voicepan
