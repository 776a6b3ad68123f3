/*
 * Five stereo tape and delay effects write their input into a pair of delay lines, read them some
 * way behind the write head and blend the result with the dry sound by the fifth knob. Calling
 * prepare sizes the lines for the rack rate and ends in reset; while the lines are empty, audio
 * passes unchanged. Four of the effects turn the knobs into a Run once per call, then play single
 * frames or whole stretches from it. Both paths advance the same heads, phases and counters, so a
 * block can switch between them at a frame boundary.
 */
#include "effects/modules/DelaysTape.h"

#include "dsp/core/RationalTanh.h"
#include "effects/modules/GrainRuns.h"

#include <algorithm>
#include <cmath>

using fxtools::clamp01;
using fxtools::readCubic;
using fxtools::readLinear;
using TyvFx::mixWet;

//==============================================================================
void TapeEchoModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    // The tone step depends on the rate as well as the knob, so a new rate must force startRun to
    // work it out again even if no knob has moved.
    watch.invalidate();
    delayTime.prepare (sampleRate);
    const int length = (int) (2.2 * sampleRate);
    left.prepare (length);
    right.prepare (length);
    reset();
}

// Leaves toneStep alone: it follows from the knobs and the rate, not from the sound played so far.
void TapeEchoModule::reset() noexcept
{
    left.clear();
    right.clear();
    toneLeft = toneRight = 0.0f;
    delayTime.reset();
}

// Returns false when the wet share is negligible or the lines are empty. The caller then leaves
// the frames dry and records nothing, so the lines and the delay stand still until the knob comes
// up again.
bool TapeEchoModule::startRun (const float* knobs, Run& run) noexcept
{
    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f;
    const float k4 = knobs[3] / 10.0f, k5 = knobs[4] / 10.0f;
    if (k5 < 0.001f || left.empty())
        return false;

    // The first knob spans 40 to 1000 ms: at half way it gives 520 ms, which is 24960 samples at
    // 48 kHz. The clamp on the next line keeps at least 2 samples, so that the read one sample
    // nearer stays behind the write head, and leaves room for the interpolation's older neighbour.
    float delay = (40.0f + 960.0f * k1) * (float) sampleRate / 1000.0f;
    run.delay = std::max (2.0f, std::min (delay, (float) (left.size() - 4)));
    if (watch.changed (knobs))
        toneStep = TyvFx::stepAt (1.0 - 0.75 * (double) k3, sampleRate);
    run.g = 0.94f * k2;
    run.q = k4;
    run.wet = k5;
    return true;
}

// Goes through startRun for every frame, whereas processFrames does so once per block, as its
// knobs hold for the whole block.
void TapeEchoModule::process (float& l, float& r, const float* knobs) noexcept
{
    Run run;
    if (startRun (knobs, run))
        processFrame (l, r, run);
}

void TapeEchoModule::processFrame (float& l, float& r, const Run& run) noexcept
{
    // The head reads `delay` samples before the slot about to be written.
    delayTime.follow (run.delay);
    const float readL = delayTime.read ([this] (double d) { return readLinear (left, d - 1.0); });
    const float readR = delayTime.read ([this] (double d) { return readLinear (right, d - 1.0); });
    echo (&l, &r, &readL, &readR, 1, run);
}

// Takes reads already fetched for every frame, so it must not be given more frames than can be
// read before its own pushes matter. Both callers see to that: one passes a single frame, the
// other limits its run.
void TapeEchoModule::echo (float* l, float* r, const float* readL, const float* readR, int numFrames,
                           const Run& run) noexcept
{
    const float c = toneStep, g = run.g, q = run.q;
    for (int t = 0; t < numFrames; ++t)
    {
        // A one-pole low-pass on the read, inside the feedback path, so each repeat is filtered
        // once more than the one before.
        toneLeft += c * (readL[t] - toneLeft);
        toneRight += c * (readR[t] - toneRight);
        const float tL = rationalTanh (toneLeft);
        const float tR = rationalTanh (toneRight);

        // q moves the feedback from each side's own repeats to the other side's, and turns the
        // right input down with it. At q = 1 the left line takes only right repeats and the right
        // input enters at 0.15, so a sound bounces from side to side. Both pushes come before l
        // and r are overwritten with the mix, because they need the dry input.
        left.push (g * (q * tR + (1.0f - q) * tL) + l[t]);
        right.push (g * (q * tL + (1.0f - q) * tR) + (1.0f - 0.85f * q) * r[t]);

        l[t] = mixWet (l[t], tL, run.wet);
        r[t] = mixWet (r[t], tR, run.wet);
    }
}

