/*
 * Makes stereo input ring on, through feedback delay lines or recursive resonators. Both
 * delay-line reverbs derive their knob values once per call in startRun, then ReverbRuns moves the
 * frames through in stretches where the delays are at rest and singly where they are not. The two
 * paths share the same lines, filter states and delays, so they have to compute the same thing and
 * leave the same state behind. The resonators keep their state in plain arrays instead. prepare
 * has to come first, since it sizes the lines and sets what depends on the sample rate.
 */
#include "effects/modules/Reverbs.h"

#include "dsp/lanes/KernelChoice.h"
#include "effects/modules/CosmicHarmonicsFrames.h"

#include "dsp/core/RationalTanh.h"
#include "effects/modules/GrainTools.h"
#include "effects/modules/ModuleLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using fxtools::clamp01;
using fxtools::readBack;
using TyvFx::clampf;
using TyvFx::mixWet;
using TyvFx::pi;
using TyvFx::poleAt;
using TyvFx::referenceRate;
using TyvFx::stepAt;

namespace
{
// Level the comb writes bend towards: a feed is divided by it before the tanh and multiplied by it
// after, so quiet signals keep unity gain.
constexpr float combCeiling = 4.0f;
constexpr float shimmerFeedShare = 0.6f; // of the shimmer return, into every comb line

// fxtools::readLinear of two lines written side by side, at one delay: the
// places are worked out once for both.
[[gnu::always_inline]] inline void readLinearPair (const FxDelayBuffer& a, const FxDelayBuffer& b, double delay, float& readA, float& readB) noexcept
{
    // The shared path needs both lines to agree in size, write position and fill, or one index
    // could not serve both. The upper bound keeps the cast to int in range, and a NaN delay fails
    // the comparisons and goes to the general reader below.
    const int n = a.size();
    if (delay > 0.0 && delay < 2147483647.0 && b.size() == n && b.writePosition() == a.writePosition()
        && b.writtenCount() == a.writtenCount())
    {
        // Truncation is the floor of a positive delay.
        const int d0 = (int) delay;
        // Interpolation also takes the sample one older than d0, so both must have been written:
        // with 10 samples written, d0 may be 8 at most.
        if (d0 < a.writtenCount() - 1)
        {
            const float u = (float) (delay - (double) d0);
            // Delay 0 is the newest sample, just behind the write position. With n = 8, write
            // position 2 and d0 = 3 this gives -2, wrapped to 6, and the older neighbour is 5.
            int index = a.writePosition() - 1 - d0;
            if (index < 0)
                index += n;
            const int older = index > 0 ? index - 1 : n - 1;
            const float* x = a.samples();
            const float* y = b.samples();
            readA = (1.0f - u) * x[index] + u * x[older];
            readB = (1.0f - u) * y[index] + u * y[older];
            return;
        }
    }
    readA = fxtools::readLinear (a, delay);
    readB = fxtools::readLinear (b, delay);
}
} // namespace

//==============================================================================
void PlateauReverbModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    // dampingStep depends on the sample rate as well as on its knob, so startRun must derive it
    // again after a prepare even if no knob has moved.
    watch.invalidate();
    // The longest comb is 0.083 s times the largest size of 1.4, about 0.116 s, so a quarter of a
    // second leaves room over the whole knob range.
    for (auto& c : combs)
        c.prepare ((int) (0.25 * sampleRate));
    for (auto& d : combDelays)
        d.prepare (sampleRate);
    for (auto& a : allPasses)
        a.prepare ((int) (0.03 * sampleRate));
    // The shimmer taps reach back less than one shimmerLength, as their phases stay below 1, so
    // lines of twice that length hold every place they read.
    shimmerLength = std::max ((int) (0.045 * sampleRate), 256);
    shimmerLeft.prepare (2 * shimmerLength);
    shimmerRight.prepare (2 * shimmerLength);
    reset();
}

void PlateauReverbModule::reset() noexcept
{
    for (auto& c : combs)
        c.clear();
    for (auto& d : combDamping)
        d = 0.0f;
    for (auto& d : combDelays)
        d.reset();
    for (auto& a : allPasses)
        a.clear();
    shimmerLeft.clear();
    shimmerRight.clear();
    shimmerPhase = 0.0f;
    shimmerReturnLeft = shimmerReturnRight = 0.0f;
}

