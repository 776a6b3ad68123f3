#pragma once

#include <JuceHeader.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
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
// The memo also remembers the value each place read, so that the engine can
// go on hearing one sound while the parameters already hold another: keep()
// makes the values read since the last keep the ones that a hold gives, and
// while hold (true) is in force every read at a place whose key is the one
// kept there gives the kept value instead of the cell's. A place beyond the
// memo, or one whose key changed since the keep, always reads the cell.
//
// IDs are compared by address: they must be string literals (or otherwise
// outlive the engine), never text built on the fly. A cell fetched
// beforehand is its own key.
class ParameterReadMemo
{
public:
    static constexpr int capacity = 512;

    explicit ParameterReadMemo (const ParameterCache& source) noexcept : cache (source) {}

    // The first read of a block starts over from the first place.
    void rewind() noexcept
    {
        noteUsed();
        next = 0;
    }

    // Where the next read goes; reading again from an earlier place repeats
    // the reads made since.
    int position() const noexcept { return next; }
    void rewindTo (int place) noexcept
    {
        noteUsed();
        next = place < 0 ? 0 : (place < next ? place : next);
    }

    void hold (bool on) noexcept { holding = on; }
    bool isHolding() const noexcept { return holding; }

    // The values read since the last keep (or, where a place was not read
    // since, the value it read before) become the ones a hold gives.
    // Nearly every block keeps: the places' fields lie in arrays of their
    // own, so that a keep is two block copies.
    void keep() noexcept
    {
        noteUsed();
        std::copy (keys.begin(), keys.begin() + used, keptKeys.begin());
        std::copy (latest.begin(), latest.begin() + used, kept.begin());
    }

    // Nothing is kept any more: until the next keep, a hold reads the cells.
    void forgetKept() noexcept { keptKeys.fill (nullptr); }

    // The same as ParameterCache::find (the value is neither read nor kept).
    std::atomic<float>* find (const char* id) noexcept
    {
        if (next >= capacity)
            return cache.find (id);
        const int at = next++;
        if (keys[(size_t) at] != id)
        {
            keys[(size_t) at] = id;
            cells[(size_t) at] = cache.find (id);
        }
        return const_cast<std::atomic<float>*> (cells[(size_t) at]);
    }

    // The parameter's value, or false (leaving value as it was) when it is
    // not in the table or holds something that is not a number.
    bool value (const char* id, float& value) noexcept
    {
        return take (id, [this, id] { return cache.find (id); }, value);
    }

    // The same for a cell fetched beforehand (or any float the audio thread
    // reads once per block and may have to hold); null is a missing cell.
    bool value (const std::atomic<float>* cell, float& value) noexcept
    {
        return take (cell, [cell] { return cell; }, value);
    }

    // The same as ParameterCache::read.
    float read (const char* id, float fallback) noexcept
    {
        float v = fallback;
        return value (id, v) ? v : fallback;
    }

private:
    // The places read so far reach as far as next ever has; next moves back
    // only in a rewind, so it is noted there and before a keep copies them.
    void noteUsed() noexcept { used = next > used ? next : used; }

    template <typename Resolve>
    bool take (const void* key, Resolve&& resolve, float& value) noexcept
    {
        float v;
        if (next >= capacity)
        {
            const std::atomic<float>* cell = resolve();
            v = cell != nullptr ? cell->load (std::memory_order_relaxed) : nothing();
        }
        else
        {
            const auto at = (size_t) next++;
            if (keys[at] != key)
            {
                keys[at] = key;
                cells[at] = resolve();
            }

            if (holding && key != nullptr && keptKeys[at] == key)
                v = kept[at];
            else
                v = cells[at] != nullptr ? cells[at]->load (std::memory_order_relaxed) : nothing();
            latest[at] = v;
        }

        if (! (v == v))
            return false;
        value = v;
        return true;
    }

    static float nothing() noexcept { return std::numeric_limits<float>::quiet_NaN(); }

    const ParameterCache& cache;
    // Each place's key and cell, what it read last (NaN: nothing usable),
    // and the key whose value was kept there with that value.
    std::array<const void*, capacity> keys {};
    std::array<const std::atomic<float>*, capacity> cells {};
    std::array<float, capacity> latest {};
    std::array<const void*, capacity> keptKeys {};
    std::array<float, capacity> kept {};
    int next = 0;
    int used = 0; // places read since construction
    bool holding = false;
};
