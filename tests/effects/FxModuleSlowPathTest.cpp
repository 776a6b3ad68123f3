/*
 * Renders effect modules next to plain per-sample models of the same effects and measures how far
 * the two outputs drift apart. Each entry of the rows table names a module type, a multiple of
 * 44.1 kHz and two knob settings; the parameterised test picks the module and reference pair for
 * that type and hands both to compare. There one input and one knob track are built, the module
 * takes them in place in short runs, the reference takes them frame by frame, and the worst sample
 * difference is held against the reference's level. Rows marked exact must also match bit for bit.
 * The references carry delay lines, phases and filter states from frame to frame, so prepare has
 * to come before the first process and the frames must go in order. The later tests repeat some
 * rows with the lane kernels held to their baseline, and compare the ensemble with a version built
 * on the library sine.
 */
#include <gtest/gtest.h>

#include "dsp/core/FastMath.h"
#include "dsp/core/RationalTanh.h"
#include "dsp/lanes/LaneMath.h"
#include "dsp/synth/SynthVoiceLanes.h"
#include "effects/modules/AllModules.h"
#include "effects/modules/ModuleLanes.h"
#include "support/SignalMeasure.h"
#include "support/TestNames.h"
#include "TextureAndModalReferences.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// Some modules no longer take a library sine, exp2 or tan on every sample:
// their slowly moving phases turn phasors, and their coefficients follow
// short series from knots taken now and then. Here each of them renders
// against its former per-sample form, kept below (or in
// TextureAndModalReferences.h) as the reference, over
// renders long enough to cross many knots and phasor refreshes, with knobs
// held, gliding in the rack's small steps and jumping: sample by sample the
// two must agree within -120 dB of the signal.

using namespace TyvFx;

namespace
{
using KnobSet = std::array<float, 5>;

//==============================================================================
// AH GALAXY: the voices' sines, exp2 and tan worked out in full per sample.
struct GalaxyReference
{
    double sampleRate = 44100.0;
    double driftPhase = 0.0;
    // Filter states of voice i and channel c sit at 2 * i + c, so left and right are interleaved
    // and share the voice's coefficient but no state.
    float band[12] {}, low[12] {};

    void prepare (double rate) { sampleRate = rate; }

    void process (float& l, float& r, const float* knobs)
    {
        const float gravity = fxtools::clamp01 (knobs[2] / 10.0f);
        const float k4 = knobs[3] / 10.0f;
        const float w = fxtools::clamp01 (knobs[4] / 10.0f);
        const float cluster = 0.5f + 0.2f * knobs[0], expand = 0.5f + 0.25f * knobs[1];
        // The shared phase is in radians and grows by 0.05 to 0.85 a second as knobs[3] goes from
        // 0 to 10. The voices multiply it by rates such as 1.73, so wrapping it after one turn
        // would make their sines jump. At the fastest setting it takes nearly 20 minutes to reach
        // 1000, far beyond these renders.
        driftPhase += (0.05 + 0.8 * (double) k4) / sampleRate;
        if (driftPhase >= 1000.0)
            driftPhase = 0.0;

        using namespace lanes;
        // The filter loop further down takes the first five entries; the last three fill up the
        // second group of four lanes, here and in driftRates.
        static constexpr float intervals[8] = { 0, 7, 14, 19, 26, 0, 0, 0 };
        static constexpr double driftRates[8] = { 1.0, 1.73, 2.46, 3.19, 3.92, 1.0, 1.0, 1.0 };
        // The drift reaches 0.8 semitones at gravity 0 and 0.24 at gravity 1, before expand
        // stretches it together with the intervals.
        const float swing = 0.8f * (1.0f - 0.7f * gravity);
        float g[8];
        for (int group = 0; group < 8; group += 4)
        {
            const D4 angle = loadD (driftRates + group) * splatD (driftPhase);
            const F4 m = toFloat (sinTwoPi (angle * splatD (1.0 / twoPi)));
            const F4 semitones = (splat (swing) * m + splat (cluster) * load (intervals + group)) * splat (expand);
            // With cluster 2.5 and expand 3 the top voice asks for 26 * 2.5 * 3 = 195 semitones,
            // over 16 octaves above 196 Hz, so the clamp decides its pitch and keeps the tangent
            // below away from its pole. The bounds hang on referenceRate, not on sampleRate, which
            // gives the same range of pitches at each oversampling factor.
            const D4 f = fxlanes::clampD (splatD (196.0) * fxlanes::exp2 (toDouble (semitones) / splatD (12.0)),
                                          0.01 * referenceRate / twoPi, 1.3 * referenceRate / twoPi);
            store (toFloat (fxlanes::tan (splatD (3.141592653589793) * f / splatD (sampleRate))), g + group);
        }
        // This is the reciprocal of the resonance, a Q of 12. The band output of such a filter
        // peaks at 1 / damping, so scaling it by damping when it is summed brings each voice's
        // peak back to unity.
        constexpr float damping = 1.0f / 12.0f;
        float sums[2] = { 0.0f, 0.0f };
        for (int i = 0; i < 5; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                const int j = 2 * i + c;
                // A trapezoidal state variable filter solved in closed form: a1, a2 and a3 give
                // the band and low outputs of this very sample without a delay in the filter's own
                // feedback. Here low[j] and band[j] are the integrators' memories, not the
                // outputs.
                const float a1 = 1.0f / (1.0f + g[i] * (g[i] + damping)), a2 = g[i] * a1, a3 = g[i] * a2;
                const float v = (c == 0 ? l : r) - low[j];
                const float bandOut = a1 * band[j] + a2 * v;
                const float lowOut = low[j] + a2 * band[j] + a3 * v;
                // The trapezoidal rule stores twice the output less the old memory. Both new
                // values are formed before either memory is written, and one that is not finite is
                // replaced by zero so that it can't stay in the filter for the frames that follow.
                const float next1 = 2.0f * bandOut - band[j], next2 = 2.0f * lowOut - low[j];
                band[j] = std::isfinite (next1) ? next1 : 0.0f;
                low[j] = std::isfinite (next2) ? next2 : 0.0f;
                sums[c] += damping * bandOut;
            }
        }
        l = mixWet (l, rationalTanh (0.5f * sums[0]), w);
        r = mixWet (r, rationalTanh (0.5f * sums[1]), w);
    }
};