namespace
{
// What readLinear (buffer, back) gives after each of the next `count` pushes,
// read before they happen: the pairs of samples either side of the head lie
// in what the buffer holds already while count is at most whole (back) + 1.
void readLinearAhead (const FxDelayBuffer& buffer, double back, float* out, int count) noexcept
{
    // Size of the two scratch arrays; longer requests go through them in pieces.
    constexpr int most = 64;
    const double whole = std::floor (back);
    const int d0 = (int) whole;
    const float u = (float) (back - whole);
    float newer[most], older[most];
    for (int from = 0; from < count; from += most)
    {
        const int n = std::min (most, count - from);
        // Each push moves the head one sample nearer to what is stored now, so a piece starting at
        // `from` begins `from` samples closer. With back = 10.25, frame t takes 0.75 of the sample
        // 10 - t back and 0.25 of the one 11 - t back; frame 10 is the last that needs nothing
        // new.
        buffer.tapAhead (d0 - from, newer, n);
        buffer.tapAhead (d0 + 1 - from, older, n);
        for (int t = 0; t < n; ++t)
            out[from + t] = (1.0f - u) * newer[t] + u * older[t];
    }
}
} // namespace

void TapeEchoModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    Run run;
    if (! startRun (knobs, run))
        return;

    // The long runs below bypass follow and read, so this loop has to keep the crossfade's count
    // itself.
    auto& d = delayTime;
    float readL[stretchFrames], readR[stretchFrames];
    for (int i = 0; i < numFrames;)
    {
        // While the delay rests, or crossfades between two lengths that rest,
        // the heads move with the write head: the reads of the next frames
        // (never more than the shorter delay) lie in what the lines hold
        // already, so they are fetched at once as straight runs.
        const bool resting = d.primed && d.fadeLeft == 0 && d.current == (double) run.delay;
        // A fade with one frame left is excluded, so processFrame plays that frame and delayTime
        // completes the change of length itself.
        const bool fading = d.primed && d.fadeLeft > 1;
        if (! resting && ! fading)
        {
            // Also the way a new length gets in: follow is called only here, so a moved delay knob
            // or an unprimed delay takes effect through this single frame, after which the loop
            // looks again for a run.
            processFrame (l[i], r[i], run);
            ++i;
            continue;
        }

        const double back = d.current - 1.0;
        // At frame floor (back) the nearer sample is the newest one stored, hence the + 1. A
        // resting delay is at least 2, so back is at least 1 and the loop always advances.
        int n = std::min ({ numFrames - i, stretchFrames, (int) std::floor (back) + 1 });
        if (resting)
        {
            readLinearAhead (left, back, readL, n);
            readLinearAhead (right, back, readR, n);
        }
        else
        {
            // The frames before the crossfade's last one, which lands on the new length alone.
            const double nextBack = d.next - 1.0;
            // With fadeLeft at 2 this allows a single frame and leaves 1 for processFrame. The new
            // length sets a limit of its own, as it may be the shorter of the two.
            n = std::min ({ n, d.fadeLeft - 1, (int) std::floor (nextBack) + 1 });
            float nowL[stretchFrames], nowR[stretchFrames];
            readLinearAhead (left, back, nowL, n);
            readLinearAhead (right, back, nowR, n);
            // The reads at the new length land in the output arrays, which the loop below then
            // blends in place with those at the old length.
            readLinearAhead (left, nextBack, readL, n);
            readLinearAhead (right, nextBack, readR, n);
            for (int t = 0; t < n; ++t)
            {
                // Counted down before use, so the first frame of a fade already has a little of
                // the new length: going from 100 to 99 out of 400 gives a share of 0.7525.
                --d.fadeLeft;
                const float share = 1.0f - (float) d.fadeLeft / (float) d.fadeFrames;
                readL[t] = (1.0f - share) * nowL[t] + share * readL[t];
                readR[t] = (1.0f - share) * nowR[t] + share * readR[t];
            }
        }

        echo (l + i, r + i, readL, readR, n, run);
        i += n;
    }
}

