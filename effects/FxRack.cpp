#include "effects/FxRack.h"

#include "dsp/lanes/WideLanes.h"

namespace
{
// Per-type entry points, generated from the type list so that a family
// header specialising FxModuleOf is picked up without touching the rack.
using ProcessFn = void (*) (FxModuleStates&, int, float*, float*, int, const float*) noexcept;
using PrepareFn = void (*) (FxModuleStates&, int, double);
using ResetFn = void (*) (FxModuleStates&, int) noexcept;

template <int Type>
void processOf (FxModuleStates& states, int slot, float* left, float* right, int numFrames, const float* knobs) noexcept
{
    fxProcessFrames (std::get<Type> (states)[(size_t) slot], left, right, numFrames, knobs);
}

template <int Type>
void prepareOf (FxModuleStates& states, int slot, double rate)
{
    std::get<Type> (states)[(size_t) slot].prepare (rate);
}

template <int Type>
void resetOf (FxModuleStates& states, int slot) noexcept
{
    std::get<Type> (states)[(size_t) slot].reset();
}

struct DispatchTable
{
    ProcessFn process[numFxTypes];
    PrepareFn prepare[numFxTypes];
    ResetFn reset[numFxTypes];
};

template <int... Types>
constexpr DispatchTable makeDispatchTable (std::integer_sequence<int, Types...>)
{
    return { { &processOf<Types>... }, { &prepareOf<Types>... }, { &resetOf<Types>... } };
}

constexpr DispatchTable dispatch = makeDispatchTable (std::make_integer_sequence<int, numFxTypes>());

bool validSlot (int slot) noexcept { return slot >= 0 && slot < numFxRackSlots; }
} // namespace

FxRack::FxRack() = default;
FxRack::~FxRack() = default;

void FxRack::prepareSlotModule (int slot, int type, double rate)
{
    if (validSlot (slot) && isModuleType (type))
        dispatch.prepare[type](states[validBank (preparedBank)], slot, rate);
}

void FxRack::resetSlotModule (int slot, int type) noexcept
{
    resetInBank (preparedBank, slot, type);
}

void FxRack::resetInBank (int bank, int slot, int type) noexcept
{
    if (validSlot (slot) && isModuleType (type))
        dispatch.reset[type](states[validBank (bank)], slot);
}

void FxRack::startBank (int bank, double rate) noexcept
{
    bank = validBank (bank);
    bankRates[bank] = rate;
    for (auto& prepared : bankPrepared[bank])
        prepared = 0;
}

bool FxRack::isPreparedInBank (int bank, int slot, int type) const noexcept
{
    return validSlot (slot) && isModuleType (type) && (bankPrepared[validBank (bank)][slot] >> type & 1u) != 0;
}

void FxRack::prepareInBank (int bank, int slot, int type)
{
    if (! validSlot (slot) || ! isModuleType (type) || isPreparedInBank (bank, slot, type))
        return;

    bank = validBank (bank);
    dispatch.prepare[type](states[bank], slot, bankRates[bank]);
    dispatch.reset[type](states[bank], slot);
    bankPrepared[bank][slot] |= (uint64_t) 1 << type;
}

void FxRack::forgetBanks() noexcept
{
    for (int bank = 0; bank < numFxRackBanks; ++bank)
        startBank (bank, 0.0);
}

void FxRack::resetAllSlots() noexcept
{
    // Modules keep their long buffers in FxDelayBuffer, whose clear is
    // constant-time; nothing here touches sample memory itself, so this stays
    // cheap enough for the audio thread even at 8x.
    for (int slot = 0; slot < numFxRackSlots; ++slot)
    {
        if (preparedType[slot] >= 0 && preparedType[slot] != fxTypeEmpty)
            resetSlotModule (slot, preparedType[slot]);
        knobSmoothers[slot].snapNext(); // a cleared module starts at its knobs' values
    }
}

