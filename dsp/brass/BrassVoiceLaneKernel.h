/*
 * Renders up to eight voices at once by copying their state into vector lanes, running a span of
 * samples there and writing the state back. Each sample handles stops first, then drift and filter
 * coefficients, oscillator frequencies, two sub-samples of oscillators and ladder filter, the
 * decimator, and last the envelope, velocity and de-click. Between load() and store() the lanes
 * hold the current state, except drift and cutoff, which are stepped on the voices themselves. A
 * voice that stops mid-span is written back at once, and its lane runs on against scratch objects.
 */
#pragma once

// The side-by-side render of brass voices, for the files that build it:
// BrassSection.cpp for every processor, BrassVoiceLanesAvx2.cpp for those
// with AVX2. Each gets its own copy (the lane types differ).

#include "dsp/brass/BrassVoiceLanes.h"
#include "dsp/lanes/DecimatorLanes.h"
#include "dsp/core/Declick.h"
#include "dsp/oscillators/OscillatorLanes.h"
#include "dsp/filters/VoiceFilterLaneKernels.h"
#include "dsp/lanes/WideLanes.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>

namespace brasslanes
{
// The linker merges templates of the same name from different files. A namespace name per build
// keeps the baseline Span and the AVX2 one apart, so that neither is run in place of the other.
inline namespace TYVESSA_LANES_ISA
{
// One span's work in W lanes. The detached flags are never lowered again, so an object serves a
// single render(). It holds the voice pointers and a reference to the settings, which must outlive
// that call.
template <int W>
class Span
{
public:
    using V = typename lanes::LanesOf<W>::V;
    using L = lanes::Wide<V>;
    using D = typename L::D;
    using M = typename L::M;

    Span (BrassVoice* const* voices, int voiceCount, const BrassSettings& s) noexcept
        : count (voiceCount), settings (s)
    {
        // Lanes past count repeat voice 0, so that load() finds a voice for each lane: three
        // voices in four lanes give 0, 1, 2, 0.
        for (int i = 0; i < W; ++i)
        {
            target[i] = voices[i < count ? i : 0];
            filters[i] = &target[i]->filter;
        }
    }

    void render (const Envelopes& envelopes, const float* pitchFactor, const double* semitoneRatio, int n,
                 float (*out)[maxSpan]) noexcept
    {
        load();
        int stopAt[(std::size_t) W];
        // Filler lanes get n, which the loop never reaches. A voice whose stop lies outside 0..n-1
        // plays through the whole span.
        for (int i = 0; i < W; ++i)
            stopAt[i] = i < count ? envelopes.stopAt[i] : n;

        for (int j = 0; j < n; ++j)
        {
            // Checked before anything moves for sample j, so detach() saves the state that sample
            // j - 1 left. Voices stopping at the same sample share one detach().
            bool stops = false;
            for (int i = 0; i < count; ++i)
                stops = stops || stopAt[i] == j;
            if (stops)
                detach (stopAt, j);

            refresh (envelopes.level[j]);

            const D pitch = L::loadD (pitchBase) * L::loadD (drift) * L::loadD (bend) * L::splatD (semitoneRatio[j]);
            double hz[(std::size_t) W];
            // Zero equals zero in every lane, so this mask makes setFrequency() take them all.
            const M all = L::splat (0.0f) == L::splat (0.0f);
            if (settings.scale16)
            {
                // Half the frequency osc8 gets: a pitch of 440 with a factor of 1 gives 220 here
                // and 440 there. Regrouping the factors could change the last bit, and the result
                // must equal the scalar render's.
                L::storeD (L::splatD (0.5 * (double) pitchFactor[j]) * pitch, hz);
                osc16.setFrequency (hz, all);
            }
            if (settings.scale8)
            {
                L::storeD (L::splatD ((double) pitchFactor[j]) * pitch, hz);
                osc8.setFrequency (hz, all);
            }

            // Two sub-samples at the frequencies just set, in order, because the oscillators and
            // the ladder carry state from the first to the second. The decimator then makes one
            // output sample of the pair.
            float filtered[2][(std::size_t) W];
            for (int k = 0; k < 2; ++k)
                L::store (filterlanes::softLimit (ladder.step (filterlanes::inputStage (oscillators()), VoiceFilter::lowPass24)),
                          filtered[k]);

            float y[(std::size_t) W];
            decimator.process (filtered[0], filtered[1], y);
            finish (y, envelopes.level[j], j == 0);
            // Filler lanes have no row in out. The row of a stopped voice is still written after
            // its stop, with values that are not part of its sound.
            for (int i = 0; i < count; ++i)
                out[i][j] = y[i];
        }
        store();
    }

private:
    BrassVoice* target[(std::size_t) W];
    VoiceFilter* filters[(std::size_t) W];
    const int count;
    const BrassSettings& settings;
    // Where the lanes of voices that stopped go, made at the first stop.
    struct Scratch
    {
        Oscillator osc16, osc8;
        VoiceFilter filter;
        HalfbandDecimator decimator;
    };
    // Must exist before any detached flag is raised, since the accessors below then dereference
    // it. All stopped lanes share this one set and overwrite each other in it, which is harmless
    // as none of them is heard.
    std::optional<Scratch> scratch;
    bool detached[(std::size_t) W] {};

    voicelanes::OscillatorLanes<W> osc16, osc8;
    // Made before the constructor body fills filters, so the pointers are not there to be read
    // yet; count has to stay declared above it.
    const filterlanes::Group<V> group { filters, count };
    filterlanes::Ladder<V> ladder;
    voicelanes::DecimatorLanes<W> decimator;
    double pitchBase[(std::size_t) W], bend[(std::size_t) W], drift[(std::size_t) W];
    int32_t counter[(std::size_t) W];
    float velocity[(std::size_t) W], lastOsc16[(std::size_t) W], lastOsc8[(std::size_t) W];
    float lastOut[(std::size_t) W], declickOffset[(std::size_t) W], declickCoeff[(std::size_t) W];
    bool declickPending[(std::size_t) W];

    // The choice is made at each call, not when the lambda is built. load() runs while no lane is
    // detached, so it reads the voices' own objects.
    auto osc16Of() noexcept
    {
        return [this] (int i) -> Oscillator& { return detached[i] ? scratch->osc16 : target[i]->osc16; };
    }
    auto osc8Of() noexcept
    {
        return [this] (int i) -> Oscillator& { return detached[i] ? scratch->osc8 : target[i]->osc8; };
    }
    auto decimatorOf() noexcept
    {
        return [this] (int i) -> HalfbandDecimator& { return detached[i] ? scratch->decimator : target[i]->decimator; };
    }

    // Pitch base, bend, velocity and de-click coefficient are only read during the span, so
    // store() leaves them out. It leaves out drift too, because stepDrift() already changes that
    // on the voice.
    void load() noexcept
    {
        for (int i = 0; i < W; ++i)
        {
            const BrassVoice& v = *target[i];
            pitchBase[i] = v.baseFrequency * v.detuneFactor;
            bend[i] = BrassVoice::semitoneRatio (v.pitchOffset);
            drift[i] = v.driftFactor;
            counter[i] = v.sampleCounter;
            velocity[i] = v.velocity;
            lastOsc16[i] = v.lastOsc16;
            lastOsc8[i] = v.lastOsc8;
            lastOut[i] = v.lastOut;
            declickOffset[i] = v.declickOffset;
            declickCoeff[i] = v.declickCoeff;
            declickPending[i] = v.declickPending;
        }
        osc16.load (osc16Of(), count);
        osc8.load (osc8Of(), count);
        ladder.load (group, BrassVoice::thermal);
        decimator.load (decimatorOf(), count);
    }

    // Can run several times in a span. Lanes already detached go to the scratch objects and their
    // plain fields are skipped, so a later stop cannot overwrite a voice saved earlier. Stopping
    // at count keeps the filler lanes from writing over voice 0.
    void store() noexcept
    {
        osc16.store (osc16Of(), count);
        osc8.store (osc8Of(), count);
        ladder.store (group);
        decimator.store (decimatorOf(), count);
        for (int i = 0; i < count; ++i)
        {
            if (detached[i])
                continue;
            BrassVoice& v = *target[i];
            v.sampleCounter = counter[i];
            v.lastOsc16 = lastOsc16[i];
            v.lastOsc8 = lastOsc8[i];
            v.lastOut = lastOut[i];
            v.declickOffset = declickOffset[i];
            v.declickPending = declickPending[i];
        }
    }

    // Voices whose envelopes fell idle at sample j keep their state as it
    // stood before it; their lanes run on unheard.
    void detach (int* stopAt, int j) noexcept
    {
        // Has to come before the flags are raised below: afterwards the stopping voices' state
        // would go to the scratch objects and the voices would keep what they had at the start of
        // the span.
        store();
        if (! scratch)
            scratch.emplace();
        for (int i = 0; i < count; ++i)
        {
            if (stopAt[i] != j)
                continue;
            detached[i] = true;
            filters[i] = &scratch->filter;
        }
    }

    bool alive (int i) const noexcept { return ! detached[i]; }

    // The per-voice steps of a sample: the slow drift every 32 samples, the
    // filter's coefficients from the envelope every 8.
    void refresh (const float* level) noexcept
    {
        bool due[(std::size_t) W];
        bool anyDue = false;
        for (int i = 0; i < count; ++i)
        {
            due[i] = false;
            if (! alive (i))
                continue;
            // Tested before it moves on: 0 steps both drift and filter, 8 only the filter, 32 both
            // again.
            const int32_t c = counter[i];
            if (c % 32 == 0)
            {
                target[i]->stepDrift();
                drift[i] = target[i]->driftFactor;
            }
            due[i] = c % 8 == 0;
            anyDue = anyDue || due[i];
            counter[i] = c + 1 >= BrassVoice::counterWrap ? 0 : c + 1;
        }
        if (! anyDue)
            return;

        // set() reads the heat the lanes hold.
        ladder.storeHeat (group);
        for (int i = 0; i < count; ++i)
        {
            if (! due[i])
                continue;
            BrassVoice& v = *target[i];
            v.cutoff = v.sweptCutoff (settings, level[i]);
            v.filter.set (v.cutoff, v.resonance, BrassVoice::thermal);
        }
        // set() changed the coefficients on the voices only; until they are reloaded the lanes
        // would filter with the old ones.
        ladder.loadCoefficients (group);
    }

    // One sub-sample of both oscillators, mixed and shaped: the filter's input.
    V oscillators() noexcept
    {
        float s16[(std::size_t) W], s8[(std::size_t) W];
        const V zero = L::splat (0.0f);
        V a = zero, b = zero;
        // An oscillator that is off is not ticked, adds zero and leaves its last value as loaded.
        // With two calls a sample, the value kept is the second sub-sample's.
        if (settings.scale16)
        {
            osc16.tick (nullptr, nullptr, s16, nullptr, nullptr);
            std::memcpy (lastOsc16, s16, sizeof s16);
            a = L::load (s16);
        }
        if (settings.scale8)
        {
            osc8.tick (nullptr, nullptr, s8, nullptr, nullptr);
            std::memcpy (lastOsc8, s8, sizeof s8);
            b = L::load (s8);
        }
        // A little even-order bend before the soft clip.
        const V x = (a + b) * L::splat (0.72f);
        // The square lifts both polarities: a sum of 1 gives 0.72 and then about 0.740, a sum of
        // -1 gives -0.72 and then about -0.700.
        const V y = x + L::splat (0.038f) * x * x;
        return L::splat (1.15f) * lanes::rationalTanh (y);
    }

    // The decimated samples y through the envelope, velocity and de-click.
    void finish (float* y, const float* level, bool first) noexcept
    {
        using namespace lanes;
        V out = L::load (y) * L::load (level) * L::load (velocity);

        const auto matters = [] (V offset) { return abs (offset) > L::splat (declick::floor); };
        V offset = L::load (declickOffset);
        // A pending de-click starts from the jump itself: a last output of 0.3 and a new sample of
        // 0.1 give an offset of 0.2, so the first result is 0.3 again. The offset then shrinks by
        // the coefficient each sample, and is set to zero once it no longer exceeds the floor.
        if (first)
            offset = select (L::mask (declickPending), L::load (lastOut) - out, offset);
        const auto on = matters (offset);
        V result = select (on, out + offset, out);
        L::store (select (on, offset * L::load (declickCoeff), L::splat (0.0f)), declickOffset);
        L::store (result, y);
        L::store (result, lastOut);
        if (first)
            for (int i = 0; i < W; ++i)
                declickPending[i] = false;

        // Comes after the stores above, since repair() overwrites the output, offset and last
        // value they wrote. Filler and stopped lanes can trigger it too; repair() passes over
        // them.
        if (! all (isFinite (out)))
            repair (out, y);
    }

    // A bad value (a non-finite velocity) must not stay in the filter, the
    // decimator or the de-click path: those lanes start again from silence.
    void repair (V out, float* y) noexcept
    {
        using namespace lanes;
        float value[(std::size_t) W];
        L::store (out, value);
        bool broken[(std::size_t) W] {};
        for (int i = 0; i < count; ++i)
        {
            if (std::isfinite (value[i]) || ! alive (i))
                continue;
            broken[i] = true;
            y[i] = 0.0f;
            VoiceFilter& f = target[i]->filter;
            f.svfState1 = f.svfState2 = 0.0f;
            f.lastCutoff = f.lastResonance = -1.0f;
            for (int k = 0; k < HalfbandDecimator::sectionsPerBranch; ++k)
                decimator.a[k][i] = decimator.b[k][i] = 0.0f;
            decimator.delayedOdd[i] = 0.0f;
            declickOffset[i] = 0.0f;
            declickPending[i] = false;
            lastOut[i] = 0.0f;
        }
        // Clears the ladder in the broken lanes only; the neighbours keep their state and play on.
        const auto m = L::mask (broken);
        const V zero = L::splat (0.0f);
        for (V* state : { &ladder.s1, &ladder.s2, &ladder.s3, &ladder.s4, &ladder.last1, &ladder.last2, &ladder.last3,
                          &ladder.last4, &ladder.heat })
            *state = select (m, zero, *state);
        ladder.followHeat();
        ladder.unclean = true;
    }
};
} // namespace TYVESSA_LANES_ISA

// The group for a voice count: four lanes, or eight.
namespace
{
// One to four voices take four lanes, five to eight take eight; more would not fit. An empty call
// has to return here, because the constructor reads voices[0] for its filler lanes.
inline void renderLanes (BrassVoice* const* voices, int count, const BrassSettings& settings,
                         const Envelopes& envelopes, const float* pitchFactor, const double* semitoneRatio, int n,
                         float (*out)[maxSpan]) noexcept
{
    if (count <= 0 || n <= 0)
        return;
    if (count <= 4)
        Span<4> (voices, count, settings).render (envelopes, pitchFactor, semitoneRatio, n, out);
    else
        Span<8> (voices, count, settings).render (envelopes, pitchFactor, semitoneRatio, n, out);
}
} // namespace
} // namespace brasslanes
