#pragma once

// A voice alone's envelopes, a span at a time (for LoneVoiceControl.h). An
// envelope keeps to one stage for most of its life, so the ticks that stay
// in a stage go by that stage's step alone, in a loop whose fields stay in
// registers; a tick that ends a stage, leaves the level as it was or meets a
// level that is not a number goes through Adsr::tick itself. Either way each
// tick is Adsr::tick's operations in Adsr::tick's order.
//
// In an unnamed namespace, as the code that includes it: each kernel's
// translation unit keeps its own copy, built for its own processor.

#include "dsp/core/Adsr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
namespace loneenvelope
{
// From sample j, the ticks of the envelope's present stage for as long as
// each moves the level and none would end the stage; out[k] gets the level
// after tick k, clamped as Adsr::tick gives it. Gives the first sample it
// left to Adsr::tick (n: none).
inline int runStage (Adsr& env, int j, int n, float* out) noexcept
{
    float l = env.level;
    const auto put = [out] (int at, float x) { out[at] = std::clamp (x, 0.0f, 1.0f); };
    if (env.gateMode)
    {
        const float gc = env.gateCoefficient;
        if (env.stage == Adsr::sustainStage)
        {
            for (; j < n; ++j)
            {
                const float next = l + (1.0f - l) * gc;
                if (next == l || next != next)
                    break;
                l = next;
                put (j, l);
            }
        }
        else if (env.stage == Adsr::releaseStage)
        {
            for (; j < n; ++j)
            {
                const float next = l + (0.0f - l) * gc;
                if (next <= 0.0001f || next == l || next != next)
                    break;
                l = next;
                put (j, l);
            }
        }
    }
    else if (env.stage == Adsr::decayStage)
    {
        const float sustain = env.sustain, dc = env.decayCoefficient;
        const float m = env.decay < 0.35f ? 0.85f : 0.35f;
        for (; j < n; ++j)
        {
            const float d = l - sustain;
            const float next = l - d * dc * (d * m + 1.0f);
            if (std::abs (next - sustain) < 0.0002f || next == l || next != next)
                break;
            l = next;
            put (j, l);
        }
    }
    else if (env.stage == Adsr::releaseStage)
    {
        const float rc = env.releaseCoefficient;
        for (; j < n; ++j)
        {
            const float top = std::min (l, 1.0f);
            const float next = top + (-0.015f - top) * rc;
            if (next <= 0.00004f || next == l || next != next)
                break;
            l = next;
            put (j, l);
        }
    }
    else if (env.stage == Adsr::attackStage)
    {
        const float target = env.attack < 0.025f ? 1.65f : 1.35f;
        const float ac = env.attackCoefficient;
        for (; j < n; ++j)
        {
            const float next = l + (target - l) * ac;
            if (next >= 1.0f || next == l || next != next)
                break;
            l = next;
            put (j, l);
        }
    }
    env.level = l;
    return j;
}

// Sample j's tick through Adsr::tick into out. Gives whether the envelope
// has settled (a tick reads only the level and the stage besides the
// settings: one that moved neither gives the same from now on), the rest of
// the n levels filled. idleFrom (n until then) takes the first sample after
// whose tick the envelope is idle.
inline bool tickSettles (Adsr& env, int j, int n, float* out, int& idleFrom) noexcept
{
    const float before = env.level;
    const int32_t stage = env.stage;
    out[j] = env.tick();
    if (env.stage == Adsr::idle && idleFrom == n)
        idleFrom = j;
    float after = env.level;
    if (env.stage == stage && std::memcmp (&after, &before, sizeof after) == 0)
    {
        std::fill (out + j + 1, out + n, out[j]);
        return true;
    }
    return false;
}

// n ticks of the envelope into out, as n calls of Adsr::tick give them,
// in a copy whose fields stay in registers (a tick moves only the level and
// the stage). idleFrom as for tickSettles.
inline void run (Adsr& envelope, int n, float* out, int& idleFrom) noexcept
{
    Adsr env = envelope;
    for (int j = 0; j < n; ++j)
    {
        j = runStage (env, j, n, out);
        if (j == n || tickSettles (env, j, n, out, idleFrom))
            break;
    }
    envelope.level = env.level;
    envelope.stage = env.stage;
}
} // namespace loneenvelope
} // namespace