// Both reverbs take a call's knob work once, then stretches where their
// lines let a stretch go stage by stage and single frames where they do not.
struct ReverbRuns
{
    template <typename Module>
    static void frame (Module& module, float& l, float& r, const float* knobs) noexcept
    {
        // When startRun declines, l and r are left as they came in, which is the dry signal.
        typename Module::Run run;
        if (module.startRun (knobs, run))
            module.processFrame (l, r, run);
    }

    template <typename Module>
    static void frames (Module& module, float* left, float* right, int numFrames, const float* knobs) noexcept
    {
        typename Module::Run run;
        if (! module.startRun (knobs, run))
            return;
        for (int i = 0; i < numFrames;)
        {
            // The length is asked for again after each step, so a moving delay costs single frames
            // just until it settles. With all delays at rest and longer than 64, 200 frames go as
            // 64, 64, 64 and 8.
            const int n = module.stretchLength (run, numFrames - i);
            if (n > 0)
            {
                module.processStretch (left + i, right + i, n, run);
                i += n;
            }
            else
            {
                module.processFrame (left[i], right[i], run);
                ++i;
            }
        }
    }
};

void PlateauReverbModule::process (float& l, float& r, const float* knobs) noexcept
{
    ReverbRuns::frame (*this, l, r, knobs);
}

void PlateauReverbModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    ReverbRuns::frames (*this, left, right, numFrames, knobs);
}

bool PlateauReverbModule::startRun (const float* knobs, Run& run) noexcept
{
    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f;
    const float k4 = knobs[3] / 10.0f, k5 = knobs[4] / 10.0f;
    // With the mix this low nothing is advanced either: the lines keep their contents and the tail
    // goes on from there when the mix comes back up. The empty check covers a module that has not
    // been prepared.
    if (k5 < 0.001f || combs[0].empty())
        return false;

    static constexpr double combSeconds[8] = { 0.035, 0.047, 0.061, 0.079, 0.037, 0.049, 0.063, 0.083 };
    const double size = 0.6 + 0.8 * (double) k2;
    // g runs from 0.5 to 0.995. At the top the headroom is 0.005, which caps shimmerGain near
    // 0.0042; at the bottom the cap is about 0.417, just under the 0.45 a full shimmer knob asks
    // for.
    run.g = 0.5f + 0.495f * k1;

    // The shimmer returns held samples of the output into every comb line: a
    // second way round the loop, and one that carries mostly very low
    // frequencies, which each line lifts by 1 / (1 - g). On top of the combs'
    // own feedback it adds its return gain to the loop gain g per round, so
    // the return may only use part of the headroom 1 - g: otherwise the tail
    // grows into an inaudible rumble until the lines saturate, which silences
    // what is audible, or revives it later. Kept to half the headroom, every
    // tail decays, at a rate close to the one DECAY sets.
    run.shimmerGain = std::min (0.45f * k4, 0.5f * (1.0f - run.g) / shimmerFeedShare);
    // Judged by the knob before the cap, so a long decay that squeezes shimmerGain to a few
    // thousandths does not switch the shimmer off.
    run.shimmerOn = 0.45f * k4 > 0.005f && ! shimmerLeft.empty();
    // Bit 2 stands for knobs[2], the one knob this step depends on. A higher setting gives a
    // smaller step and a darker tail; the middle setting gives 0.9 - 0.425 = 0.475.
    if ((watch.changes (knobs) & (1u << 2)) != 0)
        dampingStep = stepAt (0.9 - 0.85 * (double) k3, sampleRate);
    run.damping = dampingStep;
    run.wet = k5;

    // Rounded down to whole samples, so that stretchLength can compare a resting delay for
    // equality and cast it to int without loss. At 44.1 kHz and the smallest size the first comb
    // is 926.1, kept as 926.
    for (int i = 0; i < 8; ++i)
        run.combLengths[i] = std::floor (sampleRate * combSeconds[i] * size);
    static constexpr double allPassSeconds[4] = { 0.012, 0.024, 0.013, 0.026 };
    for (int i = 0; i < 4; ++i)
        run.allPassLengths[i] = (int) (allPassSeconds[i] * sampleRate);
    return true;
}