//==============================================================================
void CrushDelayModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    const int length = (int) (1.5 * sampleRate);
    left.prepare (length);
    right.prepare (length);
    delayTime.prepare (sampleRate);
    // The hold period is tied to the rate, so the next frame has to derive it afresh.
    watch.invalidate();
    reset();
}

void CrushDelayModule::reset() noexcept
{
    left.clear();
    right.clear();
    heldLeft = heldRight = 0.0f;
    holdCounter = 0;
    delayTime.reset();
}

void CrushDelayModule::process (float& l, float& r, const float* knobs) noexcept
{
    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f;
    const float p4 = knobs[3], k5 = knobs[4] / 10.0f;
    if (k5 < 0.001f || left.empty())
        return;

    // From 20 ms to 970 ms, within the 1.5 s line. The length is a whole number of samples and the
    // reads below round to one, so nothing is interpolated.
    int n = (int) ((0.02 + 0.95 * (double) k1) * sampleRate);
    n = std::max (1, std::min (n, left.size() - 1));
    delayTime.follow (n);
    const float readL = delayTime.read ([this] (double d) { return left.tap ((int) std::lround (d) - 1); });
    const float readR = delayTime.read ([this] (double d) { return right.tap ((int) std::lround (d) - 1); });

    const unsigned moved = watch.changes (knobs);
    // The third knob sets the rounding grid: 65536 steps per unit at 0, 1024 half way and 16 at
    // full. The power is worked out only when that knob moves.
    if ((moved & (1u << 2)) != 0)
        levels = std::exp2 (16.0f - 12.0f * k3);
    // The hold counts 44.1 kHz samples, so it lasts as long at any rack rate.
    if ((moved & (1u << 3)) != 0)
        holdPeriod = std::max (1, (int) std::lround (TyvFx::samplesAt (1 + std::max (0, (int) (2.0f * p4)), sampleRate)));
    // With the fourth knob at 3 the period is 7 samples at 44.1 kHz, and at 0 every frame is
    // taken. Testing with >= lets a period shortened below the current count fire at once.
    if (++holdCounter >= holdPeriod)
    {
        holdCounter = 0;
        heldLeft = std::round (readL * levels) / levels;
        heldRight = std::round (readR * levels) / levels;
    }

    const float g = 0.96f * k2;
    // The held, coarsened value is what goes round again, so the repeats are crushed anew on each
    // pass. At full feedback the factor is 1.4 * 0.96 = 1.344, above one, so the saturation is
    // what limits the build-up.
    left.push (rationalTanh (1.4f * g * heldLeft) + l);
    right.push (rationalTanh (1.4f * g * heldRight) + r);

    l = mixWet (l, heldLeft, k5);
    r = mixWet (r, heldRight, k5);
}

//==============================================================================
void TapeLooperModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    loopGlide = TyvFx::stepAt (0.0008, sampleRate);
    const int length = (int) (2.5 * sampleRate);
    left.prepare (length);
    right.prepare (length);
    reset();
}

void TapeLooperModule::reset() noexcept
{
    left.clear();
    right.clear();
    wowPhase = flutterPhase = 0.0f;
    loopTime = 0.5f;
}

