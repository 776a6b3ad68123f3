#pragma once

#include "engine/ParameterCache.h"
#include "dsp/settings/SettingsConversions.h"

namespace conv = SettingsConversions;

// Reads one parameter's raw cell once and stores it converted. A parameter
// missing from the cache, or holding something that is not a number, leaves
// its field as it was. IDs are string literals (the memo compares addresses).
struct ParameterReader
{
    ParameterReadMemo& cells;

    bool raw (const char* id, float& value) const noexcept
    {
        return cells.value (id, value);
    }

    // The same rule for a cell fetched once beforehand.
    static bool raw (const std::atomic<float>* cell, float& value) noexcept
    {
        if (cell == nullptr)
            return false;
        const float v = cell->load (std::memory_order_relaxed);
        if (! (v == v))
            return false;
        value = v;
        return true;
    }

    // A cell fetched beforehand, converted; fallback when the cell is missing
    // or holds something that is not a number.
    template <typename Field, typename Conversion>
    static Field convertOr (const std::atomic<float>* cell, Field fallback, Conversion&& conversion) noexcept
    {
        float v;
        return raw (cell, v) ? (Field) conversion (v) : fallback;
    }

    // The same, read among the block's reads (so that it can be held).
    template <typename Field, typename Conversion>
    Field cellOr (const std::atomic<float>* cell, Field fallback, Conversion&& conversion) const noexcept
    {
        float v;
        return cells.value (cell, v) ? (Field) conversion (v) : fallback;
    }

    void asIs (const char* id, float& field) const noexcept
    {
        float v;
        if (raw (id, v))
            field = v;
    }

    void flag (const char* id, bool& field) const noexcept
    {
        float v;
        if (raw (id, v))
            field = conv::flag (v);
    }

    void notFlag (const char* id, bool& field) const noexcept
    {
        float v;
        if (raw (id, v))
            field = conv::notFlag (v);
    }

    void index (const char* id, int& field) const noexcept
    {
        float v;
        if (raw (id, v))
            field = conv::index (v);
    }

    template <typename Field, typename Conversion>
    void convert (const char* id, Field& field, Conversion&& conversion) const noexcept
    {
        float v;
        if (raw (id, v))
            field = conversion (v);
    }

    // One envelope time in seconds, recomputed only when its knob moved.
    template <typename Curve>
    void envelopeTime (const char* id, float& field, float& cached, Curve&& curve) const noexcept
    {
        float v;
        if (raw (id, v) && conv::takeIfChanged (v, cached))
            field = curve (v);
    }

    // The route and the LFO enable it implies.
    void lfoRoute (const char* id, int& route, bool& enabled) const noexcept
    {
        float v;
        if (raw (id, v))
        {
            route = conv::lfoRoute (v);
            enabled = conv::lfoRouteEnabled (route);
        }
    }
};
