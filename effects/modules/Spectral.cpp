/*
 * Five stereo effects that work on the caller's samples in place: the first four knobs shape the
 * sound and the fifth sets the wet share. In each module prepare derives what depends on the rate
 * and ends in reset, so it has to run before any audio does. The freeze module plays a run either
 * frame by frame or in stretches; both routes share moveCentre, startGrain and emit, and must stay
 * in step with each other. The chord engine turns its knobs into targets here and hands the frames
 * to one of two kernels. The other three work one frame at a time.
 */
#include "effects/modules/Spectral.h"

#include "dsp/lanes/KernelChoice.h"
#include "effects/modules/ChordEngineFrames.h"

#include "dsp/core/FastMath.h"
#include "dsp/core/RationalTanh.h"
#include "effects/modules/GrainRuns.h"
#include "effects/modules/ModuleLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using fxtools::clamp01;
using fxtools::draw;
using fxtools::readCubic;
using fxtools::readLinear;
using TyvFx::clampf;
using TyvFx::mixWet;
using TyvFx::pi;

//==============================================================================
void SpectralFreezeModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    // The constant is 2 pi times 900, which gives a step of about 0.128 per sample at 44.1 kHz;
    // stepAt then carries it to the actual rate.
    toneStep = TyvFx::stepAt (TyvFx::clampd (5654.8667 / TyvFx::referenceRate, 0.01, 0.45), sampleRate); // 900 Hz
    fxtools::prepareGrainBuffers (left, right, 2.5, sampleRate);
    reset();
}

void SpectralFreezeModule::reset() noexcept
{
    left.clear();
    right.clear();
    frozen = false;
    centreDelay = -1.0;
    triggerCounter = 0;
    random.state = seed;
    toneLeft = toneRight = 0.0f;
    fxtools::resetGrains (grains, 4000.0);
    for (auto& d : grainDelay)
        d = 0.0;
}

// While frozen the buffer is a loop of what it recorded: positions wrap
// around the recorded span instead of reaching unrecorded or stale audio.
double SpectralFreezeModule::wrapIntoSnapshot (double delay) const noexcept
{
    // The loop's length is what has been written so far. With a span of 1000, a delay of 2300
    // becomes 300 and one of -1 becomes 999, the oldest end of the loop.
    const double span = (double) left.writtenCount();
    if (span < 1.0)
        return 0.0;
    if (delay >= 0.0 && delay < span)
        return delay; // already inside: the remainder would give it back unchanged
    delay = std::fmod (delay, span);
    // fmod keeps the sign of its first operand, so a negative remainder needs one span added to
    // land inside the loop.
    return delay < 0.0 ? delay + span : delay;
}

// What a run's knobs give.
struct SpectralFreezeModule::Settings
{
    // w is the wet share, p3 the drift and p4 the tilt, the last two still on their knobs' own
    // scale.
    float w, p3, p4;
    bool recording;
    int voices, interval;
};

void SpectralFreezeModule::process (float& l, float& r, const float* knobs) noexcept
{
    processFrames (&l, &r, 1, knobs);
}

void SpectralFreezeModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    if (left.empty() || right.empty())
        return;
    // Below this share nothing is recorded and no grain ages, so the module stands still until the
    // knob comes up again.
    const float w = clamp01 (knobs[4] / 10.0f);
    if (w < 0.0005f)
        return;

    Settings s;
    s.w = w;
    s.p3 = knobs[2];
    s.p4 = knobs[3];
    s.recording = knobs[0] < 5.0f;
    s.voices = 4 + (int) (0.8f * knobs[1]);
    // Frames between grain starts. The more voices, the closer the starts: at 44.1 kHz 4 voices
    // give 661 frames and 12 give 220. The second term is a floor on the spacing.
    s.interval = std::max ((int) (0.06 * sampleRate / s.voices), (int) TyvFx::samplesAt (64.0, sampleRate));
    fxtools::playInStretches (
        l, r, numFrames, [&] (float* sl, float* sr, int n) { playStretch (sl, sr, n, s); },
        [&] (float& fl, float& fr) { playFrame (fl, fr, s); });
}

