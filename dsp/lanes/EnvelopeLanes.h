#pragma once

#include "dsp/core/Adsr.h"
#include "dsp/lanes/LaneBits.h"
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
// held open, an idle envelope) stays so: it gives the same for the rest of
// the run. A run takes a group through all its samples before the next, so
// that its settings stay in registers. The lanes go in groups of G's width
// (four, or eight or sixteen where the processor's registers hold them).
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

    // at (e, i) gives envelope e of lane i, for e < rows and i < lanesPerRow,
    // row after row, or null for a lane that only pads the set (it stays
    // idle and is never stored); so do the lanes past the rows.
    //
    // A row whose envelopes are, lane by lane, those of an earlier row
    // (often: a voice's paths share their settings) is not loaded: its
    // groups are copies of that row's from the start.
    template <typename Get>
    void load (int rows, int lanesPerRow, Get&& at) noexcept
    {
        constexpr int maxRows = 8;
        // Row e's first group, when the row is a copy of an earlier one.
        int rowCopies[maxRows] = { -1, -1, -1, -1, -1, -1, -1, -1 };
        const bool byRow = rows <= maxRows && lanesPerRow % width == 0;
        const int groupsPerRow = lanesPerRow / width;
        int k = 0;
        for (int e = 0; e < rows; ++e)
        {
            const int from = byRow ? earlierAlike (e, lanesPerRow, at) : -1;
            if (from >= 0)
            {
                rowCopies[e] = from * groupsPerRow;
                k += lanesPerRow;
                continue;
            }
            for (int i = 0; i < lanesPerRow; ++i)
                loadLane (k++, at (e, i));
        }
        for (; k < N; ++k)
            loadLane (k, nullptr);
        tickingCount = copyingCount = 0;
        for (int g = 0; g < groups; ++g)
        {
            const int e = byRow && groupsPerRow > 0 ? g / groupsPerRow : rows;
            if (e < rows && rowCopies[e] >= 0)
            {
                // The same state as that row's group: the same original.
                copyOf[g] = copyOf[rowCopies[e] + g % groupsPerRow];
                copying[copyingCount++] = g;
                continue;
            }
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

    // Back to the envelopes load took them from, the same way.
    template <typename Get>
    void store (int rows, int lanesPerRow, Get&& at) const noexcept
    {
        int k = 0;
        for (int e = 0; e < rows; ++e)
        {
            for (int i = 0; i < lanesPerRow; ++i, ++k)
            {
                if (Adsr* x = at (e, i))
                {
                    // A copy's state is its original's.
                    const int from = width * copyOf[k / width] + k % width;
                    x->level = level[from];
                    x->stage = stage[from];
                }
            }
        }
    }

    // An earlier row whose envelopes row e's equal bit for bit, lane by
    // lane, in everything loadLane reads, or -1.
    template <typename Get>
    static int earlierAlike (int e, int lanesPerRow, Get& at) noexcept
    {
        for (int from = 0; from < e; ++from)
        {
            bool same = true;
            for (int i = 0; i < lanesPerRow && same; ++i)
                same = alike (at (e, i), at (from, i));
            if (same)
                return from;
        }
        return -1;
    }

    static bool alike (const Adsr* a, const Adsr* b) noexcept
    {
        if (a == nullptr || b == nullptr)
            return a == b;
        // attack .. level lie side by side (with the release, which a tick
        // does not read: comparing it too only asks more).
        constexpr std::size_t span = offsetof (Adsr, level) + sizeof (float) - offsetof (Adsr, attack);
        static_assert (span == 9 * sizeof (float) && offsetof (Adsr, attack) < offsetof (Adsr, sustain)
                           && offsetof (Adsr, gateCoefficient) < offsetof (Adsr, level),
                       "the envelope's floats lie side by side");
        return std::memcmp (&a->attack, &b->attack, span) == 0 && a->stage == b->stage && a->gateMode == b->gateMode;
    }

    void loadLane (int i, const Adsr* e) noexcept
    {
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

    // n samples: row j of levels (N wide) gets each lane's level after its
    // j-th tick, clamped to 0..1, and row j of stages its stage.
    void run (int n, float* levels, int32_t* stages) noexcept
    {
        static_assert (N % width == 0, "envelopes go a group at a time");
        using namespace lanes;
        using F = G;
        using M = typename L::M;
        using U = typename L::U;
        const auto splat = [] (float x) { return L::splat (x); };
        const auto splatU = [] (uint32_t x) { return L::splatU (x); };
        const F one = splat (1.0f), zero = splat (0.0f);
        const auto clamped = [&] (F x) { return select (x < zero, zero, select (one < x, one, x)); };

        for (int t = 0; t < tickingCount; ++t)
        {
            const int i = width * ticking[t];
            F l = L::load (level + i);
            U s = L::loadI (stage + i);
            const F sus = L::load (sustain + i);
            const F gc = L::load (gateCoefficient + i);
            const F target = select (L::load (attack + i) < splat (0.025f), splat (1.65f), splat (1.35f));
            const F ac = L::load (attackCoefficient + i);
            const F m = select (L::load (decay + i) < splat (0.35f), splat (0.85f), splat (0.35f));
            const F dc = L::load (decayCoefficient + i);
            const F rc = L::load (releaseCoefficient + i);
            const M gated = L::mask (gateMode + i);
            const bool plain = ! any (gated);

            // Each stage's step of the plain envelope.
            const auto rise = [&] (F x) { return x + (target - x) * ac; };
            const auto fall = [&] (F x) {
                const F d = x - sus;
                return x - d * dc * (d * m + one);
            };
            const auto fallArrives = [&] (F from, F to) { return (abs (to - sus) < splat (0.0002f)) | (to == from); };
            const auto release = [&] (F x) {
                const F top = select (one < x, one, x);
                return top + (splat (-0.015f) - top) * rc;
            };
            const auto released = [&] (F x) { return x <= splat (0.00004f); };
            const auto finite = [&] (F x) { return select (x == x, x, zero); };
            const auto put = [&] (int at) {
                L::store (clamped (l), levels + N * at + i);
                L::storeI (s, stages + N * at + i);
            };

            int j = 0;
            for (; j < n; ++j)
            {
                // While every lane keeps to one stage of the plain envelope,
                // that stage's step alone; the sample where some lane would
                // leave it goes the general way below.
                if (plain && all (equal (s, splatU (Adsr::decayStage))))
                {
                    for (F next = fall (l); j < n && ! any (fallArrives (l, next)); next = fall (l))
                    {
                        l = finite (next);
                        put (j++);
                    }
                }
                else if (plain && all (equal (s, splatU (Adsr::releaseStage))))
                {
                    for (F next = release (l); j < n && ! any (released (next)); next = release (l))
                    {
                        l = finite (next);
                        put (j++);
                    }
                }
                else if (plain && all (equal (s, splatU (Adsr::attackStage))))
                {
                    for (F next = rise (l); j < n && ! any (next >= one); next = rise (l))
                    {
                        l = finite (next);
                        put (j++);
                    }
                }
                if (j == n)
                    break;

                const M attacking = equal (s, splatU (Adsr::attackStage));
                const M decaying = equal (s, splatU (Adsr::decayStage));
                const M sustaining = equal (s, splatU (Adsr::sustainStage));
                const M releasing = equal (s, splatU (Adsr::releaseStage));

                // Gate mode: towards 1 while held, else towards 0.
                const F gateUp = l + (one - l) * gc;
                const F gateDown = l + (zero - l) * gc;
                const M gateEnds = releasing & (gateDown <= splat (0.0001f));
                const F gateLevel = select (sustaining, gateUp, select (gateEnds, zero, gateDown));
                const U gateStage = select (attacking | decaying, splatU (Adsr::sustainStage),
                                             select (gateEnds, splatU (Adsr::idle), s));

                // Attack, aiming past 1.
                const F rising = rise (l);
                const M risen = rising >= one;

                // Decay, faster far above the sustain level.
                const F falling = fall (l);
                const M arrived = fallArrives (l, falling);

                // Release, aiming below 0.
                const F releaseLevel = release (l);
                const M ended = released (releaseLevel);

                const F adsrLevel = select (attacking, select (risen, one, rising),
                                             select (decaying, select (arrived, sus, falling),
                                                     select (sustaining, sus, select (releasing, select (ended, zero, releaseLevel), zero))));
                const U adsrStage = select (attacking & risen, splatU (Adsr::decayStage),
                                             select (decaying & arrived, splatU (Adsr::sustainStage),
                                                     select (releasing & ended, splatU (Adsr::idle), s)));

                const F next = finite (select (gated, gateLevel, adsrLevel));
                const U nextStage = select (gated, gateStage, adsrStage);
                const bool steady = all (equal (floatAsBits (next), floatAsBits (l)) & equal (nextStage, s));
                l = next;
                s = nextStage;
                put (j);
                if (steady)
                    break;
            }
            // A tick that moved nothing gives the same again.
            if (j < n)
            {
                const F out = clamped (l);
                for (++j; j < n; ++j)
                {
                    L::store (out, levels + N * j + i);
                    L::storeI (s, stages + N * j + i);
                }
            }
            L::store (l, level + i);
            L::storeI (s, stage + i);
        }
        // Copies of groups already run: the same state again.
        for (int c = 0; c < copyingCount; ++c)
        {
            const int i = width * copying[c], from = width * copyOf[copying[c]];
            std::memcpy (level + i, level + from, sizeof (float) * width);
            std::memcpy (stage + i, stage + from, sizeof (int32_t) * width);
            for (int j = 0; j < n; ++j)
            {
                std::memcpy (levels + N * j + i, levels + N * j + from, sizeof (float) * width);
                std::memcpy (stages + N * j + i, stages + N * j + from, sizeof (int32_t) * width);
            }
        }
    }
};
} // namespace TYVESSA_LANES_ISA
} // namespace voicelanes
