#pragma once

#include "dsp/core/RationalTanh.h"
#include "dsp/settings/SettingsConversions.h"
#include "effects/FxKnobSmoother.h"
#include "effects/FxModule.h"
#include "effects/FxTypes.h"
#include "effects/modules/AllModules.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <type_traits>
#include <utility>

// The six-slot modular effects stage that follows the delay and the plate
// reverb. Every module type keeps six states (one per slot) in each of two
// banks inside the rack from construction on, so choosing another module
// never allocates on the audio thread; buffers are sized only on the thread
// that prepares the rack, and only in states the audio thread does not play.
// A new module joins the bank the audio thread plays; a new rack rate (another
// oversampling factor) is prepared in the other bank while the first one keeps
// sounding, and the audio thread crossfades from one to the other.

constexpr int numFxRackSlots = 6;
constexpr int numFxKnobs = 5;
constexpr int numFxRackBanks = 2;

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

namespace fxrack_detail
{
template <typename Module, typename = void>
struct SwitchKnobsOf
{
    static constexpr unsigned value = 0;
};

template <typename Module>
struct SwitchKnobsOf<Module, std::void_t<decltype (Module::switchKnobs)>>
{
    static constexpr unsigned value = Module::switchKnobs;
};

template <int... Types>
constexpr std::array<unsigned, numFxTypes> switchKnobTable (std::integer_sequence<int, Types...>)
{
    return { SwitchKnobsOf<FxModuleType<Types>>::value... };
}
} // namespace fxrack_detail

// Per module type, the knobs that act as switches (bit k for knob k).
inline constexpr std::array<unsigned, numFxTypes> fxSwitchKnobs =
    fxrack_detail::switchKnobTable (std::make_integer_sequence<int, numFxTypes>());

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

// How one slot of a playing chain moves between modules. A slot that stops
// running (switched off, given another type, waiting for its new module)
// fades the module it played out; a module that starts running fades in from
// a cleared state. With a step of 1 every change takes effect at once.
struct FxSlotFade
{
    int audible = -1;   // the module type heard now; -1 none
    float gain = 0.0f;  // 0..1
};