// Does not stop at a wet share of zero: the loop keeps recording and turning unheard, ready for
// when the knob comes up.
bool TapeLooperModule::startRun (const float* knobs, Run& run) const noexcept
{
    if (left.empty() || right.empty())
        return false;

    const float k1 = knobs[0] / 10.0f, p2 = knobs[1], k3 = knobs[2] / 10.0f;
    const float p4 = knobs[3], k5 = knobs[4] / 10.0f;
    run.g = std::min (0.96f, std::max (0.0f, 0.096f * p2));
    run.v = 1.0f + 0.4f * p4;
    run.w = clamp01 (k5);
    run.u = k3;
    run.loopTarget = 0.1f + 1.9f * k1;
    // Divided by two pi, the two constants give 0.6 Hz for the wow and 5.8 Hz for the flutter.
    run.wowStep = 3.7699112f / (float) sampleRate;
    run.flutterStep = 36.442475f / (float) sampleRate;
    return true;
}

namespace
{
// Frames in stretches of up to `most`; a stretch that stretch (l, r, n)
// turns down (it says so before changing anything) gives up its first frame
// to frame (l, r), and the next stretch starts after it.
template <typename Stretch, typename Frame>
void playStretchesOrFrames (float* l, float* r, int numFrames, int most, Stretch&& stretch, Frame&& frame) noexcept
{
    for (int i = 0; i < numFrames;)
    {
        const int n = std::min (most, numFrames - i);
        // A lone last frame is not worth a stretch. The callback must refuse before touching any
        // state, because the same frame is then played by the other path.
        if (n > 1 && stretch (l + i, r + i, n))
        {
            i += n;
            continue;
        }
        frame (l[i], r[i]);
        ++i;
    }
}
} // namespace

void TapeLooperModule::process (float& l, float& r, const float* knobs) noexcept
{
    Run run;
    if (startRun (knobs, run))
        processFrame (l, r, run);
}

void TapeLooperModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    Run run;
    if (startRun (knobs, run))
        playStretchesOrFrames (
            l, r, numFrames, stretchFrames, [&] (float* sl, float* sr, int n) { return processStretch (sl, sr, n, run); },
            [&] (float& fl, float& fr) { processFrame (fl, fr, run); });
}

// Advances the glide and both phases by one frame, so it must be called exactly once per frame.
// The result is in samples, fractional, and serves both sides.
double TapeLooperModule::nextDelay (const Run& run) noexcept
{
    const float u = run.u;
    loopTime += (run.loopTarget - loopTime) * loopGlide;

    wowPhase += run.wowStep;
    if (wowPhase >= TyvFx::twoPiF)
        wowPhase -= TyvFx::twoPiF;
    flutterPhase += run.flutterStep;
    if (flutterPhase >= TyvFx::twoPiF)
        flutterPhase -= TyvFx::twoPiF;

    return (double) (loopTime + 0.003f * u * std::sin (wowPhase) + 0.0012f * u * std::sin (flutterPhase)) * sampleRate;
}

namespace
{
// The looper's saturated reads, silenced once the loop has faded into the
// noise floor under a silent input, so that it stops at exact zeros.
void silenceFadedLoop (float l, float r, float& a, float& b) noexcept
{
    // All four values must be small together, so neither side is cut while the other still sounds.
    // It runs before recording, so the zeros enter the loop and replace its remains.
    if (std::abs (l) < 1.0e-7f && std::abs (r) < 1.0e-7f && std::abs (a) < 1.0e-5f && std::abs (b) < 1.0e-5f)
        a = b = 0.0f;
}

float looperRecord (float g, float a, float x) noexcept
{
    // The limit of 2 bounds what the line can hold, whatever the input level.
    return std::min (2.0f, std::max (-2.0f, g * a + x));
}
} // namespace