int PlateauReverbModule::stretchLength (const Run& run, int framesLeft) const noexcept
{
    int n = std::min (framesLeft, stretchFrames);
    for (int i = 0; i < 8; ++i)
    {
        // A resting delay: following the same length leaves it where it is.
        const auto& delay = combDelays[i];
        if (! delay.primed || delay.fadeLeft != 0 || delay.current != run.combLengths[i])
            return 0;
        const int d = (int) delay.current;
        if (d < 1 || d > combs[i].size() - 1)
            return 0;
        // A stretch may not outrun the shortest delay: with a delay of 40, frame 40 would need the
        // sample that frame 0 has yet to write.
        n = std::min (n, d);
    }
    for (int i = 0; i < 4; ++i)
    {
        const int d = run.allPassLengths[i];
        if (d < 1 || d > allPasses[i].size() - 1)
            return 0;
        n = std::min (n, d);
    }
    return n;
}

void PlateauReverbModule::processStretch (float* left, float* right, int numFrames, const Run& run) noexcept
{
    LineSignals lines;
    for (int i = 0; i < 8; ++i)
        combs[i].tapAhead ((int) combDelays[i].current - 1, lines.combReads[i], numFrames);
    for (int i = 0; i < 4; ++i)
        allPasses[i].tapAhead (run.allPassLengths[i] - 1, lines.allPassReads[i], numFrames);
    // Frames must go in order, since the damping states and the shimmer return of one frame feed
    // the next.
    for (int t = 0; t < numFrames; ++t)
        processLines (left[t], right[t], lines, t, run);
    lines.write (combs, allPasses, numFrames);
}

void PlateauReverbModule::processFrame (float& l, float& r, const Run& run) noexcept
{
    LineSignals lines;
    for (int i = 0; i < 8; ++i)
    {
        // The delays move here alone, a frame at a time. processStretch reads delay.current
        // without calling follow, which is why it may run just when current already equals the
        // target.
        combDelays[i].follow (run.combLengths[i]);
        const auto& comb = combs[i];
        lines.combReads[i][0] = combDelays[i].read ([&comb] (double d) { return readBack (comb, (int) d); });
    }
    for (int i = 0; i < 4; ++i)
        lines.allPassReads[i][0] = readBack (allPasses[i], run.allPassLengths[i]);
    processLines (l, r, lines, 0, run);
    lines.write (combs, allPasses, 1);
}

void PlateauReverbModule::LineSignals::write (FxDelayBuffer* combLines, FxDelayBuffer* allPassLines, int numFrames) noexcept
{
    // All twelve lines advance by the same count, once per stretch and after every read of it, so
    // they stay in step with one another.
    for (int i = 0; i < 8; ++i)
        combLines[i].pushRun (combWrites[i], numFrames);
    for (int i = 0; i < 4; ++i)
        allPassLines[i].pushRun (allPassWrites[i], numFrames);
}

void PlateauReverbModule::processLines (float& l, float& r, LineSignals& lines, int t, const Run& run) noexcept
{
    const float g = run.g, c = run.damping;
    const float lineIn[2] = { l + shimmerFeedShare * shimmerReturnLeft, r + shimmerFeedShare * shimmerReturnRight };
    float sums[2] = { 0.0f, 0.0f };
    float feed[8];
    for (int i = 0; i < 8; ++i)
    {
        // Combs 0 to 3 belong to the left and 4 to 7 to the right, so i / 4 picks the input and
        // the sum.
        const int side = i / 4;
        const float read = lines.combReads[i][t];
        // The low-pass sits in the feedback path alone: the output sums take the undamped read, so
        // each further trip round the line loses more of its highs.
        combDamping[i] += c * (read - combDamping[i]);
        feed[i] = (combDamping[i] * g + lineIn[side]) / combCeiling;
        sums[side] += read;
    }
    // A soft ceiling keeps a line finite under a loud, long input (a comb at
    // full decay lifts a held level two hundred times); it is transparent at
    // ordinary levels. Four lines at a time.
    for (int i = 0; i < 8; i += 4)
        lanes::store (lanes::splat (combCeiling) * lanes::rationalTanh (lanes::load (feed + i)), feed + i);
    for (int i = 0; i < 8; ++i)
        lines.combWrites[i][t] = feed[i];

    float out[2];
    for (int side = 0; side < 2; ++side)
    {
        float x = 0.25f * sums[side];
        for (int stage = 0; stage < 2; ++stage)
        {
            // Two all-passes in series for each side: 0 and 1 on the left, 2 and 3 on the right.
            const int i = 2 * side + stage;
            // All-pass with a delay line inside. An impulse of 1 into an empty line gives y =
            // -0.65 at once and writes 1 - 0.4225 = 0.5775, which comes out one line length later.
            // The write needs y, so y has to be worked out first.
            const float y = lines.allPassReads[i][t] - 0.65f * x;
            lines.allPassWrites[i][t] = 0.65f * y + x;
            x = y;
        }
        out[side] = x;
    }

    // Fed with the reverb's own output before the dry signal is mixed in, so the wet setting does
    // not change the loop gain.
    shimmer (out, run);

    l = mixWet (l, out[0], run.wet);
    r = mixWet (r, out[1], run.wet);
}

