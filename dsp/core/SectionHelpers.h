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

// What a section's envelopes did over a span, run ahead of the rest of its
// voices' render (an envelope depends on nothing else): each lane's level
// per sample, and the sample at which it fell idle (that sample and the rest
// are silent), or the span's length.
template <std::size_t lanes, std::size_t span>
struct SpanEnvelopes
{
    float level[span][lanes];
    int stopAt[lanes];
};

// Runs each sounding voice's envelope (envelopeOf (voice)) over n samples and
// gives every voice that plays a sample at least a lane of its own, in voice
// order: playing[lane] is its voice, laneOf[voice] its lane (-1 for none),
// stopAt[voice] the sample it stops at (-1 when it was silent). Lanes past
// the last are silent. Returns how many lanes play.
template <typename Voice, std::size_t numVoices, std::size_t lanes, std::size_t span, typename EnvelopeOf>
int runEnvelopesAhead (Voice (&voices)[numVoices], EnvelopeOf&& envelopeOf, int n, SpanEnvelopes<lanes, span>& out,
                       Voice** playing, int* laneOf, int* stopAt) noexcept
{
    static_assert (numVoices <= lanes, "a lane for every voice");
    int count = 0;
    for (std::size_t i = 0; i < numVoices; ++i)
    {
        laneOf[i] = -1;
        stopAt[i] = -1;
        if (! voices[i].isSounding())
            continue;
        stopAt[i] = n;
        auto& envelope = envelopeOf (voices[i]);
        float levels[span];
        for (int j = 0; j < n; ++j)
        {
            levels[j] = envelope.tick();
            if (envelope.isIdle())
            {
                stopAt[i] = j;
                break;
            }
        }
        if (stopAt[i] <= 0)
            continue;
        laneOf[i] = count;
        out.stopAt[count] = stopAt[i];
        for (int j = 0; j < n; ++j)
            out.level[j][count] = levels[j];
        playing[count++] = &voices[i];
    }
    for (int lane = count; lane < (int) lanes; ++lane)
        for (int j = 0; j < n; ++j)
            out.level[j][lane] = 0.0f;
    return count;
}
