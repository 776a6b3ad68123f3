#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

// The engine's read path to parameter values: ID -> the parameter tree's raw
// value cell, in a fixed open-addressing table filled once at construction.
// Lookups take plain C strings and never allocate, so the audio thread can
// pass string literals directly.

struct ParameterCacheSlot
{
    std::string key;
    std::atomic<float>* value = nullptr; // occupied exactly when not null
};

class ParameterCache
{
public:
    static constexpr int numSlots = 2048;
    static constexpr uint32_t slotMask = numSlots - 1;

    // 32-bit FNV-1a over the bytes of the ID.
    static constexpr uint32_t hash (const char* id) noexcept
    {
        uint32_t h = 2166136261u;
        for (; *id != 0; ++id)
            h = (h ^ (uint8_t) *id) * 16777619u;
        return h;
    }

    static constexpr int homeSlot (const char* id) noexcept { return (int) (hash (id) & slotMask); }

    // Refills the whole table from the tree's processor's parameters, in host order.
    void rebuild (juce::AudioProcessorValueTreeState& tree);

    // The raw value cell of the parameter, or nullptr.
    std::atomic<float>* find (const char* id) const noexcept;

    // Current value of the parameter, or fallback when it is not in the table
    // or holds something that is not a number (a host can send one).
    float read (const char* id, float fallback) const noexcept
    {
        const auto* cell = find (id);
        const float v = cell != nullptr ? cell->load (std::memory_order_relaxed) : fallback;
        return v == v ? v : fallback;
    }

    const ParameterCacheSlot& slot (int index) const noexcept { return slots[(size_t) (index & (int) slotMask)]; }

private:
    void insert (const std::string& id, std::atomic<float>* cell);

    std::array<ParameterCacheSlot, numSlots> slots;
};