// Moves the centre to the frame about to play: it sits where the next sample
// would be written, and drift moves it on. Records the frame unless frozen.
void SpectralFreezeModule::moveCentre (const Settings& s) noexcept
{
    if (! s.recording)
    {
        // Only the first frozen frame puts the centre back at the head; later ones let the drift
        // add up from there.
        if (! frozen)
        {
            frozen = true;
            centreDelay = -1.0;
        }
    }
    else
    {
        frozen = false;
        // While recording the centre is put back on every frame, so drift is a fixed offset rather
        // than a movement.
        centreDelay = -1.0;
    }
    // A smaller delay is nearer the newest sample, so drift travels forward through the snapshot,
    // by 0.45 samples a frame with the knob at 10.
    centreDelay -= 0.045 * (double) s.p3;
    if (frozen)
        centreDelay = wrapIntoSnapshot (centreDelay);
}

// Plays a single frame in the order playStretch has to reproduce: centre, recording, running
// grains, new grain, reading. A grain started here is read at its starting delay first and moves
// from its second frame on.
void SpectralFreezeModule::playFrame (float& l, float& r, const Settings& s) noexcept
{
    moveCentre (s);
    if (s.recording)
    {
        left.push (l);
        right.push (r);
    }

    // Grains read forward at about unit speed, against a head that moves
    // on only while recording.
    for (int i = 0; i < numGrains; ++i)
        if (grains[i].active && grains[i].age > 0.0)
            grainDelay[i] += (s.recording ? 1.0 : 0.0) - grains[i].speed;

    if (fxtools::grainClockTicks (triggerCounter, s.interval))
        startGrain (centreDelay, s.voices);

    float sumL = 0.0f, sumR = 0.0f;
    for (int i = 0; i < numGrains; ++i)
    {
        auto& g = grains[i];
        if (! g.active)
            continue;
        // A frozen grain runs towards delay 0 and then has to come in again at the loop's old end.
        if (frozen)
            grainDelay[i] = wrapIntoSnapshot (grainDelay[i]);
        const double delay = std::max (0.0, grainDelay[i]);
        const float win = g.window();
        float readL, readR;
        left.tapCubicPair (right, delay, readL, readR);
        sumL += readL * win * g.gainLeft;
        sumR += readR * win * g.gainRight;
        g.advance();
    }
    emit (l, r, sumL, sumR, s);
}

// Tone, tilt and the blend of one frame's sums.
void SpectralFreezeModule::emit (float& l, float& r, float sumL, float sumR, const Settings& s) noexcept
{
    // The one-pole's output is the low band and the sum less that output is the high band, so the
    // two add up to the input whenever the tilt is flat.
    const float c = toneStep;
    toneLeft += c * (sumL - toneLeft);
    toneRight += c * (sumR - toneRight);

    const float p4 = s.p4;
    const auto tilt = [p4] (float sum, float low) {
        if (p4 < 4.8f)
        {
            // With the knob at 0, o is 1: highs are scaled by 0.3 and lows by 2.2. The other
            // branch at 10 scales lows by 0.4 and highs by 2.4, and from 4.8 to 5.2 the sum passes
            // unchanged.
            const float o = (5.0f - p4) / 5.0f;
            return (1.0f - 0.7f * o) * (sum - low) + (1.0f + 1.2f * o) * low;
        }
        if (p4 > 5.2f)
        {
            const float o = (p4 - 5.0f) / 5.0f;
            return (1.0f - 0.6f * o) * low + (1.0f + 1.4f * o) * (sum - low);
        }
        return sum;
    };
    l = mixWet (l, rationalTanh (0.55f * tilt (sumL, toneLeft)), s.w);
    r = mixWet (r, rationalTanh (0.55f * tilt (sumR, toneRight)), s.w);
}