void TapeLooperModule::processFrame (float& l, float& r, const Run& run) noexcept
{
    // Both reads come before the pushes, hence the - 1: at that moment the newest sample counts as
    // 0 back.
    const double delay = nextDelay (run);
    float a = rationalTanh (run.v * readLinear (left, delay - 1.0));
    float b = rationalTanh (run.v * readLinear (right, delay - 1.0));
    silenceFadedLoop (l, r, a, b);

    left.push (looperRecord (run.g, a, l));
    right.push (looperRecord (run.g, b, r));

    l = mixWet (l, a, run.w);
    r = mixWet (r, b, run.w);
}

bool TapeLooperModule::processStretch (float* l, float* r, int numFrames, const Run& run) noexcept
{
    // Frame t reads after t pushes of the stretch: both samples of its linear
    // read must be older than those. The loop time glides towards its target
    // without passing it, and wow and flutter shorten the delay by 4.2 ms at
    // most; a few samples spare cover the rounding.
    const double shortest = ((double) std::min (loopTime, run.loopTarget) - 0.0042 * std::abs ((double) run.u)) * sampleRate - 1.0;
    // Written as a negated >= so that a NaN is refused too. Nothing has changed yet, which
    // playStretchesOrFrames relies on.
    if (! (shortest >= (double) numFrames + 4.0 && left.size() == right.size()))
        return false;

    double delays[stretchFrames];
    // Done only once the stretch is accepted, since each call moves the loop on.
    for (int t = 0; t < numFrames; ++t)
        delays[t] = nextDelay (run) - 1.0;

    const fxtools::GrainTape tapeL (left), tapeR (right);
    float recordL[stretchFrames], recordR[stretchFrames];
    for (int t = 0; t < numFrames; ++t)
    {
        float a = rationalTanh (run.v * tapeL.linear (t, delays[t]));
        float b = rationalTanh (run.v * tapeR.linear (t, delays[t]));
        silenceFadedLoop (l[t], r[t], a, b);
        // Recorded from the dry input, so this must come before the mix overwrites l[t]. The
        // records wait in arrays and are pushed after the last read, which the check above allows.
        recordL[t] = looperRecord (run.g, a, l[t]);
        recordR[t] = looperRecord (run.g, b, r[t]);
        l[t] = mixWet (l[t], a, run.w);
        r[t] = mixWet (r[t], b, run.w);
    }
    left.pushRun (recordL, numFrames);
    right.pushRun (recordR, numFrames);
    return true;
}

//==============================================================================
void TapeScrubModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    fxtools::prepareGrainBuffers (left, right, 2.5, sampleRate);
    splice.prepare (sampleRate);
    reset();
}

void TapeScrubModule::reset() noexcept
{
    left.clear();
    right.clear();
    scrubOffset = 0.0;
    flutterPhase1 = flutterPhase2 = 0.0f;
    splice.reset();
}

bool TapeScrubModule::startRun (const float* knobs, Run& run) const noexcept
{
    if (left.empty() || right.empty())
        return false;
    // With almost no wet share the tape stops recording and the head stops moving, so the effect
    // later resumes from where it was.
    run.w = clamp01 (knobs[4] / 10.0f);
    if (run.w < 0.0005f)
        return false;

    // For the speed below, p1 = 2.25 gives m = -1 and p1 = 10 gives 2. Between 4.5 and 5.5 it
    // creeps by at most 0.08, and only at exactly 5 is m zero, which moveHead takes as a head at
    // rest.
    const float p1 = knobs[0], k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f, k4 = knobs[3] / 10.0f;
    run.drive = 1.0f + 3.5f * k4;

    // Scrub speed relative to the tape: -2 (backwards) .. 0 (dead band) .. +2.
    if (p1 < 4.5f)
        run.m = -2.0f * (1.0f - p1 / 4.5f);
    else if (p1 > 5.5f)
        run.m = 2.0f * (p1 - 5.5f) / 4.5f;
    else
        run.m = 0.16f * (p1 - 5.0f);

    run.v = 0.08f * k3;
    // These come to 0.7 Hz for the slow flutter and 8.5 Hz for the fast one.
    run.step1 = 4.3982296f / (float) sampleRate;
    run.step2 = 53.407078f / (float) sampleRate;
    // 50 to 1200 ms in samples; the middle of the knob gives 625 ms, or 30000 samples at 48 kHz.
    run.splice = (50.0 + 1150.0 * (double) k2) * sampleRate * 0.001;
    return true;
}

