#pragma once

#include "dsp/filters/VoiceFilterLaneKernels.h"
#include "dsp/lanes/OneLane.h"
#include "dsp/lanes/WideLanes.h"
#include "dsp/settings/SettingsConversions.h"

// VoiceFilter::set for a group of filters at once. Under filter FM every
// voice's cutoff moves every sample, and set() one filter after another
// costs as much as a stage of the group. Here what set() reads and writes
// stays in lanes for a span (loaded once, stored once), set() runs lane by
// lane as its very operations, so every filter ends where its own set()
// leaves it, and the path takes the coefficients straight from the lanes.
namespace filterlanes
{
inline namespace TYVESSA_LANES_ISA
{
template <typename V>
struct SetLanes
{
    using L = lanes::Wide<V>;
    using D = typename L::D;
    using M = typename L::M;
    static constexpr int width = Group<V>::width;

    V lastCutoff, lastResonance, feedback, damping, twoR, g, G, A, svfNorm, compensation;
    V heat; // as loaded: the state-variable path leaves it alone
    V top;  // the cutoff's upper bound, 0.48 of each filter's base rate
    D running;

    void load (const Group<V>& group) noexcept
    {
        lastCutoff = group.gather (&VoiceFilter::lastCutoff);
        lastResonance = group.gather (&VoiceFilter::lastResonance);
        feedback = group.gather (&VoiceFilter::feedback);
        damping = group.gather (&VoiceFilter::damping);
        twoR = group.gather (&VoiceFilter::twoR);
        g = group.gather (&VoiceFilter::g);
        G = group.gather (&VoiceFilter::G);
        A = group.gather (&VoiceFilter::A);
        svfNorm = group.gather (&VoiceFilter::svfNorm);
        compensation = group.gather (&VoiceFilter::compensation);
        heat = group.gather (&VoiceFilter::heat);
        double rates[(std::size_t) width];
        float tops[(std::size_t) width];
        for (int i = 0; i < width; ++i)
        {
            const VoiceFilter& f = group.at (i);
            rates[i] = f.runningRate();
            tops[i] = (float) (0.48 * SettingsConversions::usableRate (f.sampleRate));
        }
        running = L::loadD (rates);
        top = L::load (tops);
    }

    void store (const Group<V>& group) const noexcept
    {
        group.scatter (&VoiceFilter::lastCutoff, lastCutoff);
        group.scatter (&VoiceFilter::lastResonance, lastResonance);
        group.scatter (&VoiceFilter::feedback, feedback);
        group.scatter (&VoiceFilter::damping, damping);
        group.scatter (&VoiceFilter::twoR, twoR);
        group.scatter (&VoiceFilter::g, g);
        group.scatter (&VoiceFilter::G, G);
        group.scatter (&VoiceFilter::A, A);
        group.scatter (&VoiceFilter::svfNorm, svfNorm);
        group.scatter (&VoiceFilter::compensation, compensation);
    }

    // The heat set() reads: the ladder's own, as it moves.
    static V heatOf (const Ladder<V>& path) noexcept { return path.heat; }
    V heatOf (const StateVariable<V>&) const noexcept { return heat; }

    void into (Ladder<V>& path) const noexcept { path.takeCoefficients (feedback, G, A, compensation); }
    void into (StateVariable<V>& path) const noexcept { path.takeCoefficients (g, twoR, svfNorm, compensation); }

    // set (cutoff, resonance, thermal) on the lanes in `wants`, with the
    // filters' heat. Gives whether some lane changed (set() skips a move of
    // less than 0.1 Hz and 0.0005 resonance).
    bool set (M wants, V cutoff, V resonance, V heatNow, float thermal) noexcept
    {
        constexpr double pi = 3.141592653589793;
        const V one = L::splat (1.0f), zero = L::splat (0.0f), two = L::splat (2.0f);
        // dspmath::limit: the lower bound first (a NaN takes it), then the upper.
        const auto limited = [] (V x, V lo, V hi) {
            const V up = select (x >= lo, x, lo);
            return select (up > hi, hi, up);
        };

        // Warm circuits drift a little flat in cutoff.
        const V f = limited (cutoff * (one - L::splat (thermal * 0.045f) * heatNow), L::splat (15.0f), top);
        const V res = select (resonance > zero, resonance, zero);
        const M still = (abs (f - lastCutoff) < L::splat (0.1f)) & (abs (res - lastResonance) < L::splat (0.0005f));
        const M changes = wants & ! still;
        if (! any (changes))
            return false;

        // Under filter FM the resonance mostly stands: what it alone sets stays.
        const M resonanceMoved = changes & ! (res == lastResonance);
        if (any (resonanceMoved))
        {
            feedback = select (resonanceMoved, limited (L::splat (4.08f) * res, zero, L::splat (4.15f)), feedback);
            damping = select (resonanceMoved, one / (two * (L::splat (24.5f) * res + L::splat (0.5f))), damping);
            twoR = select (resonanceMoved, two * damping, twoR);
        }
        lastResonance = select (changes, res, lastResonance);
        lastCutoff = select (changes, f, lastCutoff);

        // tan(w) by set()'s rational approximation.
        const V w = toFloat (toDouble (f) * L::splatD (pi) / running);
        const V w2 = w * w;
        const V newG = w * (w2 * (w2 - L::splat (105.0f)) + L::splat (945.0f))
                       / (w2 * (L::splat (15.0f) * w2 - L::splat (420.0f)) + L::splat (945.0f));
        g = select (changes, newG, g);
        G = select (changes, newG / (one + newG), G);
        A = select (changes, one / (one + newG), A);
        svfNorm = select (changes, one / (one + twoR * newG + newG * newG), svfNorm);
        const V highShare = select (f >= L::splat (1620.0f), L::splat (0.9f), limited (f / L::splat (1800.0f), zero, L::splat (0.9f)));
        compensation = select (changes, one + res * ((one - highShare) * L::splat (3.2f) + L::splat (1.15f)), compensation);
        return true;
    }
};
} // namespace TYVESSA_LANES_ISA
} // namespace filterlanes
