#pragma once

// A voice alone, for the files that build the side-by-side render (after
// SynthVoiceLaneGroup.h, whose group of one it extends). One voice has no
// neighbours to fill the lanes, so it fills them with its own consecutive
// samples instead: whatever feeds nothing back (the oscillators' shapes and
// saturators, the filters' input stage and output limit, the output stage
// and its saturator) runs T sub-samples at a time, and only the true chains
// (phases and drift, the filter state, the one-poles, the decimators, the
// de-click) go sample by sample. Every step repeats the scalar voice's
// arithmetic, so the samples are the same to a last-bit rounding. Two voices
// render so as well, each alone but for their filters, which step side by
// side in one register.

#include "dsp/synth/SynthVoiceLaneGroup.h"
#include "dsp/lanes/DecimatorAcrossTime.h"
#include "dsp/filters/LadderAcrossTime.h"
#include "dsp/synth/LoneVoiceControl.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{
// AdaaTanh over n consecutive samples of one saturator, T at a time: the
// antiderivatives need no earlier sample, only their slopes do. What comes
// before and after it is fused in: the input packs come from source (s),
// each slope goes through finish before it is stored, and the kept state's
// first clipper (where the state is not yet primed) goes in before finish,
// as it did after the slopes. One pass over the span for the
// antiderivatives and one for the slopes.
template <typename VT, bool Short, typename Source, typename Finish>
[[gnu::always_inline]] inline void saturateAcrossTime (AdaaTanh& state, Source&& source, float* out, int n, Finish&& finish) noexcept
{
    using namespace lanes;
    using L = Wide<VT>;
    using Adaa = AdaaLanes<1, Short>;
    constexpr int T = L::width;
    if (n <= 0)
        return;

    constexpr auto room = (std::size_t) (maxSub + 1 + T);
    float x[room], before[room];
    double now[room];
    x[0] = state.lastInput;
    before[0] = state.lastAntiderivative;
    for (int s = 0; s < n; s += T)
    {
        const VT held = Adaa::held (source (s));
        const auto a = Adaa::template antiderivativeOf<Short> (held);
        L::store (held, x + 1 + s);
        L::storeD (a, now + s);
        L::store (toFloat (a), before + 1 + s);
    }
    VT first = Adaa::slope (L::load (x + 1), L::load (x), L::loadD (now), L::load (before));
    if (! state.primed)
    {
        float each[(std::size_t) T];
        L::store (first, each);
        each[0] = rationalTanh (F1 { x[1] }).v;
        first = L::load (each);
    }
    L::store (finish (first), out);
    for (int s = T; s < n; s += T)
        L::store (finish (Adaa::slope (L::load (x + 1 + s), L::load (x + s), L::loadD (now + s), L::load (before + s))), out + s);

    state.primed = true;
    state.lastInput = x[n];
    state.lastAntiderivative = before[n];
}

// The same from the n samples at `in`, the slopes stored as they are.
template <typename VT, bool Short>
void saturateAcrossTime (AdaaTanh& state, const float* in, float* out, int n) noexcept
{
    using L = lanes::Wide<VT>;
    saturateAcrossTime<VT, Short> (
        state, [in] (int s) { return L::load (in + s); }, out, n, [] (VT y) { return y; });
}

// step (t) for t from 0 to n - 1, two a turn: half the loop's count and
// branch for the short chains that step sample by sample.
template <typename Step>
[[gnu::always_inline]] inline void inPairs (int n, Step&& step) noexcept
{
    int t = 0;
    for (; t + 1 < n; t += 2)
    {
        step (t);
        step (t + 1);
    }
    if (t < n)
        step (t);
}

template <typename VT>
class LoneVoice : public LoneControl
{
public:
    LoneVoice (SynthVoice* const* voice, const SynthSettings& s) noexcept : LoneControl (voice, s), self (voice[0]) {}

    void render (const float* pitchFactor, const float* semitones, int n, float* out, int& stoppedAt) noexcept
    {
        runUpToFilters (pitchFactor, semitones, n);
        for (int p = 0; p < 3; ++p)
            if (filtersRun[p])
                runFilterAlone (p);
        finish (out, stoppedAt);
    }

    // Two voices, each on its own as render() takes it but for the filters
    // of the paths both run, which step side by side: one voice's ladder is
    // a chain of dependent steps, and two such chains in one register take
    // hardly longer than one. So do their oscillators' output one-poles,
    // each a short chain of its own.
    static void renderPair (LoneVoice& a, LoneVoice& b, const float* pitchFactor, const float* semitones, int n,
                            float* const* out, int* stoppedAt) noexcept
    {
        a.startSpan (pitchFactor, semitones, n);
        b.startSpan (pitchFactor, semitones, n);
        if (a.subSamples == b.subSamples && a.oscillatorsRunAlone() && b.oscillatorsRunAlone())
        {
            // Both voices' output one-poles side by side.
            float outA[3][room], outB[3][room];
            bool runsA[3], runsB[3];
            a.runShapesAlone (outA, runsA);
            b.runShapesAlone (outB, runsB);
            Poles poles;
            a.polesOf (outA, runsA, poles);
            b.polesOf (outB, runsB, poles);
            poles.run (a.subSamples);
            a.mixOscillators (outA, runsA);
            b.mixOscillators (outB, runsB);
        }
        else
        {
            a.runOscillatorsEither();
            b.runOscillatorsEither();
        }
        a.filterPathsThatRun (a.filtersRun);
        b.filterPathsThatRun (b.filtersRun);
        for (int p = 0; p < 3; ++p)
        {
            if (a.filtersRun[p] && b.filtersRun[p])
                runFiltersSideBySide (a, b, p);
            else if (a.filtersRun[p])
                a.runFilterAlone (p);
            else if (b.filtersRun[p])
                b.runFilterAlone (p);
        }
        finishPair (a, b, out, stoppedAt);
    }

private:
    static constexpr int T = lanes::Wide<VT>::width;
    // Sub-samples with room for a last, partial pack.
    static constexpr auto room = (std::size_t) (maxSub + T);
    using L = lanes::Wide<VT>;
    SynthVoice* self;
    int live = 0, subSamples = 0;
    bool filtersRun[3] {};