void FxRack::setSampleRate (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    for (auto& t : preparedType)
        t = -1;
}

bool FxRack::isPermutation (const int values[numFxRackSlots]) noexcept
{
    bool seen[numFxRackSlots] {};
    for (int i = 0; i < numFxRackSlots; ++i)
    {
        const int v = values[i];
        if (v < 0 || v >= numFxRackSlots || seen[v])
            return false;
        seen[v] = true;
    }
    return true;
}

uint64_t FxRack::packOrder (const int values[numFxRackSlots]) noexcept
{
    uint64_t packed = 0;
    for (int i = 0; i < numFxRackSlots; ++i)
        packed |= (uint64_t) (values[i] & 15) << (4 * i);
    return packed;
}

bool FxRack::setSlotOrder (const int newOrder[numFxRackSlots]) noexcept
{
    if (newOrder == nullptr || ! isPermutation (newOrder))
        return false;

    for (int i = 0; i < numFxRackSlots; ++i)
        order[i] = newOrder[i];

    // One store, so a pass sees either the old order or the new one.
    packedOrder.store (packOrder (newOrder), std::memory_order_release);
    return true;
}

void FxRack::unpackOrder() noexcept
{
    const uint64_t packed = packedOrder.load (std::memory_order_acquire);
    for (int i = 0; i < numFxRackSlots; ++i)
        audioOrder[i] = (int) ((packed >> (4 * i)) & 15u);
}

bool FxRack::isSlotRunning (int slot) const noexcept
{
    if (! validSlot (slot))
        return false;
    const auto& s = slots[slot];
    return s.on && isModuleType (s.type) && preparedType[slot] == s.type;
}

namespace
{
// The rack's own slot runner: the module of the slot's type in one bank. The
// chain has already checked that the slot holds a prepared module.
struct ModuleRunner
{
    FxModuleStates& states;

    void operator() (int slot, int type, float* left, float* right, int numFrames, const float* knobs) const noexcept
    {
        dispatch.process[type](states, slot, left, right, numFrames, knobs);
    }
};
} // namespace

void FxRack::processSamples (float* left, float* right, int numSamples) noexcept
{
    processSamplesWith (left, right, numSamples, ModuleRunner { states[validBank (preparedBank)] });
    publishSlotMeters (directView);
}

void FxRack::publishSlotMeters (const FxChainView& view) noexcept
{
    if (! on)
    {
        clearSlotMeters();
        return;
    }

    const auto& bank = states[validBank (view.bank)];
    for (int s = 0; s < numFxRackSlots; ++s)
    {
        float value = 0.0f;
        switch (view.fades[s].audible)
        {
            case 0: value = std::get<0> (bank)[(size_t) s].meterDisplay; break;
            case 1: value = std::get<1> (bank)[(size_t) s].gainReductionDisplay; break;
            case 43: value = std::get<43> (bank)[(size_t) s].gainReductionDisplay; break;
            case 44: value = std::get<44> (bank)[(size_t) s].gainReductionDisplay; break;
            default: break;
        }
        slotMeters[s].store (std::isfinite (value) ? value : 0.0f, std::memory_order_relaxed);
    }
}

void FxRack::clearSlotMeters() noexcept
{
    for (auto& meter : slotMeters)
        meter.store (0.0f, std::memory_order_relaxed);
}

void FxRack::processSamplesIn (FxChainView& view, float* left, float* right, int numSamples) noexcept
{
    auto& bank = states[validBank (view.bank)];
    // A module that fades in starts from silence, whatever it played before.
    processSamplesInWith (view, left, right, numSamples, ModuleRunner { bank },
                          [&bank] (int slot, int type) noexcept { dispatch.reset[type](bank, slot); });

    // The view the editor hears is the one that leads; a bank being let go of
    // keeps its meters to itself.
    if (left != nullptr && &view != &outgoing)
        publishSlotMeters (view);
}

