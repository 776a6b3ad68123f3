#include "effects/modules/Modulation.h"

#include "dsp/core/RationalTanh.h"
#include "effects/modules/AllPassChains.h"
#include "dsp/lanes/LaneMath.h"
#include "effects/modules/ModuleLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace TyvFx;

namespace
{
constexpr double inverseTwoPi = 1.0 / twoPi;

void prepareLines (FxDelayBuffer* lines, int count, int length)
{
    for (int i = 0; i < count; ++i)
        lines[i].prepare (length);
}

// e^u for small u (below 0.014: the first term left out is below 1e-17),
// and tan (a + e) from tan a for small e (tan e to e^9): the phaser's
// near-knot series, on doubles or on lanes of them (k makes a constant).
template <typename T, typename Constant>
T expNear (T u, Constant k) noexcept
{
    return k (1.0) + u * (k (1.0) + u * (k (1.0 / 2.0) + u * (k (1.0 / 6.0) + u * (k (1.0 / 24.0) + u * (k (1.0 / 120.0) + u * (k (1.0 / 720.0) + u * k (1.0 / 5040.0)))))));
}

template <typename T, typename Constant>
T tanNear (T tangent, T e, Constant k) noexcept
{
    const T e2 = e * e;
    const T te = e * (k (1.0) + e2 * (k (1.0 / 3.0) + e2 * (k (2.0 / 15.0) + e2 * (k (17.0 / 315.0) + e2 * k (62.0 / 2835.0)))));
    return (tangent + te) / (k (1.0) - tangent * te);
}

inline double plain (double c) noexcept { return c; }

// A phaser stage's all-pass coefficient at an LFO value. Full depth sweeps
// two octaves either side of the centre. Each stage is a first-order
// all-pass whose phase passes -90 degrees at f; the dry half of the mix
// cancels the stages' output where their phases add up to an odd number of
// half turns, which are the notches.
template <typename Exp2, typename Tan>
float phaserCoefficient (Exp2& sweep, Tan& warp, double lfo, double centre, double depth, double rate) noexcept
{
    const double f = clampd (centre * sweep (2.0 * depth * lfo), 50.0, 0.45 * rate);
    const double t = warp (pi * f / rate);
    return (float) ((1.0 - t) / (1.0 + t));
}

// The same for both sides over two frames (lfo: left, right, left, right),
// side by side, with the same operations as the knots' series; false
// (nothing changed) when a lane needs a new knot.
template <typename Exp2, typename Tan>
bool phaserCoefficientPairs (const Exp2* sweep, const Tan* warp, const double* lfo, double centre, double depth,
                             double rate, float* coefficients) noexcept
{
    using namespace lanes;
    const auto both = [] (double a, double b) {
        const double x[4] { a, b, a, b };
        return loadD (x);
    };
    const D4 v = splatD (2.0 * depth) * loadD (lfo);
    const D4 d = v - both (sweep[0].at, sweep[1].at);
    if (! all (absD (d) <= splatD (0.02)))
        return false;
    const D4 u = d * splatD (0.6931471805599453);
    const auto term = [] (double a) { return splatD (a); };
    const D4 series = expNear (u, term);
    const D4 f = fxlanes::clampD (splatD (centre) * (both (sweep[0].value, sweep[1].value) * series), 50.0, 0.45 * rate);
    const D4 x = splatD (pi) * f / splatD (rate);
    const D4 e = x - both (warp[0].at, warp[1].at);
    if (! all (absD (e) <= splatD (0.02)))
        return false;
    const D4 t = tanNear (both (warp[0].value, warp[1].value), e, term);
    store (toFloat ((term (1.0) - t) / (term (1.0) + t)), coefficients);
    return true;
}
} // namespace

//==============================================================================
double AnalogPhaserModule::NearbyExp2::operator() (double v) noexcept
{
    const double d = v - at;
    if (! (std::abs (d) <= 0.02))
    {
        at = v;
        value = std::exp2 (v);
        return value;
    }
    return value * expNear (d * 0.6931471805599453, plain);
}

double AnalogPhaserModule::NearbyTan::operator() (double x) noexcept
{
    const double e = x - at;
    if (! (std::abs (e) <= 0.02))
    {
        at = x;
        value = std::tan (x);
        return value;
    }
    // tan (a + e) = (tan a + tan e) / (1 - tan a tan e)
    return tanNear (value, e, plain);
}

void AnalogPhaserModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    for (auto& f : feedback)
        f.prepare (sampleRate);
    reset();
}

void AnalogPhaserModule::reset() noexcept
{
    lfoPhase = 0.0;
    lfoRotor.clear();
    for (int ch = 0; ch < 2; ++ch)
    {
        sweep[ch] = {};
        warp[ch] = {};
        for (auto& s : stages[ch])
            s = 0.0f;
        feedback[ch].clear();
    }
}

AnalogPhaserModule::Settings AnalogPhaserModule::settingsOf (const float* knobs, double rate) noexcept
{
    const Knobs k (knobs);
    Settings s;
    s.mix = 0.5f * (k[4] / 10.0f);
    s.step = twoPi * (0.05 + 6.5 * k[0] / 10.0) / rate;
    s.centre = 200.0 + 2400.0 * k[2] / 10.0;
    s.depth = k[1] / 10.0;
    s.feedbackAmount = 0.88f * k[3] / 10.0f;
    return s;
}

void AnalogPhaserModule::process (float& left, float& right, const float* knobs) noexcept
{
    if (Knobs (knobs)[4] / 10.0f < 0.001f)
        return;
    frame (left, right, settingsOf (knobs, sampleRate));
}

void AnalogPhaserModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    if (Knobs (knobs)[4] / 10.0f < 0.001f)
        return;
    const Settings s = settingsOf (knobs, sampleRate);
    for (int done = 0; done < numFrames;)
    {
        const int n = std::min (allpasschains::maxFrames, numFrames - done);
        stretch (left + done, right + done, n, s);
        done += n;
    }
}

void AnalogPhaserModule::tune (const Settings& s, float* coefficient) noexcept
{
    advancePhase (lfoPhase, s.step);
    lfoRotor.follow (lfoPhase, s.step);
    // The sides' LFOs are a quarter turn apart.
    coefficient[0] = phaserCoefficient (sweep[0], warp[0], lfoRotor.sine, s.centre, s.depth, sampleRate);
    coefficient[1] = phaserCoefficient (sweep[1], warp[1], lfoRotor.cosine, s.centre, s.depth, sampleRate);
}

float AnalogPhaserModule::chain (int ch, float input, float c, float feedbackAmount) noexcept
{
    float x = input + feedbackAmount * feedback[ch].delayed();
    for (auto& stage : stages[ch])
    {
        // (z^-1 - c) / (1 - c z^-1), transposed: one value kept per stage.
        const float y = stage - c * x;
        stage = x + c * y;
        x = y;
    }
    if (! std::isfinite (x))
    {
        for (auto& stage : stages[ch])
            stage = 0.0f;
        feedback[ch].clear();
        x = 0.0f;
    }
    feedback[ch].push (x);
    return x;
}

void AnalogPhaserModule::frame (float& left, float& right, const Settings& s) noexcept
{
    float c[2];
    tune (s, c);
    // Even at full mix half of the dry signal stays in.
    left = mixWet (left, chain (0, left, c[0], s.feedbackAmount), s.mix);
    right = mixWet (right, chain (1, right, c[1], s.feedbackAmount), s.mix);
}