    // The controls and the oscillators, up to each running filter's input.
    void runUpToFilters (const float* pitchFactor, const float* semitones, int n) noexcept
    {
        startSpan (pitchFactor, semitones, n);
        runOscillatorsEither();
        filterPathsThatRun (filtersRun);
    }

    void runOscillatorsEither() noexcept
    {
        if (oscillatorsRunAlone())
            runOscillatorsAlone();
        else
            runOscillators();
    }

    // The span's controls, and the sub-samples the filters take.
    void startSpan (const float* pitchFactor, const float* semitones, int n) noexcept
    {
        span = n;
        self->sideOut = 0.0f;

        if (! runControlsAlone (pitchFactor, semitones))
            runControls (pitchFactor, semitones);
        live = c.stopAt[0];
        subSamples = live * factor;
        // Zeros past the last sub-sample keep the lanes of a last, partial
        // pack harmless.
        if (subSamples + T <= maxSub)
        {
            // One pack each: stores in place, not a call.
            const VT zero = L::splat (0.0f);
            for (int p = 0; p < 3; ++p)
            {
                L::store (zero, &input[p][subSamples][0]);
                L::store (zero, &filtered[p][subSamples][0]);
            }
        }
        else
        {
            for (int p = 0; p < 3; ++p)
                for (int s = subSamples; s < maxSub; ++s)
                    input[p][s][0] = filtered[p][s][0] = 0.0f;
        }
    }

    // From the filters' outputs on.
    void finish (float* out, int& stoppedAt) noexcept
    {
        float sample[room], base[maxSpan], between[2 * maxSpan];
        runOutputAlone (filtersRun, sample);
        end (decimate (sample, base, between), out, stoppedAt);
    }

    // finish() for two voices, their decimators side by side where they
    // run alike.
    static void finishPair (LoneVoice& a, LoneVoice& b, float* const* out, int* stoppedAt) noexcept
    {
        float sample[2][room], base[2][maxSpan], between[2][2 * maxSpan];
        a.runOutputAlone (a.filtersRun, sample[0]);
        b.runOutputAlone (b.filtersRun, sample[1]);
        const int factor = a.factor, live = a.live;
        if (factor > 1 && b.factor == factor && b.live == live)
        {
            const Decimators x = a.decimators(), y = b.decimators();
            const float* const in[] = { sample[0], sample[1] };
            const float* const halfway[] = { between[0], between[1] };
            float* const lower[] = { factor == 2 ? base[0] : between[0], factor == 2 ? base[1] : between[1] };
            float* const lowest[] = { base[0], base[1] };
            HalfbandDecimator* const first[] = { x.first, y.first };
            decimation::runTwo (first, in, factor / 2 * live, lower);
            if (factor == 4)
            {
                HalfbandDecimator* const second[] = { x.second, y.second };
                decimation::runTwo (second, halfway, live, lowest);
            }
            a.end (base[0], out[0], stoppedAt[0]);
            b.end (base[1], out[1], stoppedAt[1]);
            return;
        }
        a.end (a.decimate (sample[0], base[0], between[0]), out[0], stoppedAt[0]);
        b.end (b.decimate (sample[1], base[1], between[1]), out[1], stoppedAt[1]);
    }

    // The de-click and the output from the base-rate samples on.
    void end (const float* from, float* out, int& stoppedAt) noexcept
    {
        declickInto (from, out);
        stoppedAt = live;
        if (! self->active)
            self->reset();
    }

    Oscillator& vco (int p) const noexcept { return p == 0 ? self->vco1 : (p == 1 ? self->vco2 : self->vco3); }

    // The plain free-running shapes with nothing between the oscillators (no
    // sync, sub, warp or cross-modulation), each running or resting
    // throughout the span.
    bool oscillatorsRunAlone() const noexcept
    {
        if (settings.hardSync || paths.subOn || paths.warp)
            return false;
        for (int p = 0; p < 3; ++p)
        {
            const Oscillator& o = vco (p);
            if (c.crossMod[p][0] > 0.001f || Oscillator::isWavetableShape (o.shape) || o.type == oscNoise
                || o.type == oscPwm || o.syncedLastSample || o.blepCarry != 0.0f)
                return false;
            // Running throughout the span or resting throughout.
            if (! alikeThroughout (&c.runs[p][0][0], live))
                return false;
        }
        return true;
    }

    // Whether the first n (at most maxSpan) flags of a row all match the
    // first. A whole span, the common case, is two 8-byte words against the
    // first flag's byte repeated: a bool is one byte, 0 or 1.
    static bool alikeThroughout (const bool* row, int n) noexcept
    {
        static_assert (maxSpan == 16 && sizeof (bool) == 1, "a whole row is two words");
        if (n == maxSpan)
        {
            uint64_t low, high;
            std::memcpy (&low, row, 8);
            std::memcpy (&high, row + 8, 8);
            const uint64_t every = (row[0] ? 1u : 0u) * 0x0101010101010101ull;
            return low == every && high == every;
        }
        bool differs = false;
        for (int j = 1; j < n; ++j)
            differs = differs | (row[j] != row[0]);
        return ! differs;
    }

    void runOscillatorsAlone() noexcept
    {
        float out[3][room];
        bool runs[3];
        runShapesAlone (out, runs);
        Poles poles;
        polesOf (out, runs, poles);
        poles.run (subSamples);
        mixOscillators (out, runs);
    }

    // The output one-poles of running oscillators, their chains side by side.
    struct Poles
    {
        static constexpr int most = 6; // three oscillators of each of two voices
        float* chain[most];
        Oscillator* owner[most];
        int count = 0;

        void run (int n) noexcept
        {
            switch (count)
            {
                case 1: runSideBySide<1> (n); break;
                case 2: runSideBySide<2> (n); break;
                case 3: runSideBySide<3> (n); break;
                case 4: runSideBySide<4> (n); break;
                case 5: runSideBySide<5> (n); break;
                case 6: runSideBySide<6> (n); break;
                default: break;
            }
        }