void SpectralFreezeModule::startGrain (double centre, int voices) noexcept
{
    // With no free grain the start is dropped before anything is drawn, so the random sequence
    // advances only for grains that really start.
    const int index = fxtools::firstFreeGrain (grains, voices);
    if (index < 0)
        return;
    auto& g = grains[index];
    // Each draw serves twice: d1 sets length and speed, d2 sets pan and spread. At d1 = 0.5 a
    // grain lasts 0.215 s at speed 1; at d2 = 0.5 it sits in the middle with no spread.
    const float d1 = draw (random), d2 = draw (random);
    g.age = 0.0;
    g.length = (0.08 + 0.27 * (double) d1) * sampleRate;
    g.speed = 1.0 + 0.012 * ((double) d1 - 0.5);
    g.setPan ((0.15 + 0.7 * (double) d2) * fxtools::halfPi);
    g.active = true;

    // The cloud spreads up to 0.4 s around the centre. Only recorded
    // audio lies behind the centre, so the spread is taken backwards,
    // and a grain starts far enough back not to run into the head
    // (a moving head while recording, the frozen loop's seam otherwise).
    const double spread = std::abs (((double) d2 - 0.5) * 0.8 * sampleRate);
    double start = centre + spread;
    if (frozen)
    {
        start = wrapIntoSnapshot (start);
        const double span = (double) left.writtenCount();
        // A frozen head stands still, so a grain uses up speed times length of delay. Starting at
        // least that far back keeps it clear of the seam. If the snapshot is shorter, the limit
        // near its old end wins and the grain wraps instead.
        start = std::min (std::max (start, g.speed * g.length), std::max (0.0, span - 4.0));
    }
    else
    {
        start = fxtools::startDelayBehindHead (start, g.length, g.speed);
    }
    grainDelay[index] = start;
}

// Gives what playFrame would give frame after frame, but grain by grain over pieces in which no
// grain starts. numFrames must not exceed grainStretch, the size of the local arrays.
void SpectralFreezeModule::playStretch (float* l, float* r, int numFrames, const Settings& s) noexcept
{
    // The centre sits where the next sample would be written; drift moves
    // it on. Neither it nor the trigger counter hears the grains, so where
    // each frame's centre lies and which frames start a grain is known first.
    bool starts[fxtools::grainStretch];
    double centres[fxtools::grainStretch];
    for (int i = 0; i < numFrames; ++i)
    {
        moveCentre (s);
        centres[i] = centreDelay;
        starts[i] = fxtools::grainClockTicks (triggerCounter, s.interval);
    }

    float sumL[fxtools::grainStretch] {}, sumR[fxtools::grainStretch] {};
    fxtools::GrainPiece<numGrains> piece;
    const int length = left.size();
    for (int f = 0; f < numFrames;)
    {
        if (starts[f])
            startGrain (centres[f], s.voices);
        // The piece ends where the next grain starts, so the set of grains to play is settled for
        // its whole length.
        int e = f + 1;
        while (e < numFrames && ! starts[e])
            ++e;
        piece.collect (grains, e - f);

        if (s.recording)
        {
            // The piece records all its frames before any grain reads them:
            // no read may reach back to a place those pushes overwrite.
            double furthest = 0.0;
            for (int j = 0; j < piece.size; ++j)
            {
                const auto& g = *piece.grains[j];
                // The largest delay this grain can reach within the piece: while recording, its
                // delay changes by 1 - speed per frame.
                const double reach = std::abs (grainDelay[piece.indices[j]]) + (double) piece.counts[j] * std::abs (1.0 - g.speed);
                furthest = std::max (furthest, reach);
            }
            const double room = (double) length - furthest - 8.0;
            if (room < (double) (e - f))
            {
                // In a buffer of 100000 with a furthest reach of 99900, room is 92, so a longer
                // piece is cut to 92 frames. At least one frame is played so that the loop moves
                // on. The rest follows as another piece, and no grain starts at the cut.
                e = f + (room >= 1.0 ? (int) room : 1);
                piece.shorten (e - f);
            }
        }

        // Taken before the pushes below, so the reads count from the old head and add for
        // themselves the samples each frame would have recorded by then.
        const fxtools::GrainTape tapeL (left), tapeR (right);
        if (s.recording)
        {
            for (int i = f; i < e; ++i)
            {
                left.push (l[i]);
                right.push (r[i]);
            }
        }

        // Frozen before anything was recorded, every read is silence: the
        // grains only age.
        const bool silent = frozen && tapeL.written == 0;
        const bool isFrozen = frozen;
        piece.play ([&, sumL = sumL + f, sumR = sumR + f] (int j, const float* windows) {
            const auto& g = *piece.grains[j];
            double& delay = grainDelay[piece.indices[j]];
            if (silent)
            {
                delay = 0.0; // where a snapshot of nothing puts every read
                return;
            }
            // Grains read forward at about unit speed, against a head that
            // moves on only while recording.
            const double step = (s.recording ? 1.0 : 0.0) - g.speed;
            const double age = piece.ages[j];
            const int count = piece.counts[j];
            float valuesL[fxtools::grainStretch], valuesR[fxtools::grainStretch];
            double at = delay;
            for (int k = 0; k < count; ++k)
            {
                // A new grain's first frame reads at its starting delay, as in playFrame.
                if (age + (double) k > 0.0)
                    at += step;
                if (isFrozen)
                    at = wrapIntoSnapshot (at);
                float readL, readR;
                // Frame k of the piece has recorded k + 1 samples by the time it reads; a frozen
                // tape has gained none.
                tapeL.cubicPair (tapeR, s.recording ? k + 1 : 0, std::max (0.0, at), readL, readR);
                valuesL[k] = readL * windows[k];
                valuesR[k] = readR * windows[k];
            }
            // Written back so that the next piece, or playFrame, carries on from this grain's last
            // read.
            delay = at;
            fxtools::addToSums (valuesL, g.gainLeft, count, sumL);
            fxtools::addToSums (valuesR, g.gainRight, count, sumR);
        });
        f = e;
    }

    // The tone filters carry state from frame to frame, so this pass waits for the complete sums
    // and runs in time order.
    for (int i = 0; i < numFrames; ++i)
        emit (l[i], r[i], sumL[i], sumR[i], s);
}