void AnalogPhaserModule::stretch (float* left, float* right, int numFrames, const Settings& s) noexcept
{
    // The coefficients first: they hang on the LFO alone, so these frames
    // do not wait on each other's chains.
    allpasschains::Stretch run;
    int at = 0;
    for (; at + 2 <= numFrames; at += 2)
    {
        double lfo[4];
        for (int k = 0; k < 2; ++k)
        {
            advancePhase (lfoPhase, s.step);
            lfoRotor.follow (lfoPhase, s.step);
            lfo[2 * k] = lfoRotor.sine;
            lfo[2 * k + 1] = lfoRotor.cosine;
        }
        float c[4];
        if (! phaserCoefficientPairs (sweep, warp, lfo, s.centre, s.depth, sampleRate, c))
            for (int k = 0; k < 4; ++k)
                c[k] = phaserCoefficient (sweep[k % 2], warp[k % 2], lfo[k], s.centre, s.depth, sampleRate);
        for (int k = 0; k < 4; ++k)
            run.setCoefficient (k % 2, at + k / 2, c[k]);
    }
    for (; at < numFrames; ++at)
    {
        float c[2];
        tune (s, c);
        run.setCoefficient (0, at, c[0]);
        run.setCoefficient (1, at, c[1]);
    }

    const int delay = feedback[0].frames;
    run.input[0] = left;
    run.input[1] = right;
    run.feedback = s.feedbackAmount;
    run.delay = delay;
    run.frames = numFrames;
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < delay; ++j)
            run.history[ch][j] = feedback[ch].ring[(feedback[ch].index + j) % delay];

    // The chains take their output back one 44.1 kHz sample later: at eight
    // frames or more, that is out of the eight stages in time for them to
    // run side by side.
    float before[2][allpasschains::stages];
    std::memcpy (before, stages, sizeof (before));
    if (delay < allpasschains::stages || ! allpasschains::runSkewed (stages, run))
    {
        // Frame by frame; also where something overflowed, which restarts
        // the chain where it does.
        std::memcpy (stages, before, sizeof (before));
        for (int i = 0; i < numFrames; ++i)
        {
            left[i] = mixWet (left[i], chain (0, left[i], run.coefficient (0, i), s.feedbackAmount), s.mix);
            right[i] = mixWet (right[i], chain (1, right[i], run.coefficient (1, i), s.feedbackAmount), s.mix);
        }
        return;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        // The last `delay` outputs, oldest first, are what the chain takes back next.
        auto& ring = feedback[ch];
        for (int j = 0; j < delay; ++j)
            ring.ring[j] = run.history[ch][numFrames + j];
        ring.index = 0;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        left[i] = mixWet (left[i], run.output (0, i), s.mix);
        right[i] = mixWet (right[i], run.output (1, i), s.mix);
    }
}

//==============================================================================
void StereoFlangerModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    prepareLines (lines, 2, (int) (0.04 * sampleRate));
    reset();
}

void StereoFlangerModule::reset() noexcept
{
    lines[0].clear();
    lines[1].clear();
    lfoPhase = 0.0;
}

void StereoFlangerModule::process (float& left, float& right, const float* knobs) noexcept
{
    processFrames (&left, &right, 1, knobs);
}

void StereoFlangerModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float k5 = k[4] / 10.0f;
    if (k5 < 0.001f || lines[0].empty())
        return;

    const double step = twoPi * (0.05 + 4.5 * k[0] / 10.0) / sampleRate;
    const float width = 0.2f + 4.8f * k[1] / 10.0f;
    const float base = 0.5f + 8.0f * k[2] / 10.0f;
    const float g = 0.92f * k[3] / 10.0f;
    const float samplesPerMs = (float) sampleRate / 1000.0f;
    const float wet = 0.5f * k5;

    // The sweep does not hear the audio, so a stretch of it goes first.
    for (int done = 0; done < numFrames;)
    {
        const int n = std::min (sweepFrames, numFrames - done);
        float delays[2][sweepFrames];
        for (int i = 0; i < n; ++i)
        {
            advancePhase (lfoPhase, step);
            // The right side runs 108 degrees behind the left.
            delays[0][i] = (base + width * ((float) std::sin (lfoPhase) + 1.0f) / 2.0f) * samplesPerMs;
            delays[1][i] = (base + width * ((float) std::sin (lfoPhase + 1.8849558) + 1.0f) / 2.0f) * samplesPerMs;
        }

        float* const io[2] { left + done, right + done };
        for (int i = 0; i < n; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = io[ch][i];
                // Read before this frame's write: a delay of d reaches d - 1 behind the latest sample.
                const float y = tapLinear (lines[ch], delays[ch][i] - 1.0);
                const float toWrite = g * y + x;
                lines[ch].push (std::isfinite (toWrite) ? toWrite : 0.0f);
                io[ch][i] = mixWet (x, y, wet);
            }
        }
        done += n;
    }
}

//==============================================================================
void DimensionChorusModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    watch.invalidate();
    prepareLines (lines, 2, (int) (0.08 * sampleRate));
    reset();
}

void DimensionChorusModule::reset() noexcept
{
    lines[0].clear();
    lines[1].clear();
    lfoPhase = 0.0;
    tone[0] = tone[1] = 0.0f;
}

void DimensionChorusModule::process (float& left, float& right, const float* knobs) noexcept
{
    processFrames (&left, &right, 1, knobs);
}

void DimensionChorusModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float k2 = k[1] / 10.0f, k3 = k[2] / 10.0f, k4 = k[3] / 10.0f, k5 = k[4] / 10.0f;
    if (k5 < 0.001f || lines[0].empty())
        return;

    if (watch.changed (k))
    {
        lfoStep = twoPi * (0.2 + 4.5 * k[0] / 10.0) / sampleRate;
        toneStep = stepAt (clampf (twoPiF * (2800.0f + 11500.0f * k3) / (float) referenceRate, 0.05f, 0.96f), sampleRate);
    }
    const Settings settings { (float) sampleRate / 1000.0f, 1.0f + 6.0f * k2, 1.0f + 0.35f * k3, 0.25f * k4, 0.5f * k5 };

    // Sine against cosine: the sides are a quarter turn apart even with no
    // spread. Two frames' sines in one double-precision call: rounded to
    // float they are the library's sin and cos, without two library calls
    // per frame. The sweep does not hear the audio, so it runs a frame ahead.
    for (int i = 0; i < numFrames; i += 2)
    {
        advancePhase (lfoPhase, lfoStep);
        const double first = lfoPhase;
        const bool pair = i + 1 < numFrames;
        if (pair)
            advancePhase (lfoPhase, lfoStep);
        const double second = lfoPhase;
        double sides[4] { first * inverseTwoPi, (first + 2.0923009 * k4) * inverseTwoPi + 0.25, second * inverseTwoPi,
                          (second + 2.0923009 * k4) * inverseTwoPi + 0.25 };
        lanes::storeD (lanes::sinTwoPi (lanes::loadD (sides)), sides);
        frame (left[i], right[i], (float) sides[0], (float) sides[1], settings);
        if (pair)
            frame (left[i + 1], right[i + 1], (float) sides[2], (float) sides[3], settings);
    }
}

void DimensionChorusModule::frame (float& left, float& right, float sineL, float sineR, const Settings& s) noexcept
{
    lines[0].push (std::isfinite (left) ? left : 0.0f);
    lines[1].push (std::isfinite (right) ? right : 0.0f);
    const float taps[2] { tapLinear (lines[0], (12.0f + sineL * s.depth) * s.samplesPerMs),
                          tapLinear (lines[1], (12.0f + sineR * s.depth) * s.samplesPerMs) };

    const float g = toneStep;
    float v[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        tone[ch] += g * (taps[ch] - tone[ch]);
        v[ch] = rationalTanh (tone[ch] * s.drive);
    }

    left = mixWet (left, v[0] - s.crossFeed * v[1], s.wet);
    right = mixWet (right, v[1] - s.crossFeed * v[0], s.wet);
}

//==============================================================================
void OrganicEnsembleModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    // The longest sweep reaches 13 ms behind; the line holds it at any rate.
    prepareLines (lines, 2, std::max (4096, (int) (0.0135 * sampleRate) + 4));
    watch.invalidate();
    reset();
}

void OrganicEnsembleModule::reset() noexcept
{
    lines[0].clear();
    lines[1].clear();
    for (auto& p : lfoPhases)
        p = 0.0f;
}

void OrganicEnsembleModule::process (float& left, float& right, const float* knobs) noexcept
{
    processFrames (&left, &right, 1, knobs);
}

void OrganicEnsembleModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    if (lines[0].empty())
        return;

    static constexpr double rateFactors[8] { 0.0, 0.27, 0.63, 1.11, 1.71, 2.49, 3.49, 4.77 };

    const Knobs k (knobs);
    const float g = clampf (0.085f * k[3], 0.0f, 0.85f);
    const float w = clampf (k[4] / 10.0f, 0.0f, 1.0f);
    const float sr = (float) sampleRate;
    const float base = 0.008f * sr; // 8 ms
    const float depth = 0.00125f * sr * k[2] / 10.0f;
    if (watch.changed (k))
    {
        const double rate = 0.05 + 3.95 * k[0] / 10.0;
        const double spread = 0.5 + k[1] / 10.0;
        for (int i = 0; i < 8; ++i)
            lfoSteps[i] = (float) (twoPi * rate * (1.0 + spread * rateFactors[i]) / sampleRate);
    }

    // The sweeps do not hear the audio, so a stretch of them goes first.
    for (int done = 0; done < numFrames;)
    {
        const int n = std::min (sweepFrames, numFrames - done);
        float sums[2][sweepFrames];
        sweep (n, sums[0], sums[1]);
        for (int i = 0; i < n; ++i)
        {
            float* const io[2] { left + done + i, right + done + i };
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = *io[ch];
                // Read before this frame's write: a delay of d reaches d - 1 behind the latest sample.
                const float read = tapLinear (lines[ch], base + depth * sums[ch][i] - 1.0);
                const float toWrite = clampf (g * read + x, -2.0f, 2.0f);
                lines[ch].push (std::isfinite (toWrite) ? toWrite : 0.0f);
                *io[ch] = mixWet (x, read, w);
            }
        }
        done += n;
    }
}