void TapeScrubModule::process (float& l, float& r, const float* knobs) noexcept
{
    Run run;
    if (startRun (knobs, run))
        processFrame (l, r, run);
}

void TapeScrubModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    Run run;
    if (startRun (knobs, run))
        playStretchesOrFrames (
            l, r, numFrames, stretchFrames, [&] (float* sl, float* sr, int n) { return processStretch (sl, sr, n, run); },
            [&] (float& fl, float& fr) { processFrame (fl, fr, run); });
}

namespace
{
float scrubbed (float dry, float read, float wet) noexcept
{
    // The squared term makes the curve lopsided: 0.5 becomes 0.53 and -0.5 becomes -0.47 before
    // saturation, which adds even harmonics.
    return mixWet (dry, rationalTanh (read + 0.12f * read * read), wet);
}
} // namespace

void TapeScrubModule::processFrame (float& l, float& r, const Run& run) noexcept
{
    // Unlike the echo and the looper, this records before it reads, so a distance of 0 means the
    // sample just pushed. The reads do not feed back into the tape.
    left.push (rationalTanh (run.drive * l));
    right.push (rationalTanh (run.drive * r));

    moveHead (run);

    // The head trails the latest sample by splice - offset; both lines are
    // written side by side, so one look-up serves them while the splice rests.
    float readL, readR;
    if (splice.fadeLeft == 0)
    {
        const double back = splice.current - scrubOffset;
        left.tapCubicPair (right, back > 0.0 ? back : 0.0, readL, readR);
    }
    else
    {
        // During a crossfade the old and the new splice length each need their own read, both
        // shifted by the same offset.
        readL = splice.read ([this] (double s) { return readCubic (left, s - scrubOffset); });
        readR = splice.read ([this] (double s) { return readCubic (right, s - scrubOffset); });
    }

    l = scrubbed (l, readL, run.w);
    r = scrubbed (r, readR, run.w);
}

bool TapeScrubModule::processStretch (float* l, float* r, int numFrames, const Run& run) noexcept
{
    // Resting, following the same length leaves the splice where it is; the
    // head then never trails by more than the splice, so no read reaches a
    // place the stretch's own records overwrite.
    if (! (splice.primed && splice.fadeLeft == 0 && splice.current == run.splice))
        return false;
    // The whole stretch is recorded before the first read, so the oldest sample wanted must
    // survive numFrames further pushes; the 4 leaves room for the cubic's neighbours.
    if (! (splice.current + (double) numFrames + 4.0 < (double) left.size()))
        return false;

    // Taken before the pushes, so positions count from where the tape stood at the start of the
    // stretch. Frame t hears its own record, hence t + 1 in the read below, where the looper uses
    // t.
    const fxtools::GrainTape tapeL (left), tapeR (right);
    float recordL[stretchFrames], recordR[stretchFrames];
    for (int t = 0; t < numFrames; ++t)
    {
        recordL[t] = rationalTanh (run.drive * l[t]);
        recordR[t] = rationalTanh (run.drive * r[t]);
    }
    left.pushRun (recordL, numFrames);
    right.pushRun (recordR, numFrames);

    for (int t = 0; t < numFrames; ++t)
    {
        moveHead (run);
        const double back = splice.current - scrubOffset;
        float readL, readR;
        tapeL.cubicPair (tapeR, t + 1, back > 0.0 ? back : 0.0, readL, readR);
        l[t] = scrubbed (l[t], readL, run.w);
        r[t] = scrubbed (r[t], readR, run.w);
    }
    return true;
}