//==============================================================================
void VocoderBankModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    // The coefficients depend on the rate as well as the knobs, so the next frame has to work them
    // out even if no knob has moved.
    watch.invalidate();
    reset();
}

void VocoderBankModule::reset() noexcept
{
    // State is laid out as 2 * band + channel, left before right, the same order the coefficients
    // use.
    for (int j = 0; j < 2 * numBands; ++j)
        bandState[j] = lowState[j] = envelope[j] = 0.0f;
}

// Runs the input through the band-pass bank and weights each band by its own envelope. There is no
// early return at zero wet, so filters and envelopes stay current while the effect is inaudible.
void VocoderBankModule::process (float& l, float& r, const float* knobs) noexcept
{
    static constexpr float centres[numBands] = { 120.0f, 165.0f, 230.0f, 320.0f, 440.0f, 610.0f, 850.0f, 1180.0f,
                                                 1640.0f, 2280.0f, 3150.0f, 4300.0f, 5200.0f, 6100.0f, 7000.0f, 8000.0f };

    const float w = clamp01 (knobs[4] / 10.0f);
    if (watch.changed (knobs))
    {
        const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f, k4 = knobs[3] / 10.0f;
        // The follower's time constant runs from 5 ms with the knob at 0 to 285 ms at 10.
        envelopeCoeff = 1.0f - (float) std::exp (-1.0 / ((0.005 + 0.28 * (double) k3) * sampleRate));
        // Moves all bands together by up to 1.2 octaves either way: the factor is 0.435 at 0, 1 at
        // 5 and about 2.3 at 10.
        const float shift = std::exp2 (2.4f * (k1 - 0.5f));
        if (shift != cachedShift || sampleRate != cachedRate)
        {
            cachedShift = shift;
            cachedRate = sampleRate;
            for (int i = 0; i < numBands; ++i)
            {
                // Keeps shifted bands below half the sample rate. At 32 kHz the top band at full
                // shift would ask for about 18.4 kHz and is held at 14.08 kHz.
                const double f = std::min (0.44 * sampleRate, std::max (40.0, (double) (shift * centres[i])));
                bandGain[i] = fxtools::svfGain (f, sampleRate);
            }
        }
        const float damping = 1.0f / (4.0f + 34.0f * k2);
        for (int i = 0; i < numBands; ++i)
        {
            const float g = bandGain[i];
            const float a1 = 1.0f / (1.0f + g * (g + damping));
            for (int c = 0; c < 2; ++c)
            {
                // Stored once per channel so that four neighbouring values load straight into the
                // lanes of two bands.
                coeff1[2 * i + c] = a1;
                coeff2[2 * i + c] = g * a1;
                coeff3[2 * i + c] = g * (g * a1);
            }
        }
        spread = 0.6f * k4;
    }

    // Two bands of both channels at a time, lanes (band, left), (band, right),
    // (next band, left), (next band, right): even bands lean left, odd right.
    using namespace lanes;
    const F4 in = make (l, r, l, r);
    const F4 e = splat (envelopeCoeff);
    // At full spread the even bands get 1.6 on the left and 0.4 on the right, the odd bands the
    // reverse.
    const F4 lean = make (1.0f + spread, 1.0f - spread, 1.0f - spread, 1.0f + spread);
    F4 sums = splat (0.0f);
    for (int j = 0; j < 2 * numBands; j += 4)
    {
        const F4 s1 = load (bandState + j), s2 = load (lowState + j);
        const F4 a1 = load (coeff1 + j), a2 = load (coeff2 + j), a3 = load (coeff3 + j);
        // One step of a state-variable filter with trapezoidal integrators. Both outputs must come
        // from the old s1 and s2; the new states are twice the output less the old state.
        const F4 v = in - s2;
        const F4 band = a1 * s1 + a2 * v;
        const F4 low = s2 + a2 * s1 + a3 * v;
        store (splat (2.0f) * band - s1, bandState + j);
        store (splat (2.0f) * low - s2, lowState + j);
        const F4 env = load (envelope + j);
        const F4 followed = env + e * (abs (band) - env);
        store (followed, envelope + j);
        // The envelope raises the gain above a floor of 0.6, so strong bands stand out further
        // while quiet ones still sound.
        sums = sums + lean * ((splat (0.8f) * followed + splat (0.6f)) * band);
    }
    float s[4];
    store (sums, s);

    l = mixWet (l, rationalTanh (0.75f * (s[0] + s[2])), w);
    r = mixWet (r, rationalTanh (0.75f * (s[1] + s[3])), w);
}