void OrganicEnsembleModule::sweep (int numFrames, float* sumsL, float* sumsR) noexcept
{
    using namespace lanes;
    const F4 turn = splat (twoPiF);
    const F4 steps[2] { load (lfoSteps), load (lfoSteps + 4) };
    F4 phases[2] { load (lfoPhases), load (lfoPhases + 4) };
    for (int i = 0; i < numFrames; ++i)
    {
        float sines[8];
        for (int h = 0; h < 2; ++h)
        {
            const F4 moved = phases[h] + steps[h];
            phases[h] = select (moved > turn, moved - turn, moved);
            store (sinOneTurnLanes (phases[h]), sines + 4 * h);
        }
        sumsL[i] = sines[0] + sines[2] + sines[4] + sines[6];
        sumsR[i] = sines[1] + sines[3] + sines[5] + sines[7];
    }
    store (phases[0], lfoPhases);
    store (phases[1], lfoPhases + 4);
}

//==============================================================================
void FrequencyShifterModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    stretch = std::clamp ((int) std::floor (sampleRate / referenceRate + 1.0e-9), 1, maxStretch);
    for (auto& f : feedback)
        f.prepare (sampleRate);
    watch.invalidate();
    reset();
}

void FrequencyShifterModule::reset() noexcept
{
    phase = 0.0;
    historyIndex = 0;
    for (int ch = 0; ch < 2; ++ch)
    {
        clearNetworks (ch);
        feedback[ch].clear();
    }
}

void FrequencyShifterModule::clearNetworks (int channel) noexcept
{
    for (auto& network : sectionHistory[channel])
        for (auto& section : network)
            for (auto& v : section)
                v = 0.0f;
    for (auto& v : quadratureDelay[channel])
        v = 0.0f;
}

namespace
{
// Four all-pass sections (a - z^-2) / (1 - a z^-2) in series. With the
// coefficient pairs below, network A leads network B delayed by one sample
// by 90 degrees (within about a degree) from 20 Hz to 20 kHz at 44.1 kHz.
constexpr float networkCoefficients[2][FrequencyShifterModule::numSections] {
    { 0.161758f, 0.733029f, 0.94535f, 0.990598f },
    { 0.479401f, 0.876218f, 0.976324f, 0.997499f },
};
} // namespace

float FrequencyShifterModule::runNetwork (float x, int channel, int network) noexcept
{
    // The ring holds 2 N frames, so the slot about to be written still holds
    // the value from 2 N frames ago: the section's stretched z^-2.
    for (int i = 0; i < numSections; ++i)
    {
        const float a = networkCoefficients[network][i];
        float& slot = sectionHistory[channel][network][i][historyIndex];
        const float old = slot;
        const float v = x + a * old;
        x = a * v - old;
        slot = v;
    }
    return x;
}

void FrequencyShifterModule::process (float& left, float& right, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float k5 = k[4] / 10.0f;
    if (k5 < 0.001f)
        return;

    if ((watch.changes (k) & (1u << 0 | 1u << 1)) != 0) // the shift and its range
    {
        const double k1 = k[0] / 10.0, k2 = k[1] / 10.0;
        const double range = 10.0 * std::pow (200.0, k2);
        const double shift = range * (2.0 * k1 - 1.0);
        phaseStep = twoPi * shift / sampleRate;
    }
    phase += phaseStep;
    if (phase > twoPi)
        phase -= twoPi;
    else if (phase < -twoPi)
        phase += twoPi;

    const float cosine = (float) std::cos (phase);
    const float sine = (float) std::sin (phase);
    const float feedbackAmount = 0.85f * k[2] / 10.0f;
    const float sideband = k[3] / 10.0f;
    const int quadratureIndex = historyIndex % stretch;

    float* const io[2] { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        const float x = *io[ch] + feedbackAmount * feedback[ch].delayed();
        const float i = runNetwork (x, ch, 0) * cosine;
        float& delayed = quadratureDelay[ch][quadratureIndex];
        const float q = delayed * sine;
        delayed = runNetwork (x, ch, 1);

        // I - Q moves the signal up by the shift, I + Q down.
        float shifted = sideband * (i - q) + (1.0f - sideband) * (i + q);
        if (! std::isfinite (shifted) || ! std::isfinite (delayed))
        {
            clearNetworks (ch);
            shifted = 0.0f;
        }
        feedback[ch].push (rationalTanh (shifted));
        *io[ch] = mixWet (*io[ch], shifted, k5);
    }

    if (++historyIndex >= 2 * stretch)
        historyIndex = 0;
}

