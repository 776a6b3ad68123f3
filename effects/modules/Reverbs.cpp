#include "effects/modules/Reverbs.h"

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
constexpr float combCeiling = 4.0f;
constexpr float shimmerFeedShare = 0.6f; // of the shimmer return, into every comb line

// fxtools::readLinear of two lines written side by side, at one delay: the
// places are worked out once for both.
[[gnu::always_inline]] inline void readLinearPair (const FxDelayBuffer& a, const FxDelayBuffer& b, double delay, float& readA, float& readB) noexcept
{
    const int n = a.size();
    if (delay > 0.0 && delay < 2147483647.0 && b.size() == n && b.writePosition() == a.writePosition()
        && b.writtenCount() == a.writtenCount())
    {
        // Truncation is the floor of a positive delay.
        const int d0 = (int) delay;
        if (d0 < a.writtenCount() - 1)
        {
            const float u = (float) (delay - (double) d0);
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
    watch.invalidate();
    for (auto& c : combs)
        c.prepare ((int) (0.25 * sampleRate));
    for (auto& d : combDelays)
        d.prepare (sampleRate);
    for (auto& a : allPasses)
        a.prepare ((int) (0.03 * sampleRate));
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

void PlateauReverbModule::process (float& l, float& r, const float* knobs) noexcept
{
    Run run;
    if (startRun (knobs, run))
        processFrame (l, r, run);
}

void PlateauReverbModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    Run run;
    if (! startRun (knobs, run))
        return;
    for (int i = 0; i < numFrames;)
    {
        const int n = stretchLength (run, numFrames - i);
        if (n > 0)
        {
            processStretch (left + i, right + i, n, run);
            i += n;
        }
        else
        {
            processFrame (left[i], right[i], run);
            ++i;
        }
    }
}

bool PlateauReverbModule::startRun (const float* knobs, Run& run) noexcept
{
    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f;
    const float k4 = knobs[3] / 10.0f, k5 = knobs[4] / 10.0f;
    if (k5 < 0.001f || combs[0].empty())
        return false;

    static constexpr double combSeconds[8] = { 0.035, 0.047, 0.061, 0.079, 0.037, 0.049, 0.063, 0.083 };
    const double size = 0.6 + 0.8 * (double) k2;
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
    run.shimmerOn = 0.45f * k4 > 0.005f && ! shimmerLeft.empty();
    if ((watch.changes (knobs) & (1u << 2)) != 0)
        dampingStep = stepAt (0.9 - 0.85 * (double) k3, sampleRate);
    run.damping = dampingStep;
    run.wet = k5;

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
    for (int t = 0; t < numFrames; ++t)
        processLines (left[t], right[t], lines, t, run);
    lines.write (combs, allPasses, numFrames);
}

void PlateauReverbModule::processFrame (float& l, float& r, const Run& run) noexcept
{
    LineSignals lines;
    for (int i = 0; i < 8; ++i)
    {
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
        const int side = i / 4;
        const float read = lines.combReads[i][t];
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
            const int i = 2 * side + stage;
            const float y = lines.allPassReads[i][t] - 0.65f * x;
            lines.allPassWrites[i][t] = 0.65f * y + x;
            x = y;
        }
        out[side] = x;
    }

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
        const float phase1 = shimmerPhase;
        const float phase2 = phase1 + 0.5f >= 1.0f ? phase1 - 0.5f : phase1 + 0.5f;
        // Half a turn apart, the second window's cosine is the first's negated.
        const float cosine = (float) fastmath::sinTwoPi ((double) phase1 + 0.25);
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
    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f;
    const float k4 = knobs[3] / 10.0f, k5 = knobs[4] / 10.0f;
    if (k5 < 0.001f || lines[0].empty())
        return;

    if ((watch.changes (knobs) & (1u << 2)) != 0)
        toneStep = stepAt (TyvFx::clampd (2.0 * pi * (600.0 + 6900.0 * (double) k3) / referenceRate, 0.02, 0.92), sampleRate);
    const float t = toneStep;
    const float drive = 1.0f + 3.5f * k1;
    const float a = rationalTanh (drive * l);
    const float b = rationalTanh (drive * r);

    static constexpr double lineSeconds[4] = { 0.027, 0.038, 0.051, 0.069 };
    const double size = 0.55 + 0.9 * (double) k2;
    const float g = 0.4f + 0.54f * k4;

    float y[4];
    for (int i = 0; i < 4; ++i)
    {
        const int delay = std::max (shortestLine, std::min ((int) (sampleRate * lineSeconds[i] * size), lines[i].size() - 1));
        lineDelays[i].follow (delay);
        const auto& line = lines[i];
        const float read = lineDelays[i].read ([&line] (double d) { return readBack (line, (int) d); });
        y[i] = allPassState[i] - allPassCoeff * read;
        allPassState[i] = allPassCoeff * y[i] + read;
        lowState[i] += t * (y[i] - lowState[i]);
        lines[i].push (g * lowState[i] + ((i % 2) == 0 ? a : b));
    }

    l = mixWet (l, rationalTanh (0.65f * (y[0] + y[2])), k5);
    r = mixWet (r, rationalTanh (0.65f * (y[1] + y[3])), k5);
}

//==============================================================================
namespace
{
// The voices range from about 70 Hz to 9.1 kHz, where a 44.1 kHz resonator
// of this kind reaches its ends, whatever the rate.
constexpr double cosmicLowest = 0.01 * referenceRate / TyvFx::twoPi;
constexpr double cosmicHighest = 1.3 * referenceRate / TyvFx::twoPi;

// The five voices side by side, in two groups of four lanes (the last
// three lanes tune voices that are never heard).
constexpr float cosmicIntervals[8] = { 0.0f, 7.0f, 14.0f, 19.0f, 26.0f, 0.0f, 0.0f, 0.0f };
constexpr double cosmicDriftRates[8] = { 1.0 + 0.73 * 0, 1.0 + 0.73 * 1, 1.0 + 0.73 * 2, 1.0 + 0.73 * 3,
                                         1.0 + 0.73 * 4, 1.0, 1.0, 1.0 };

lanes::F4 cosmicSemitones (lanes::F4 drift, float swing, float cluster, float expand, int group) noexcept
{
    using namespace lanes;
    return (splat (swing) * drift + splat (cluster) * load (cosmicIntervals + group)) * splat (expand);
}
} // namespace

void CosmicHarmonicsModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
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

void CosmicHarmonicsModule::tuneVoices (double phase, const Tuning& tuning, bool knot) noexcept
{
    using namespace lanes;
    double frequency[8];
    for (int group = 0; group < 8; group += 4)
    {
        const D4 turns = loadD (cosmicDriftRates + group) * splatD (phase) * splatD (1.0 / TyvFx::twoPi);
        const D4 sine = sinTwoPi (turns);
        const F4 semitones = cosmicSemitones (toFloat (sine), tuning.swing, tuning.cluster, tuning.expand, group);
        const D4 f = splatD (196.0) * fxlanes::exp2 (toDouble (semitones) / splatD (12.0));
        const D4 clamped = fxlanes::clampD (f, cosmicLowest, cosmicHighest);
        storeD (fxlanes::tan (splatD (3.141592653589793) * clamped / splatD (sampleRate)), coefficient + group);
        if (knot)
        {
            storeD (sine, knotSine + group);
            storeD (sinTwoPi (turns + splatD (0.25)), knotCosine + group);
            storeD (toDouble (semitones), knotSemitones + group);
            storeD (f, frequency + group);
        }
    }
    if (! knot)
        return;

    // g = tan x, x = c 2^(s / 12): dg/ds = (1 + g^2) k x and
    // d2g/ds2 = (1 + g^2) k^2 x (2 g x + 1), k = ln 2 / 12. Away from the
    // knot by at most `reach` semitones the next term stays below 1e-12.
    constexpr double k = 0.057762265046662105;
    constexpr double reach = 1.0e-3, margin = 1.0e-6;
    const double lowestAt = 12.0 * std::log2 (cosmicLowest / 196.0);
    const double highestAt = 12.0 * std::log2 (cosmicHighest / 196.0);
    knotPhase = phase;
    for (int i = 0; i < 8; ++i)
    {
        const double g = coefficient[i], s = knotSemitones[i];
        knotCoefficient[i] = g;
        knotSlope[i] = knotHalfCurve[i] = 0.0;
        if (frequency[i] >= cosmicHighest)
        {
            lowestSemitones[i] = highestAt + margin;
            highestSemitones[i] = std::numeric_limits<double>::infinity();
        }
        else if (frequency[i] <= cosmicLowest)
        {
            lowestSemitones[i] = -std::numeric_limits<double>::infinity();
            highestSemitones[i] = lowestAt - margin;
        }
        else
        {
            const double x = 3.141592653589793 * frequency[i] / sampleRate;
            knotSlope[i] = (1.0 + g * g) * k * x;
            knotHalfCurve[i] = 0.5 * knotSlope[i] * k * (2.0 * g * x + 1.0);
            lowestSemitones[i] = std::max (lowestAt + margin, s - reach);
            highestSemitones[i] = std::min (highestAt - margin, s + reach);
        }
    }
}

bool CosmicHarmonicsModule::tuneFromKnot (const Tuning& tuning) noexcept
{
    // sin (a + u) from the knot's sine and cosine; u stays below 4e-4, so
    // the terms left out are below 1e-19. Voices 0 to 3 side by side, voice
    // 4 alone: lanes 5 to 7 drift as voice 0 does and tell nothing more.
    using namespace lanes;
    const double since = driftPhase - knotPhase;
    const D4 u = loadD (cosmicDriftRates) * splatD (since);
    const D4 u2 = u * u;
    const D4 c = splatD (1.0) - u2 * (splatD (0.5) - u2 * splatD (1.0 / 24.0));
    const D4 s = u * (splatD (1.0) - u2 * splatD (1.0 / 6.0));
    const D4 sine = loadD (knotSine) * c + loadD (knotCosine) * s;
    const D4 semitones = toDouble (cosmicSemitones (toFloat (sine), tuning.swing, tuning.cluster, tuning.expand, 0));
    bool inside = all (loadD (lowestSemitones) < semitones) && all (semitones < loadD (highestSemitones));
    const D4 d = semitones - loadD (knotSemitones);
    storeD (loadD (knotCoefficient) + d * (loadD (knotSlope) + d * loadD (knotHalfCurve)), coefficient);

    constexpr int v = 4;
    const double u4 = cosmicDriftRates[v] * since;
    const double u42 = u4 * u4;
    const double c4 = 1.0 - u42 * (0.5 - u42 * (1.0 / 24.0));
    const double s4 = u4 * (1.0 - u42 * (1.0 / 6.0));
    const float drift4 = (float) (knotSine[v] * c4 + knotCosine[v] * s4);
    const double semitones4 = (double) ((tuning.swing * drift4 + tuning.cluster * cosmicIntervals[v]) * tuning.expand);
    inside = inside && lowestSemitones[v] < semitones4 && semitones4 < highestSemitones[v];
    const double d4 = semitones4 - knotSemitones[v];
    coefficient[v] = knotCoefficient[v] + d4 * (knotSlope[v] + d4 * knotHalfCurve[v]);
    return inside;
}

void CosmicHarmonicsModule::process (float& l, float& r, const float* knobs) noexcept
{
    frame (l, r, knobs, true);
}

void CosmicHarmonicsModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    for (int i = 0; i < numFrames; ++i)
        frame (l[i], r[i], knobs, i == 0);
}

