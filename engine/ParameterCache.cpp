/*
 * Fills and searches a fixed hash table from parameter ID to raw value cell. Both insertion and
 * lookup start at the ID's home slot and step forward, wrapping at the end, so they follow the
 * same path.
 */
#include "engine/ParameterCache.h"

#include <cstring>

void ParameterCache::rebuild (juce::AudioProcessorValueTreeState& tree)
{
    for (auto& s : slots)
    {
        // Old entries must go first, since leftovers would lengthen probe runs and keep stale
        // cells reachable.
        s.key.clear();
        s.value = nullptr;
    }

    for (auto* parameter : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto id = ranged->getParameterID();
        if (auto* cell = tree.getRawParameterValue (id))
            insert (id.toStdString(), cell);
    }
}

void ParameterCache::insert (const std::string& id, std::atomic<float>* cell)
{
    auto index = (uint32_t) homeSlot (id.c_str());

    for (int probe = 0; probe < numSlots; ++probe)
    {
        auto& s = slots[index];
        // A repeated ID overwrites its cell instead of taking a second slot.
        if (s.value == nullptr || s.key == id)
        {
            s.key = id;
            s.value = cell;
            return;
        }
        index = (index + 1) & slotMask;
    }
}

std::atomic<float>* ParameterCache::find (const char* id) const noexcept
{
    if (id == nullptr)
        return nullptr;

    auto index = (uint32_t) homeSlot (id);

    for (int probe = 0; probe < numSlots; ++probe)
    {
        const auto& s = slots[index];
        // Entries are never removed singly, so an empty slot proves the ID is absent.
        if (s.value == nullptr)
            return nullptr;
        if (std::strcmp (s.key.c_str(), id) == 0)
            return s.value;
        index = (index + 1) & slotMask;
    }

    return nullptr;
}
