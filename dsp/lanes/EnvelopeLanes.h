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
// function of the level and stage alone while the settings stay, so a
// group of lanes that a tick left exactly as they were (a sustain, a gate
// held open, an idle envelope) stays so: it skips its ticks until the next
// load. The lanes go in groups of G's width (four, or eight where the
// processor's registers hold them).
template <int N, typename G = lanes::F4>
struct EnvelopeLanes
{
    using L = lanes::Wide<G>;
    static constexpr int width = L::width;
    static constexpr int groups = N / width;

    float level[(std::size_t) N], sustain[(std::size_t) N], attack[(std::size_t) N], decay[(std::size_t) N];
    float attackCoefficient[(std::size_t) N], decayCoefficient[(std::size_t) N], releaseCoefficient[(std::size_t) N], gateCoefficient[(std::size_t) N];
    int32_t stage[(std::size_t) N];
    bool gateMode[(std::size_t) N];
    bool steady[(std::size_t) groups];
    // Each group of lanes that starts out exactly like an earlier one
    // (the same levels, stages and settings) stays so, tick after tick: it
    // takes that group's results instead of ticking. copyOf[g] is g itself
    // for a group that ticks.
    int copyOf[(std::size_t) groups];
    // The groups that tick, then those that take a copy each tick; a group
    // whose readers read its original instead (see readFrom) is in neither
    // and gets its state back as it is stored.
    int ticking[(std::size_t) groups], copying[(std::size_t) groups];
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
        for (int g = 0; g < groups; ++g)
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

    // Whether the groups from `first` on, `many` of them, are copies of
    // those from `from` on, group by group (through the same originals). If
    // so they take no copies as they tick: their readers read the lanes
    // from `from` on instead.
    bool readFrom (int first, int from, int many) noexcept
    {
        for (int q = 0; q < many; ++q)
            if (copyOf[first + q] == first + q || copyOf[first + q] != copyOf[from + q])
                return false;
        int kept = 0;
        for (int n = 0; n < copyingCount; ++n)
            if (copying[n] < first || copying[n] >= first + many)
                copying[kept++] = copying[n];
        copyingCount = kept;
        return true;
    }

    template <typename Get>
    void store (Get&& at) const noexcept
    {
        for (int g = 0; g < groups; ++g)
        {
            // A copy's state is its original's.
            const int from = width * copyOf[g];
            for (int k = 0; k < width; ++k)
            {
                if (Adsr* e = at (width * g + k))
                {
                    e->level = level[from + k];
                    e->stage = stage[from + k];
                }
            }
        }
    }

    // Bit for bit, every field of a group's lanes at once.
    bool sameGroup (int a, int b) const noexcept
    {
        using namespace lanes;
        const int x = width * a, y = width * b;
        const auto same = [x, y] (const float* field) {
            return equal (floatAsBits (L::load (field + x)), floatAsBits (L::load (field + y)));
        };
        const auto every = same (level) & same (sustain) & same (attack) & same (decay) & same (attackCoefficient)
                           & same (decayCoefficient) & same (releaseCoefficient) & same (gateCoefficient)
                           & equal (L::loadI (stage + x), L::loadI (stage + y));
        return all (every) && std::memcmp (gateMode + x, gateMode + y, width * sizeof (gateMode[0])) == 0;
    }

    static const Adsr& padding() noexcept
    {
        static const Adsr idleEnvelope;
        return idleEnvelope;
    }

    // One sample; out gets the levels clamped to 0..1.
    void tick (float* out) noexcept
    {
        static_assert (N % width == 0, "envelopes go a group at a time");
        using namespace lanes;
        using F = G;
        using M = typename L::M;
        using U = typename L::U;
        const auto splat = [] (float x) { return L::splat (x); };
        const auto splatU = [] (uint32_t x) { return L::splatU (x); };

        for (int t = 0; t < tickingCount; ++t)
        {
            const int g = ticking[t], i = width * g;
            const F l = L::load (level + i);
            const F one = splat (1.0f), zero = splat (0.0f);
            if (steady[g])
            {
                L::store (select (l < zero, zero, select (one < l, one, l)), out + i);
                continue;
            }
            const U s = L::loadI (stage + i);
            const F sus = L::load (sustain + i);

            const M attacking = equal (s, splatU (Adsr::attackStage));
            const M decaying = equal (s, splatU (Adsr::decayStage));
            const M sustaining = equal (s, splatU (Adsr::sustainStage));
            const M releasing = equal (s, splatU (Adsr::releaseStage));

            // Gate mode: towards 1 while held, else towards 0.
            const F gc = L::load (gateCoefficient + i);
            const F gateUp = l + (one - l) * gc;
            const F gateDown = l + (zero - l) * gc;
            const M gateEnds = releasing & (gateDown <= splat (0.0001f));
            const F gateLevel = select (sustaining, gateUp, select (gateEnds, zero, gateDown));
            const U gateStage = select (attacking | decaying, splatU (Adsr::sustainStage),
                                         select (gateEnds, splatU (Adsr::idle), s));

            // Attack, aiming past 1.
            const F target = select (L::load (attack + i) < splat (0.025f), splat (1.65f), splat (1.35f));
            const F rise = l + (target - l) * L::load (attackCoefficient + i);
            const M risen = rise >= one;

            // Decay, faster far above the sustain level.
            const F d = l - sus;
            const F m = select (L::load (decay + i) < splat (0.35f), splat (0.85f), splat (0.35f));
            const F fall = l - d * L::load (decayCoefficient + i) * (d * m + one);
            const M arrived = (abs (fall - sus) < splat (0.0002f)) | (fall == l);

            // Release, aiming below 0.
            const F top = select (one < l, one, l);
            const F release = top + (splat (-0.015f) - top) * L::load (releaseCoefficient + i);
            const M released = release <= splat (0.00004f);

            const F adsrLevel = select (attacking, select (risen, one, rise),
                                         select (decaying, select (arrived, sus, fall),
                                                 select (sustaining, sus, select (releasing, select (released, zero, release), zero))));
            const U adsrStage = select (attacking & risen, splatU (Adsr::decayStage),
                                         select (decaying & arrived, splatU (Adsr::sustainStage),
                                                 select (releasing & released, splatU (Adsr::idle), s)));

            const M gated = L::mask (gateMode + i);
            F next = select (gated, gateLevel, adsrLevel);
            next = select (next == next, next, zero);
            const U nextStage = select (gated, gateStage, adsrStage);
            steady[g] = all (equal (floatAsBits (next), floatAsBits (l)) & equal (nextStage, s));
            L::store (next, level + i);
            L::storeI (nextStage, stage + i);
            L::store (select (next < zero, zero, select (one < next, one, next)), out + i);
        }
        // Copies of groups already ticked: the same state again.
        for (int n = 0; n < copyingCount; ++n)
        {
            const int i = width * copying[n], from = width * copyOf[copying[n]];
            std::memcpy (level + i, level + from, sizeof (float) * width);
            std::memcpy (stage + i, stage + from, sizeof (int32_t) * width);
            std::memcpy (out + i, out + from, sizeof (float) * width);
        }
    }
};
} // namespace TYVESSA_LANES_ISA
} // namespace voicelanes
