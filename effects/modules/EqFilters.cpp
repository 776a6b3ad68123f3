#include "effects/modules/EqFilters.h"

#include "dsp/core/RationalTanh.h"
#include "dsp/lanes/FloatLanes.h"

#include <algorithm>
#include <cmath>

using namespace TyvFx;

//==============================================================================
void ConsoleEqModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    watch.invalidate();
    reset();
}

void ConsoleEqModule::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        lowShelf[ch].reset();
        midPeak[ch].reset();
        highShelf[ch].reset();
    }
}

namespace
{
enum class EqBand
{
    lowShelf,
    peak,
    highShelf
};

// A band within 0.05 dB of flat is exactly the identity, so a flat
// equaliser leaves the signal bit for bit unchanged. The shelves have a
// slope of 1 (Q 0.7071), the peak a Q of 1.3; A is the square root of the
// band's gain.
EqBandCoefficients designEqBand (EqBand band, float gainDb, double frequency, double rate) noexcept
{
    if (std::abs (gainDb) < 0.05f)
        return {};

    const double A = std::pow (10.0, gainDb / 40.0);
    const double t = std::tan (pi * std::clamp (frequency / rate, lowestCutoffRatio (rate), 0.45));
    const double shelfDamping = std::sqrt (2.0);
    switch (band)
    {
        case EqBand::lowShelf:
            return eqBandCoefficients (t / std::sqrt (A), shelfDamping, 1.0, (A - 1.0) * shelfDamping, A * A - 1.0);
        case EqBand::highShelf:
            return eqBandCoefficients (t * std::sqrt (A), shelfDamping, A * A, A * (1.0 - A) * shelfDamping, 1.0 - A * A);
        case EqBand::peak: break;
    }
    const double k = 1.0 / (1.3 * A);
    return eqBandCoefficients (t, k, 1.0, k * (A * A - 1.0), 0.0);
}
} // namespace

void ConsoleEqModule::process (float& left, float& right, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float mix = k[4] / 10.0f;
    if (mix < 0.001f)
        return;

    const unsigned moved = watch.changes (k);
    if ((moved & (1u << 0)) != 0)
        lowCoeffs = designEqBand (EqBand::lowShelf, 2.4f * k[0] - 12.0f, 100.0, sampleRate);
    if ((moved & (1u << 1 | 1u << 2)) != 0) // the bell's gain and frequency
        midCoeffs = designEqBand (EqBand::peak, 2.4f * k[1] - 12.0f, 200.0 * std::pow (30.0, k[2] / 10.0), sampleRate);
    if ((moved & (1u << 3)) != 0)
        highCoeffs = designEqBand (EqBand::highShelf, 2.4f * k[3] - 12.0f, 8000.0, sampleRate);

    float* const io[2] { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        const float x = *io[ch];
        float y = lowShelf[ch].process (x, lowCoeffs);
        y = midPeak[ch].process (y, midCoeffs);
        y = highShelf[ch].process (y, highCoeffs);
        if (! std::isfinite (y))
        {
            lowShelf[ch].reset();
            midPeak[ch].reset();
            highShelf[ch].reset();
            y = 0.0f;
        }
        *io[ch] = mixWet (x, y, mix);
    }
}

//==============================================================================
void LadderFilterModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    watch.invalidate();
    reset();
}

void LadderFilterModule::reset() noexcept
{
    for (auto& channel : stages)
        for (auto& s : channel)
            s = 0.0f;
}

void LadderFilterModule::process (float& left, float& right, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float mix = k[4] / 10.0f;
    if (mix < 0.001f)
        return;

    if (watch.changed (k))
    {
        const float fc = 40.0f * std::pow (450.0f, k[0] / 10.0f);
        const float g = twoPiF * clampf (fc / (float) sampleRate, (float) lowestCutoffRatio (sampleRate), 0.45f);
        stageGain = g / (1.0f + g);
    }
    const float feedback = 0.385f * k[1];
    const int response = std::clamp ((int) (k[2] / 2.6f), 0, 3);
    const float drive = 1.0f + 0.35f * k[3];

    float* const io[2] { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        float* s = stages[ch];
        const float x = *io[ch];
        const float u = rationalTanh (x * drive);
        const float b = u - feedback * s[3];
        const float v = rationalTanh (b);
        s[0] += (v - s[0]) * stageGain;
        s[1] += (s[0] - s[1]) * stageGain;
        s[2] += (s[1] - s[2]) * stageGain;
        s[3] += (s[2] - s[3]) * stageGain;

        for (int i = 0; i < 4; ++i)
            flushNonFinite (s[i]);

        float out = s[3];
        switch (response)
        {
            case 1: out = s[1]; break;
            case 2: out = (s[1] - s[3]) * 2.0f; break;
            case 3: out = b - s[3]; break;
            default: break;
        }
        *io[ch] = mixWet (x, out, mix);
    }
}

//==============================================================================
void OtaFilterModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    watch.invalidate();
    reset();
}