void TapeScrubModule::moveHead (const Run& run) noexcept
{
    const float m = run.m;
    constexpr float hundredCycles = 628.31854f;
    flutterPhase1 += run.step1;
    // A hundred whole cycles, so restarting at zero barely disturbs the sine while keeping the
    // float phase small enough to step accurately.
    if (flutterPhase1 >= hundredCycles)
        flutterPhase1 = 0.0f;
    flutterPhase2 += run.step2;
    if (flutterPhase2 >= hundredCycles)
        flutterPhase2 = 0.0f;

    const float v = run.v;
    // A head at rest gets no flutter, so it trails the tape by a steady distance and plays at
    // normal pitch.
    const float flutter = m != 0.0f ? std::sin (flutterPhase2) * 0.45f * v + std::sin (flutterPhase1) * v : 0.0f;

    splice.follow (run.splice);
    const double length = splice.current;
    // The tape itself advances one sample per frame, so the head passes over it at 1 + m: m = 2
    // plays at triple speed, -1 holds one spot and -2 plays backwards at normal speed.
    scrubOffset += (double) (m + flutter);
    // Past the newest sample the head jumps back by one splice length, and running backwards it
    // jumps forward the same way.
    if (scrubOffset > length)
        scrubOffset -= length;
    if (scrubOffset < 0.0)
        scrubOffset += length;
    // A splice shortened by more than the offset would leave the head ahead
    // of the tape; fold the offset back onto the splice.
    if (! (scrubOffset >= 0.0 && scrubOffset <= length))
    {
        // An offset of 10000 on a splice cut to 3000 is first brought to 7000 above, then to 1000
        // here. The line after lifts a negative remainder by one length and turns a NaN into 0.
        scrubOffset = std::fmod (scrubOffset, length);
        if (! (scrubOffset >= 0.0))
            scrubOffset = scrubOffset < 0.0 ? scrubOffset + length : 0.0;
    }
}

//==============================================================================
void ReverseWarpModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    // The longest reversed slice (0.935 s at double speed, read against the
    // moving write head) reaches 2.81 s back: the buffer must hold that much.
    const double reach = std::floor (2.81 * sampleRate) + 128.0;
    // Reading backwards at double speed while the tape moves on opens the gap by 3 samples per
    // frame, and 3 * 0.935 s is 2.805 s. The larger of the two sizes is taken so neither
    // requirement is lost.
    const int length = std::max (fxtools::grainBufferLength (2.5, sampleRate), fxtools::powerOfTwoAtLeast (reach));
    left.prepare (length);
    right.prepare (length);
    reset();
}

void ReverseWarpModule::resetGrains() noexcept
{
    fxtools::resetGrains (grains, 2000.0);
    for (auto& g : grains)
        g.reverse = true;
}

void ReverseWarpModule::reset() noexcept
{
    left.clear();
    right.clear();
    triggerCounter = 0;
    // Starting from the same seed makes the grains after a reset repeat exactly.
    random.state = seed;
    resetGrains();
}

bool ReverseWarpModule::startRun (const float* knobs, Run& run) const noexcept
{
    if (left.empty() || right.empty())
        return false;
    run.w = clamp01 (knobs[4] / 10.0f);
    if (run.w < 0.0005f)
        return false;

    run.x = clamp01 (knobs[0] / 10.0f);
    run.h = (40.0 + 810.0 * (double) (knobs[1] / 10.0f)) * sampleRate * 0.001;
    const float p3 = knobs[2];
    // Two straight halves that meet at normal speed: 0 gives 0.5, 2.5 gives 0.75, 5 gives 1, 7.5
    // gives 1.5 and 10 gives 2.
    run.speed = p3 < 5.0f ? 0.5 + 0.5 * p3 / 5.0 : 1.0 + (p3 - 5.0) / 5.0;
    const float k4 = knobs[3] / 10.0f;
    // Slices last about run.h, so dividing by 1.5 to 5 makes that many overlap on average. The
    // lower limit stops short slices from starting too densely.
    run.interval = std::max ((int) TyvFx::samplesAt (48.0, sampleRate), (int) (run.h / (1.5 + 3.5 * (double) k4)));
    return true;
}