// What one chain pass plays: a bank of module states at one rack rate, each
// slot's handed-over module type and each slot's fade.
struct FxChainView
{
    int bank = 0;
    int oversampling = 0; // 0 off, 1 2x, 2 4x, 3 8x
    int types[numFxRackSlots] { -1, -1, -1, -1, -1, -1 };
    FxSlotFade fades[numFxRackSlots];
    float fadeStep = 1.0f; // gain change per frame at the rack rate
    double rate = 0.0;     // the rack rate; not positive: the rack's sampleRate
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
constexpr float fxRackSoftClipKnee = 0.95f;

inline float fxRackSoftClip (float x, float& overshoot) noexcept
{
    constexpr float knee = fxRackSoftClipKnee;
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

    // Each slot's own meter for the editor, published by the audio thread
    // after every pass: a tape module's output level, a compressor's gain
    // reduction in dB, 0 for any other module or a silent slot. One value per
    // slot, so two compressors each show their own.
    std::atomic<float> slotMeters[numFxRackSlots] {};
    float slotMeter (int slot) const noexcept
    {
        return slot >= 0 && slot < numFxRackSlots ? slotMeters[slot].load (std::memory_order_relaxed) : 0.0f;
    }
    // Every slot's meter at rest (the rack switched off or sleeping).
    void clearSlotMeters() noexcept;

    // What the preparing thread last made ready: the bank, its rack rate (host
    // rate times the oversampling factor) and each slot's module type.
    double sampleRate = 44100.0;
    int preparedType[numFxRackSlots] { -1, -1, -1, -1, -1, -1 };
    int preparedBank = 0;
    FxRackSlot slots[numFxRackSlots];

    int order[numFxRackSlots] { 0, 1, 2, 3, 4, 5 };      // slot index at each chain position
    int audioOrder[numFxRackSlots] { 0, 1, 2, 3, 4, 5 }; // the audio thread's copy
    std::atomic<uint64_t> packedOrder { 0x543210u };     // order entry i in bits 4i..4i+3

    //==========================================================================
    // Preparing thread, on a state of the prepared bank that the audio thread
    // does not play: sizes its buffers for `rate` (with prepareInBank the only
    // place the rack allocates) and clears it.
    void prepareSlotModule (int slot, int type, double rate);

    // Clears the state without freeing or resizing anything.
    void resetSlotModule (int slot, int type) noexcept;

    // resetSlotModule of every slot prepared for a module.
    void resetAllSlots() noexcept;

    // A new rack rate (44100 when not positive); every slot becomes unprepared.
    void setSampleRate (double rate) noexcept;

    // The banks' records: each bank holds states prepared at its own rate.
    // startBank gives a bank a new rate with nothing prepared in it;
    // prepareInBank sizes and clears a state unless it was prepared at the
    // bank's rate already; forgetBanks leaves both banks without a rate.
    void startBank (int bank, double rate) noexcept;
    void prepareInBank (int bank, int slot, int type);
    void resetInBank (int bank, int slot, int type) noexcept;
    bool isPreparedInBank (int bank, int slot, int type) const noexcept;
    double bankRate (int bank) const noexcept { return bankRates[validBank (bank)]; }
    void forgetBanks() noexcept;

    // Takes the order only when it is a permutation of 0..5; the audio thread
    // sees it at its next pass. Returns whether it was taken.
    bool setSlotOrder (const int newOrder[numFxRackSlots]) noexcept;

    // Audio thread, once per pass: copies the published order into audioOrder.
    void unpackOrder() noexcept;

    //==========================================================================
    // The chain of a view: parallel slots take the rack input, serial slots
    // run in chain order, and their sum passes the output gain and the soft
    // clip. A slot runs while it is on and holds the module type the view was
    // handed for it; its fade blends the module in and out. The chain runs a
    // slot at a time over a stretch of frames, and each slot's module in runs
    // of frames over which none of its knobs steps.
    // `runSlot (slot, type, left, right, count, knobs)` processes `count`
    // frames of one slot in place (knob values on 0..10, as the slot's knob
    // smoother hands them on); a runner may also take one frame at a time,
    // as `runSlot (slot, type, left, right, knobs)` with float references.
    // `startSlot (slot, type)` is told when a module starts fading in.
    // Only a view that leads the knobs moves the smoothers (one view a pass;
    // the bank a crossfade lets go of reads them as they stand).
    template <typename SlotRunner, typename SlotStarter>
    void processFrameIn (FxChainView& view, float& left, float& right, SlotRunner&& runSlot,
                         SlotStarter&& startSlot, bool leadsKnobs = true) noexcept;

    // The chain as prepared (preparedType), every change at once.
    template <typename SlotRunner>
    void processFrameWith (float& left, float& right, SlotRunner&& runSlot) noexcept;

    // Runs the chain over `numSamples` frames at the rack rate in place.
    // Without a right channel both inputs see the left one and only the left
    // result is written.
    template <typename SlotRunner>
    void processSamplesWith (float* left, float* right, int numSamples, SlotRunner&& runSlot) noexcept;

    // A view's chain over `numSamples` frames: the live view moves the knob
    // smoothers (retargeting them first), the outgoing one only reads them.
    template <typename SlotRunner, typename SlotStarter>
    void processSamplesInWith (FxChainView& view, float* left, float* right, int numSamples, SlotRunner&& runSlot,
                               SlotStarter&& startSlot) noexcept;

    // The same with the rack's own modules: of the prepared bank, or of a
    // view's bank, clearing each module as it starts to fade in.
    void processSamples (float* left, float* right, int numSamples) noexcept;
    void processSamplesIn (FxChainView& view, float* left, float* right, int numSamples) noexcept;

    // Whether the prepared chain runs this slot now: on, holding a module,
    // and prepared for the type it holds.
    bool isSlotRunning (int slot) const noexcept;

    //==========================================================================
    // The audio thread's side: the view it plays, and the view it still plays
    // while crossfading to another bank (crossfadeRemaining of
    // crossfadeLength host samples left).
    FxChainView live;
    FxChainView outgoing;
    bool hasLive = false;
    int crossfadeLength = 0;
    int crossfadeRemaining = 0;
    std::atomic<int> liveBank { 0 }; // for the editor's meters

    // Every slot of the view at its settled state: full gain for the modules
    // that run, nothing for the rest.
    void snapView (FxChainView& view) noexcept;
    // snapView, then every module the view plays is cleared and every slot's
    // knobs take their values at once.
    void restartView (FxChainView& view) noexcept;
    bool isCrossfading() const noexcept { return crossfadeRemaining > 0; }

    //==========================================================================
    // The module states of the prepared bank, for tests, and of the bank the
    // audio thread plays, for the editor's meters.
    template <int Type>
    const FxModuleType<Type>& module (int slot) const noexcept
    {
        return std::get<Type> (states[validBank (preparedBank)])[(size_t) clampSlot (slot)];
    }

    template <int Type>
    FxModuleType<Type>& module (int slot) noexcept
    {
        return std::get<Type> (states[validBank (preparedBank)])[(size_t) clampSlot (slot)];
    }

    template <int Type>
    const FxModuleType<Type>& heardModule (int slot) const noexcept
    {
        return std::get<Type> (states[validBank (liveBank.load (std::memory_order_relaxed))])[(size_t) clampSlot (slot)];
    }

    // The lowest slot index that is on with one of the given types, or -1;
    // the editor shows the meter of that slot's module.
    int firstSlotOnWithType (std::initializer_list<int> types) const noexcept;

    // Pure routing helpers, public so the order rules can be checked alone.
    static bool isPermutation (const int values[numFxRackSlots]) noexcept;
    static uint64_t packOrder (const int values[numFxRackSlots]) noexcept;

private:
    static int clampSlot (int slot) noexcept { return slot < 0 ? 0 : (slot >= numFxRackSlots ? numFxRackSlots - 1 : slot); }
    static int validBank (int bank) noexcept { return bank == 1 ? 1 : 0; }
    static bool isModuleType (int type) noexcept { return type >= 0 && type < numFxTypes && type != fxTypeEmpty; }

    // The type a slot plays in a chain handed `handedType` for it, or -1.
    int runningType (int slot, int handedType) const noexcept
    {
        const auto& s = slots[slot];
        return (s.on && isModuleType (s.type) && s.type == handedType) ? s.type : -1;
    }

    // One frame's step of a slot's fade towards playing `want` (-1 nothing);
    // returns the gain of the module then audible (fade.audible).
    template <typename Starter>
    static float advanceFade (FxSlotFade& fade, int want, float step, Starter&& start) noexcept;

    double rateOf (const FxChainView& view) const noexcept { return view.rate > 0.0 ? view.rate : sampleRate; }

    // Copies the meters of the modules a view plays into slotMeters.
    void publishSlotMeters (const FxChainView& view) noexcept;

    // Hands every slot's knob values to its smoother, once per pass, for the
    // module the view plays in it. Knobs belong to the slot, so one smoother
    // serves both banks.
    void retargetKnobs (const FxChainView& view) noexcept;
    // A module that starts in a slot takes the slot's knob values at once
    // rather than gliding from what the module before it heard.
    void snapKnobs (int slot, int type, double rate) noexcept;

    // Frames of a view in place; without a right channel both inputs see the
    // left one and only the left result is written.
    template <typename SlotRunner, typename SlotStarter>
    void processFrames (FxChainView& view, float* left, float* right, int numSamples, SlotRunner&& runSlot,
                        SlotStarter&& startSlot, bool leadsKnobs) noexcept;

    // Up to chunkFrames of them, a slot at a time.
    template <typename SlotRunner, typename SlotStarter>
    void processChunk (FxChainView& view, float* left, float* right, int numFrames, SlotRunner& runSlot,
                       SlotStarter& startSlot, bool leadsKnobs) noexcept;

    // The chunk's serial and bus signals summed, at the output gain and
    // through the limiter (when on), into left and right (when not null).
    void finishChunk (float* left, float* right, int numFrames) noexcept;

    // Frames [from, from + count) of one slot's module at a fixed gain, from
    // the chunk's serial signal (in place) or its input (onto the bus).
    template <typename SlotRunner>
    void playSlot (int slot, int type, int from, int count, float gain, SlotRunner& runSlot, bool leadsKnobs) noexcept;

    // A runner that takes runs of frames is handed the run; one that takes a
    // frame at a time, each frame of it.
    template <typename SlotRunner>
    static void runSlotFrames (SlotRunner& runSlot, int slot, int type, float* left, float* right, int count,
                               const float* knobs) noexcept
    {
        if constexpr (std::is_invocable_v<SlotRunner&, int, int, float*, float*, int, const float*>)
            runSlot (slot, type, left, right, count, knobs);
        else
            for (int i = 0; i < count; ++i)
                runSlot (slot, type, left[i], right[i], knobs);
    }

    // A slot whose fade has reached what the view wants: its gain stays as it
    // is (full for a module, nothing for none) for the rest of the pass.
    static bool fadeSettled (const FxSlotFade& fade, int want) noexcept
    {
        return fade.audible == want && (want < 0 || fade.gain >= 1.0f);
    }

    // The prepared chain as a view that changes at once, its knobs retargeted.
    void startDirectPass() noexcept
    {
        directView.bank = preparedBank;
        for (int n = 0; n < numFxRackSlots; ++n)
            directView.types[n] = preparedType[n];
        directView.fadeStep = 1.0f;
        directView.rate = sampleRate;
        retargetKnobs (directView);
    }

    FxModuleStates states[numFxRackBanks];
    double bankRates[numFxRackBanks] { 0.0, 0.0 };
    uint64_t bankPrepared[numFxRackBanks][numFxRackSlots] {}; // bit t: type t prepared at the bank's rate
    FxChainView directView;
    FxKnobSmoother knobSmoothers[numFxRackSlots];

    // The audio thread's working signals for one chunk of a pass.
    static constexpr int chunkFrames = 256;
    struct ChunkSignals
    {
        float inL[chunkFrames], inR[chunkFrames];         // the rack input
        float serialL[chunkFrames], serialR[chunkFrames]; // the serial chain so far
        float busL[chunkFrames], busR[chunkFrames];       // the parallel slots' sum
        float slotL[chunkFrames], slotR[chunkFrames];     // a parallel slot's output
        float dryL[chunkFrames], dryR[chunkFrames];       // a fading serial slot's input
    };
    ChunkSignals chunk;
};

inline void FxRack::snapKnobs (int slot, int type, double rate) noexcept
{
    auto& knobs = knobSmoothers[slot];
    knobs.snapNext();
    knobs.retarget (slots[slot].params, type, isModuleType (type) ? fxSwitchKnobs[(size_t) type] : 0u, rate);
}

inline void FxRack::retargetKnobs (const FxChainView& view) noexcept
{
    const double rate = rateOf (view);
    for (int s = 0; s < numFxRackSlots; ++s)
    {
        const int type = view.fades[s].audible;
        knobSmoothers[s].retarget (slots[s].params, type, isModuleType (type) ? fxSwitchKnobs[(size_t) type] : 0u, rate);
    }
}

//==============================================================================
template <typename Starter>
float FxRack::advanceFade (FxSlotFade& fade, int want, float step, Starter&& start) noexcept
{
    if (fade.audible != want)
    {
        // The module heard so far goes first; the new one starts from silence.
        if (fade.audible >= 0)
        {
            fade.gain -= step;
            if (fade.gain > 0.0f)
                return fade.gain;
            fade.audible = -1;
            fade.gain = 0.0f;
        }
        if (want < 0)
            return 0.0f;
        fade.audible = want;
        fade.gain = 0.0f;
        start (want);
    }

    if (fade.audible < 0)
        return 0.0f;
    fade.gain = fade.gain + step < 1.0f ? fade.gain + step : 1.0f;
    return fade.gain;
}

template <typename SlotRunner, typename SlotStarter>
void FxRack::processFrameIn (FxChainView& view, float& left, float& right, SlotRunner&& runSlot,
                             SlotStarter&& startSlot, bool leadsKnobs) noexcept
{
    float l[1] { left }, r[1] { right };
    processFrames (view, l, r, 1, runSlot, startSlot, leadsKnobs);
    left = l[0];
    right = r[0];
}

template <typename SlotRunner>
void FxRack::processFrameWith (float& left, float& right, SlotRunner&& runSlot) noexcept
{
    startDirectPass();
    processFrameIn (directView, left, right, runSlot, [] (int, int) noexcept {});
}

template <typename SlotRunner>
void FxRack::processSamplesWith (float* left, float* right, int numSamples, SlotRunner&& runSlot) noexcept
{
    if (left == nullptr)
        return;

    startDirectPass();
    processFrames (directView, left, right, numSamples, runSlot, [] (int, int) noexcept {}, true);
}

template <typename SlotRunner, typename SlotStarter>
void FxRack::processSamplesInWith (FxChainView& view, float* left, float* right, int numSamples, SlotRunner&& runSlot,
                                  SlotStarter&& startSlot) noexcept
{
    if (left == nullptr)
        return;

    // The bank a crossfade lets go of plays the knobs as the live one moves them.
    const bool leadsKnobs = &view != &outgoing;
    if (leadsKnobs)
        retargetKnobs (view);
    processFrames (view, left, right, numSamples, runSlot, startSlot, leadsKnobs);
}

template <typename SlotRunner, typename SlotStarter>
void FxRack::processFrames (FxChainView& view, float* left, float* right, int numSamples, SlotRunner&& runSlot,
                            SlotStarter&& startSlot, bool leadsKnobs) noexcept
{
    if (! on)
        return;

    for (int start = 0; start < numSamples; start += chunkFrames)
        processChunk (view, left + start, right != nullptr ? right + start : nullptr,
                      std::min (chunkFrames, numSamples - start), runSlot, startSlot, leadsKnobs);
}

template <typename SlotRunner, typename SlotStarter>
void FxRack::processChunk (FxChainView& view, float* left, float* right, int numFrames, SlotRunner& runSlot,
                           SlotStarter& startSlot, bool leadsKnobs) noexcept
{
    auto& c = chunk;
    for (int i = 0; i < numFrames; ++i)
    {
        c.inL[i] = c.serialL[i] = left[i];
        c.inR[i] = c.serialR[i] = right != nullptr ? right[i] : left[i];
        c.busL[i] = c.busR[i] = 0.0f;
    }

    for (int position = 0; position < numFxRackSlots; ++position)
    {
        const int s = audioOrder[position];
        if (s < 0 || s >= numFxRackSlots)
            continue;

        auto& fade = view.fades[s];
        const int want = runningType (s, view.types[s]);
        const auto start = [&] (int type) {
            if (leadsKnobs)
                snapKnobs (s, type, rateOf (view));
            startSlot (s, type);
        };

        // While the slot's module fades in or out, a frame at a time; the
        // rest of the chunk at the gain the fade settled on.
        int i = 0;
        for (; i < numFrames && ! fadeSettled (fade, want); ++i)
        {
            const float gain = advanceFade (fade, want, view.fadeStep, start);
            if (gain > 0.0f)
                playSlot (s, fade.audible, i, 1, gain, runSlot, leadsKnobs);
        }
        if (i < numFrames && fade.audible >= 0)
            playSlot (s, fade.audible, i, numFrames - i, 1.0f, runSlot, leadsKnobs);
    }

    finishChunk (left, right, numFrames);
}

template <typename SlotRunner>
void FxRack::playSlot (int slot, int type, int from, int count, float gain, SlotRunner& runSlot,
                       bool leadsKnobs) noexcept
{
    auto& c = chunk;
    const bool parallel = slots[slot].parallel;
    float* const l = (parallel ? c.slotL : c.serialL) + from;
    float* const r = (parallel ? c.slotR : c.serialR) + from;
    if (parallel)
    {
        std::copy (c.inL + from, c.inL + from + count, l);
        std::copy (c.inR + from, c.inR + from + count, r);
    }
    else if (gain < 1.0f)
    {
        std::copy (l, l + count, c.dryL + from);
        std::copy (r, r + count, c.dryR + from);
    }

    const auto run = [&runSlot, slot, type] (float* runL, float* runR, int frames, const float* values) {
        runSlotFrames (runSlot, slot, type, runL, runR, frames, values);
    };
    auto& knobs = knobSmoothers[slot];
    leadsKnobs ? knobs.run (l, r, count, run) : knobs.follow (l, r, count, run);

    if (parallel)
    {
        for (int i = 0; i < count; ++i)
        {
            c.busL[from + i] += gain * l[i];
            c.busR[from + i] += gain * r[i];
        }
    }
    else if (gain < 1.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            l[i] = c.dryL[from + i] + gain * (l[i] - c.dryL[from + i]);
            r[i] = c.dryR[from + i] + gain * (r[i] - c.dryR[from + i]);
        }
    }
}