void OtaFilterModule::reset() noexcept
{
    for (auto& stage : integrators)
        for (auto& s : stage)
            s = 0.0f;
}

namespace
{
using lanes::F4;

// rationalTanh of each lane, for the filter's own signals, which seldom
// pass +-3: the curve alone, and its flat ends put in only when some lane is
// out there. The test is a branch the processor predicts, so neither a clamp
// ahead of the division nor a blend after it lengthens the feedback path
// that sets this filter's pace. A NaN lane fails the test and stays NaN.
inline F4 saturateState (F4 x) noexcept
{
    const F4 curve = lanes::rationalTanhCurve (x);
    const lanes::M4 beyond = lanes::abs (x) > lanes::splat (3.0f);
    if (lanes::any (beyond))
        return lanes::select (beyond, lanes::withSignOf (x, lanes::splat (1.0f)), curve);
    return curve;
}

// The input saturator of n frames of one channel, four frames at a time;
// `u` has room for n rounded up to four. A short end is gathered in
// registers: put together in a small array, its wide load would wait for
// the narrow stores to land, longer than a one-frame run takes to play.
void saturateInput (const float* x, int n, float drive, float* u) noexcept
{
    const F4 d = lanes::splat (drive);
    for (int i = 0; i < n; i += 4)
    {
        const int count = n - i;
        const F4 in = count >= 4 ? lanes::Pack<F4>::make (x + i)
                                 : lanes::make (x[i], count > 1 ? x[i + 1] : 0.0f, count > 2 ? x[i + 2] : 0.0f, 0.0f);
        lanes::store (lanes::rationalTanh (in * d), u + i);
    }
}

// One trapezoidal integrator driven towards `in`: returns its output and
// moves its state on.
inline F4 integrate (F4 in, F4& state, F4 g) noexcept
{
    const F4 e = (in - state) * g;
    const F4 y = state + e;
    state = y + e;
    return y;
}

inline F4 zeroUnlessFinite (F4 v) noexcept { return lanes::select (lanes::isFinite (v), v, lanes::splat (0.0f)); }
} // namespace

void OtaFilterModule::process (float& left, float& right, const float* knobs) noexcept
{
    processFrames (&left, &right, 1, knobs);
}

// Left and right step side by side in the first two lanes of one register,
// so that one chain of saturators serves both; the input saturator, which
// no state feeds, runs ahead across time.
void OtaFilterModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    const Knobs k (knobs);
    if (watch.changed (k))
    {
        const float fc = 30.0f * std::pow (600.0f, clampf (k[0] / 10.0f, 0.0f, 1.0f));
        const float t = std::tan (piF * clampf (fc / (float) sampleRate, (float) lowestCutoffRatio (sampleRate), 0.45f));
        g = t / (1.0f + t);
    }
    const F4 feedback = lanes::splat (clampf (0.42f * k[1], 0.0f, 4.2f));
    const bool fourPole = k[2] >= 5.0f;
    const float drive = 1.0f + 0.35f * k[3];
    const float mix = clampf (k[4] / 10.0f, 0.0f, 1.0f);
    const F4 wet = lanes::splat (mix), dry = lanes::splat (1.0f - mix), gain = lanes::splat (g);

    using Lanes = lanes::Pack<F4>;
    F4 s0 = Lanes::make (integrators[0]), s1 = Lanes::make (integrators[1]);
    F4 s2 = Lanes::make (integrators[2]), s3 = Lanes::make (integrators[3]);

    constexpr int ahead = 64;
    float uL[ahead], uR[ahead];
    for (int start = 0; start < numFrames; start += ahead)
    {
        const int n = std::min (ahead, numFrames - start);
        float* const l = left + start;
        float* const r = right + start;
        saturateInput (l, n, drive, uL);
        saturateInput (r, n, drive, uR);

        for (int i = 0; i < n; ++i)
        {
            const F4 y1 = integrate (lanes::make (uL[i], uR[i], 0.0f, 0.0f) - feedback * saturateState (s3), s0, gain);
            const F4 y2 = integrate (saturateState (y1), s1, gain);
            const F4 y3 = integrate (saturateState (y2), s2, gain);
            const F4 y4 = integrate (saturateState (y3), s3, gain);

            // A non-finite state restarts from silence. Any non-finite state
            // makes the sum non-finite; a finite sum that overflows only
            // costs the exact test.
            if (! lanes::all (lanes::isFinite ((s0 + s1) + (s2 + s3))))
            {
                s0 = zeroUnlessFinite (s0);
                s1 = zeroUnlessFinite (s1);
                s2 = zeroUnlessFinite (s2);
                s3 = zeroUnlessFinite (s3);
            }

            const F4 out = fourPole ? lanes::rationalTanh (y4) : s1;
            float mixed[4];
            lanes::store (out * wet + lanes::make (l[i], r[i], 0.0f, 0.0f) * dry, mixed);
            l[i] = mixed[0];
            r[i] = mixed[1];
        }
    }

    lanes::store (s0, integrators[0]);
    lanes::store (s1, integrators[1]);
    lanes::store (s2, integrators[2]);
    lanes::store (s3, integrators[3]);
}