void ReverseWarpModule::process (float& l, float& r, const float* knobs) noexcept
{
    Run run;
    if (startRun (knobs, run))
        processFrame (l, r, run);
}

void ReverseWarpModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    Run run;
    if (! startRun (knobs, run))
        return;
    fxtools::playInStretches (
        l, r, numFrames, [&] (float* sl, float* sr, int n) { playStretch (sl, sr, n, run); },
        [&] (float& fl, float& fr) { processFrame (fl, fr, run); });
}

void ReverseWarpModule::processFrame (float& l, float& r, const Run& run) noexcept
{
    // Recorded before a grain may start, because the start delay is counted from the sample just
    // pushed.
    left.push (l);
    right.push (r);
    if (fxtools::grainClockTicks (triggerCounter, run.interval))
        startGrain (run);

    float sumL = 0.0f, sumR = 0.0f;
    fxtools::sumStereoGrains (grains, left, right, sumL, sumR);

    l = mixWet (l, rationalTanh (0.6f * sumL), run.w);
    r = mixWet (r, rationalTanh (0.6f * sumR), run.w);
}

void ReverseWarpModule::playStretch (float* l, float* r, int numFrames, const Run& run) noexcept
{
    // The clock is run ahead for the whole stretch and only the starting frames are marked; the
    // grains themselves start later, when their frame is reached.
    bool starts[fxtools::grainStretch];
    for (int i = 0; i < numFrames; ++i)
        starts[i] = fxtools::grainClockTicks (triggerCounter, run.interval);

    float sumL[fxtools::grainStretch] {}, sumR[fxtools::grainStretch] {};
    const auto newGrain = [&] { startGrain (run); };
    fxtools::recordedStereoPieces (
        grains, starts, numFrames, left, right, l, r, newGrain, sumL, sumR,
        fxtools::CubicStereoReads {});

    // The sums are shaped in place, while l and r still hold the dry input that the mix below
    // needs.
    fxtools::saturate (sumL, 0.6f, sumL, numFrames);
    fxtools::saturate (sumR, 0.6f, sumR, numFrames);
    fxtools::mixWetInto (l, sumL, run.w, numFrames);
    fxtools::mixWetInto (r, sumR, run.w, numFrames);
}

void ReverseWarpModule::startGrain (const Run& run) noexcept
{
    const int index = fxtools::firstFreeGrain (grains);
    // With every grain busy this start is dropped, and no random numbers are used up.
    if (index < 0)
        return;
    auto& g = grains[index];
    const float x = run.x;
    // Drawn even when the knob alone decides the direction, so the random sequence does not depend
    // on that knob.
    const float r1 = fxtools::draw (random);
    const float r2 = fxtools::draw (random);
    // At x = 0.3 a slice is reversed when r1 falls below 0.3; near either end of the knob the
    // direction is fixed.
    g.reverse = x >= 0.95f ? true : (x <= 0.05f ? false : x > r1);
    g.active = true;
    g.age = 0.0;
    g.speed = run.speed;
    // From 0.9 to 1.1 times the set length. The same r2 also sets the pan, so longer slices sit
    // further along the pan range.
    g.length = (0.9 + 0.2 * (double) r2) * run.h;
    const int backOff = g.reverse ? (int) TyvFx::samplesAt (64.0 * r2 + 32.0, sampleRate)
                                  : (int) (g.length * run.speed + TyvFx::samplesAt (32.0, sampleRate));
    // A forward slice starts far enough back to end before the write head; a
    // reversed one starts just behind it and runs away from it.
    g.startDelay = backOff - 1;
    // The angle stays between 0.2 and 0.8 of a quarter turn, so no slice is panned fully to one
    // side; r2 = 0.5 gives the centre.
    g.setPan ((0.2 + 0.6 * (double) r2) * fxtools::halfPi);
}
