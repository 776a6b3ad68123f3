#pragma once

// The control stage of a voice alone, a span at a time (after
// SynthVoiceLaneGroup.h, whose group of one it extends). One voice has no
// neighbours to share a sample's control with, so the control goes across
// the span instead: each envelope ticks through the whole span on its own
// (an envelope that ticks exactly like another is ticked once, and one that
// a tick leaves as it was stays so), then the samples between the voice's
// own controls (a pitch refresh, a note start, the end of a note) take their
// pitch, gains and cutoffs together. Every value is the one the group's
// control gives, by the same operations.

#include "dsp/synth/LoneEnvelopeRun.h"
#include "dsp/synth/SynthVoiceLaneGroup.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// n (at most maxSpan) values: a whole span, the common case, as a fixed
// count, which moves in place instead of calling memcpy. The bound, which
// every caller keeps, tells the compiler too that no copy runs past a span.
inline void copySpan (const float* from, int n, float* to) noexcept
{
    if (n == maxSpan)
        std::copy (from, from + maxSpan, to);
    else
        std::copy (from, from + std::min (n, maxSpan), to);
}

// Whether two envelopes give the same ticks: a tick reads only the stage,
// the mode and the floats from the attack to the level, which lie side by
// side (with the release time, which a tick does not read: comparing it too
// only asks more), so that they compare at once.
inline bool ticksAlike (const Adsr& a, const Adsr& b) noexcept
{
    constexpr std::size_t bytes = offsetof (Adsr, level) + sizeof (float) - offsetof (Adsr, attack);
    static_assert (bytes == 9 * sizeof (float) && offsetof (Adsr, attack) < offsetof (Adsr, sustain)
                       && offsetof (Adsr, gateCoefficient) < offsetof (Adsr, level),
                   "the envelope's floats lie side by side");
    return a.stage == b.stage && a.gateMode == b.gateMode && std::memcmp (&a.attack, &b.attack, bytes) == 0;
}

class LoneControl : public Group<1>
{
protected:
    LoneControl (SynthVoice* const* voice, const SynthSettings& s) noexcept : Group<1> (voice, 1, s) {}

    // The span's control, as Group<1>::runControls leaves it. Gives false,
    // having changed nothing, where that must run instead (an LFO runs).
    bool runControlsAlone (const float* pitchFactor, const float* semitones) noexcept
    {
        if (lfosOn)
            return false;
        SynthVoice& v = *voices[0];
        c.stopAt[0] = span;
        for (int p = 0; p < 3; ++p)
            c.crossMod[p][0] = 0.0f;
        loadFastControl();
        // What every sample the voice's own control does not take plays
        // with: nothing moves it within the span. A whole row at once, in
        // stores of a fixed size; the owned samples and those past the end
        // of the note overwrite theirs below.
        for (int p = 0; p < 3; ++p)
            for (int j = 0; j < maxSpan; ++j)
                c.runs[p][j][0] = fast.runs[p][0];
        for (int j = 0; j < maxSpan; ++j)
            c.sync[j][0] = fast.sync[0];
        // No refresh but where the cadence or the voice's own control asks
        // for one: cleared once here rather than run by run.
        for (int p = 0; p < 3; ++p)
            for (int j = 0; j < maxSpan; ++j)
                c.refreshDue[p][j][0] = false;
        tickEnvelopes();
        findQuiet();

        for (int j = 0; j < span;)
        {
            if (ownsSample (j, fast.counter[0]))
            {
                if (! ownControl (v, j, pitchFactor[j], semitones[j]))
                {
                    c.stopAt[0] = j;
                    break;
                }
                ++j;
                continue;
            }
            // Up to the next sample the voice's own control takes. A
            // pending note start and vibrato take every sample; otherwise
            // the pitch refresh (a counter at a multiple of 32), the
            // envelopes' rest and a quiet sample with the gate off do: the
            // next of each, counted. Sample j is none of them.
            int end = j + 1;
            if (! fast.pending[0] && ! fast.vibrato[0])
            {
                end = std::min (std::min (span, allIdleFrom), j + 32 - (fast.counter[0] & 31));
                const uint32_t quietLater = quietSamples >> (j + 1);
                if (quietLater != 0)
                    end = std::min (end, j + 1 + __builtin_ctz (quietLater));
            }
            fastRun (j, end, pitchFactor);
            j = end;
        }

        // Samples past the end of the note keep quiet defaults.
        for (int j = c.stopAt[0]; j < span; ++j)
        {
            for (int p = 0; p < 3; ++p)
            {
                c.hz[p][j][0] = v.vco1.frequency;
                c.runs[p][j][0] = false;
                c.gain[p][j][0] = 0.0f;
                c.refreshDue[p][j][0] = false;
            }
            c.sync[j][0] = false;
        }

        if (v.active)
        {
            v.sampleCounter = fast.counter[0];
            v.glideFrequency = fast.glide[0];
            // What a tick of a switched-off LFO leaves.
            v.lfo1.output = v.lfo2.output = 0.0f;
        }
        return true;
    }