        template <int many>
        void runSideBySide (int n) noexcept
        {
            float y[(std::size_t) many], coefficient[(std::size_t) many];
            for (int i = 0; i < many; ++i)
            {
                y[i] = owner[i]->output;
                coefficient[i] = owner[i]->outputCoefficient;
            }
            // Two sub-samples a turn.
            const auto step = [&] (int t) {
                for (int i = 0; i < many; ++i)
                {
                    y[i] = y[i] + (chain[i][t] - y[i]) * coefficient[i];
                    chain[i][t] = y[i];
                }
            };
            inPairs (n, step);
            for (int i = 0; i < many; ++i)
                owner[i]->output = y[i];
        }
    };

    // Each oscillator up to its output one-pole: out[p] is left as it is
    // where it does not run (whose output is 0).
    void runShapesAlone (float (*out)[room], bool* runs) noexcept
    {
        const float* const widths[3] = { &self->pulseWidth1, &self->pulseWidth2, &self->pulseWidth3 };
        Chain chain[3];
        for (int p = 0; p < 3; ++p)
            runs[p] = advancesOf (p, *widths[p], chain[p]);
        runPhaseChains (chain, runs);
        for (int p = 0; p < 3; ++p)
            if (runs[p])
                runShape (p, chain[p], out[p]);
    }

    // The running oscillators' one-poles join poles (a resting one's output
    // stays at 0).
    void polesOf (float (*out)[room], const bool* runs, Poles& poles) noexcept
    {
        int which[3];
        const int running = runningOscillators (runs, which);
        for (int i = 0; i < running; ++i)
        {
            poles.chain[poles.count] = out[which[i]];
            poles.owner[poles.count++] = &vco (which[i]);
        }
    }

    // The running oscillators in order into which: gives how many run.
    static int runningOscillators (const bool* runs, int* which) noexcept
    {
        int n = 0;
        for (int p = 0; p < 3; ++p)
            if (runs[p])
                which[n++] = p;
        return n;
    }

    // From the oscillators' outputs to the filters' inputs: a resting
    // oscillator's (runs false) is 0, its row unread.
    void mixOscillators (float (*out)[room], const bool* runs) noexcept
    {
        // The filter FM sources, one sub-sample old, before each sample
        // (only filter FM reads them).
        float* const last[3] = { &self->lastVco1, &self->lastVco2, &self->lastVco3 };
        for (int p = 0; p < 3; ++p)
        {
            if (! paths.fmOn[p])
                continue;
            const int q = (p + 1) % 3;
            for (int j = 0; j < live; ++j)
                modulator[p][j][0] = j == 0 ? *last[q] : (runs[q] ? out[q][j * factor - 1] : 0.0f);
        }
        if (subSamples > 0)
            for (int p = 0; p < 3; ++p)
                *last[p] = runs[p] ? out[p][subSamples - 1] : 0.0f;

        using namespace lanes;
        const VT zero = L::splat (0.0f), share = L::splat (0.95f);
        // A resting oscillator's row as a row of zeros (constant, no guard).
        // Into the shared filter a switched-off VCO2 or VCO3 adds 0 as
        // well: share times a row of zeros is that same 0, so the loop
        // tests no switch.
        static const float none[room] {};
        const float* const row[3] = { settings.vco1On && runs[0] ? out[0] : none,
                                      runs[1] && (settings.vco2On || ! shared) ? out[1] : none,
                                      runs[2] && (settings.vco3On || ! shared) ? out[2] : none };
        if (shared)
            for (int s = 0; s < subSamples; s += T)
            {
                const VT first = zero + L::load (row[0] + s);
                L::store (first + share * L::load (row[1] + s) + share * L::load (row[2] + s), &input[0][s][0]);
            }
        else
            for (int s = 0; s < subSamples; s += T)
            {
                L::store (zero + L::load (row[0] + s), &input[0][s][0]);
                L::store (share * L::load (row[1] + s), &input[1][s][0]);
                L::store (share * L::load (row[2] + s), &input[2][s][0]);
            }
    }

    // One oscillator's phase chain over the span: each sub-sample's
    // increment and advance, then its phase.
    struct Chain
    {
        double phase[room], increment[room], advance[room];
        bool plain;      // every advance in [0, 1), every increment in [0, 0.5]
        bool inCycle;    // plain, and every phase in [0, 1)
        bool held;       // every increment heldStep
        double heldStep;
    };

    // Oscillator p's advances over the span (nothing in them waits on the
    // phase, whose chain then runs on its own). Gives whether it runs.
    bool advancesOf (int p, float width, Chain& chain) noexcept
    {
        Oscillator& o = vco (p);
        const bool runs = live > 0 && c.runs[p][0][0];
        if (! runs)
        {
            // VCO1 follows the pitch even while it rests.
            for (int j = 0; j < (p == 0 ? live : 0); ++j)
            {
                o.pulseWidth = width;
                setFrequency (o, c.hz[p][j][0]);
            }
            o.tableLevel = Oscillator::wavetableLevel (o.frequency, o.sampleRate);
            return false;
        }

        // The increments as each sample's pitch sets them, then each
        // sub-sample's advance.
        double step[maxSpan];
        double* const increment = chain.increment;
        double* const advance = chain.advance;
        // An increment within [0, 0.5] and a drift scale within [0, 2) keep
        // every advance in [0, 1).
        bool plain = true;
        o.pulseWidth = width;
        const double* const hz = &c.hz[p][0][0];
        // A pitch that holds over the span leaves the increment as it is
        // at every sample.
        const bool held = leavesFrequency (o, hz, live);
        for (int j = 0; j < (held ? 0 : live); ++j)
        {
            setFrequency (o, hz[j]);
            step[j] = o.phaseIncrement;
            plain = plain & (step[j] >= 0.0) & (step[j] <= 0.5);
        }
        const double heldStep = o.phaseIncrement;
        if (held)
            plain = (heldStep >= 0.0) & (heldStep <= 0.5);
        const auto scaleOf = [&plain] (float offset) noexcept {
            const double k = 1.0 + (double) offset;
            plain = plain & (k >= 0.0) & (k < 2.0);
            return k;
        };
        double scale = scaleOf (o.driftValue);
        const int32_t last = o.driftInterval - 1, counter = o.driftCounter;
        const bool drifts = o.driftDepth > 0.001f;
        // Sub-samples before the drift's next value is due (never without drift).
        int quiet = ! drifts ? std::numeric_limits<int>::max() : (counter < last ? last - counter : 0);
        bool drifted = false;
        const int shift = factorShift();
        // In runs that share a drift value: one due starts a run of
        // driftInterval sub-samples.
        for (int s = 0; s < subSamples;)
        {
            if (quiet == 0)
            {
                scale = scaleOf (nextDrift (o));
                quiet = std::max (last, 0) + 1;
                drifted = true;
            }
            const int end = (int) std::min<int64_t> (subSamples, (int64_t) s + quiet);
            if (held)
            {
                // Whole packs: one that runs past the run's end writes into
                // the next run, which then writes its own, or into the room
                // past the last sub-sample.
                const auto heldIncrement = L::splatD (heldStep), heldAdvance = L::splatD (scale * heldStep);
                for (int t = s; t < end; t += T)
                {
                    L::storeD (heldIncrement, increment + t);
                    L::storeD (heldAdvance, advance + t);
                }
            }
            else
            {
                for (int t = s; t < end; ++t)
                {
                    increment[t] = step[t >> shift];
                    advance[t] = scale * increment[t];
                }
            }
            quiet -= end - s;
            s = end;
        }
        if (drifts)
            o.driftCounter = drifted ? std::max (last, 0) - quiet : counter + subSamples;
        chain.plain = plain;
        chain.held = held;
        chain.heldStep = heldStep;
        return true;
    }