//==============================================================================
void RotarySpeakerModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    hornGlide = stepAt (0.00035, sampleRate);
    drumGlide = stepAt (0.00018, sampleRate);
    crossoverStep = stepAt (clampd (5026.548 / referenceRate, 0.01, 0.45), sampleRate); // 800 Hz
    const int length = std::max ((int) (0.035 * sampleRate), 2048);
    prepareLines (hornLines, 2, length);
    prepareLines (drumLines, 2, length);
    reset();
}

void RotarySpeakerModule::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        hornLines[ch].clear();
        drumLines[ch].clear();
        crossover[ch] = 0.0f;
    }
    hornSpeed = hornRestSpeed;
    drumSpeed = drumRestSpeed;
    hornPhase = drumPhase = 0.0;
    hornRotor.clear();
    drumRotor.clear();
    offsetCosine = std::cos (3.1415901);
    offsetSine = std::sin (3.1415901);
}

void RotarySpeakerModule::process (float& left, float& right, const float* knobs) noexcept
{
    processFrames (&left, &right, 1, knobs);
}

void RotarySpeakerModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    if (hornLines[0].empty())
        return;

    const Knobs k (knobs);
    const float sr = (float) sampleRate;
    // The horn is lighter than the drum and reaches a new speed sooner.
    const float target = 0.8f + 6.0f * k[0] / 10.0f;
    const float drive = 1.0f + 3.5f * k[2] / 10.0f;
    const float g = crossoverStep;
    const float m = k[3] / 10.0f;
    const float hornDepth = 0.0022f * sr * m, drumDepth = 0.0015f * sr * m;
    const float hornSwing = 0.3f * m, drumSwing = 0.25f * m;
    const float balance = clampf (k[1] / 10.0f, 0.0f, 1.0f);
    const float hornGain = 0.4f + 0.8f * balance;
    const float drumGain = 1.0f - 0.6f * balance;
    const float w = clampf (k[4] / 10.0f, 0.0f, 1.0f);

    // The rotors do not hear the audio, so a stretch of them goes first.
    RotorSines sines;
    for (int done = 0; done < numFrames;)
    {
        const int n = std::min (rotorFrames, numFrames - done);
        turnRotors (n, target, sines);
        for (int i = 0; i < n; ++i)
        {
            float* const io[2] { left + done + i, right + done + i };
            const float in[2] { rationalTanh (drive * *io[0]), rationalTanh (drive * *io[1]) };
            for (int ch = 0; ch < 2; ++ch)
            {
                crossover[ch] += g * (in[ch] - crossover[ch]);
                flushNonFinite (crossover[ch]);
                const float horn = in[ch] - crossover[ch];
                hornLines[ch].push (std::isfinite (horn) ? horn : 0.0f);
                drumLines[ch].push (crossover[ch]);
            }

            // The horn's sides sweep their delays a quarter turn apart.
            const float hornSweep[2] { sines.horn[i], sines.hornQuarter[i] };
            const float hornSine[2] { sines.horn[i], sines.hornOffset[i] };
            const float drumSine[2] { sines.drum[i], sines.drumOffset[i] };
            for (int ch = 0; ch < 2; ++ch)
            {
                const float horn = tapLinear (hornLines[ch], 0.008f * sr + hornDepth * hornSweep[ch])
                                   * (0.7f + hornSwing * hornSine[ch]);
                const float drum = tapLinear (drumLines[ch], 0.01f * sr + drumDepth * drumSine[ch])
                                   * (0.75f + drumSwing * drumSine[ch]);
                *io[ch] = mixWet (*io[ch], hornGain * horn + drumGain * drum, w);
            }
        }
        done += n;
    }
}