//==============================================================================
// ANALOG PHASER: the LFO's sines, exp2 and tan from the library per sample.
struct PhaserReference
{
    double sampleRate = 44100.0;
    double lfoPhase = 0.0;
    float stages[2][8] {};
    ReferenceSampleDelay feedback[2];

    void prepare (double rate)
    {
        sampleRate = rate;
        for (auto& f : feedback)
            f.prepare (rate);
    }

    void process (float& left, float& right, const float* knobs)
    {
        const TyvFx::Knobs k (knobs);
        const float k5 = k[4] / 10.0f;
        // Leaving here keeps the LFO phase, the stages and the feedback as they were, so the sweep
        // stands still while the mix is practically zero and picks up from the same place.
        if (k5 < 0.001f)
            return;
        // The sweep runs from 0.05 Hz with the knob at 0 to 6.55 Hz at 10.
        advancePhase (lfoPhase, twoPi * (0.05 + 6.5 * k[0] / 10.0) / sampleRate);
        const double centre = 200.0 + 2400.0 * k[2] / 10.0, depth = k[1] / 10.0;
        const float feedbackAmount = 0.88f * k[3] / 10.0f;
        // The right channel's sweep is a quarter turn ahead of the left's.
        const double lfo[2] { std::sin (lfoPhase), std::sin (lfoPhase + pi / 2.0) };
        float* const io[2] { &left, &right };
        for (int ch = 0; ch < 2; ++ch)
        {
            // Full depth sweeps two octaves either way: with k[2] at 5 the centre is 1400 Hz and f
            // runs from 350 to 5600 Hz. With k[2] at 0 the lowest point, 200 / 4 = 50 Hz, just
            // meets the lower bound.
            const double f = clampd (centre * std::exp2 (2.0 * depth * lfo[ch]), 50.0, 0.45 * sampleRate);
            const double t = std::tan (pi * f / sampleRate);
            // Coefficient of a first-order all-pass that turns the phase by a quarter turn at f.
            // The eight stages of a channel share it, so they add up to two full turns there, and
            // the notches come from mixing the result with the dry input.
            const float c = (float) ((1.0 - t) / (1.0 + t));
            float x = *io[ch] + feedbackAmount * feedback[ch].delayed();
            for (auto& stage : stages[ch])
            {
                const float y = stage - c * x;
                stage = x + c * y;
                x = y;
            }
            // The chain's output goes in after delayed() has been read for this frame. That order
            // closes the feedback loop through the delay; pushing first would change the loop's
            // length.
            feedback[ch].push (x);
            *io[ch] = mixWet (*io[ch], x, 0.5f * k5);
        }
    }
};

//==============================================================================
// ROTARY SPEAKER: six library sines of the rotor phases per sample.
struct RotaryReference
{
    double sampleRate = 44100.0;
    FxDelayBuffer hornLines[2], drumLines[2];
    float hornSpeed = 1.0f, drumSpeed = 0.8f;
    double hornPhase = 0.0, drumPhase = 0.0;
    float crossover[2] {};
    float hornGlide = 0.0f, drumGlide = 0.0f, crossoverStep = 0.0f;

    void prepare (double rate)
    {
        sampleRate = rate;
        hornGlide = stepAt (0.00035, rate);
        drumGlide = stepAt (0.00018, rate);
        crossoverStep = stepAt (clampd (5026.548 / referenceRate, 0.01, 0.45), rate);
        // The longest read is the drum's, 0.01 + 0.0015 seconds, about 507 samples at 44.1 kHz and
        // 4057 at eight times that. The line holds 2048 and 12348 samples there, well beyond
        // either.
        const int length = std::max ((int) (0.035 * rate), 2048);
        for (int ch = 0; ch < 2; ++ch)
        {
            hornLines[ch].prepare (length);
            drumLines[ch].prepare (length);
        }
    }