//==============================================================================
void ChordEngineModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    strumStepSmoothing = TyvFx::stepAt (0.005, sampleRate);
    tapOffset = (float) TyvFx::samplesAt (32.0, sampleRate);
    // Has to be set before reset, which calls takeRatio, and that divides by it. At 44.1 kHz it is
    // 2029 frames.
    windowLength = (float) std::lround (0.046 * sampleRate);
    watch.invalidate();
    // Holds the longest strum delay of 0.22 s, a whole window and some margin: 11795 samples at
    // 44.1 kHz, which rounds up to 16384.
    const int length = fxtools::powerOfTwoAtLeast (std::floor (0.22 * sampleRate + windowLength) + 64.0);
    left.prepare (length);
    right.prepare (length);
    reset();
}

void ChordEngineModule::reset() noexcept
{
    left.clear();
    right.clear();
    for (int n = 0; n < 4; ++n)
    {
        shifterPhase[n] = 0.0f;
        strumDelay[n] = 0.0f;
        resonatorS1[n] = resonatorS2[n] = 0.0f;
        takeRatio (n, 0.0f);
    }
    vibratoPhase = 0.0f;
    resonatorsTuned = false;
}

void ChordEngineModule::process (float& l, float& r, const float* knobs) noexcept
{
    processFrames (&l, &r, 1, knobs);
}

void ChordEngineModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    const float w = clamp01 (knobs[4] / 10.0f);
    // Returning before the watch is asked leaves a knob change pending until the effect is next
    // heard.
    if (w < 0.001f || left.empty() || right.empty() || numFrames <= 0)
        return;
    if (watch.changed (knobs))
        takeKnobs (knobs);
    if (lanes::wideKernelsInUse())
        runWithAvx2 (l, r, numFrames, w);
    else
        runStretches<chordengine::Build> (l, r, numFrames, w);
}

// Sets everything that follows from one voice's pitch, so these four values must only change
// together. An interval of 7 semitones is 7/12 of an octave, a ratio of about 1.498.
void ChordEngineModule::takeRatio (int n, float octaves) noexcept
{
    ratioOf[n] = octaves;
    ratio[n] = std::exp2 (octaves);
    // How far the window phase moves per frame. An octave up gives -1 / windowLength, one pass in
    // windowLength frames; downward shifts move it the other way.
    phaseStep[n] = (1.0f - ratio[n]) / windowLength;
    unison[n] = std::abs (1.0f - ratio[n]) < 1.0e-6f;
}

