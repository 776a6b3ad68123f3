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

// The audio thread's reads by ID, remembered in the order they come. Every
// block reads the same IDs in the same order, so from the second block on a
// read costs one pointer comparison and no hashing or string compares, and
// the cells it needs sit in one small array rather than spread over the
// table. A read whose ID differs from the one remembered at its place is
// looked up again and remembered instead, so a changed order stays correct.
//
// IDs are compared by address: they must be string literals (or otherwise
// outlive the engine), never text built on the fly.
class ParameterReadMemo
{
public:
    static constexpr int capacity = 512;

    explicit ParameterReadMemo (const ParameterCache& source) noexcept : cache (source) {}

    // The first read of a block starts over from the first place.
    void rewind() noexcept { next = 0; }

    // The same as ParameterCache::find.
    std::atomic<float>* find (const char* id) noexcept
    {
        if (next >= capacity)
            return cache.find (id);
        auto& entry = entries[(size_t) next++];
        if (entry.id != id)
        {
            entry.id = id;
            entry.cell = cache.find (id);
        }
        return entry.cell;
    }

    // The same as ParameterCache::read.
    float read (const char* id, float fallback) noexcept
    {
        const auto* cell = find (id);
        const float v = cell != nullptr ? cell->load (std::memory_order_relaxed) : fallback;
        return v == v ? v : fallback;
    }

private:
    struct Entry
    {
        const char* id = nullptr;
        std::atomic<float>* cell = nullptr;
    };

    const ParameterCache& cache;
    std::array<Entry, capacity> entries {};
    int next = 0;
};