    void process (float& left, float& right, const float* knobs)
    {
        const TyvFx::Knobs k (knobs);
        const float sr = (float) sampleRate;
        const float target = 0.8f + 6.0f * k[0] / 10.0f;
        // Speeds are in turns per second and glide towards their targets, the horn nearly twice as
        // fast as the drum. With k[0] at 10 the target is 6.8, so the horn settles at 7.82 and the
        // drum at 5.78.
        hornSpeed += (1.15f * target - hornSpeed) * hornGlide;
        drumSpeed += (0.85f * target - drumSpeed) * drumGlide;
        const float drive = 1.0f + 3.5f * k[2] / 10.0f;
        const float in[2] { rationalTanh (drive * left), rationalTanh (drive * right) };
        const auto advance = [] (double& p, double increment) {
            p += increment;
            if (p >= twoPi)
                p -= twoPi;
        };
        advance (hornPhase, twoPi * hornSpeed / sampleRate);
        advance (drumPhase, twoPi * drumSpeed / sampleRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            // A one-pole low-pass feeds the drum and what it leaves over feeds the horn, so the
            // two bands add up to the driven input again.
            crossover[ch] += crossoverStep * (in[ch] - crossover[ch]);
            const float horn = in[ch] - crossover[ch];
            hornLines[ch].push (horn);
            drumLines[ch].push (crossover[ch]);
        }
        const float m = k[3] / 10.0f;
        const float sinH = (float) std::sin (hornPhase), sinD = (float) std::sin (drumPhase);
        // At full depth the horn's delay swings 2.2 ms around 8 ms, or 97 samples around 353 at
        // 44.1 kHz. Its two channels are a quarter turn apart here, whereas the drum's delays and
        // both pairs of gains are about half a turn apart.
        const float hornDelay[2] { 0.008f * sr + 0.0022f * sr * m * sinH,
                                   0.008f * sr + 0.0022f * sr * m * (float) std::sin (hornPhase + pi / 2.0) };
        const float drumDelay[2] { 0.01f * sr + 0.0015f * sr * m * sinD,
                                   0.01f * sr + 0.0015f * sr * m * (float) std::sin (drumPhase + 3.1415901) };
        // The gains fall as the depth grows but do not rise above 1: at m = 1 the horn moves
        // between 0.4 and 1 and the drum between 0.5 and 1, while at m = 0 they rest at 0.7 and
        // 0.75.
        const float hornAm[2] { 0.7f + 0.3f * m * sinH, 0.7f + 0.3f * m * (float) std::sin (hornPhase + 3.1415901) };
        const float drumAm[2] { 0.75f + 0.25f * m * sinD, 0.75f + 0.25f * m * (float) std::sin (drumPhase + 3.1415901) };
        // Moving the balance from 0 to 1 takes the horn's weight from 0.4 to 1.2 and the drum's
        // from 1 to 0.4.
        const float balance = clampf (k[1] / 10.0f, 0.0f, 1.0f);
        const float w = clampf (k[4] / 10.0f, 0.0f, 1.0f);
        float* const io[2] { &left, &right };
        for (int ch = 0; ch < 2; ++ch)
        {
            const float horn = tapLinear (hornLines[ch], hornDelay[ch]) * hornAm[ch];
            const float drum = tapLinear (drumLines[ch], drumDelay[ch]) * drumAm[ch];
            *io[ch] = mixWet (*io[ch], (0.4f + 0.8f * balance) * horn + (1.0f - 0.6f * balance) * drum, w);
        }
    }
};

//==============================================================================
// CHORD ENGINE: every voice's ratio, resonator tuning and shifted reads worked
// out afresh on every frame, each read through the buffers' own taps.
struct ChordReference
{
    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    float windowLength = 2048.0f, strumSmoothing = 0.005f, tapOffset = 32.0f;
    float shifterPhase[4] {}, strumDelay[4] {};
    fxtools::TrapezoidalSvf resonators[4];
    float vibratoPhase = 0.0f;

    void prepare (double rate)
    {
        sampleRate = rate;
        strumSmoothing = stepAt (0.005, rate);
        tapOffset = (float) samplesAt (32.0, rate);
        windowLength = (float) std::lround (0.046 * rate);
        // A read can lie a full strum of 0.22 s, one window and tapOffset behind the head. At 44.1
        // kHz the request is 9702 + 2029 + 64 = 11795 samples, which a power of two turns into
        // 16384.
        const int length = fxtools::powerOfTwoAtLeast (std::floor (0.22 * rate + windowLength) + 64.0);
        left.prepare (length);
        right.prepare (length);
    }

