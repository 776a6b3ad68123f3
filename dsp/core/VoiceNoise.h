#pragma once

#include <cstdint>

// The small pseudo-random generators behind the voices' noise, drift and
// clicks. Two xorshift orders are in use; each owner keeps the one its sound
// was tuned with, since a different order gives a different sequence.
namespace voicenoise
{
// Shifts 13 left, 17 right, 5 left.
inline uint32_t xorshiftLeft (uint32_t s) noexcept
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Shifts 13 right, 17 left, 5 right.
inline uint32_t xorshiftRight (uint32_t s) noexcept
{
    s ^= s >> 13;
    s ^= s << 17;
    s ^= s >> 5;
    return s;
}

// The state read as a signed value in -1 .. 1.
inline float signedUnit (uint32_t s) noexcept
{
    return (float) ((double) (int32_t) s * (1.0 / 2147483648.0));
}
} // namespace voicenoise
