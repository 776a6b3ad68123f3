#pragma once

#include <cmath>
#include <cstddef>

// Small pieces shared by the synth, brass and strings sections and their
// choruses.

// The coefficient of a one-pole smoother with its corner at hz.
inline float onePoleHz (double hz, double rate) noexcept
{
    return (float) (1.0 - std::exp (-6.283185307179586 * hz / rate));
}

// Keeps a phase in cycles within 0..1; one that is not a number starts over at 0.
inline void wrapPhase (double& phase) noexcept
{
    if (phase >= 1.0)
        phase -= 1.0;
    if (! (phase >= 0.0 && phase < 1.0))
        phase = std::isfinite (phase) ? phase - std::floor (phase) : 0.0;
}

inline void advancePhase (double& phase, double increment) noexcept
{
    phase += increment;
    wrapPhase (phase);
}

// The sections' key split: 0 "Low (L)" takes the keys below 60, 2 "High (H)"
// those from 60 up, anything else every key.
inline bool keySplitAccepts (int split, int note) noexcept
{
    if (split == 0)
        return note < 60;
    if (split == 2)
        return note >= 60;
    return true;
}

// Key up: release (voice) for every voice playing the note on the channel
// (on any channel when the channel is negative) that is gated or still
// sounding.
template <typename Voice, std::size_t count, typename IsSounding, typename Release>
void releaseKey (Voice (&voices)[count], int note, int channel, IsSounding isSounding, Release release) noexcept
{
    for (Voice& v : voices)
        if (v.note == note && (channel < 0 || v.channel == channel) && (v.gate || isSounding (v)))
            release (v);
}