    // Sample j of the span refreshes every filter that runs there, as the
    // sample after a pending refresh does: for an owner whose voice asked
    // for one (a broken output) after this control ran.
    void refreshAllAt (int j) noexcept
    {
        for (int p = 0; p < (shared ? 1 : 3); ++p)
        {
            if (! (p == 0 || c.runs[p][j][0]))
                continue;
            c.refreshDue[p][j][0] = true;
            octavesAt (p, j);
        }
    }

private:
    // The levels over the span of each envelope that ticks unlike those
    // before it, as its ticks give them; level[e] is envelope e's row, an
    // earlier envelope's where e ticks just like it.
    float levels[6][maxSpan];
    const float* level[6] {};
    // The first sample after whose tick every envelope rests (span: none).
    int allIdleFrom = 0;
    // Bit j: sample j is quiet enough to end the note, its gate being off
    // (none while the gate is on). The levels stay as they are once ticked.
    uint32_t quietSamples = 0;
    static_assert (maxSpan < 32, "a span's samples fit in a word's bits");

    void findQuiet() noexcept
    {
        quietSamples = 0;
        if (fast.gate[0])
            return;
        for (int j = 0; j < span; ++j)
            quietSamples |= (peakAt (j) < 0.00003f ? 1u : 0u) << j;
    }

    void tickEnvelopes() noexcept
    {
        Adsr* envelope[6];
        int twinOf[6];
        for (int e = 0; e < 6; ++e)
        {
            envelope[e] = const_cast<Adsr*> (envelopeOf (*voices[0], e));
            twinOf[e] = e;
            for (int d = 0; d < e; ++d)
            {
                if (twinOf[d] == d && ticksAlike (*envelope[d], *envelope[e]))
                {
                    twinOf[e] = d;
                    break;
                }
            }
        }

        int idleFrom[6];
        std::fill (idleFrom, idleFrom + 6, span);
        for (int e = 0; e < 6; ++e)
            if (twinOf[e] == e)
                loneenvelope::run (*envelope[e], span, levels[e], idleFrom[e]);
        allIdleFrom = 0;
        for (int e = 0; e < 6; ++e)
        {
            level[e] = levels[twinOf[e]];
            allIdleFrom = std::max (allIdleFrom, idleFrom[twinOf[e]]);
        }
        for (int e = 0; e < 6; ++e)
        {
            if (twinOf[e] == e)
                continue;
            envelope[e]->level = envelope[twinOf[e]]->level;
            envelope[e]->stage = envelope[twinOf[e]]->stage;
        }
    }

    float peakAt (int j) const noexcept
    {
        return std::max (std::max (std::max (level[0][j], level[1][j]), std::max (level[2][j], level[3][j])),
                         std::max (level[4][j], level[5][j]));
    }

    // Sample j, at this counter, takes the voice's own control: a pitch
    // refresh, a note start, aftertouch vibrato, or the end of the note.
    bool ownsSample (int j, int32_t counter) const noexcept
    {
        return (counter & 31) == 0 || fast.pending[0] || fast.vibrato[0] || j >= allIdleFrom
               || ((quietSamples >> j) & 1u) != 0;
    }

    // Gives whether the voice still plays.
    bool ownControl (SynthVoice& v, int j, float pitchFactor, float semitones) noexcept
    {
        v.sampleCounter = fast.counter[0];
        v.glideFrequency = fast.glide[0];
        const float f[3] = { level[0][j], level[1][j], level[2][j] };
        float a[3] = { level[3][j], level[4][j], level[5][j] };
        AnalogControl s;
        if (! v.analogControl (settings, paths, pitchFactor, semitones, f, a, j >= allIdleFrom, s, false))
            return false;
        for (int p = 0; p < 3; ++p)
        {
            c.hz[p][j][0] = s.hz[p];
            c.crossMod[p][0] = s.crossMod[p];
            c.runs[p][j][0] = s.runs[p];
            c.gain[p][j][0] = s.gain[p];
            c.refreshDue[p][j][0] = s.refreshDue[p];
            c.octaves[p][j][0] = s.octaves[p];
            c.resonance[p][j][0] = s.resonance[p];
        }
        c.sync[j][0] = s.sync;
        c.driftOctaves[j][0] = s.driftOctaves;
        reloadFastLane (0);
        return true;
    }

