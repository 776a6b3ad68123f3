#pragma once

#include <cstddef>

// Small pieces shared by the synth, brass and strings sections.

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
