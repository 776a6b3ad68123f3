#pragma once

#include "dsp/core/Adsr.h"
#include "dsp/lanes/WideLanes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace voicelanes
{
inline namespace TYVESSA_LANES_ISA
{
// N envelopes side by side: Adsr::tick on every lane, each lane computing
// every stage's step and keeping the one its stage asks for. A tick is a
// function of the level and stage alone while the settings stay, so four
// lanes that a tick left exactly as they were (a sustain, a gate held open,
// an idle envelope) stay so: they skip their ticks until the next load.
template <int N>
struct EnvelopeLanes
{
    float level[(std::size_t) N], sustain[(std::size_t) N], attack[(std::size_t) N], decay[(std::size_t) N];
    float attackCoefficient[(std::size_t) N], decayCoefficient[(std::size_t) N], releaseCoefficient[(std::size_t) N], gateCoefficient[(std::size_t) N];
    int32_t stage[(std::size_t) N];
    bool gateMode[(std::size_t) N];
    bool steady[(std::size_t) N / 4];
    // Each group of four lanes that starts out exactly like an earlier one
    // (the same levels, stages and settings) stays so, tick after tick: it
    // takes that group's results instead of ticking. copyOf[g] is g itself
    // for a group that ticks.
    int copyOf[(std::size_t) N / 4];
    // The groups that tick, then those that take a copy each tick; a group
    // whose readers read its original instead (see readFrom) is in neither
    // and gets its state back as it is stored.
    int ticking[(std::size_t) N / 4], copying[(std::size_t) N / 4];
    int tickingCount = 0, copyingCount = 0;

    // at (i) gives lane i's envelope, or null for a lane that only pads the
    // set (it stays idle and is never stored).
    template <typename Get>
    void load (Get&& at) noexcept
    {
        for (int i = 0; i < N; ++i)
        {
            const Adsr* e = at (i);
            const Adsr& src = e != nullptr ? *e : padding();
            level[i] = src.level;
            sustain[i] = src.sustain;
            attack[i] = src.attack;
            decay[i] = src.decay;
            attackCoefficient[i] = src.attackCoefficient;
            decayCoefficient[i] = src.decayCoefficient;
            releaseCoefficient[i] = src.releaseCoefficient;
            gateCoefficient[i] = src.gateCoefficient;
            stage[i] = e != nullptr ? src.stage : Adsr::idle;
            gateMode[i] = src.gateMode;
        }
        for (auto& s : steady)
            s = false;
        tickingCount = copyingCount = 0;
        for (int g = 0; g < N / 4; ++g)
        {
            copyOf[g] = g;
            for (int t = 0; t < tickingCount; ++t)
            {
                if (sameGroup (ticking[t], g))
                {
                    copyOf[g] = ticking[t];
                    break;
                }
            }
            if (copyOf[g] == g)
                ticking[tickingCount++] = g;
            else
                copying[copyingCount++] = g;
        }
    }

    // Whether the groups from `first` on, `groups` of them, are copies of
    // those from `from` on, group by group (through the same originals). If
    // so they take no copies as they tick: their readers read the lanes
    // from `from` on instead.
    bool readFrom (int first, int from, int groups) noexcept
    {
        for (int q = 0; q < groups; ++q)
            if (copyOf[first + q] == first + q || copyOf[first + q] != copyOf[from + q])
                return false;
        int kept = 0;
        for (int n = 0; n < copyingCount; ++n)
            if (copying[n] < first || copying[n] >= first + groups)
                copying[kept++] = copying[n];
        copyingCount = kept;
        return true;
    }

    template <typename Get>
    void store (Get&& at) const noexcept
    {
        for (int g = 0; g < N / 4; ++g)
        {
            // A copy's state is its original's.
            const int from = 4 * copyOf[g];
            for (int k = 0; k < 4; ++k)
            {
                if (Adsr* e = at (4 * g + k))
                {
                    e->level = level[from + k];
                    e->stage = stage[from + k];
                }
            }
        }
    }

    // Bit for bit, every field of the four lanes at once.
    bool sameGroup (int a, int b) const noexcept
    {
        using namespace lanes;
        using L = Wide<F4>;
        const auto same = [a, b] (const float* field) {
            return equal (floatAsBits (L::load (field + 4 * a)), floatAsBits (L::load (field + 4 * b)));
        };
        const M4 all4 = same (level) & same (sustain) & same (attack) & same (decay) & same (attackCoefficient)
                        & same (decayCoefficient) & same (releaseCoefficient) & same (gateCoefficient)
                        & equal (L::loadI (stage + 4 * a), L::loadI (stage + 4 * b));
        return all (all4) && std::memcmp (gateMode + 4 * a, gateMode + 4 * b, 4 * sizeof (gateMode[0])) == 0;
    }

    static const Adsr& padding() noexcept
    {
        static const Adsr idleEnvelope;
        return idleEnvelope;
    }

    // One sample; out gets the levels clamped to 0..1.
    void tick (float* out) noexcept
    {
        static_assert (N % 4 == 0, "envelopes go four at a time");
        using namespace lanes;
        using L = Wide<F4>;

        for (int t = 0; t < tickingCount; ++t)
        {
            const int i = 4 * ticking[t];
            const F4 l = L::load (level + i);
            const F4 one = splat (1.0f), zero = splat (0.0f);
            if (steady[i / 4])
            {
                L::store (select (l < zero, zero, select (one < l, one, l)), out + i);
                continue;
            }
            const U4 s = L::loadI (stage + i);
            const F4 sus = L::load (sustain + i);

            const M4 attacking = equal (s, splatU (Adsr::attackStage));
            const M4 decaying = equal (s, splatU (Adsr::decayStage));
            const M4 sustaining = equal (s, splatU (Adsr::sustainStage));
            const M4 releasing = equal (s, splatU (Adsr::releaseStage));

            // Gate mode: towards 1 while held, else towards 0.
            const F4 gc = L::load (gateCoefficient + i);
            const F4 gateUp = l + (one - l) * gc;
            const F4 gateDown = l + (zero - l) * gc;
            const M4 gateEnds = releasing & (gateDown <= splat (0.0001f));
            const F4 gateLevel = select (sustaining, gateUp, select (gateEnds, zero, gateDown));
            const U4 gateStage = select (attacking | decaying, splatU (Adsr::sustainStage),
                                         select (gateEnds, splatU (Adsr::idle), s));

            // Attack, aiming past 1.
            const F4 target = select (L::load (attack + i) < splat (0.025f), splat (1.65f), splat (1.35f));
            const F4 rise = l + (target - l) * L::load (attackCoefficient + i);
            const M4 risen = rise >= one;

            // Decay, faster far above the sustain level.
            const F4 d = l - sus;
            const F4 m = select (L::load (decay + i) < splat (0.35f), splat (0.85f), splat (0.35f));
            const F4 fall = l - d * L::load (decayCoefficient + i) * (d * m + one);
            const M4 arrived = (abs (fall - sus) < splat (0.0002f)) | (fall == l);

            // Release, aiming below 0.
            const F4 top = select (one < l, one, l);
            const F4 release = top + (splat (-0.015f) - top) * L::load (releaseCoefficient + i);
            const M4 released = release <= splat (0.00004f);

            const F4 adsrLevel = select (attacking, select (risen, one, rise),
                                         select (decaying, select (arrived, sus, fall),
                                                 select (sustaining, sus, select (releasing, select (released, zero, release), zero))));
            const U4 adsrStage = select (attacking & risen, splatU (Adsr::decayStage),
                                         select (decaying & arrived, splatU (Adsr::sustainStage),
                                                 select (releasing & released, splatU (Adsr::idle), s)));

            const M4 gated = L::mask (gateMode + i);
            F4 next = select (gated, gateLevel, adsrLevel);
            next = select (next == next, next, zero);
            const U4 nextStage = select (gated, gateStage, adsrStage);
            steady[i / 4] = all (equal (floatAsBits (next), floatAsBits (l)) & equal (nextStage, s));
            L::store (next, level + i);
            L::storeI (nextStage, stage + i);
            L::store (select (next < zero, zero, select (one < next, one, next)), out + i);
        }
        // Copies of groups already ticked: the same state again.
        for (int n = 0; n < copyingCount; ++n)
        {
            const int i = 4 * copying[n], from = 4 * copyOf[copying[n]];
            std::memcpy (level + i, level + from, sizeof (float) * 4);
            std::memcpy (stage + i, stage + from, sizeof (int32_t) * 4);
            std::memcpy (out + i, out + from, sizeof (float) * 4);
        }
    }
};
} // namespace TYVESSA_LANES_ISA
} // namespace voicelanes
