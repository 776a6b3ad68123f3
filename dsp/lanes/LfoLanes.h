#pragma once

#include "dsp/core/Lfo.h"
#include "dsp/lanes/WideLanes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// One voice LFO of W voices side by side: Lfo::tick as the voices call it
// (free-running or tempo-synced, never locked to the host position), lane by
// lane to the same bits. The voices' Lfo objects stay the real state: the
// lanes are loaded from them and stored back, and a sample-and-hold draw
// comes from the voice's own generator, so its sequence goes on as it would.
namespace voicelanes
{
inline namespace TYVESSA_LANES_ISA
{
template <int W>
struct LfoLanes
{
    using V = typename lanes::LanesOf<W>::V;
    using L = lanes::Wide<V>;
    using D = typename L::D;
    using M = typename L::M;

    LfoSettings settings;
    double fadeLength = 0.01;
    double phase[(std::size_t) W], elapsed[(std::size_t) W], randomClock[(std::size_t) W];
    double step[(std::size_t) W];      // seconds a tick
    double increment[(std::size_t) W]; // of the phase
    double clockIncrement[(std::size_t) W]; // of the random clock (0 for a rate that is not finite)
    float fadeGain[(std::size_t) W], output[(std::size_t) W], randomValue[(std::size_t) W];
    Lfo* source[(std::size_t) W]; // each lane's LFO, for its draws
    int count = 0;
    bool faded = false;           // every voice's fade is over for good

    // at (i) gives lane i's Lfo (lanes at or beyond count repeat lane 0 and
    // are never ticked where it matters), tempo (i) its voice's tempo.
    template <typename Get, typename Tempo>
    void load (const LfoSettings& s, Get&& at, Tempo&& tempo, int voices) noexcept
    {
        settings = s;
        count = voices;
        fadeLength = std::max ((double) s.fade, 0.01);
        for (int i = 0; i < W; ++i)
        {
            Lfo& l = at (i < voices ? i : 0);
            source[i] = &l;
            reloadLane (l, i);

            const double rate = l.sampleRate > 0.0 ? l.sampleRate : 44100.0;
            step[i] = 1.0 / rate;
            double inc;
            if (s.tempoSync)
            {
                const double bpm = tempo (i < voices ? i : 0);
                const double beats = Lfo::syncRateBeats (s.syncRate);
                const double t = std::isfinite (bpm) ? std::clamp (bpm, 20.0, 360.0) : 120.0;
                inc = t / (beats * 60.0) / rate;
            }
            else
            {
                inc = (double) s.rate / rate;
            }
            increment[i] = inc;
            clockIncrement[i] = std::isfinite (inc) ? inc : 0.0;
        }
        faded = false;
    }

    template <typename Get>
    void store (Get&& at) const noexcept
    {
        for (int i = 0; i < count; ++i)
            storeLane (at (i), i);
    }

    void storeLane (Lfo& l, int i) const noexcept
    {
        l.phase = phase[i];
        l.elapsed = elapsed[i];
        l.randomClock = randomClock[i];
        l.fadeGain = fadeGain[i];
        l.output = output[i];
        l.randomValue = randomValue[i];
    }

    // After the voice ticked its own LFO on lane i.
    void reloadLane (const Lfo& l, int i) noexcept
    {
        phase[i] = l.phase;
        elapsed[i] = l.elapsed;
        randomClock[i] = l.randomClock;
        fadeGain[i] = l.fadeGain;
        output[i] = l.output;
        randomValue[i] = l.randomValue;
        // Its elapsed time only grew: a fade that was over stays so.
        faded = faded && fadeGain[i] == 1.0f;
    }

    // One tick on the lanes in where; the others keep their state.
    void tick (const bool* where) noexcept
    {
        using namespace lanes;
        const M on = L::mask (where);
        if (! settings.on)
        {
            L::store (select (on, L::splat (0.0f), L::load (output)), output);
            return;
        }

        const D zeroD = L::splatD (0.0), oneD = L::splatD (1.0);
        const D e = L::loadD (elapsed) + L::loadD (step);
        L::storeD (select (on, e, L::loadD (elapsed)), elapsed);

        // The fade, until every lane has come through it: elapsed only grows.
        V fade = L::load (fadeGain);
        if (! faded)
        {
            const D delay = L::splatD ((double) settings.delay);
            D g = (e - delay) / L::splatD (fadeLength);
            g = select (g < zeroD, zeroD, select (oneD < g, oneD, g));
            const V gain = select (e < delay, L::splat (0.0f), toFloat (g));
            fade = select (on, gain, fade);
            L::store (fade, fadeGain);
            bool over[(std::size_t) W];
            L::storeMask ((g >= oneD) & ! (e < delay), over);
            bool done = true;
            for (int i = 0; i < count; ++i)
                done = done && over[i] && fadeGain[i] == 1.0f;
            faded = done;
        }

        // The phase, kept in 0..1; a step past 2 or a broken state is rare.
        const D before = L::loadD (phase);
        D p = before + L::loadD (increment);
        p = select (p >= oneD, p - oneD, p);
        p = select (on, p, before);
        L::storeD (p, phase);
        if (! all ((p >= zeroD) & (p < oneD)))
        {
            for (int i = 0; i < W; ++i)
            {
                double& x = phase[i];
                if (x >= 1.0 || x < 0.0)
                    x -= std::floor (x);
                if (! std::isfinite (x))
                    x = 0.0;
            }
        }

        // The sample-and-hold clock, drawing from each voice's generator.
        const D clock = L::loadD (randomClock);
        const D c = select (on, clock + L::loadD (clockIncrement), clock);
        L::storeD (c, randomClock);
        if (any ((c >= oneD) | (c < zeroD)))
        {
            for (int i = 0; i < W; ++i)
            {
                double& r = randomClock[i];
                if (where[i] && (r >= 1.0 || r < 0.0))
                {
                    r -= std::floor (r);
                    const uint32_t x = (uint32_t) source[i]->generator();
                    randomValue[i] = -1.0f + 2.0f * (float) ((double) (x >> 8) * (1.0 / 16777216.0));
                }
            }
        }

        const D ph = L::loadD (phase);
        const M firstHalf = ph < L::splatD (0.5);
        V v;
        switch (settings.shape)
        {
            case 0:  v = toFloat (sinTwoPi (ph)); break;
            case 1:  v = toFloat (select (firstHalf, L::splatD (4.0) * ph - oneD, L::splatD (3.0) - L::splatD (4.0) * ph)); break;
            case 2:  v = select (firstHalf, L::splat (1.0f), L::splat (-1.0f)); break;
            case 3:  v = L::load (randomValue); break;
            case 4:  v = toFloat (L::splatD (2.0) * ph - oneD); break;
            case 5:  v = toFloat (oneD - L::splatD (2.0) * ph); break;
            default: v = L::splat (0.0f); break;
        }
        L::store (select (on, v * fade, L::load (output)), output);
    }

    // synthvoice::lfoAmounts on the lanes in where; the others get none.
    void amounts (const bool* where, float* pitch, float* filter, float* gain) const noexcept
    {
        using namespace lanes;
        const M on = L::mask (where);
        const V out = L::load (output), zero = L::splat (0.0f), one = L::splat (1.0f);
        const float depth = settings.depth / 10.0f;
        const bool live = settings.on;
        const V p = live && settings.target == 0 ? L::splat (depth) * out * L::splat (2.0f) : zero;
        const V f = live && settings.target == 1 ? L::splat (depth) * out * L::splat (4.0f) : zero;
        const V g = live && settings.target == 2 ? one - (out * L::splat (0.5f) + L::splat (0.5f)) * L::splat (depth) : one;
        L::store (select (on, p, zero), pitch);
        L::store (select (on, f, zero), filter);
        L::store (select (on, g, one), gain);
    }
};
} // namespace TYVESSA_LANES_ISA
} // namespace voicelanes