    // The running oscillators' phase chains: side by side where every one
    // is plain, so that their latencies overlap; else one by one.
    void runPhaseChains (Chain* chain, const bool* runs) noexcept
    {
        bool plain = true;
        for (int p = 0; p < 3; ++p)
        {
            // A plain chain from a phase in [0, 1) keeps every phase there.
            chain[p].inCycle = runs[p] && chain[p].plain && vco (p).phase >= 0.0 && vco (p).phase < 1.0;
            plain = plain && (! runs[p] || chain[p].inCycle);
        }
        int which[3];
        const int running = runningOscillators (runs, which);
        if (plain && running == 3)
            runPlainChains<3> (chain, which);
        else if (plain && running == 2)
            runPlainChains<2> (chain, which);
        else
            for (int p = 0; p < 3; ++p)
                if (runs[p])
                    vco (p).phase = runPhases (vco (p).phase, chain[p].advance, chain[p].phase, subSamples, chain[p].plain);
    }

    // The chains of the `many` running oscillators (which, in order), each
    // plain and starting in [0, 1), as runPhases takes them.
    template <int many>
    void runPlainChains (Chain* chain, const int* which) noexcept
    {
        double at[(std::size_t) many];
        const double* advance[(std::size_t) many];
        double* phase[(std::size_t) many];
        for (int i = 0; i < many; ++i)
        {
            at[i] = vco (which[i]).phase;
            advance[i] = chain[which[i]].advance;
            phase[i] = chain[which[i]].phase;
        }
        runPlainSideBySide<many> (at, advance, phase, subSamples);
        for (int i = 0; i < many; ++i)
            vco (which[i]).phase = at[i];
    }

    // `many` plain phase chains over n sub-samples side by side, so that
    // their latencies overlap: each one's phase, then its advance, which
    // leaves it below 2, so one wrap is all wrapped() would do.
    // Two sub-samples a turn.
    template <int many>
    static void runPlainSideBySide (double* at, const double* const* advance, double* const* phase, int n) noexcept
    {
        const auto step = [&] (int s) {
            for (int i = 0; i < many; ++i)
            {
                phase[i][s] = at[i];
                const double q = at[i] + advance[i][s];
                at[i] = q >= 1.0 ? q - 1.0 : q;
            }
        };
        inPairs (n, step);
    }

    // Oscillator p's shape and saturator across time from its phases, up to
    // its output one-pole (which the caller runs).
    void runShape (int p, Chain& chain, float* out) noexcept
    {
        Oscillator& o = vco (p);
        double* const phase = chain.phase;
        double* const increment = chain.increment;
        o.tableLevel = Oscillator::wavetableLevel (o.frequency, o.sampleRate);
        o.currentPulseWidth = o.pulseWidth;
        const int ticks = subSamples;
        // One pack each: stores in place, not a loop.
        L::storeD (L::splatD (0.5), phase + ticks);
        L::storeD (L::splatD (0.0), increment + ticks);

        // The shapes, T ticks at a time.
        using namespace lanes;
        OscillatorLanes<T> shape;
        shape.type = o.type;
        shape.shape = o.shape;
        for (int i = 0; i < T; ++i)
            shape.currentPulseWidth[i] = o.currentPulseWidth;
        const bool pulse = o.type == oscPulse, triangle = o.type == oscTriangle;
        float* const value = out;
        if (o.type == oscSaw && chain.inCycle)
        {
            // Phases in [0, 1), increments in [0, 0.5]: the saw's cheaper
            // test for a wrap nearby holds, from one nearWrap where the
            // increment holds.
            const auto one = L::splatD (1.0), two = L::splatD (2.0), margin = L::splatD (1.0e-6);
            const VT heldNear = L::splat ((float) (1.0 - 2.0 * chain.heldStep - 1.0e-6));
            if (chain.held)
                for (int s = 0; s < ticks; s += T)
                    L::store (shape.freeSawInCycle (L::loadD (phase + s), L::loadD (increment + s), heldNear), value + s);
            else
                for (int s = 0; s < ticks; s += T)
                {
                    const auto dt = L::loadD (increment + s);
                    L::store (shape.freeSawInCycle (L::loadD (phase + s), dt, toFloat (one - two * dt - margin)), value + s);
                }
        }
        else
        {
            for (int s = 0; s < ticks; s += T)
            {
                const auto p0 = L::loadD (phase + s), dt = L::loadD (increment + s);
                VT v = shape.freeShape (p0, dt);
                if (pulse)
                {
                    VT g = toFloat ((L::splatD (2.0) * p0 - L::splatD (1.0)) * L::splatD (0.025));
                    if (voicelanes::anyNearWrap (p0, dt))
                        g = g - toFloat (voicelanes::blepLanes (p0, dt)) * L::splat (0.025f);
                    v = (v - g) * L::splat (1.12f);
                }
                else if (triangle)
                {
                    v = v * L::splat (1.32f);
                }
                L::store (v, value + s);
            }
        }
        if (pulse || triangle)
        {
            saturateAcrossTime<VT, true> (o.saturator, value, value, ticks);
            const VT gain = L::splat (pulse ? 1.02f : 1.12f);
            for (int s = 0; s < ticks; s += T)
                L::store (L::load (value + s) * gain, value + s);
        }
        else
        {
            o.saturator.reset();
        }

        // A fixed count of pads: stores in place, not a call.
        for (int i = 0; i < T; ++i)
            out[ticks + i] = 0.0f;
    }

