#pragma once

#include "dsp/RationalTanh.h"
#include "dsp/settings/SettingsConversions.h"
#include "effects/FxModule.h"
#include "effects/FxTypes.h"
#include "effects/modules/AllModules.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <utility>

// The six-slot modular effects stage that follows the delay and the plate
// reverb. Every module type keeps six states (one per slot) inside the rack
// from construction on, so choosing another module never allocates on the
// audio thread; buffers are sized only by prepareSlotModule on the message
// thread, under the processor's FX spin flag.

constexpr int numFxRackSlots = 6;
constexpr int numFxKnobs = 5;

template <int Type>
using FxModuleType = typename FxModuleOf<Type>::type;

template <int Type>
using FxSlotStates = std::array<FxModuleType<Type>, numFxRackSlots>;

namespace fxrack_detail
{
template <typename Sequence>
struct StatesOf;

template <int... Types>
struct StatesOf<std::integer_sequence<int, Types...>>
{
    using type = std::tuple<FxSlotStates<Types>...>;
};
} // namespace fxrack_detail

// Every type's six states, in type order 0..44. Type 16 (the empty slot) has
// a slot in the tuple only to keep the index equal to the type number; it is
// never prepared, reset or run.
using FxModuleStates = typename fxrack_detail::StatesOf<std::make_integer_sequence<int, numFxTypes>>::type;

// One slot's live settings, refreshed from its parameters every block.
struct FxRackSlot
{
    bool on = false;
    int type = fxTypeEmpty;
    float params[numFxKnobs] { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f };
    bool parallel = false;
};

// A slot's type parameter value as a type number: nearest integer (halves
// away from zero), clamped to 0..44; not a number means the empty slot.
inline int fxSlotTypeFromValue (float value) noexcept
{
    if (std::isnan (value))
        return fxTypeEmpty;
    return SettingsConversions::nearestIntClamped (value, 0, numFxTypes - 1);
}

// The rack's limiter curve: transparent up to 0.95, then a rational-tanh knee
// that never exceeds 1.0. `overshoot` reports how far into the knee the input
// reached, 0..1.5, for the clip meter.
inline float fxRackSoftClip (float x, float& overshoot) noexcept
{
    constexpr float knee = 0.95f;
    constexpr float headroom = 0.0500000119f; // 1 - 0.95 in single precision

    const float a = std::abs (x);
    if (! (a > knee)) // also lets a NaN through without poisoning the meter
    {
        overshoot = 0.0f;
        return x;
    }

    const float d = a - knee;
    const float over = d / headroom;
    overshoot = over < 1.5f ? over : 1.5f;
    const float y = knee + headroom * rationalTanh (1.5f * d);
    return x > 0.0f ? y : -y;
}

class FxRack
{
public:
    FxRack();
    ~FxRack();

    FxRack (const FxRack&) = delete;
    FxRack& operator= (const FxRack&) = delete;

    // Settings written by the audio thread's block refresh; the editor reads
    // them without locks.
    bool on = false;
    float outGain = 1.0f;
    bool softClip = true;

    float clipMeter = 0.0f;                        // audio thread's smoothed overshoot, 0..1.5
    std::atomic<float> clipMeterDisplay { 0.0f };  // the same, for the editor

    double sampleRate = 44100.0; // the rack rate: host rate times the oversampling factor
    int preparedType[numFxRackSlots] { -1, -1, -1, -1, -1, -1 };
    FxRackSlot slots[numFxRackSlots];

    int order[numFxRackSlots] { 0, 1, 2, 3, 4, 5 };      // slot index at each chain position
    int audioOrder[numFxRackSlots] { 0, 1, 2, 3, 4, 5 }; // the audio thread's copy
    std::atomic<uint64_t> packedOrder { 0x543210u };     // order entry i in bits 4i..4i+3

    //==========================================================================
    // Message thread, under the FX spin flag: sizes the state's buffers for
    // `rate` (the only place the rack allocates) and clears it.
    void prepareSlotModule (int slot, int type, double rate);

    // Clears the state without freeing or resizing anything.
    void resetSlotModule (int slot, int type) noexcept;

    // resetSlotModule of every slot prepared for a module.
    void resetAllSlots() noexcept;