    // Samples [from, to), none of them the voice's own. A whole span, the
    // common case, goes by loops of a fixed count.
    void fastRun (int from, int to, const float* pitchFactor) noexcept
    {
        if (from == 0 && to == maxSpan)
            fastRunOver<true> (0, maxSpan, pitchFactor);
        else
            fastRunOver<false> (from, to, pitchFactor);
    }

    template <bool wholeSpan>
    void fastRunOver (int from, int to, const float* pitchFactor) noexcept
    {
        if constexpr (wholeSpan)
        {
            from = 0;
            to = maxSpan;
        }
        // The sample counter moves on by one a sample (in 30 bits, whose
        // low three tell the cadence), and the portamento is a chain only
        // while it glides: otherwise every sample takes the target. Each
        // sample's pitch before the oscillators' ratios, once for all three.
        double pitch[maxSpan];
        const double bend = fast.bend[0];
        // The first sample of the run whose counter, once moved on, is 1
        // after a multiple of 8: a filter refresh by the cadence, as is
        // every eighth sample after it.
        int firstDue = 0;
        {
            const auto counter = (uint32_t) fast.counter[0];
            firstDue = from + (int) ((0u - counter) & 7u);
            fast.counter[0] = (int32_t) ((counter + (uint32_t) (to - from)) & 0x3fffffffu);
            const double target = fast.target[0];
            if (settings.portamentoTime > 0.002f)
            {
                double g = fast.glide[0];
                const double coefficient = fast.glideCoeff[0];
                for (int j = from; j < to; ++j)
                {
                    g = g > 0.0 ? g : target;
                    g = g + (target - g) * coefficient;
                    pitch[j] = (double) pitchFactor[j] * g * bend;
                }
                fast.glide[0] = g;
            }
            else
            {
                for (int j = from; j < to; ++j)
                    pitch[j] = (double) pitchFactor[j] * target * bend;
                fast.glide[0] = target;
            }
        }

        // Everything else, across the run.
        for (int p = 0; p < 3; ++p)
        {
            const double ratio = fast.ratio[p][0];
            for (int j = from; j < to; ++j)
                c.hz[p][j][0] = pitch[j] * ratio;
        }
        // Shared, only the first path's gains are read.
        for (int p = 0; p < (shared ? 1 : 3); ++p)
        {
            const float* const f = level[p];
            if (paths.paths[p].vcaEgMode != 1)
                for (int j = from; j < to; ++j)
                    c.gain[p][j][0] = (0.72f * f[j] + 0.28f) * f[j];
            else
                for (int j = from; j < to; ++j)
                    c.gain[p][j][0] = level[3 + p][j];
        }
        // Element by element: the rows are arrays of one, so a range over
        // them as one flat run would name the row past the last.
        for (int j = from; j < to; ++j)
            c.driftOctaves[j][0] = fast.driftOctaves[0];
        c.crossMod[0][0] = fast.crossMod[0];
        c.crossMod[1][0] = paths.crossMod2;
        c.crossMod[2][0] = paths.crossMod3;

        // Filter refreshes by the cadence; the cutoff in octaves where a
        // filter refreshes, and at every sample where filter FM moves it.
        for (int p = 0; p < (shared ? 1 : 3); ++p)
        {
            const bool runs = p == 0 || fast.runs[p][0];
            if (paths.fmOn[p])
                for (int j = from; j < to; ++j)
                    octavesAt (p, j);
            for (int j = firstDue; runs && j < to; j += 8)
            {
                c.refreshDue[p][j][0] = true;
                if (! paths.fmOn[p])
                    octavesAt (p, j);
            }
        }
    }

    void octavesAt (int p, int j) noexcept
    {
        const synthvoice::VcoPath& path = paths.paths[p];
        float e = path.egIntensity * level[p][j];
        const float key = fast.keyOctaves[0];
        if (path.kbdTrack == 1)
            e = e + key * 0.5f;
        else if (path.kbdTrack > 0)
            e = e + key;
        if (path.velocityToFilter > 0.001f)
            e = e + path.velocityToFilter / 10.0f * 3.3f * fast.velocity[0];
        if (p == 0)
        {
            const float pressure = fast.pressure[0], timbre = fast.timbre[0];
            if (settings.atVcfCutoff > 0.001f && pressure > 0.001f)
                e = e + settings.atVcfCutoff / 10.0f * 4.0f * pressure;
            if (settings.mpeTimbreCutoff > 0.001f && timbre > 0.001f)
                e = e + settings.mpeTimbreCutoff / 10.0f * 3.5f * timbre;
        }
        c.octaves[p][j][0] = e;
        c.resonance[p][j][0] = fast.resonance[p][0];
    }
};
} // namespace