    // Whether setFrequency would leave o as it is at each of the n
    // frequencies: each a NaN or within the dead band of o's
    // (false for fewer than T, which take the sample-by-sample way).
    static bool leavesFrequency (const Oscillator& o, const double* hz, int n) noexcept
    {
        using namespace lanes;
        const auto f = L::splatD (o.frequency), band = L::splatD (0.0005);
        return everyPack (n, [&] (int s) {
            const auto h = L::loadD (hz + s);
            return (h >= h) & ! (absD (h - f) < band);
        });
    }

    // Whether no lane of fails (s) holds for any of n values, T at a time
    // from s, the last T ending at the last value: false for fewer than T.
    template <typename Fails>
    static bool everyPack (int n, Fails&& fails) noexcept
    {
        if (n < T)
            return false;
        const VT zero = L::splat (0.0f);
        auto failed = zero < zero;
        for (int s = 0; s < n; s += T)
            failed = failed | fails (std::min (s, n - T));
        return ! lanes::any (failed);
    }

    // Oscillator::setFrequency, as the side-by-side oscillators follow it.
    static void setFrequency (Oscillator& o, double hz) noexcept
    {
        const double d = hz - o.frequency;
        if (hz != hz || (d < 0.0 ? -d : d) < 0.0005)
            return;
        const double top = 0.49 * o.sampleRate;
        const double f = hz > top ? top : (hz < 1.0 ? 1.0 : hz);
        o.frequency = f;
        o.phaseIncrement = f / o.sampleRate;
    }

    // The drift stages' poles and gains, each in a row of its own.
    struct DriftRows
    {
        float pole[6], gain[6];
    };
    static constexpr DriftRows drift {
        { Oscillator::driftPoles[0][0], Oscillator::driftPoles[1][0], Oscillator::driftPoles[2][0],
          Oscillator::driftPoles[3][0], Oscillator::driftPoles[4][0], Oscillator::driftPoles[5][0] },
        { Oscillator::driftPoles[0][1], Oscillator::driftPoles[1][1], Oscillator::driftPoles[2][1],
          Oscillator::driftPoles[3][1], Oscillator::driftPoles[4][1], Oscillator::driftPoles[5][1] },
    };

    // The slow drift's next value, due every driftInterval samples.
    static float nextDrift (Oscillator& o) noexcept
    {
        uint32_t seed = o.driftSeed;
        seed ^= seed >> 13;
        seed ^= seed << 17;
        seed ^= seed >> 5;
        o.driftSeed = seed;
        const float w = (float) ((double) (int32_t) seed * (1.0 / 2147483648.0));
        // The six stages four at a time, as stages 0 to 3 and 2 to 5 (the
        // middle two worked twice, alike), both read before either is
        // stored; then their sum in stage order, as ever.
        using namespace lanes;
        float* const filters = o.driftFilters;
        const F4 noise = splat (w);
        const F4 low = load (filters) * load (drift.pole) + noise * load (drift.gain);
        const F4 high = load (filters + 2) * load (drift.pole + 2) + noise * load (drift.gain + 2);
        store (low, filters);
        store (high, filters + 2);
        float sum = 0.0f;
        for (int k = 0; k < 6; ++k)
            sum = sum + filters[k];
        o.driftValue = sum * 0.22f * (o.driftDepth * 0.00065f);
        return o.driftValue;
    }

    // The phase chain over n sub-samples from at: each one's phase, then
    // its advance. Gives the phase after the last. Plain: every advance in
    // [0, 1).
    static double runPhases (double at, const double* advance, double* phase, int n, bool plain) noexcept
    {
        if (plain && at >= 0.0 && at < 1.0)
        {
            runPlainSideBySide<1> (&at, &advance, &phase, n);
            return at;
        }
        for (int s = 0; s < n; ++s)
        {
            phase[s] = at;
            at = wrapped (at + advance[s]);
        }
        return at;
    }

    // A phase past its advance back into [0, 1).
    static double wrapped (double q) noexcept
    {
        const bool up = q >= 1.0;
        q = up ? q - 1.0 : q;
        if (q >= 0.0 && q < 1.0)
            return q;
        // A phase an owner left out of range, or an increment beyond a cycle.
        if (up)
            return std::fmod (q, 1.0);
        if (q != q)
            return q;
        q += 1.0;
        if (q < 0.0)
            q = std::fmod (q, 1.0) + 1.0;
        return q >= 1.0 ? 0.0 : q;
    }

    // Path p's filter: its input stage and output limit across time, its
    // state sample by sample.
    void runFilterAlone (int p) noexcept
    {
        runInputStage (p);
        VoiceFilter* filter = &self->filter (p);
        const filterlanes::Group<lanes::F1> group { &filter, 1 };
        const int mode = modeOf (p);
        filterlanes::withPath (group, mode, paths.thermal, [&] (auto& path, auto beforeSet) {
            if constexpr (std::is_same_v<std::decay_t<decltype (path)>, filterlanes::Ladder<lanes::F1>>)
            {
                stepLadder (p, path, group, mode, beforeSet);
            }
            else
            {
                LoneVoice* const voice[] = { this };
                stepSideBySide (voice, p, path, group, mode, beforeSet);
            }
            path.store (group);
        });
        runOutputLimit (p);
    }