void PlateauReverbModule::shimmer (const float* out, const Run& run) noexcept
{
    // Shimmer: two taps that hold their place while the write head moves,
    // cross-faded, each jumping a whole shimmer length when its phase wraps.
    if (run.shimmerOn)
    {
        const float s = run.shimmerGain;
        shimmerLeft.push (out[0]);
        shimmerRight.push (out[1]);
        // Phase moves by 1 / shimmerLength a frame, so a tap's delay grows by one sample just as
        // the write head moves on by one. That keeps it on the same stored sample until its phase
        // wraps.
        const float phase1 = shimmerPhase;
        const float phase2 = phase1 + 0.5f >= 1.0f ? phase1 - 0.5f : phase1 + 0.5f;
        // Half a turn apart, the second window's cosine is the first's negated.
        const float cosine = (float) fastmath::sinTwoPi ((double) phase1 + 0.25);
        // Each window is zero where its own tap's phase wraps, which hides the jump, and the two
        // add up to 1. At phase 0 the first is 0 and the second 1; at 0.25 both are 0.5.
        const float window1 = 0.5f - 0.5f * cosine;
        const float window2 = 0.5f + 0.5f * cosine;
        const double delay1 = (double) shimmerLength * phase1;
        const double delay2 = (double) shimmerLength * phase2;
        float left1, right1, left2, right2;
        readLinearPair (shimmerLeft, shimmerRight, delay1, left1, right1);
        readLinearPair (shimmerLeft, shimmerRight, delay2, left2, right2);
        shimmerReturnLeft = s * (left1 * window1 + left2 * window2);
        shimmerReturnRight = s * (right1 * window1 + right2 * window2);
        shimmerPhase += 1.0f / (float) shimmerLength;
        if (shimmerPhase >= 1.0f)
            shimmerPhase -= 1.0f;
    }
    else
    {
        // The returns are cleared, or processLines would go on adding the last one to the combs
        // every frame.
        shimmerReturnLeft = shimmerReturnRight = 0.0f;
    }
}

//==============================================================================
void SpringReverbModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    // The loop's all-pass and its shortest line are written per 44.1 kHz sample.
    allPassCoeff = (float) TyvFx::allPassCoefficientAt (0.6, sampleRate);
    shortestLine = std::max (1, (int) TyvFx::samplesAt (16.0, sampleRate));
    watch.invalidate();
    // The longest line is 0.069 s times 1.45, about 0.1 s, so 0.22 s covers the whole size range.
    for (auto& line : lines)
        line.prepare (std::max ((int) (0.22 * sampleRate), 512));
    for (auto& d : lineDelays)
        d.prepare (sampleRate);
    reset();
}

void SpringReverbModule::reset() noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        lines[i].clear();
        allPassState[i] = lowState[i] = 0.0f;
        lineDelays[i].reset();
    }
}

void SpringReverbModule::process (float& l, float& r, const float* knobs) noexcept
{
    ReverbRuns::frame (*this, l, r, knobs);
}

void SpringReverbModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    ReverbRuns::frames (*this, left, right, numFrames, knobs);
}

bool SpringReverbModule::startRun (const float* knobs, Run& run) noexcept
{
    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f;
    const float k4 = knobs[3] / 10.0f, k5 = knobs[4] / 10.0f;
    if (k5 < 0.001f || lines[0].empty())
        return false;

    // The cutoff runs from 600 to 7500 Hz. As a step per 44.1 kHz sample that is 0.085 up to 1.07,
    // so the 0.92 limit takes hold from a knob value of about 8.5.
    if ((watch.changes (knobs) & (1u << 2)) != 0)
        toneStep = stepAt (TyvFx::clampd (2.0 * pi * (600.0 + 6900.0 * (double) k3) / referenceRate, 0.02, 0.92), sampleRate);
    run.tone = toneStep;
    run.drive = 1.0f + 3.5f * k1;
    run.g = 0.4f + 0.54f * k4;
    run.wet = k5;

    static constexpr double lineSeconds[4] = { 0.027, 0.038, 0.051, 0.069 };
    const double size = 0.55 + 0.9 * (double) k2;
    // The upper limit is applied first and the lower last, so a delay is at least shortestLine and
    // so at least 1, as stretchLength requires.
    for (int i = 0; i < 4; ++i)
        run.delays[i] = std::max (shortestLine, std::min ((int) (sampleRate * lineSeconds[i] * size), lines[i].size() - 1));
    return true;
}