void ChordEngineModule::takeKnobs (const float* knobs) noexcept
{
    static constexpr int chords[8][4] = {
        { 0, 4, 7, 12 }, { 0, 3, 7, 12 }, { 0, 4, 7, 10 }, { 0, 3, 7, 10 },
        { 0, 4, 11, 14 }, { 0, 3, 10, 17 }, { 0, 5, 10, 15 }, { 0, 7, 14, 21 },
    };
    // Knob values from 0 to 10 give 0 to 8 here, and the clamp folds the very top into the last
    // chord.
    const int chord = std::min (7, std::max (0, (int) (0.8f * knobs[0])));
    const int inversion = std::min (3, std::max (0, (int) (0.4f * knobs[1])));
    int semitones[4] = { chords[chord][0], chords[chord][1], chords[chord][2], chords[chord][3] };
    // From 0, 4, 7, 12 inversion 1 makes 12, 4, 7, 12; inversion 2 makes 12, 16, 7, 12; inversion
    // 3 makes 0, 4, -5, 12. The notes are not sorted again, so the strum follows table order and
    // not pitch.
    if (inversion >= 1 && inversion <= 2)
        semitones[0] += 12;
    if (inversion == 2)
        semitones[1] += 12;
    if (inversion == 3)
        semitones[2] -= 12;
    for (int n = 0; n < 4; ++n)
        intervals[n] = (float) semitones[n];

    const float engine = clamp01 (knobs[3] / 10.0f);
    // The two engines overlap: the shifter is full up to 0.35 and gone at 0.7, the resonators
    // start at 0.3 and are full from 0.65. Halfway both stand at about 0.57.
    shifterLevel = clampf ((0.7f - engine) / 0.35f, 0.0f, 1.0f);
    resonatorLevel = clampf ((engine - 0.3f) / 0.35f, 0.0f, 1.0f);
    vibratoScale = 1.0f - 0.5f * engine;
    damping = 1.0f / (16.0f + 64.0f * engine);
    // Delay between neighbouring notes in samples. At 44.1 kHz with the knob at 10 it is 3234, so
    // the fourth note waits 9702 samples, the 0.22 s that prepare makes room for.
    const float strumStep = 220.0f * (knobs[2] / 10.0f) * 0.001f * (float) sampleRate / 3.0f;
    for (int n = 0; n < 4; ++n)
        strumTarget[n] = (float) n * strumStep;
    resonatorsTuned = false; // the filters' terms follow the damping
}

//==============================================================================
void MetaModulatorModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    // Pole of a 10 Hz DC blocker, about 0.9986 at 44.1 kHz.
    blockerCoefficient = (float) std::exp (-2.0 * pi * 10.0 / sampleRate);
    reset();
}

void MetaModulatorModule::reset() noexcept
{
    carrierPhase = 0.0;
    previousSquare[0] = previousSquare[1] = 0.0f;
    blockerOutput[0] = blockerOutput[1] = 0.0f;
    initialised = false;
}

void MetaModulatorModule::process (float& l, float& r, const float* knobs) noexcept
{
    const float k1 = knobs[0] / 10.0f, p2 = knobs[1], k3 = knobs[2] / 10.0f, t = knobs[3] / 10.0f;
    const float k5 = knobs[4] / 10.0f;
    if (k5 < 0.001f)
    {
        // Makes the harmonic mode seed its DC blockers afresh on return, instead of measuring a
        // jump from a square left over from earlier audio.
        initialised = false;
        return;
    }

    const int algorithm = std::min (3, std::max (0, (int) (p2 / 2.5f)));
    if (algorithm != 3)
        initialised = false;

    // The carrier runs from 40 to 640 Hz and moves on in every mode, so switching modes does not
    // restart it. The step stays under one turn, so a single subtraction is enough to wrap it.
    carrierPhase += 2.0 * pi * (40.0 + 600.0 * (double) k3) / sampleRate;
    if (carrierPhase >= 2.0 * pi)
        carrierPhase -= 2.0 * pi;
    const float sinC = (float) std::sin (carrierPhase);
    const float cosC = (float) std::cos (carrierPhase);
    const float x = 1.0f + 7.0f * k1;

    float wetL = l, wetR = r;
    switch (algorithm)
    {
        case 0: // ring modulation
            wetL = x * l * sinC;
            wetR = x * r * sinC;
            break;
        case 1: // sine folding
        {
            const float m = 1.0f + 4.0f * t;
            wetL = 0.35f * std::sin (2.0f * m * l) + std::sin (m * l);
            wetR = 0.35f * std::sin (2.0f * m * r) + std::sin (m * r);
            break;
        }
        case 2: // quadrature mix
            wetL = t * x * r * cosC + x * l * sinC;
            wetR = x * r * cosC - t * x * l * sinC;
            break;
        default: // harmonic: third Chebyshev term against the DC-blocked square
        {
            // On an input within -1 to 1, 4a^3 - 3a turns a cosine into its third harmonic, hence
            // the limiting first. The square 2a^2 holds the second harmonic plus an offset, which
            // the blocker removes.
            const float a[2] = { rationalTanh (x * l), rationalTanh (x * r) };
            float out[2];
            for (int c = 0; c < 2; ++c)
            {
                const float sq = 2.0f * a[c] * a[c];
                if (! initialised)
                {
                    // Taking the current square as the previous one makes the first difference
                    // zero, so the blocker starts without a click.
                    previousSquare[c] = sq;
                    blockerOutput[c] = 0.0f;
                }
                blockerOutput[c] = blockerCoefficient * blockerOutput[c] + (sq - previousSquare[c]);
                previousSquare[c] = sq;
                out[c] = (4.0f * a[c] * a[c] * a[c] - 3.0f * a[c]) * (1.0f - t) + blockerOutput[c] * t;
            }
            // Set after the loop, since both channels need seeding on the first frame.
            initialised = true;
            wetL = out[0];
            wetR = out[1];
            break;
        }
    }

    l = mixWet (l, wetL, k5);
    r = mixWet (r, wetR, k5);
}