    // Path p's filter of two voices, voice i in lane i, sample by sample.
    static void runFiltersSideBySide (LoneVoice& a, LoneVoice& b, int p) noexcept
    {
        a.runInputStage (p);
        b.runInputStage (p);
        VoiceFilter* const filters[] = { &a.self->filter (p), &b.self->filter (p) };
        const filterlanes::Group<lanes::F4> group { filters, 2 };
        LoneVoice* const voices[] = { &a, &b };
        const int mode = a.modeOf (p);
        filterlanes::withPath (group, mode, a.paths.thermal, [&] (auto& path, auto beforeSet) {
            if constexpr (std::is_same_v<std::decay_t<decltype (path)>, filterlanes::Ladder<lanes::F4>>)
                stepLadders (a, b, p, path, group, mode, beforeSet);
            else
                stepSideBySide (voices, p, path, group, mode, beforeSet);
            path.store (group);
        });
        a.runOutputLimit (p);
        b.runOutputLimit (p);
    }

    void runInputStage (int p) noexcept
    {
        float* const in = &input[p][0][0];
        for (int s = 0; s < subSamples; s += T)
            L::store (filterlanes::inputStage (L::load (in + s)), in + s);
    }

    void runOutputLimit (int p) noexcept
    {
        float* const result = &filtered[p][0][0];
        for (int s = 0; s < subSamples; s += T)
            L::store (filterlanes::softLimit (L::load (result + s)), result + s);
    }

    // Path p's filter of each voice in a lane of its own, sample by sample:
    // at each sample each voice's refreshes, then the steps. A voice that
    // stopped sooner than the other steps on in silence, its refreshes
    // (whose controls it no longer has) and outputs left out: it resets as
    // its span ends.
    template <std::size_t count, typename V, typename Path, typename BeforeSet>
    static void stepSideBySide (LoneVoice* const (&voices)[count], int p, Path& path, const filterlanes::Group<V>& group,
                                int mode, BeforeSet&& beforeSet) noexcept
    {
        using Pack = lanes::Pack<V>;
        const int factor = voices[0]->factor;
        int longest = 0;
        for (const LoneVoice* v : voices)
            longest = std::max (longest, v->live);
        for (int j = 0; j < longest; ++j)
        {
            bool plays[count];
            for (std::size_t i = 0; i < count; ++i)
            {
                plays[i] = j < voices[i]->live;
                if (plays[i])
                    voices[i]->refreshFilter (p, j, path, group, beforeSet);
            }
            for (int k = 0; k < factor; ++k)
            {
                const int s = j * factor + k;
                float in[(std::size_t) Pack::width] {}, out[(std::size_t) Pack::width];
                for (std::size_t i = 0; i < count; ++i)
                    in[i] = plays[i] ? voices[i]->input[p][s][0] : 0.0f;
                Pack::store (path.step (Pack::make (in), mode), out);
                for (std::size_t i = 0; i < count; ++i)
                    if (plays[i])
                        voices[i]->filtered[p][s][0] = out[i];
            }
        }
    }

    // Refreshes by the cadence, at a note start, and under live filter FM.
    // Gives whether the filter was set.
    template <typename Path, typename Filters, typename BeforeSet>
    bool refreshFilter (int p, int j, Path& path, const Filters& group, BeforeSet&& beforeSet) noexcept
    {
        const float source = paths.fmOn[p] ? modulator[p][j][0] : 0.0f;
        const bool fmLive = synthvoice::filterFmLive (paths, p, source);
        if (! (fmLive || c.refreshDue[p][j][0]))
            return false;
        beforeSet (path);
        self->filter (p).set (self->filterCutoff (p, settings, c.octaves[p][j][0], c.driftOctaves[j][0], fmLive, source),
                              c.resonance[p][j][0], paths.thermal);
        path.loadCoefficients (group);
        return true;
    }

    // What the ladder reads of its filter's set().
    struct LadderCoefficients
    {
        float feedback, G, A, compensation;

        static LadderCoefficients of (const VoiceFilter& f) noexcept { return { f.feedback, f.G, f.A, f.compensation }; }

        void into (VoiceFilter& f) const noexcept
        {
            f.feedback = feedback;
            f.G = G;
            f.A = A;
            f.compensation = compensation;
        }
    };

    // The ladder in runs that end where its heat moves (every 16 steps):
    // within a run only the refreshes change it, and they read nothing the
    // run's steps move, so they go first, and a run without feedback goes
    // across time. Otherwise its steps go one by one.
    // Flattened: the steps inlined keep the ladder's state in registers
    // from one step to the next instead of a trip through memory.
    template <typename BeforeSet>
    [[gnu::flatten]] void stepLadder (int p, filterlanes::Ladder<lanes::F1>& outside, const filterlanes::Group<lanes::F1>& group,
                                      int mode, BeforeSet&& beforeSet) noexcept
    {
        namespace across = filterlanes::acrosstime;
        using lanes::F1;
        VoiceFilter& filter = self->filter (p);
        // The steps work on a copy of their own: the outputs are floats
        // stored through pointers that could, for all the compiler knows,
        // point into the caller's ladder, whose state would then make a
        // trip through memory at every step.
        filterlanes::Ladder<F1> path = outside;
        const float* const in = &input[p][0][0];
        // The factor is a power of two: shifts and masks, not divisions.
        const int shift = factorShift(), within = factor - 1;
        for (int start = 0; start < subSamples;)
        {
            const unsigned untilHeat = stepsUntilHeat (path, 1);
            const int end = std::min (subSamples, start + (int) untilHeat + 1);
            const int n = end - start;

            const LadderCoefficients before = LadderCoefficients::of (filter);
            LadderCoefficients set[maxSpan];
            bool refreshed[maxSpan];
            bool linear = path.linearOnly;
            float G[across::room], compensation[across::room];
            for (int s = start; s < end; ++s)
            {
                const int j = s >> shift;
                if ((s & within) == 0)
                {
                    refreshed[j] = refreshFilter (p, j, path, group, beforeSet);
                    if (refreshed[j])
                    {
                        set[j] = LadderCoefficients::of (filter);
                        linear = linear && path.linearOnly;
                    }
                }
                G[s - start] = path.G.v;
                compensation[s - start] = path.compensation.v;
            }
            static_assert (across::maxRun + T <= across::room, "room for a last pack");
            for (int i = 0; i < T; ++i)
                compensation[n + i] = 0.0f;

            if (linear && across::fits (path, in + start, G, n))
            {
                across::run<VT> (path, in + start, G, compensation, n, mode, &filtered[p][start][0]);
            }
            else
            {
                // The refreshes once more, in their places among the steps.
                const auto use = [&] (const LadderCoefficients& k) {
                    k.into (filter);
                    path.loadCoefficients (group);
                };
                use (before);
                for (int s = start; s < end; ++s)
                {
                    if ((s & within) == 0 && refreshed[s >> shift])
                        use (set[s >> shift]);
                    filtered[p][s][0] = path.step (F1 { in[s] }, mode).v;
                }
            }
            start = end;
        }
        outside = path;
    }