void RotarySpeakerModule::turnRotors (int numFrames, float target, RotorSines& sines) noexcept
{
    auto advance = [] (double& p, PhaseRotor& rotor, double increment) {
        p += increment;
        if (p >= twoPi)
            p -= twoPi;
        rotor.follow (p, increment);
    };
    // The rotors' sines from their phasors: a quarter turn on is the cosine,
    // the offset of almost half a turn a fixed rotation.
    const auto offset = [this] (const PhaseRotor& rotor) {
        return (float) (rotor.sine * offsetCosine + rotor.cosine * offsetSine);
    };
    for (int i = 0; i < numFrames; ++i)
    {
        hornSpeed += (1.15f * target - hornSpeed) * hornGlide;
        drumSpeed += (0.85f * target - drumSpeed) * drumGlide;
        advance (hornPhase, hornRotor, twoPi * hornSpeed / sampleRate);
        advance (drumPhase, drumRotor, twoPi * drumSpeed / sampleRate);
        sines.horn[i] = (float) hornRotor.sine;
        sines.hornQuarter[i] = (float) hornRotor.cosine;
        sines.hornOffset[i] = offset (hornRotor);
        sines.drum[i] = (float) drumRotor.sine;
        sines.drumOffset[i] = offset (drumRotor);
    }
}

//==============================================================================
void BinauralPannerModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    watch.invalidate();
    // Room reflections sit up to 12 ms plus the interaural delay behind; the
    // lines hold that at any rate.
    prepareLines (lines, 2, std::max (1024, (int) (0.013 * sampleRate) + 4));
    reset();
}

void BinauralPannerModule::reset() noexcept
{
    lines[0].clear();
    lines[1].clear();
    shadow[0] = shadow[1] = 0.0f;
}

void BinauralPannerModule::process (float& left, float& right, const float* knobs) noexcept
{
    if (lines[0].empty())
        return;

    const Knobs k (knobs);
    const double sr = sampleRate;

    // p1 at 0, 5 and 10 is centred; 2.5 is hard one way, 7.5 the other.
    // The sine's rounding residue at 5 and 10 would move the reflection
    // reads by a sample, so it counts as centred.
    double position = std::sin (twoPi * k[0] / 10.0);
    if (std::abs (position) < 1.0e-9)
        position = 0.0;
    const double dp = std::max (position, 0.0);
    const double dn = std::max (-position, 0.0);

    lines[0].push (std::isfinite (left) ? left : 0.0f);
    lines[1].push (std::isfinite (right) ? right : 0.0f);

    // Delay and level cues act on opposite sides.
    const double leftDelay = dn * 0.00072 * sr;
    const double rightDelay = dp * 0.00072 * sr;
    const float room = 0.35f * k[3] / 10.0f;
    const float reflectedFromRight = lines[1].tap ((int) std::ceil (rightDelay) + (int) (0.012 * sr));
    const float reflectedFromLeft = lines[0].tap ((int) std::ceil (leftDelay) + (int) (0.008 * sr));

    const float distance = 1.0f / std::sqrt (1.0f + 0.9f * k[2]);
    const float sums[2] {
        (tapLinear (lines[0], leftDelay) + room * reflectedFromRight) * (float) (1.0 / (1.0 + 1.5 * dp)) * distance,
        (tapLinear (lines[1], rightDelay) + room * reflectedFromLeft) * (float) (1.0 / (1.0 + 1.5 * dn)) * distance
    };
    if (watch.changed (k))
        for (int ch = 0; ch < 2; ++ch)
            shadowStep[ch] = stepAt (clampd (pi * (12000.0 - 7000.0 * (ch == 0 ? dp : dn)) / referenceRate, 0.01, 0.45), sr);
    const float* const shadowCoeff = shadowStep;

    const float wetLevel = 1.0f + 0.04f * (k[1] - 5.0f);
    const float w = clampf (k[4] / 10.0f, 0.0f, 1.0f);
    float* const io[2] { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        shadow[ch] += shadowCoeff[ch] * (sums[ch] - shadow[ch]);
        *io[ch] = (1.0f - w) * *io[ch] + w * wetLevel * shadow[ch];
    }
}