//==============================================================================
void RandomSamplerModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    // The delay is 120 samples whatever the rate; 1024 hold it with its sway.
    left.prepare (1024);
    right.prepare (1024);
    noiseScale = TyvFx::noiseScaleAt (sampleRate);
    openFilterStep = TyvFx::stepAt (0.45, sampleRate);
    reset();
}

void RandomSamplerModule::reset() noexcept
{
    left.clear();
    right.clear();
    walkLeft = walkRight = 0.0f;
    lowLeft = lowRight = 0.0f;
    random.state = seed;
}

// Reads each channel through a short delay that a leaky random walk sways, then through a low-pass
// whose cutoff follows the left walk for both channels.
void RandomSamplerModule::process (float& l, float& r, const float* knobs) noexcept
{
    if (left.empty() || right.empty())
        return;

    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f, depth = knobs[3] / 10.0f;
    const float w = clamp01 (knobs[4] / 10.0f);

    // The walk's rate and its limits are per 44.1 kHz sample; with the step
    // carried to this rate and the noise scaled to match, the walks wander as
    // far and as fast in time at any rate.
    if (watch.changed (knobs))
        walkStep = TyvFx::stepAt (clampf ((float) ((0.2 + 8.0 * (double) k1) / TyvFx::referenceRate), 0.0001f, 0.05f), sampleRate);
    const float x = walkStep;
    // The low 16 bits become a value from -1 to just under 1. Two draws per frame in a fixed order
    // keep the walks repeatable after reset restores the seed.
    const float u1 = noiseScale * ((float) (random.next() & 0xffffu) / 32768.0f - 1.0f);
    const float u2 = noiseScale * ((float) (random.next() & 0xffffu) / 32768.0f - 1.0f);
    const float leak = 1.0f - 0.5f * k2;
    // The leak pulls the walk back to zero, so it cannot run away; a higher second knob weakens
    // the pull and lets it wander further.
    walkLeft += (u1 * k3 - leak * walkLeft) * x;
    walkRight += (u2 * k3 - leak * walkRight) * x;

    left.push (l);
    right.push (r);
    // With depth 1 and the walk at 0.5 the delay is 140 samples.
    const float readL = readLinear (left, 120.0 + 40.0 * (double) (depth * walkLeft));
    const float readR = readLinear (right, 120.0 + 40.0 * (double) (depth * walkRight));

    // A 44.1 kHz one-pole, mostly at its 0.45 limit.
    const float cutoff = clampf (8000.0f + 4000.0f * depth * walkLeft, 400.0f, 18000.0f);
    // The 0.45 limit is reached at about 6.3 kHz, so at full depth the filter only begins to close
    // once the left walk falls below about -0.42.
    const float c44 = clampf ((float) (3.1415901 * cutoff / TyvFx::referenceRate), 0.01f, 0.45f);
    // The clamp hands back its own bound, so the exact comparison holds and the usual case takes
    // the step worked out in prepare.
    const float c = c44 == 0.45f ? openFilterStep : TyvFx::stepAt (c44, sampleRate);
    lowLeft += c * (readL - lowLeft);
    lowRight += c * (readR - lowRight);

    l = mixWet (l, lowLeft, w);
    r = mixWet (r, lowRight, w);
}