    // Steps before the first of the ladder's lanes 0 .. lanes - 1 moves its
    // heat (0: the next step moves it); the runs of stepLadder and
    // stepLadders end there.
    template <typename V>
    static unsigned stepsUntilHeat (const filterlanes::Ladder<V>& path, int lanes) noexcept
    {
        unsigned until = 16u;
        for (int i = 0; i < lanes; ++i)
            until = std::min (until, (16u - (path.counter[i] + path.steps) % 16u) % 16u);
        return until;
    }

    // The factor (1, 2 or 4) as a shift: sub-sample s falls in base sample
    // s >> factorShift().
    int factorShift() const noexcept { return factor == 4 ? 2 : (factor == 2 ? 1 : 0); }

    // Path p's ladders of two voices, voice i in lane i, in runs that end
    // where either one's heat moves, as stepLadder takes one: the run's
    // refreshes go first, each leaving both lanes' coefficients, then its
    // steps as one loop over the two voices' inputs side by side. A voice
    // that stopped sooner steps on in silence, as in stepSideBySide.
    template <typename BeforeSet>
    [[gnu::flatten]] static void stepLadders (LoneVoice& a, LoneVoice& b, int p, filterlanes::Ladder<lanes::F4>& outside,
                                              const filterlanes::Group<lanes::F4>& group, int mode,
                                              BeforeSet&& beforeSet) noexcept
    {
        using lanes::F4;
        using Pack = lanes::Pack<F4>;
        struct Coefficients
        {
            F4 feedback, G, A, compensation;
        };
        // As in stepLadder, a copy of the ladder keeps its state out of
        // memory between steps.
        filterlanes::Ladder<F4> path = outside;
        const int shift = a.factorShift(), within = a.factor - 1;
        const int longest = std::max (a.subSamples, b.subSamples);

        float in[maxSub][4], out[maxSub][4];
        for (int s = 0; s < longest; ++s)
        {
            in[s][0] = s < a.subSamples ? a.input[p][s][0] : 0.0f;
            in[s][1] = s < b.subSamples ? b.input[p][s][0] : 0.0f;
            in[s][2] = in[s][3] = 0.0f;
        }

        for (int start = 0; start < longest;)
        {
            const unsigned untilHeat = stepsUntilHeat (path, 2);
            const int end = std::min (longest, start + (int) untilHeat + 1);

            const Coefficients before { path.feedback, path.G, path.A, path.compensation };
            Coefficients set[maxSpan];
            bool refreshed[maxSpan];
            for (int s = start; s < end; ++s)
            {
                if ((s & within) != 0)
                    continue;
                const int j = s >> shift;
                const bool first = j < a.live && a.refreshFilter (p, j, path, group, beforeSet);
                const bool second = j < b.live && b.refreshFilter (p, j, path, group, beforeSet);
                refreshed[j] = first || second;
                if (refreshed[j])
                    set[j] = { path.feedback, path.G, path.A, path.compensation };
            }

            const auto use = [&path] (const Coefficients& k) { path.takeCoefficients (k.feedback, k.G, k.A, k.compensation); };
            use (before);
            for (int s = start; s < end; ++s)
            {
                if ((s & within) == 0 && refreshed[s >> shift])
                    use (set[s >> shift]);
                Pack::store (path.step (Pack::make (in[s]), mode), out[s]);
            }
            start = end;
        }
        outside = path;

        for (int s = 0; s < a.subSamples; ++s)
            a.filtered[p][s][0] = out[s][0];
        for (int s = 0; s < b.subSamples; ++s)
            b.filtered[p][s][0] = out[s][1];
    }

    // From the filters' outputs to the sub-samples before the decimators.
    void runOutputAlone (const bool* runs, float* sample) noexcept
    {
        using namespace lanes;
        SynthVoice& v = *self;
        HighPassBiquad* const highPass[3] = { &v.highPass1, &v.highPass2, &v.highPass3 };
        for (int p = 0; p < 3; ++p)
        {
            if (! (paths.paths[p].hpfCutoff > 16.0f && (p == 0 || ! shared) && runs[p]))
                continue;
            HighPassLanes<1> h;
            h.load ([&] (int) -> HighPassBiquad& { return *highPass[p]; }, 1);
            for (int s = 0; s < subSamples; ++s)
                h.process (filtered[p][s]);
            h.store ([&] (int) -> HighPassBiquad& { return *highPass[p]; }, 1);
        }

        // The paths' sum at each sub-sample's gains, and the strike.
        float x[room], gain[3][room];
        // At 2x over a whole span each pack's gains are four live samples'
        // each twice, found in place rather than spread through memory.
        bool pairs = false;
#if defined(TYVESSA_LANES_AVX2)
        if constexpr (std::is_same_v<VT, lanes::F8>)
            pairs = factor == 2 && live == maxSpan;
#endif
        if (! pairs)
            for (int p = 0; p < (shared ? 1 : 3); ++p)
            {
                spread (&c.gain[p][0][0], gain[p]);
                for (int i = 0; i < T; ++i)
                    gain[p][subSamples + i] = 0.0f;
            }
        const auto gainAt = [&] (int p, int s) -> VT {
#if defined(TYVESSA_LANES_AVX2)
            if constexpr (std::is_same_v<VT, lanes::F8>)
                if (pairs)
                {
                    const __m128 four = _mm_loadu_ps (&c.gain[p][0][0] + s / 2);
                    return { _mm256_permutevar8x32_ps (_mm256_castps128_ps256 (four), _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3)) };
                }
#endif
            return L::load (gain[p] + s);
        };
        const VT loudness = L::splat (v.oscNorm * v.velocity), zero = L::splat (0.0f);
        const auto summed = [&] (int s) -> VT {
            VT sum;
            if (shared)
            {
                sum = L::load (&filtered[0][s][0]) * gainAt (0, s);
            }
            else
            {
                VT path[3];
                for (int p = 0; p < 3; ++p)
                    path[p] = runs[p] ? L::load (&filtered[p][s][0]) : zero;
                sum = path[0] * gainAt (0, s) + path[1] * gainAt (1, s) + path[2] * gainAt (2, s);
            }
            return sum * loudness;
        };
        // The strike's levels already carry the velocity. It is a chain of
        // its own, so with it the sums go through memory first.
        const bool strikes = settings.hammerStrike > 0.001f;
        if (strikes)
        {
            for (int s = 0; s < subSamples; s += T)
                L::store (summed (s), x + s);
            for (int s = 0; s < subSamples; ++s)
                x[s] += v.strike.tick();
        }