void FxRack::finishChunk (float* left, float* right, int numFrames) noexcept
{
    auto& c = chunk;
    // The settings and the meter in locals: the stores to left and right
    // could otherwise be taken to change them, and each frame would read
    // them (and write the meter) again.
    const float gain = outGain;
    const bool clip = softClip;
    float meter = clipMeter;
    const auto finishFrame = [&] (int i) noexcept {
        float outL = (c.serialL[i] + c.busL[i]) * gain;
        float outR = (c.serialR[i] + c.busR[i]) * gain;

        if (clip)
        {
            float ovL = 0.0f, ovR = 0.0f;
            outL = fxRackSoftClip (outL, ovL);
            outR = fxRackSoftClip (outR, ovR);
            meter += ((ovL > ovR ? ovL : ovR) - meter) * 0.2f;
        }
        else
        {
            meter *= 0.85f;
        }

        left[i] = outL;
        if (right != nullptr)
            right[i] = outR;
    };

    // Four frames at a time where none of them passes the knee (or with the
    // limiter off): the limiter then gives them as they are, and the meter
    // only falls, step by step as each frame would take it.
    using namespace lanes;
    const F4 outGains = splat (gain), knee = splat (fxRackSoftClipKnee);
    int i = 0;

    // The usual case first: both channels, the limiter on and its meter at
    // rest, where a group under the knee leaves the meter at +0 and only
    // stores. The first group that reaches the knee goes on below.
    if (clip && right != nullptr && meter == 0.0f)
    {
        for (; i + 4 <= numFrames; i += 4)
        {
            const F4 outL = (load (c.serialL + i) + load (c.busL + i)) * outGains;
            const F4 outR = (load (c.serialR + i) + load (c.busR + i)) * outGains;
            if (any ((abs (outL) > knee) | (abs (outR) > knee)))
                break;
            store (outL, left + i);
            store (outR, right + i);
            meter = 0.0f; // each step would leave +0
        }
    }

    for (; i + 4 <= numFrames; i += 4)
    {
        const F4 outL = (load (c.serialL + i) + load (c.busL + i)) * outGains;
        const F4 outR = (load (c.serialR + i) + load (c.busR + i)) * outGains;
        if (clip && any ((abs (outL) > knee) | (abs (outR) > knee)))
        {
            for (int k = i; k < i + 4; ++k)
                finishFrame (k);
            continue;
        }

        store (outL, left + i);
        if (right != nullptr)
            store (outR, right + i);
        if (! clip)
            for (int k = 0; k < 4; ++k)
                meter *= 0.85f;
        else if (meter == 0.0f)
            meter = 0.0f; // each step would leave +0
        else
            for (int k = 0; k < 4; ++k)
                meter += (0.0f - meter) * 0.2f;
    }
    for (; i < numFrames; ++i)
        finishFrame (i);
    clipMeter = meter;
    clipMeterDisplay.store (meter, std::memory_order_relaxed);
}

void FxRack::snapView (FxChainView& view) noexcept
{
    for (int s = 0; s < numFxRackSlots; ++s)
    {
        const int type = runningType (s, view.types[s]);
        view.fades[s] = { type, type >= 0 ? 1.0f : 0.0f };
    }
}

void FxRack::restartView (FxChainView& view) noexcept
{
    snapView (view);
    for (int s = 0; s < numFxRackSlots; ++s)
    {
        if (view.fades[s].audible >= 0)
            resetInBank (view.bank, s, view.fades[s].audible);
        knobSmoothers[s].snapNext(); // a cleared module starts at its knobs' values
    }
}

int FxRack::firstSlotOnWithType (std::initializer_list<int> types) const noexcept
{
    for (int slot = 0; slot < numFxRackSlots; ++slot)
    {
        if (! slots[slot].on)
            continue;
        for (int t : types)
            if (slots[slot].type == t)
                return slot;
    }
    return -1;
}