    void process (float& l, float& r, const float* knobs)
    {
        using fxtools::readLinear;
        const float w = fxtools::clamp01 (knobs[4] / 10.0f);
        // This return comes before the pushes, so nothing is recorded and no phase moves while the
        // mix is practically zero. When the mix comes back, the voices first read what was
        // recorded before it went down.
        if (w < 0.001f)
            return;
        left.push (l);
        right.push (r);

        static constexpr int chords[8][4] = {
            { 0, 4, 7, 12 }, { 0, 3, 7, 12 }, { 0, 4, 7, 10 }, { 0, 3, 7, 10 },
            { 0, 4, 11, 14 }, { 0, 3, 10, 17 }, { 0, 5, 10, 15 }, { 0, 7, 14, 21 },
        };
        // The cast cuts the knob into steps of 1.25, and the minimum catches the top end, where
        // 0.8 * 10 would give an eighth index past the table. The inversion has steps of 2.5 and
        // is caught in the same way.
        const int chord = std::min (7, std::max (0, (int) (0.8f * knobs[0])));
        // Inversions 1 and 2 lift that many of the first voices by an octave, while 3 lowers the
        // third voice instead. The chord 0, 4, 7, 12 becomes 12, 16, 7, 12 with inversion 2 and 0,
        // 4, -5, 12 with inversion 3.
        const int inversion = std::min (3, std::max (0, (int) (0.4f * knobs[1])));
        float intervals[4];
        for (int n = 0; n < 4; ++n)
            intervals[n] = (float) (chords[chord][n] + (n < inversion && inversion <= 2 ? 12 : 0) - (n == 2 && inversion == 3 ? 12 : 0));
        const float engine = fxtools::clamp01 (knobs[3] / 10.0f);
        // The two engines overlap. The shifters are at full level up to 0.35 and gone at 0.7; the
        // resonators start at 0.3 and are full from 0.65. At 0.5 both stand at about 0.57.
        const float shifterLevel = clampf ((0.7f - engine) / 0.35f, 0.0f, 1.0f);
        const float resonatorLevel = clampf ((engine - 0.3f) / 0.35f, 0.0f, 1.0f);
        const float vibratoScale = 1.0f - 0.5f * engine;
        const float damping = 1.0f / (16.0f + 64.0f * engine);
        // Samples between one voice and the next. The whole strum is 220 ms at knob 10, so at 44.1
        // kHz the step is 3234 samples and the fourth voice comes 9702 samples late.
        const float strumStep = 220.0f * (knobs[2] / 10.0f) * 0.001f * (float) sampleRate / 3.0f;

        vibratoPhase += 0.35f / (float) sampleRate;
        if (vibratoPhase >= 1.0f)
            vibratoPhase -= 1.0f;
        const float vibrato = (float) fastmath::sinTwoPi ((double) vibratoPhase);
        static constexpr float depth[4] = { 0.0f, 0.04f, -0.03f, 0.06f };
        static constexpr float panL[4] = { 0.52f, 0.78f, 0.22f, 0.88f };
        static constexpr float panR[4] = { 0.48f, 0.22f, 0.78f, 0.12f };
        float ratio[4];
        for (int n = 0; n < 4; ++n)
        {
            // The delay glides to its target, as a jump would move the read position at once and
            // click. Voice 0 has the target 0 and stays there.
            strumDelay[n] = strumDelay[n] + strumSmoothing * ((float) n * strumStep - strumDelay[n]);
            ratio[n] = std::exp2 ((depth[n] * vibrato * vibratoScale + intervals[n]) / 12.0f);
        }

        float shiftL = 0.0f, shiftR = 0.0f, resL = 0.0f, resR = 0.0f;
        // The level is part of the loop's condition, so with the shifters silent the whole loop is
        // skipped and the shifter phases hold their places.
        for (int n = 0; n < 4 && shifterLevel > 0.001f; ++n)
        {
            const double strum = (double) strumDelay[n];
            float readL = 0.0f, readR = 0.0f;
            // A voice at its original pitch needs no moving taps and reads once, at the strum
            // delay. Voice 0 has no vibrato, so with interval 0 its ratio is exp2 (0) = 1 and it
            // lands here; its shifter phase waits meanwhile.
            if (std::abs (1.0f - ratio[n]) < 1.0e-6f)
            {
                readL = readLinear (left, strum);
                readR = readLinear (right, strum);
            }
            else
            {
                // The phase times the window is the tap's delay, so each frame changes the delay
                // by 1 - ratio samples. An octave up, ratio 2, shortens it by one sample a frame
                // and the tap reads at double speed.
                float phase = shifterPhase[n] + (1.0f - ratio[n]) / windowLength;
                phase -= std::floor (phase);
                // Subtracting the floor of a tiny negative phase can round to exactly 1 in single
                // precision, which is why 1 is caught and turned into 0.
                shifterPhase[n] = phase >= 1.0f ? 0.0f : phase;
                const float cosine = (float) fastmath::sinTwoPi ((double) shifterPhase[n] + 0.25);
                // The second tap runs half a window away from the first. The weights add up to 1,
                // and each is zero where its own tap wraps, so the jump across a window is not
                // heard.
                const float tapPhase[2] = { shifterPhase[n], shifterPhase[n] + 0.5f >= 1.0f ? shifterPhase[n] - 0.5f : shifterPhase[n] + 0.5f };
                const float weight[2] = { 0.5f - 0.5f * cosine, 0.5f + 0.5f * cosine };
                for (int t = 0; t < 2; ++t)
                {
                    const double delay = (double) tapPhase[t] * windowLength + strum + (double) tapOffset;
                    readL += weight[t] * readLinear (left, delay);
                    readR += weight[t] * readLinear (right, delay);
                }
            }
            shiftL += panL[n] * readL;
            shiftR += panR[n] * readR;
        }
        for (int n = 0; n < 4 && resonatorLevel > 0.001f; ++n)
        {
            // The resonators are tuned from 130.81 Hz: 21 semitones up give 440 Hz. The upper
            // bound stays below half the sample rate, where the tangent would run off to infinity.
            const double hz = std::min (0.44 * sampleRate, std::max (40.0, 130.81 * (double) ratio[n]));
            double g[4] = { 3.141592653589793 * hz / sampleRate, 0.0, 0.0, 0.0 };
            // One value takes the four-lane tangent, with zeros in the other lanes. The rows of
            // this module ask for identical bits, and a library tangent could differ in the last
            // place.
            lanes::storeD (fxlanes::tan (lanes::loadD (g)), g);
            const double strum = (double) strumDelay[n];
            // Up to one sample of strum the resonator hears the live input; beyond that it hears
            // the line at a whole-sample delay, without interpolation. Either way it is fed the
            // mean of the two channels.
            const float input = strum > 1.0 ? 0.5f * (left.tap ((int) strum) + right.tap ((int) strum)) : 0.5f * (l + r);
            const float band = resonators[n].process (input, (float) g[0], damping).band;
            if (! std::isfinite (resonators[n].s1) || ! std::isfinite (resonators[n].s2))
                resonators[n].reset();
            resL += panL[n] * 3.0f * damping * band;
            resR += panR[n] * 3.0f * damping * band;
        }
        l = mixWet (l, rationalTanh (0.85f * (resonatorLevel * resL + shifterLevel * shiftL)), w);
        r = mixWet (r, rationalTanh (0.85f * (resonatorLevel * resR + shifterLevel * shiftR)), w);
    }
};

//==============================================================================
// INSTRUO OCHD: the eight LFOs' single-precision library sines per sample.
// Its sweeps' sines come from the lane-wide sine the module takes, or from
// the library's sinf.
template <bool librarySines = false>
struct EnsembleReference
{
    double sampleRate = 44100.0;
    FxDelayBuffer lines[2];
    float lfoPhases[8] {};