        // Bark, drive, the crossover notch and the square term, on the way
        // into the saturator.
        const VT barkGain = L::splat (v.barkGain), barkBend = L::splat (0.2f * v.barkAmount), barkNorm = L::splat (v.barkNorm);
        const VT drive = L::splat (v.driveGain), square = L::splat (v.squareAmount), amount = L::splat (v.crossoverAmount);
        const bool crossover = v.crossoverAmount > 0.0001f, bark = v.bark;
        const auto shaped = [&] (int s) -> VT {
            VT w = strikes ? L::load (x + s) : summed (s);
            if (bark)
            {
                const VT b = barkGain * w;
                w = rationalTanh (abs (b) * (barkBend * b) + b) * barkNorm;
            }
            w = w * drive;
            if (crossover)
            {
                // Beyond the notch (an exponent below -40) the factor rounds
                // to exactly 1, so every pack takes it: a test for packs
                // clear of the notch goes either way as the wave swings
                // through zero, and its mispredictions cost more than the
                // exponential.
                const VT z = L::splat (-280.0f) * w * w;
                w = w * (L::splat (1.0f) - amount * expNegative (z));
            }
            return w + square * w * abs (w);
        };

        const VT makeup = L::splat (v.driveMakeup);
        saturateAcrossTime<VT, true> (v.outputSaturator, shaped, sample, subSamples,
                                      [makeup] (VT y) { return y * L::splat (1.15f) * makeup; });
    }

    // Each live sample's value once for each of its sub-samples.
    void spread (const float* perSample, float* perSub) const noexcept
    {
        if (factor == 2)
        {
            for (int j = 0; j < live; ++j)
                perSub[2 * j] = perSub[2 * j + 1] = perSample[j];
            return;
        }
        for (int j = 0, s = 0; j < live; ++j)
            for (int k = 0; k < factor; ++k)
                perSub[s++] = perSample[j];
    }

    // Back to the base rate (in base, by way of between at 4x): gives the
    // base-rate samples.
    const float* decimate (const float* sample, float* base, float* between) noexcept
    {
        if (factor == 1)
            return sample;
        const Decimators d = decimators();
        decimation::run (*d.first, sample, factor / 2 * live, factor == 2 ? base : between);
        if (factor == 4)
            decimation::run (*d.second, between, live, base);
        return base;
    }

    // The voice's decimators at its factor (above 1): the 2x one or the 4x
    // pair's first, then the 4x pair's second (none at 2x).
    struct Decimators
    {
        HalfbandDecimator* first;
        HalfbandDecimator* second;
    };

    Decimators decimators() const noexcept
    {
        SynthVoice& v = *self;
        if (factor == 2)
            return { &v.decimator2x, nullptr };
        return { &v.decimator4xFirst, &v.decimator4xSecond };
    }

    // The de-click of the join to whatever the voice played before, and the
    // output.
    void declickInto (const float* from, float* out) noexcept
    {
        SynthVoice& v = *self;
        // Nothing left to de-click and every sample finite (the common
        // case): the samples as they are.
        if (! v.declickPending && ! (std::abs (v.declickOffset) > declick::floor)
            && everyPack (live, [from] (int s) { return ! lanes::isFinite (L::load (from + s)); }))
        {
            copySpan (from, live, out);
            std::fill (out + live, out + span, 0.0f);
            v.declickOffset = 0.0f;
            v.lastOut = from[live - 1];
            return;
        }

        int brokenAt = span;
        for (int j = 0; j < span; ++j)
        {
            if (j >= live)
            {
                out[j] = 0.0f;
                continue;
            }
            float r = from[j];
            v.declickOffset = v.declickPending ? v.lastOut - r : v.declickOffset;
            v.declickPending = false;
            const float offset = v.declickOffset;
            const bool matters = std::abs (offset) > declick::floor;
            r = matters ? r + offset : r;
            v.declickOffset = matters ? offset * v.declickCoeff : 0.0f;

            if (! std::isfinite (r) && brokenAt == span)
                brokenAt = j;
            const bool plays = j < brokenAt;
            v.lastOut = plays ? r : v.lastOut;
            out[j] = plays ? r : 0.0f;
        }

        // A state broken beyond the filters' own repair starts again from silence.
        if (brokenAt < span)
        {
            v.recoverFromBrokenOutput();
            v.lastOut = 0.0f;
        }
    }
};

// One voice or two (count), each rendered as a voice alone.
template <typename VT>
void renderApart (SynthVoice* const* voices, int count, const SynthSettings& settings, const float* pitchFactor,
                  const float* semitones, int n, float* const* out, int* stoppedAt) noexcept
{
    if (count == 1)
    {
        LoneVoice<VT> (voices, settings).render (pitchFactor, semitones, n, out[0], stoppedAt[0]);
        return;
    }
    LoneVoice<VT> a (voices, settings), b (voices + 1, settings);
    LoneVoice<VT>::renderPair (a, b, pitchFactor, semitones, n, out, stoppedAt);
}
} // namespace
