#pragma once

#include <cstddef>

// Mutate: the parameters the dice varies and how far, on the parameters'
// normalised 0..1 scale. Everything else (waves and scales, section switches
// and volumes, the FX rack, the sequencer, the master) is left alone.
namespace Mutate
{
struct Row
{
    const char* id;
    float spread;        // times the amount: the widest step either way
    float low, high;     // where the new value is held
    bool crossMod;       // follows the cross-modulation rule instead
};

// The 65 rows, in the order they are written.
const Row* begin() noexcept;
const Row* end() noexcept;
std::size_t size() noexcept;

// A ranged parameter's new value from its snapshot value and a uniform random
// number r in [0, 1).
float rangedValue (const Row& row, float base, float amount, float r) noexcept;

// A cross-modulation amount: a base below this is switched off and draws no number.
constexpr float crossModOffBelow = 0.04f;
// A cross-modulation amount's new value (base at least crossModOffBelow).
float crossModValue (float base, float amount, float r) noexcept;
} // namespace Mutate