//==============================================================================
void SallenKeyFilterModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    watch.invalidate();
    reset();
}

void SallenKeyFilterModule::reset() noexcept
{
    for (auto& channel : memories)
        for (auto& s : channel)
            s = 0.0f;
}

void SallenKeyFilterModule::process (float& left, float& right, const float* knobs) noexcept
{
    const Knobs k (knobs);
    if (watch.changed (k))
    {
        const float sr = (float) sampleRate;
        const float fL = 40.0f * std::pow (450.0f, clampf (k[0] / 10.0f, 0.0f, 1.0f));
        const float fH = 20.0f * std::pow (350.0f, clampf (k[1] / 10.0f, 0.0f, 1.0f));
        const float lowest = (float) lowestCutoffRatio (sampleRate);
        gL = std::tan (piF * clampf (fL / sr, lowest, 0.46f));
        gH = std::tan (piF * clampf (fH / sr, lowest, 0.46f));
    }
    const float rho = clampf (k[2] / 10.0f, 0.0f, 1.0f);
    const float damping = 2.0f * (1.0f - 0.9f * rho);
    const float drive = 1.0f + 0.35f * k[3];
    const float mix = clampf (k[4] / 10.0f, 0.0f, 1.0f);
    const float aH = 1.0f / (1.0f + gH * (gH + damping));
    const float aL = 1.0f / (1.0f + gL * (gL + damping));
    const float resonance = 1.0f + 0.4f * rho;
    // The band memories saturate a little on every 44.1 kHz sample; at a
    // higher rate each frame takes its share, so they saturate alike in time.
    const float share = (float) std::min (1.0, referenceRate / sampleRate);
    const auto saturate = [resonance, share] (float y) {
        return y + (rationalTanh (y * resonance) / resonance - y) * share;
    };

    float* const io[2] { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        float* s = memories[ch];
        const float x = *io[ch];
        const float u = rationalTanh (x * drive);

        // Two zero-delay-feedback state-variable stages; the band-pass
        // memories saturate, harder as the resonance rises, at unity
        // small-signal gain.
        const float h = (u - (damping + gH) * s[0] - s[1]) * aH;
        const float bandH = gH * h + s[0];
        s[0] = saturate (bandH + gH * h);
        s[1] = s[1] + 2.0f * gH * bandH;

        const float l = (h - (damping + gL) * s[2] - s[3]) * aL;
        const float bandL = gL * l + s[2];
        const float y = gL * bandL + s[3];
        s[2] = saturate (bandL + gL * l);
        s[3] = 2.0f * y - s[3];

        for (int i = 0; i < 4; ++i)
            flushNonFinite (s[i]);
        *io[ch] = mixWet (x, rationalTanh (1.15f * y), mix);
    }
}

//==============================================================================
void ResonantCombModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    const int length = std::max (4096, (int) (0.065 * sampleRate));
    for (auto& line : lines)
        line.prepare (length);
    for (auto& d : combDelays)
        d.prepare (sampleRate);
    watch.invalidate();
    reset();
}

void ResonantCombModule::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        lines[ch].clear();
        damping[ch] = 0.0f;
        combDelays[ch].reset();
    }
}

void ResonantCombModule::process (float& left, float& right, const float* knobs) noexcept
{
    const int n = lines[0].size();
    if (n == 0)
        return;

    const Knobs k (knobs);
    const float feedback = 0.0985f * k[1];
    const float mix = clampf (k[4] / 10.0f, 0.0f, 1.0f);

    const unsigned moved = watch.changes (k);
    if ((moved & (1u << 2)) != 0)
        dampingCoeff = stepAt (0.085 * k[2], sampleRate);
    if ((moved & (1u << 0 | 1u << 3)) != 0) // PITCH and its stereo spread
    {
        const double frequency = 25.0 * std::pow (88.0, k[0] / 10.0);
        const double spread = 0.007 * k[3];
        delays[0] = std::clamp (sampleRate / (frequency * (1.0 - spread)), 2.0, (double) (n - 4));
        delays[1] = std::clamp (sampleRate / (frequency * (1.0 + spread)), 2.0, (double) (n - 4));
    }

    float* const io[2] { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        const float x = *io[ch];
        // Read before this frame's write: a delay of d reaches d - 1 behind the latest sample.
        combDelays[ch].follow (delays[ch]);
        const auto& line = lines[ch];
        const float read = combDelays[ch].read ([&line] (double d) { return tapLinear (line, d - 1.0); });
        damping[ch] += (read - damping[ch]) * dampingCoeff;
        flushNonFinite (damping[ch]);
        const float toWrite = rationalTanh (damping[ch] * feedback + x);
        lines[ch].push (std::isfinite (toWrite) ? toWrite : 0.0f);
        *io[ch] = mixWet (x, read, mix);
    }
}