int SpringReverbModule::stretchLength (const Run& run, int framesLeft) const noexcept
{
    int n = std::min (framesLeft, stretchFrames);
    for (int i = 0; i < 4; ++i)
    {
        // A resting delay: following the same length leaves it where it is.
        const auto& delay = lineDelays[i];
        const int d = run.delays[i];
        if (! delay.primed || delay.fadeLeft != 0 || delay.current != (double) d || d < 1 || d > lines[i].size() - 1)
            return 0;
        n = std::min (n, d);
    }
    return n;
}

void SpringReverbModule::processStretch (float* left, float* right, int numFrames, const Run& run) noexcept
{
    // Same arithmetic as processFrame, with the filter states held in locals for the loop. A
    // change to the sound in one has to be made in the other, or it would shift whenever a delay
    // starts or stops moving.
    float reads[4][stretchFrames], writes[4][stretchFrames];
    for (int i = 0; i < 4; ++i)
        lines[i].tapAhead (run.delays[i] - 1, reads[i], numFrames);

    const float c = allPassCoeff, t = run.tone, g = run.g;
    float ap[4], low[4];
    for (int i = 0; i < 4; ++i)
    {
        ap[i] = allPassState[i];
        low[i] = lowState[i];
    }
    for (int f = 0; f < numFrames; ++f)
    {
        const float a = rationalTanh (run.drive * left[f]);
        const float b = rationalTanh (run.drive * right[f]);
        float y[4];
        for (int i = 0; i < 4; ++i)
        {
            const float read = reads[i][f];
            // One-sample all-pass. With c = 0.6 and zero state, a read of 1 gives y = -0.6 and
            // leaves 0.64 for the next frame. It smears the echo in time without changing its
            // spectrum, a little more on each trip.
            y[i] = ap[i] - c * read;
            ap[i] = c * y[i] + read;
            low[i] += t * (y[i] - low[i]);
            // Even lines take the left input and odd ones the right. The input reaches the output
            // through a line alone, so the wet sound starts one delay late.
            writes[i][f] = g * low[i] + ((i % 2) == 0 ? a : b);
        }
        left[f] = mixWet (left[f], rationalTanh (0.65f * (y[0] + y[2])), run.wet);
        right[f] = mixWet (right[f], rationalTanh (0.65f * (y[1] + y[3])), run.wet);
    }
    // The states go back to the members, where the next stretch or single frame picks them up.
    for (int i = 0; i < 4; ++i)
    {
        allPassState[i] = ap[i];
        lowState[i] = low[i];
        lines[i].pushRun (writes[i], numFrames);
    }
}

void SpringReverbModule::processFrame (float& l, float& r, const Run& run) noexcept
{
    const float t = run.tone;
    const float a = rationalTanh (run.drive * l);
    const float b = rationalTanh (run.drive * r);
    const float g = run.g;

    float y[4];
    for (int i = 0; i < 4; ++i)
    {
        lineDelays[i].follow (run.delays[i]);
        const auto& line = lines[i];
        const float read = lineDelays[i].read ([&line] (double d) { return readBack (line, (int) d); });
        y[i] = allPassState[i] - allPassCoeff * read;
        allPassState[i] = allPassCoeff * y[i] + read;
        lowState[i] += t * (y[i] - lowState[i]);
        lines[i].push (g * lowState[i] + ((i % 2) == 0 ? a : b));
    }

    l = mixWet (l, rationalTanh (0.65f * (y[0] + y[2])), run.wet);
    r = mixWet (r, rationalTanh (0.65f * (y[1] + y[3])), run.wet);
}

//==============================================================================
void CosmicHarmonicsModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    // A tenth of a millisecond in whole samples: 4 at 44.1 kHz, 9 at 96 kHz, and at least 1 at low
    // rates.
    span = std::max (1, (int) (sampleRate / 10000.0));
    reset();
}