void CosmicHarmonicsModule::frame (float& l, float& r, const float* knobs, bool knobsMoved) noexcept
{
    const float p1 = knobs[0], p2 = knobs[1];
    const float gravity = clamp01 (knobs[2] / 10.0f);
    const float k4 = knobs[3] / 10.0f;
    const float w = clamp01 (knobs[4] / 10.0f);
    const Tuning tuning { 0.8f * (1.0f - 0.7f * gravity), 0.5f + 0.2f * p1, 0.5f + 0.25f * p2 };
    constexpr float damping = 1.0f / 12.0f; // a Q of 12

    driftPhase += (0.05 + 0.8 * (double) k4) / sampleRate;
    bool wrapped = false;
    if (driftPhase >= 1000.0)
    {
        driftPhase = 0.0;
        wrapped = true;
    }

    if (spanLeft <= 0 || wrapped || (knobsMoved && std::memcmp (tunedKnobs, knobs, sizeof (tunedKnobs)) != 0))
    {
        std::memcpy (tunedKnobs, knobs, sizeof (tunedKnobs));
        tuneVoices (driftPhase, tuning, true);
        spanLeft = span;
    }
    else if (! tuneFromKnot (tuning))
    {
        tuneVoices (driftPhase, tuning, false);
    }
    --spanLeft;

    // Each voice is a state-variable band-pass; scaled by its damping its
    // peak passes the input at unity gain. Voices 0 to 3 side by side, left
    // and right apart on their shared terms; voice 4's two sides together.
    using namespace lanes;
    const F4 k = splat (damping);
    const F4 g = toFloat (loadD (coefficient));
    const F4 a1 = splat (1.0f) / (splat (1.0f) + g * (g + k));
    const F4 a2 = g * a1;
    const F4 a3 = g * a2;
    const float g4 = (float) coefficient[4];
    const float a14 = 1.0f / (1.0f + g4 * (g4 + damping)), a24 = g4 * a14, a34 = g4 * a24;
    const F4 terms[3][3] { { a1, a2, a3 }, { a1, a2, a3 }, { splat (a14), splat (a24), splat (a34) } };
    const F4 inputs[3] { splat (l), splat (r), make (l, r, 0.0f, 0.0f) };
    float bands[12];
    for (int j = 0; j < 3; ++j)
    {
        const F4 s1 = load (band + 4 * j), s2 = load (low + 4 * j);
        const F4 v = inputs[j] - s2;
        const F4 bandOut = terms[j][0] * s1 + terms[j][1] * v;
        const F4 lowOut = s2 + terms[j][1] * s1 + terms[j][2] * v;
        const F4 next1 = splat (2.0f) * bandOut - s1;
        const F4 next2 = splat (2.0f) * lowOut - s2;
        // A state that went non-finite restarts from silence.
        store (select (isFinite (next1), next1, splat (0.0f)), band + 4 * j);
        store (select (isFinite (next2), next2, splat (0.0f)), low + 4 * j);
        store (k * bandOut, bands + 4 * j);
    }
    float sums[2] = { 0.0f, 0.0f };
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 4; ++i)
            sums[c] += bands[4 * c + i];
        sums[c] += bands[8 + c];
    }

    l = mixWet (l, rationalTanh (0.5f * sums[0]), w);
    r = mixWet (r, rationalTanh (0.5f * sums[1]), w);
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

    if (const unsigned moved = watch.changes (knobs, TyvFx::KnobWatch::allKnobs & ~(1u << 4)))
        updateModes (knobs, moved);
    const float x = 0.5f * (l + r);

    float wet[2] = { 0.0f, 0.0f };
    for (int i = 0; i < 4; ++i)
    {
        float y = x * modeInput[i] + feedback1[i] * y1[i] - feedback2 * y2[i];
        y = clampf (y, -4.0f, 4.0f);
        y2[i] = y1[i];
        y1[i] = y;
        wet[i % 2] += y;
    }

    l = mixWet (l, wet[0], k5);
    r = mixWet (r, wet[1], k5);
}