    void prepare (double rate)
    {
        sampleRate = rate;
        // The longest delay is 8 ms plus four sines of 1.25 ms, 13 ms in all, so 13.5 ms and a few
        // samples cover it. At eight times 44.1 kHz that is 4766 samples; at lower factors the
        // minimum of 4096 applies.
        for (auto& line : lines)
            line.prepare (std::max (4096, (int) (0.0135 * rate) + 4));
    }

    void process (float& left, float& right, const float* knobs)
    {
        static constexpr double rateFactors[8] { 0.0, 0.27, 0.63, 1.11, 1.71, 2.49, 3.49, 4.77 };
        const TyvFx::Knobs k (knobs);
        const float g = clampf (0.085f * k[3], 0.0f, 0.85f);
        const float w = clampf (k[4] / 10.0f, 0.0f, 1.0f);
        const float sr = (float) sampleRate;
        const float base = 0.008f * sr;
        const float depth = 0.00125f * sr * k[2] / 10.0f;
        const double rate = 0.05 + 3.95 * k[0] / 10.0;
        const double spread = 0.5 + k[1] / 10.0;
        float sines[8];
        for (int i = 0; i < 8; ++i)
        {
            // The first LFO has the factor 0 and runs at the base rate. At the top settings the
            // last runs at 4 * (1 + 1.5 * 4.77), about 32.6 Hz. The sum is kept in single
            // precision, so its rounding is part of the result: a phase in double would no longer
            // give the bits that the exact rows ask for.
            lfoPhases[i] += (float) (twoPi * rate * (1.0 + spread * rateFactors[i]) / sampleRate);
            if (lfoPhases[i] > twoPiF)
                lfoPhases[i] -= twoPiF;
            sines[i] = librarySines ? std::sin (lfoPhases[i]) : lanes::sinOneTurnLanes (lanes::F1 { lfoPhases[i] }).v;
        }
        // The even LFOs move the left delay and the odd ones the right, so at full depth each
        // stays between 3 and 13 ms.
        const float delays[2] { base + depth * (sines[0] + sines[2] + sines[4] + sines[6]),
                                base + depth * (sines[1] + sines[3] + sines[5] + sines[7]) };
        float* const io[2] { &left, &right };
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = *io[ch];
            // The line is read before this frame is pushed, because the push needs the read for
            // its feedback. The delay is one sample shorter to allow for that.
            const float read = tapLinear (lines[ch], delays[ch] - 1.0);
            // Feedback reaches 0.85 at most, and the clamp bounds what goes round. A value that is
            // not finite enters the line as zero, so it does not circulate.
            const float toWrite = clampf (g * read + x, -2.0f, 2.0f);
            lines[ch].push (std::isfinite (toWrite) ? toWrite : 0.0f);
            *io[ch] = mixWet (x, read, w);
        }
    }
};

//==============================================================================
// CHOW CASSETTE: four library sines of the wow and flutter phases per sample.
struct CassetteReference
{
    double sampleRate = 44100.0;
    FxDelayBuffer lines[2];
    double wowPhase = 0.0, flutterPhase = 0.0;
    float tone[2] {};
    float dropoutGain = 1.0f;
    int dropoutCounter = 0, throwCounter = 0, framesPerThrow = 1;
    float throwChance = 0.0006f, fallStep = 0.02f, recoverStep = 0.005f;
    // The module's own seed makes both draw the same numbers, so the dropouts fall on the same
    // frames. One draw more or less on either side would shift all that follow.
    FxRandom noise { CassetteWearModule::seed };

    void prepare (double rate)
    {
        sampleRate = rate;
        // The dice are thrown about once per frame of referenceRate: at eight times that rate, on
        // every eighth frame. The chance below is then corrected for the rounding, so the expected
        // number of dropouts per second stays the same at rates that are not whole multiples.
        framesPerThrow = std::max (1, (int) std::lround (rate / referenceRate));
        throwChance = (float) (0.0006 * framesPerThrow * referenceRate / rate);
        fallStep = stepAt (0.02, rate);
        recoverStep = stepAt (0.005, rate);
        for (auto& line : lines)
            line.prepare (std::max (2048, (int) (0.05 * rate)));
    }