    // A new rack rate (44100 when not positive); every slot becomes unprepared.
    void setSampleRate (double rate) noexcept;

    // Takes the order only when it is a permutation of 0..5; the audio thread
    // sees it at its next pass. Returns whether it was taken.
    bool setSlotOrder (const int newOrder[numFxRackSlots]) noexcept;

    // Audio thread, once per pass: copies the published order into audioOrder.
    void unpackOrder() noexcept;

    //==========================================================================
    // The per-frame chain: parallel slots take the rack input, serial slots
    // run in chain order, and their sum passes the output gain and the soft
    // clip. `runSlot (slot, type, left, right, knobs)` processes one slot
    // (knob values on 0..10); processSamples passes the slot's module.
    template <typename SlotRunner>
    void processFrameWith (float& left, float& right, SlotRunner&& runSlot) noexcept;

    // Runs the chain over `numSamples` frames at the rack rate in place.
    // Without a right channel both inputs see the left one and only the left
    // result is written.
    template <typename SlotRunner>
    void processSamplesWith (float* left, float* right, int numSamples, SlotRunner&& runSlot) noexcept;

    void processSamples (float* left, float* right, int numSamples) noexcept;

    // Whether the chain runs this slot now: on, holding a module, and
    // prepared for the type it holds.
    bool isSlotRunning (int slot) const noexcept;

    //==========================================================================
    // The module states, for the editor's meters and for tests.
    template <int Type>
    const FxModuleType<Type>& module (int slot) const noexcept
    {
        return std::get<Type> (states)[(size_t) clampSlot (slot)];
    }

    template <int Type>
    FxModuleType<Type>& module (int slot) noexcept
    {
        return std::get<Type> (states)[(size_t) clampSlot (slot)];
    }

    // The lowest slot index that is on with one of the given types, or -1;
    // the editor shows the meter of that slot's module.
    int firstSlotOnWithType (std::initializer_list<int> types) const noexcept;

    // Pure routing helpers, public so the order rules can be checked alone.
    static bool isPermutation (const int values[numFxRackSlots]) noexcept;
    static uint64_t packOrder (const int values[numFxRackSlots]) noexcept;

private:
    static int clampSlot (int slot) noexcept { return slot < 0 ? 0 : (slot >= numFxRackSlots ? numFxRackSlots - 1 : slot); }
    static bool isModuleType (int type) noexcept { return type >= 0 && type < numFxTypes && type != fxTypeEmpty; }

    FxModuleStates states;
};

//==============================================================================
template <typename SlotRunner>
void FxRack::processFrameWith (float& left, float& right, SlotRunner&& runSlot) noexcept
{
    if (! on)
        return;

    const float inL = left, inR = right;
    float serialL = inL, serialR = inR;
    float busL = 0.0f, busR = 0.0f;

    for (int position = 0; position < numFxRackSlots; ++position)
    {
        const int s = audioOrder[position];
        if (! isSlotRunning (s))
            continue;

        const auto& slot = slots[s];
        if (slot.parallel)
        {
            float pL = inL, pR = inR;
            runSlot (s, slot.type, pL, pR, slot.params);
            busL += pL;
            busR += pR;
        }
        else
        {
            runSlot (s, slot.type, serialL, serialR, slot.params);
        }
    }

    float outL = (serialL + busL) * outGain;
    float outR = (serialR + busR) * outGain;

    if (softClip)
    {
        float ovL = 0.0f, ovR = 0.0f;
        outL = fxRackSoftClip (outL, ovL);
        outR = fxRackSoftClip (outR, ovR);
        clipMeter += ((ovL > ovR ? ovL : ovR) - clipMeter) * 0.2f;
    }
    else
    {
        clipMeter *= 0.85f;
    }
    clipMeterDisplay.store (clipMeter, std::memory_order_relaxed);

    left = outL;
    right = outR;
}

template <typename SlotRunner>
void FxRack::processSamplesWith (float* left, float* right, int numSamples, SlotRunner&& runSlot) noexcept
{
    if (left == nullptr)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        float l = left[i];
        float r = right != nullptr ? right[i] : l;
        processFrameWith (l, r, runSlot);
        left[i] = l;
        if (right != nullptr)
            right[i] = r;
    }
}