void CosmicHarmonicsModule::reset() noexcept
{
    driftPhase = 0.0;
    for (int j = 0; j < 12; ++j)
        band[j] = low[j] = 0.0f;
    spanLeft = 0;
}

void CosmicHarmonicsModule::process (float& l, float& r, const float* knobs) noexcept
{
    processFrames (&l, &r, 1, knobs);
}

void CosmicHarmonicsModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    // Both builds work on the same members, so the choice can be made afresh on each call.
    if (lanes::wideKernelsInUse())
        runWithAvx2 (l, r, numFrames, knobs);
    else
        runFrames<cosmicharmonics::Build> (l, r, numFrames, knobs);
}

//==============================================================================
void ModalResonatorModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    watch.prepare (sampleRate);
    reset();
}

void ModalResonatorModule::reset() noexcept
{
    for (int i = 0; i < 4; ++i)
        y1[i] = y2[i] = 0.0f;
    watch.restart();
}

void ModalResonatorModule::updateModes (const float* knobs, unsigned moved) noexcept
{
    constexpr unsigned structure = 1u << 0 | 1u << 2; // FREQUENCY and STRUCTURE tune the modes
    constexpr unsigned decay = 1u << 1;
    constexpr unsigned position = 1u << 3;

    // The radius comes before the loop because feedback1 and modeScale of every mode are built
    // from it. With feedback2 as radius squared, each mode is a pole pair at that radius, which
    // stays below 1 so the ringing dies away.
    if ((moved & decay) != 0)
    {
        // The radius is a decay per 44.1 kHz sample, carried to this rate.
        radius44 = 0.91 + 0.086 * (double) (knobs[1] / 10.0f);
        radius = poleAt (radius44, sampleRate);
        feedback2 = (float) (radius * radius);
    }
    const float base = 70.0f + 650.0f * (knobs[0] / 10.0f);
    const float stretch = 1.8f * (knobs[2] / 10.0f);
    const float angle = (0.1f + 0.8f * (knobs[3] / 10.0f)) * (float) pi;
    for (int i = 0; i < 4; ++i)
    {
        if ((moved & structure) != 0)
        {
            // With no stretch the modes are harmonics: a base of 70 Hz gives 70, 140, 210 and 280.
            // Full stretch puts the fourth at 20.2 times the base, 14544 Hz at most, so the upper
            // limit matters at low sample rates.
            const double f = clampf (base * (1.0f + (float) i + stretch * (float) (i * i)), 30.0f,
                                     0.45f * (float) std::min (sampleRate, referenceRate));
            modeCosine[i] = std::cos (2.0 * pi * f / sampleRate);
            modeCosine44[i] = std::cos (2.0 * pi * f / referenceRate);
        }
        if ((moved & (structure | decay)) != 0)
        {
            feedback1[i] = (float) (2.0 * radius * modeCosine[i]);
            modeScale[i] = (float) fxtools::resonatorInputScale (1.0 - radius44, radius44, radius, modeCosine44[i], modeCosine[i]);
        }
        // The share can be zero or negative. At the middle setting the angle is half of pi and the
        // shares are 1, 0, -1 and 0, so two of the modes are not driven.
        if ((moved & position) != 0)
            modeShare[i] = std::sin (angle * (float) (i + 1));
        modeInput[i] = modeShare[i] * modeScale[i];
    }
}

void ModalResonatorModule::process (float& l, float& r, const float* knobs) noexcept
{
    const float k5 = knobs[4] / 10.0f;
    if (k5 < 0.001f)
        return;

    // The mix knob is masked out, as no mode coefficient depends on it.
    if (const unsigned moved = watch.changes (knobs, TyvFx::KnobWatch::allKnobs & ~(1u << 4)))
        updateModes (knobs, moved);
    const float x = 0.5f * (l + r);

    float wet[2] = { 0.0f, 0.0f };
    for (int i = 0; i < 4; ++i)
    {
        float y = x * modeInput[i] + feedback1[i] * y1[i] - feedback2 * y2[i];
        // Bounds what goes back into the recursion, so a long input on a mode's own frequency
        // cannot build up without limit.
        y = clampf (y, -4.0f, 4.0f);
        y2[i] = y1[i];
        y1[i] = y;
        // Modes 0 and 2 sound on the left, 1 and 3 on the right, all driven by the same mono
        // input.
        wet[i % 2] += y;
    }

    l = mixWet (l, wet[0], k5);
    r = mixWet (r, wet[1], k5);
}