    void process (float& left, float& right, const float* knobs)
    {
        const TyvFx::Knobs k (knobs);
        const double sr = sampleRate;
        const double wowDepth = sr * 0.0028 * k[0] / 10.0;
        const double flutterDepth = sr * 0.0009 * k[1] / 10.0;
        const float dropoutAmount = k[2] / 10.0f;
        // Turning k[3] up lowers the cutoff from 16000 to 4500 Hz while the level rises from 1 to
        // 1.15.
        const float toneCoeff = stepAt (clampf (twoPiF * (16000.0f - 1150.0f * k[3]) / (float) referenceRate, 0.02f, 0.85f), sr);
        const float level = 1.0f + 0.015f * k[3];
        const float mix = clampf (k[4] / 10.0f, 0.0f, 1.0f);
        constexpr double wrap = 6.2831853;
        // The wow phase moves about 4.08 radians a second and so wraps after some 1.54 s. A render
        // has to be longer than that to reach the wrap.
        wowPhase += 4.084070445 / sr;
        if (wowPhase >= wrap)
            wowPhase -= wrap;
        flutterPhase += 57.80530476 / sr;
        if (flutterPhase >= wrap)
            flutterPhase -= wrap;
        const double wow = (0.35 * std::sin (2.37 * wowPhase) + std::sin (wowPhase)) * wowDepth;
        const double flutter = (0.4 * std::sin (1.73 * flutterPhase) + std::sin (flutterPhase)) * flutterDepth;
        // Wow adds at most 1.35 * 2.8 ms and flutter 1.4 * 0.9 ms, about 5 ms together, so the
        // reads stay between 10 and 20 ms, inside the 50 ms line.
        const double base = 0.015 * sr;
        lines[0].push (rationalTanh (1.35f * left));
        lines[1].push (rationalTanh (1.35f * right));
        // The right channel takes slightly less wow and the flutter with its sign turned, which
        // makes the two channels drift against each other.
        float read[2] { tapLinear (lines[0], wow + base + flutter), tapLinear (lines[1], 0.95 * wow + base - 0.9 * flutter) };
        // With the knob at 0.5 or lower the whole block is skipped: no number is drawn, and the
        // gain and both counters keep their values until the knob goes up again.
        if (dropoutAmount > 0.05f)
        {
            const float chance = throwChance * dropoutAmount;
            // The short circuit matters: throwCounter counts only outside a dropout, so no dice
            // are thrown while one is running.
            if (dropoutCounter <= 0 && ++throwCounter >= framesPerThrow)
            {
                throwCounter = 0;
                const float r = (float) (noise.next() & 0x7FFFFFFFu) * (1.0f / 2147483648.0f);
                // One draw decides both whether a dropout starts and how long it lasts. Given a
                // hit, r / chance is spread evenly from 0 to 1 and maps to 10 to 50 ms: a chance
                // of 0.0006 and r = 0.0003 give 30 ms.
                if (chance > r)
                    dropoutCounter = (int) ((r / chance * 0.04f + 0.01f) * (float) sr);
            }
            if (dropoutCounter > 0)
            {
                --dropoutCounter;
                // The gain falls towards 0.25 and comes back to 1 with a step stated four times
                // smaller, so the recovery is the slower part.
                dropoutGain += (0.25f - dropoutGain) * fallStep;
            }
            else
            {
                dropoutGain += (1.0f - dropoutGain) * recoverStep;
            }
            read[0] *= dropoutGain;
            read[1] *= dropoutGain;
        }
        float* const io[2] { &left, &right };
        for (int ch = 0; ch < 2; ++ch)
        {
            tone[ch] += (read[ch] - tone[ch]) * toneCoeff;
            if (! std::isfinite (tone[ch]))
                tone[ch] = 0.0f;
            *io[ch] = mixWet (*io[ch], tone[ch] * level, mix);
        }
    }
};

//==============================================================================
struct Row
{
    // Matched by the switch in the parameterised test, so a row with a new type needs a case and a
    // reference there.
    int type;
    double factor;
    KnobSet from, to; // held, then a glide in the rack's steps, a jump back and held again
    bool exact = false; // the same bits as the reference, not only within -120 dB
    double seconds = 0.4;
    bool hostile = false; // infinite, NaN and huge samples inside runs
};

void PrintTo (const Row& row, std::ostream* os)
{
    *os << fxTypeName (row.type) << " at " << row.factor << "x";
}

// Knobs at the extremes reach the voices' clamps and the fastest drifts,
// sweeps and rotors.
const Row rows[] = {
    { 28, 1, { 5, 5, 5, 5, 8 }, { 10, 10, 0, 10, 10 } },
    { 28, 8, { 5, 5, 5, 5, 8 }, { 10, 10, 0, 10, 10 } },
    { 28, 2, { 0, 0, 10, 0, 10 }, { 6, 9, 3, 7, 6 } },
    { 3, 1, { 5, 5, 5, 5, 8 }, { 10, 10, 10, 9, 10 } },
    { 3, 8, { 5, 5, 5, 5, 8 }, { 10, 10, 10, 9, 10 } },
    { 3, 2, { 0, 10, 0, 10, 10 }, { 7, 3, 8, 2, 5 } },
    { 31, 1, { 2, 5, 5, 10, 8 }, { 10, 10, 10, 10, 10 } },
    { 31, 8, { 2, 5, 5, 10, 8 }, { 10, 10, 10, 10, 10 } },
    { 31, 2, { 10, 0, 0, 5, 10 }, { 0, 7, 6, 10, 6 } },
    // Chords and inversions change on the way (a unison voice among them at
    // the start), the strum glides, the engine crosses from shifters to
    // resonators.
    { 35, 1, { 1, 1, 5, 5, 8 }, { 10, 10, 10, 10, 10 }, true },
    { 35, 8, { 5, 5, 5, 5, 6 }, { 0, 9, 10, 1, 10 }, true },
    { 35, 2, { 9, 3, 0, 9, 10 }, { 2, 0, 7, 4, 5 }, true },
    { 35, 8, { 1, 1, 0, 5, 8 }, { 10, 10, 10, 10, 10 }, true, 0.4, true },
    // The fastest and slowest LFOs, widest spread and deepest sweep, long
    // enough for them to wrap and cross powers of two many times.
    { 26, 1, { 10, 10, 10, 10, 8 }, { 0, 0, 5, 0, 10 }, true, 2.0 },
    { 26, 8, { 5, 5, 5, 5, 6 }, { 10, 10, 10, 10, 10 }, true, 1.0 },
    { 26, 2, { 0, 0, 10, 5, 10 }, { 10, 10, 3, 7, 6 }, true, 1.0 },
    { 26, 8, { 10, 0, 10, 10, 10 }, { 2, 9, 8, 3, 9 }, true, 0.4, true },
    // Past a wrap of the wow phase, with dropouts and the dull and bright ends.
    { 32, 1, { 10, 10, 10, 10, 8 }, { 0, 3, 0, 0, 10 }, false, 2.0 },
    { 32, 8, { 5, 5, 5, 5, 6 }, { 10, 10, 10, 10, 10 }, false, 1.7 },
    { 32, 2, { 10, 0, 10, 0, 10 }, { 3, 10, 6, 9, 6 }, false, 1.7 },
    { 32, 8, { 10, 10, 10, 5, 10 }, { 7, 2, 10, 8, 9 }, false, 0.4, true },
    // Grains an octave up, dense and short, into long grains an octave
    // down; the shortest look-back, so that they play what came in.
    { 23, 1, { 0, 5, 5, 5, 8 }, { 1, 10, 10, 10, 10 } },
    { 23, 8, { 0, 0, 10, 10, 10 }, { 1, 8, 2, 0, 6 } },
    { 23, 2, { 1, 3, 8, 7, 7 }, { 0, 9, 0, 2, 10 } },
    // Pitch, geometry and space across their range, the exciter from
    // silent to full (strikes, blow and noise) and back. Its pieces take the
    // same arithmetic in the same order as its frames did.
    { 42, 1, { 5, 5, 5, 5, 8 }, { 10, 10, 10, 10, 10 }, true },
    { 42, 8, { 5, 5, 5, 5, 6 }, { 0, 10, 0, 0, 10 }, true },
    { 42, 2, { 9, 0, 7, 3, 10 }, { 2, 8, 3, 9, 5 }, true },
};

