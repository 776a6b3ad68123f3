#pragma once

#include "dsp/filters/VoiceFilterLaneKernels.h"
#include "dsp/lanes/OneLane.h"
#include "dsp/lanes/WideLanes.h"
#include "dsp/settings/SettingsConversions.h"

// VoiceFilter::set for a group of filters at once, lane by lane the very
// operations of set(), so that every filter ends where its own set() would
// leave it. Under filter FM every voice's cutoff moves every sample, and
// set() one filter at a time then costs as much as a filter stage.
namespace filterlanes
{
inline namespace TYVESSA_LANES_ISA
{
// set (cutoff[i], resonance[i], thermal) on filter i of the group wherever
// wants[i] is set (lanes from the group's count on are never written).
// The filters' heat must be where set() reads it (the ladder's beforeSet).
template <typename V>
void setSideBySide (const Group<V>& group, const bool* wants, const float* cutoff, const float* resonance,
                    float thermal) noexcept
{
    using L = lanes::Wide<V>;
    constexpr int W = Group<V>::width;
    constexpr double pi = 3.141592653589793;

    // The rates: the same in every lane of a voice group, so found once.
    const VoiceFilter& first = group.at (0);
    const double firstRunning = first.runningRate();
    const float firstTop = (float) (0.48 * SettingsConversions::usableRate (first.sampleRate));
    double running[(std::size_t) W];
    float top[(std::size_t) W];
    for (int i = 0; i < W; ++i)
    {
        const VoiceFilter& f = group.at (i);
        const bool same = f.sampleRate == first.sampleRate && f.oversampling == first.oversampling;
        running[i] = same ? firstRunning : f.runningRate();
        top[i] = same ? firstTop : (float) (0.48 * SettingsConversions::usableRate (f.sampleRate));
    }

    const V one = L::splat (1.0f), zero = L::splat (0.0f), two = L::splat (2.0f);
    // dspmath::limit: the lower bound first (a NaN takes it), then the upper.
    const auto limited = [] (V x, V lo, V hi) { const V up = select (x >= lo, x, lo); return select (up > hi, hi, up); };

    // Warm circuits drift a little flat in cutoff.
    const V heat = group.gather (&VoiceFilter::heat);
    const V f = limited (L::load (cutoff) * (one - L::splat (thermal * 0.045f) * heat), L::splat (15.0f), L::load (top));
    const V asked = L::load (resonance);
    const V res = select (asked > zero, asked, zero);

    const V lastCutoff = group.gather (&VoiceFilter::lastCutoff), lastResonance = group.gather (&VoiceFilter::lastResonance);
    const auto still = (abs (f - lastCutoff) < L::splat (0.1f)) & (abs (res - lastResonance) < L::splat (0.0005f));
    bool changes[(std::size_t) W], unmoved[(std::size_t) W];
    L::storeMask (still, unmoved);
    bool any = false;
    for (int i = 0; i < W; ++i)
    {
        changes[i] = i < group.count && wants[i] && ! unmoved[i];
        any = any || changes[i];
    }
    if (! any)
        return;

    const auto resonanceMoved = ! (res == lastResonance);
    const V feedback = select (resonanceMoved, limited (L::splat (4.08f) * res, zero, L::splat (4.15f)),
                               group.gather (&VoiceFilter::feedback));
    const V damping = select (resonanceMoved, one / (two * (L::splat (24.5f) * res + L::splat (0.5f))),
                              group.gather (&VoiceFilter::damping));
    const V twoR = select (resonanceMoved, two * damping, group.gather (&VoiceFilter::twoR));

    // tan(w) by the rational approximation of set().
    const V w = toFloat (toDouble (f) * L::splatD (pi) / L::loadD (running));
    const V w2 = w * w;
    const V g = w * (w2 * (w2 - L::splat (105.0f)) + L::splat (945.0f))
                / (w2 * (L::splat (15.0f) * w2 - L::splat (420.0f)) + L::splat (945.0f));
    const V G = g / (one + g);
    const V A = one / (one + g);
    const V svfNorm = one / (one + twoR * g + g * g);
    const V highShare = select (f >= L::splat (1620.0f), L::splat (0.9f),
                                limited (f / L::splat (1800.0f), zero, L::splat (0.9f)));
    const V compensation = one + res * ((one - highShare) * L::splat (3.2f) + L::splat (1.15f));

    float out[10][(std::size_t) W];
    const V fields[10] = { f, res, feedback, damping, twoR, g, G, A, svfNorm, compensation };
    for (int k = 0; k < 10; ++k)
        L::store (fields[k], out[k]);
    for (int i = 0; i < group.count; ++i)
    {
        if (! changes[i])
            continue;
        VoiceFilter& filter = *group.filters[i];
        filter.lastCutoff = out[0][i];
        filter.lastResonance = out[1][i];
        filter.feedback = out[2][i];
        filter.damping = out[3][i];
        filter.twoR = out[4][i];
        filter.g = out[5][i];
        filter.G = out[6][i];
        filter.A = out[7][i];
        filter.svfNorm = out[8][i];
        filter.compensation = out[9][i];
    }
}
} // namespace TYVESSA_LANES_ISA
} // namespace filterlanes
