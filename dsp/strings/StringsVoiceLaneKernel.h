/*
 * Turns up to sixteen voices into per-voice sample rows by copying their state into arrays with
 * one lane per voice, running each sample across all lanes at once, and copying the state back.
 * renderLanes picks the narrowest Span that holds the voices, and Span::render does load, the
 * sample loop and store. Envelope values and stop positions are worked out beforehand and passed
 * in, while vibrato clocks still move voice by voice through deviationRatio. A voice that stops
 * inside the span is detached: its state is written back at that point and its lane then runs on
 * into scratch oscillators.
 */
#pragma once

// The side-by-side render of strings voices, for the files that build it:
// StringsSection.cpp for every processor, StringsVoiceLanesAvx2.cpp for those
// with AVX2. Each gets its own copy (the lane types differ).

#include "dsp/oscillators/OscillatorLanes.h"
#include "dsp/strings/StringsVoiceLanes.h"
#include "dsp/lanes/WideLanes.h"

#include <optional>

namespace stringslanes
{
// The macro puts the ISA into the symbol names, so builds that define it differently have distinct
// Span templates that the linker cannot merge.
inline namespace TYVESSA_LANES_ISA
{
// Built for a single render() call: the lane arrays hold nothing until load(), and detached flags
// are set but not cleared again.
template <int W>
class Span
{
public:
    using V = typename lanes::LanesOf<W>::V;
    using L = lanes::Wide<V>;
    using D = typename L::D;
    using M = typename L::M;

    Span (StringsVoice* const* voices, int voiceCount, const StringsSettings& s) noexcept
        : count (voiceCount), settings (s)
    {
        // Spare lanes point at voice 0, so load() can read all W lanes; with 3 voices in Span<4>,
        // lane 3 mirrors voice 0. Writing back stops at count, so the mirror does not reach the
        // voice. Needs count of at least 1.
        for (int i = 0; i < W; ++i)
            target[i] = voices[i < count ? i : 0];
    }

    void render (const Envelopes& envelopes, const Inputs& in, int n, float (*out)[maxSpan]) noexcept
    {
        load();
        // Zero equals zero in each lane, which gives a mask with all lanes set.
        const M all = L::splat (0.0f) == L::splat (0.0f);
        int playing = 0;
        for (bool on : { settings.scale16, settings.scale8, settings.scale4 })
            playing += on ? 1 : 0;
        // The divisor grows with the number of scales that are on: one gives 0.85, three give
        // 2.55.
        const V share = L::splat ((float) playing * 0.85f);

        for (int j = 0; j < n; ++j)
        {
            // Stops are handled before anything moves for sample j, so a stopping voice is stored
            // as sample j - 1 left it.
            bool stops = false;
            for (int i = 0; i < count; ++i)
                stops = stops || envelopes.stopAt[i] == j;
            if (stops)
                detach (envelopes.stopAt, j);

            // A detached voice's vibrato clocks must stand still, so its lane goes on with the
            // last deviation it had.
            for (int i = 0; i < count; ++i)
                if (! detached[i])
                    deviation[i] = target[i]->deviationRatio (settings, in.vibrato[j]);

            using namespace lanes;
            // The product stays in double and in this order: regrouping the factors could change
            // the rounding and break the bit-exact match with the single-voice path.
            D f = L::splatD (in.semitoneRatio[j]) * L::loadD (baseFrequency);
            f = f * L::splatD ((double) in.pitchFactor[j]) * L::loadD (bend) * L::loadD (deviation);

            double hz[(std::size_t) W];
            float s[(std::size_t) W];
            V sum = L::splat (0.0f);
            if (settings.scale16)
            {
                // One octave below the 8' pitch: for f = 440 the three scales run at 220, 440 and
                // 880 Hz.
                L::storeD (L::splatD (0.5) * f, hz);
                osc16.setFrequency (hz, all);
                osc16.tick (nullptr, nullptr, s, nullptr, nullptr);
                sum = sum + L::load (s);
            }
            if (settings.scale8)
            {
                L::storeD (f, hz);
                osc8.setFrequency (hz, all);
                osc8.tick (nullptr, nullptr, s, nullptr, nullptr);
                sum = sum + L::load (s);
            }
            if (settings.scale4)
            {
                L::storeD (L::splatD (2.0) * f, hz);
                osc4.setFrequency (hz, all);
                osc4.tick (nullptr, nullptr, s, nullptr, nullptr);
                sum = sum + L::load (s);
            }
            // With no scale on, share is zero, so the division is skipped and the filters are fed
            // silence.
            V x = playing > 0 ? sum / share : L::splat (0.0f);

            // The keyboard balance, where a voice has it.
            const M lowPassOn = L::mask (lowPassOnAt), highPassOn = L::mask (highPassOnAt);
            // One-pole low-pass: from state 0, an input of 1 and a coefficient of 0.25 give 0.25,
            // then 0.4375. Lanes with the filter off keep both their state and their signal.
            const V low = L::load (lowPassState);
            const V lowNext = low + (x - low) * L::load (lowPassCoefficient);
            L::store (select (lowPassOn, lowNext, low), lowPassState);
            x = select (lowPassOn, lowNext, x);
            // The high-pass is the input minus its own low-passed copy, so the state tracks the
            // low part. It takes the signal after the low-pass above.
            const V high = L::load (highPassState);
            const V highNext = high + (x - high) * L::load (highPassCoefficient);
            L::store (select (highPassOn, highNext, high), highPassState);
            x = select (highPassOn, x - highNext, x);

            float y[(std::size_t) W];
            // Detached lanes still fill their rows, so entries from a voice's stop onward are not
            // part of its sound.
            L::store (x * L::load (envelopes.level[j]) * L::load (velocity) * L::load (level), y);
            for (int i = 0; i < count; ++i)
                out[i][j] = y[i];
        }
        store();
    }

private:
    StringsVoice* target[(std::size_t) W];
    const int count;
    const StringsSettings& settings;
    // Where the oscillator lanes of voices that stopped go, made at the first stop.
    struct Scratch
    {
        Oscillator osc16, osc8, osc4;
    };
    // Stays empty unless a voice stops, which spares most of the cost of three oscillators per
    // lane in a span without stops.
    std::optional<Scratch> scratch;
    bool detached[(std::size_t) W] {};

    voicelanes::OscillatorLanes<W> osc16, osc8, osc4;
    double baseFrequency[(std::size_t) W], bend[(std::size_t) W], deviation[(std::size_t) W];
    float velocity[(std::size_t) W], level[(std::size_t) W];
    float lowPassState[(std::size_t) W], lowPassCoefficient[(std::size_t) W];
    float highPassState[(std::size_t) W], highPassCoefficient[(std::size_t) W];
    bool lowPassOnAt[(std::size_t) W], highPassOnAt[(std::size_t) W];

    // The returned accessor looks at detached[i] when it is called, so the same code reaches the
    // real voice before its stop and the scratch copy after it. Scratch must exist before a flag
    // is set.
    template <Oscillator StringsVoice::*member, Oscillator Scratch::*spare>
    auto oscillatorOf() noexcept
    {
        return [this] (int i) -> Oscillator& { return detached[i] ? (*scratch).*spare : target[i]->*member; };
    }

    void load() noexcept
    {
        for (int i = 0; i < W; ++i)
        {
            const StringsVoice& v = *target[i];
            baseFrequency[i] = v.baseFrequency;
            // The voice's own bend is read once and held for the span; an offset of 12 semitones
            // gives a ratio of 2.
            bend[i] = StringsVoice::power2 (v.pitchOffset, 12.0);
            // Gives spare lanes, and a voice that stops at sample 0, a ratio to run on.
            deviation[i] = v.centsRatio;
            velocity[i] = v.velocity;
            level[i] = v.balanceLevel;
            lowPassState[i] = v.balanceLowPassState;
            lowPassCoefficient[i] = v.balanceLowPassCoefficient;
            lowPassOnAt[i] = v.balanceLowPassOn;
            highPassState[i] = v.balanceHighPassState;
            highPassCoefficient[i] = v.balanceHighPassCoefficient;
            highPassOnAt[i] = v.balanceHighPassOn;
        }
        if (settings.scale16)
            osc16.load (oscillatorOf<&StringsVoice::osc16, &Scratch::osc16>(), count);
        if (settings.scale8)
            osc8.load (oscillatorOf<&StringsVoice::osc8, &Scratch::osc8>(), count);
        if (settings.scale4)
            osc4.load (oscillatorOf<&StringsVoice::osc4, &Scratch::osc4>(), count);
    }

    void store() noexcept
    {
        // These conditions must match those in load(), or lanes that were not loaded would
        // overwrite the voices' oscillators.
        if (settings.scale16)
            osc16.store (oscillatorOf<&StringsVoice::osc16, &Scratch::osc16>(), count);
        if (settings.scale8)
            osc8.store (oscillatorOf<&StringsVoice::osc8, &Scratch::osc8>(), count);
        if (settings.scale4)
            osc4.store (oscillatorOf<&StringsVoice::osc4, &Scratch::osc4>(), count);
        for (int i = 0; i < count; ++i)
        {
            // The filter states were written when the voice was detached; the lane has moved on
            // since.
            if (detached[i])
                continue;
            target[i]->balanceLowPassState = lowPassState[i];
            target[i]->balanceHighPassState = highPassState[i];
        }
    }

    // Voices whose envelopes fell idle at sample j keep their state as it
    // stood before it; their lanes run on unheard.
    void detach (const int* stopAt, int j) noexcept
    {
        // Must come before the flags are set: this is the write that puts the stopping voices'
        // final state into the voices themselves. Later stores go to scratch for them.
        store();
        if (! scratch)
            scratch.emplace();
        for (int i = 0; i < count; ++i)
            if (stopAt[i] == j)
                detached[i] = true;
    }
};
} // namespace TYVESSA_LANES_ISA

// The group for a voice count: four lanes, eight or sixteen.
namespace
{
// Five voices take Span<8> with three spare lanes. The count must not exceed 16, and an empty
// group returns before Span reads voices[0].
inline void renderLanes (StringsVoice* const* voices, int count, const StringsSettings& settings,
                         const Envelopes& envelopes, const Inputs& inputs, int n, float (*out)[maxSpan]) noexcept
{
    if (count <= 0 || n <= 0)
        return;
    if (count <= 4)
        Span<4> (voices, count, settings).render (envelopes, inputs, n, out);
    else if (count <= 8)
        Span<8> (voices, count, settings).render (envelopes, inputs, n, out);
    else
        Span<16> (voices, count, settings).render (envelopes, inputs, n, out);
}
} // namespace
} // namespace stringslanes