// The module takes its frames in runs over which the knobs hold (as the
// rack hands them over); the reference takes them one by one.
template <typename Module, typename Reference>
void compare (const Row& row)
{
    const double rate = 44100.0 * row.factor;
    auto module = std::make_unique<Module>();
    auto reference = std::make_unique<Reference>();
    module->prepare (rate);
    reference->prepare (rate);

    const int frames = (int) (row.seconds * rate);
    FxRandom noise { 99991u };
    std::vector<float> inL ((size_t) frames), inR ((size_t) frames);
    std::vector<KnobSet> knobsAt ((size_t) frames);
    KnobSet knobs = row.from;
    for (int i = 0; i < frames; ++i)
    {
        const double share = (double) i / frames;
        // In a row of 0.4 s at 44.1 kHz, 17640 frames, the knobs hold up to frame 5292, glide
        // until 10584 with a new value every 8 frames, hold again and jump back at 14112.
        if (share >= 0.8)
            knobs = row.from;
        else if (share >= 0.3 && (i % 8) == 0)
            for (size_t k = 0; k < knobs.size(); ++k)
                knobs[k] = row.from[k] + (row.to[k] - row.from[k]) * (float) std::min (1.0, (share - 0.3) / 0.3);
        knobsAt[(size_t) i] = knobs;

        const double t = i / rate;
        // The top 24 bits fit a float exactly, so the noise covers -0.5 up to just below 0.5
        // without rounding.
        const float n1 = (float) (noise.next() >> 8) / 16777216.0f - 0.5f;
        const float n2 = (float) (noise.next() >> 8) / 16777216.0f - 0.5f;
        inL[(size_t) i] = 0.3f * n1 + 0.25f * (float) std::sin (2.0 * M_PI * 220.0 * t);
        inR[(size_t) i] = 0.2f * n2 + 0.25f * (float) std::sin (2.0 * M_PI * 331.0 * t);
    }
    if (row.hostile)
    {
        // Inside runs, never at their starts.
        inL[(size_t) (frames / 7 + 3)] = std::numeric_limits<float>::infinity();
        inR[(size_t) (frames / 3 + 5)] = std::numeric_limits<float>::quiet_NaN();
        inL[(size_t) (frames / 2 + 9)] = -std::numeric_limits<float>::infinity();
        inR[(size_t) (frames * 2 / 3 + 1)] = 1.0e30f;
    }

    // The copies are made after the hostile samples went in. The module overwrites its buffers,
    // while inL and inR must stay as they are for the reference.
    std::vector<float> outL = inL, outR = inR;
    for (int i = 0; i < frames;)
    {
        int n = 1;
        // A run ends at a knob change or after 64 frames, so the glide gives runs of about 8
        // frames and the held parts full ones.
        while (i + n < frames && n < 64 && knobsAt[(size_t) (i + n)] == knobsAt[(size_t) i])
            ++n;
        fxProcessFrames (*module, outL.data() + i, outR.data() + i, n, knobsAt[(size_t) i].data());
        i += n;
    }

    std::vector<float> ours, theirs;
    ours.reserve (2 * (size_t) frames);
    theirs.reserve (2 * (size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        float refL = inL[(size_t) i], refR = inR[(size_t) i];
        reference->process (refL, refR, knobsAt[(size_t) i].data());
        // Left and right alternate, which is why an index is halved to name its frame.
        ours.insert (ours.end(), { outL[(size_t) i], outR[(size_t) i] });
        theirs.insert (theirs.end(), { refL, refR });
    }

    // A single infinity or NaN in the reference would spoil the level that the tolerance is taken
    // from, so such samples are left out of it.
    std::vector<float> finite;
    for (float x : theirs)
        if (std::isfinite (x))
            finite.push_back (x);
    const double level = tyvtest::rms (finite);
    ASSERT_GT (level, 1.0e-3);
    double worst = 0.0;
    size_t worstAt = 0;
    // The size of the list stands for no difference at all, and that is the value the exact rows
    // expect to find at the end.
    size_t firstDifference = ours.size();
    for (size_t i = 0; i < ours.size(); ++i)
    {
        // The same bits differ by nothing, infinities and NaNs included.
        const bool same = std::memcmp (&ours[i], &theirs[i], sizeof (float)) == 0;
        // Equal infinities would give NaN when subtracted, so samples with the same bits skip the
        // subtraction.
        const double d = same ? 0.0 : std::abs ((double) ours[i] - (double) theirs[i]);
        if (! (d <= worst))
        {
            worst = d;
            worstAt = i;
        }
        if (firstDifference == ours.size() && std::memcmp (&ours[i], &theirs[i], sizeof (float)) != 0)
            firstDifference = i;
    }
    EXPECT_LE (worst, 1.0e-6 * level) << "frame " << worstAt / 2 << " of " << frames;
    if (row.exact)
    {
        EXPECT_EQ (firstDifference, ours.size()) << "first differs at frame " << firstDifference / 2 << " of " << frames;
    }
}

class FxModuleSlowPath : public testing::TestWithParam<Row>
{
};
} // namespace

