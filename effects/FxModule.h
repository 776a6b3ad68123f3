#pragma once

#include "effects/FxTypes.h"

#include <cstdint>
#include <type_traits>
#include <utility>

// Every FX rack module type has the same small surface, so that the rack,
// one generic test and one benchmark can drive all of them by type number:
//
//   struct SomeModule
//   {
//       double sampleRate = 44100.0;      // the rack rate it was prepared for
//
//       void prepare (double rackRate);   // message thread: substitutes the
//                                         // fallback rate, sizes its buffers
//                                         // (the only place it allocates) and
//                                         // clears everything
//       void reset() noexcept;            // clears buffers, positions, filter
//                                         // memories and envelopes; never
//                                         // allocates or resizes
//       void process (float& left, float& right, const float* knobs) noexcept;
//                                         // one stereo frame at the rack rate,
//                                         // in place; knobs = p1..p5 on 0..10
//
//       // plus public display fields the rack editor reads, if any
//
//       static constexpr unsigned switchKnobs = 1u << 2;  // optional: knobs
//                                         // that act as switches (bit k for
//                                         // knob k); the rack changes them at
//                                         // the bottom of a short dip instead
//                                         // of gliding through them
//   };
//
// A module whose buffers are empty (not prepared) passes audio through.
// Processing never allocates, locks or does I/O, and keeps its state finite.
//
// A family header specialises FxModuleOf<type> for each type it builds:
//
//   template <> struct FxModuleOf<1> { using type = OpticalCompressorModule; };
//
// There is no general definition: a type without its specialisation does not
// compile wherever the rack or a test asks for its module.
template <int Type>
struct FxModuleOf;

// The empty slot's state: passes audio through. The rack never runs it; it
// only keeps the rack's per-type storage indexed by type number.
struct PassThroughModule
{
    double sampleRate = 44100.0;

    void prepare (double rackRate) { sampleRate = rackRate > 0.0 ? rackRate : 44100.0; }
    void reset() noexcept {}
    void process (float&, float&, const float*) noexcept {}
};

template <>
struct FxModuleOf<fxTypeEmpty>
{
    using type = PassThroughModule;
};

// A module may also take a run of frames at once,
//
//       void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;
//
// to work out what its knobs give once per run rather than once per frame.
// A run must sound exactly as its frames one by one through process.
template <typename Module, typename = void>
struct FxTakesFrameRuns : std::false_type
{
};

template <typename Module>
struct FxTakesFrameRuns<Module, std::void_t<decltype (std::declval<Module&>().processFrames (
                                    std::declval<float*>(), std::declval<float*>(), 0, std::declval<const float*>()))>>
    : std::true_type
{
};

// A run of frames in place on knob values that hold for all of them: how the
// rack and the benchmark hand a module the frames between two knob steps.
template <typename Module>
inline void fxProcessFrames (Module& module, float* left, float* right, int numFrames, const float* knobs) noexcept
{
    if constexpr (FxTakesFrameRuns<Module>::value)
    {
        module.processFrames (left, right, numFrames, knobs);
    }
    else
    {
        for (int i = 0; i < numFrames; ++i)
            module.process (left[i], right[i], knobs);
    }
}

// Fallback rates of the module families.
inline double fxRateOrDefault (double rate) noexcept { return rate > 0.0 ? rate : 44100.0; }
inline double fxRateAbove1000OrDefault (double rate) noexcept { return rate > 1000.0 ? rate : 44100.0; }

// Per-module noise source: state = 1664525 state + 1013904223 (mod 2^32),
// seeded per module type.
struct FxRandom
{
    uint32_t state = 1;

    uint32_t next() noexcept
    {
        state = 1664525u * state + 1013904223u;
        return state;
    }
};