TEST_P (FxModuleSlowPath, RendersAsItsPerSampleForm)
{
    const Row row = GetParam();
    switch (row.type)
    {
        case 28: compare<CosmicHarmonicsModule, GalaxyReference> (row); break;
        case 3: compare<AnalogPhaserModule, PhaserReference> (row); break;
        case 31: compare<RotarySpeakerModule, RotaryReference> (row); break;
        case 35: compare<ChordEngineModule, ChordReference> (row); break;
        case 26: compare<OrganicEnsembleModule, EnsembleReference<>> (row); break;
        case 32: compare<CassetteWearModule, CassetteReference> (row); break;
        case 23: compare<GranularTextureModule, slowrefs::TextureReference> (row); break;
        case 42: compare<ModalSynthesizerModule, slowrefs::ModalReference> (row); break;
        default: FAIL() << "no reference for type " << row.type;
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, FxModuleSlowPath, testing::ValuesIn (rows),
                          [] (const testing::TestParamInfo<Row>& param) {
                              // The test framework wants a different name for each row. Type,
                              // factor and the hostile mark are enough for the present table; a
                              // second plain row of one type at one factor would need something
                              // more in its name.
                              return tyvtest::fxTypeTestName (param.param.type) + "_x" + std::to_string ((int) param.param.factor)
                                     + (param.param.hostile ? "_hostile" : "");
                          });

// The modal synthesizer's modes have a baseline build and an AVX2 build,
// chosen at run time; the rows above hear the one this processor runs, this
// test the baseline one.
TEST (FxModuleSlowPathBaseline, ModalModesOnTheBaselineBuild)
{
    struct BaselineKernels
    {
        // The limit has to be in place before the modules are built and run, so the object is
        // declared ahead of the loop. Its destructor raises the limit again when the test ends, so
        // that later tests are not held to the baseline.
        BaselineKernels() { lanes::limitKernels (lanes::Kernels::baseline); }
        ~BaselineKernels() { lanes::limitKernels (lanes::Kernels::avx512); }
    } baseline;
    for (const Row& row : rows)
        if (row.type == 42)
            compare<ModalSynthesizerModule, slowrefs::ModalReference> (row);
}

// So have the chord engine's frames and the AH GALAXY voices'.
TEST (FxModuleSlowPathBaseline, ChordEngineAndGalaxyOnTheBaselineBuild)
{
    struct BaselineKernels
    {
        BaselineKernels() { lanes::limitKernels (lanes::Kernels::baseline); }
        ~BaselineKernels() { lanes::limitKernels (lanes::Kernels::avx512); }
    } baseline;
    // A failed assertion inside compare leaves that call only, so the remaining rows are still
    // rendered.
    for (const Row& row : rows)
    {
        if (row.type == 35)
            compare<ChordEngineModule, ChordReference> (row);
        if (row.type == 28)
            compare<CosmicHarmonicsModule, GalaxyReference> (row);
    }
}

// The ensemble's sweeps take a lane-wide sine, a unit or two in the last
// place from the library's sinf now and then. That moves a swept delay time
// by a trace, which must stay below -100 dB of the sound on band-limited
// material (a bright 40-harmonic tone), at the host rate and oversampled.
TEST (OrganicEnsembleSines, StayWithin100DbOfTheLibrarySinesOnABrightTone)
{
    for (const double factor : { 1.0, 8.0 })
    {
        const double rate = 44100.0 * factor;
        OrganicEnsembleModule module;
        EnsembleReference<true> library;
        module.prepare (rate);
        library.prepare (rate);
        // These settings give a base rate of about 2.8 Hz, the widest spread, the full sweep
        // depth, a feedback of 0.68 and a mix of 0.8.
        const float knobs[5] { 7.0f, 10.0f, 10.0f, 8.0f, 8.0f }; // deep, wide, fed back
        const int frames = (int) (0.5 * rate);
        double error = 0.0, level = 0.0;
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            float tone = 0.0f;
            // The highest harmonic lies at 40 * 220 = 8800 Hz, below half of either sample rate,
            // so the tone itself does not alias.
            for (int h = 1; h <= 40; ++h)
                tone += (float) (0.3 * std::sin (2.0 * M_PI * 220.0 * h * t) / h);
            float l = tone, r = 0.7f * tone;
            float refL = l, refR = r;
            module.process (l, r, knobs);
            library.process (refL, refR, knobs);
            // Both channels go into one sum of squared errors, set against the energy of the
            // library version. Below -100 dB means an error energy of less than 1e-10 of the
            // level, averaged over the whole render rather than judged sample by sample.
            error += ((double) l - refL) * ((double) l - refL) + ((double) r - refR) * ((double) r - refR);
            level += (double) refL * refL + (double) refR * refR;
        }
        // This keeps the ratio below from resting on a silent render. An error of exactly zero
        // gives minus infinity and passes.
        ASSERT_GT (level, 1.0);
        EXPECT_LT (10.0 * std::log10 (error / level), -100.0) << factor << "x";
    }
}
