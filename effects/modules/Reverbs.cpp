#include "effects/modules/Reverbs.h"

#include "dsp/RationalTanh.h"
#include "effects/modules/GrainTools.h"

#include <algorithm>
#include <cmath>

using fxtools::clamp01;
using fxtools::readBack;
using TyvFx::clampf;
using TyvFx::mixWet;
using TyvFx::pi;

namespace
{
constexpr float combCeiling = 4.0f;
} // namespace

//==============================================================================
void PlateauReverbModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    for (auto& c : combs)
        c.prepare ((int) (0.25 * sampleRate));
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
    for (auto& a : allPasses)
        a.clear();
    shimmerLeft.clear();
    shimmerRight.clear();
    shimmerPhase = 0.0f;
    shimmerReturnLeft = shimmerReturnRight = 0.0f;
}

void PlateauReverbModule::process (float& l, float& r, const float* knobs) noexcept
{
    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f;
    const float k4 = knobs[3] / 10.0f, k5 = knobs[4] / 10.0f;
    if (k5 < 0.001f || combs[0].empty())
        return;

    static constexpr double combSeconds[8] = { 0.035, 0.047, 0.061, 0.079, 0.037, 0.049, 0.063, 0.083 };
    const double size = 0.6 + 0.8 * (double) k2;
    const float g = 0.5f + 0.495f * k1;
    const float c = 0.9f - 0.85f * k3;

    const float lineIn[2] = { l + 0.6f * shimmerReturnLeft, r + 0.6f * shimmerReturnRight };
    float sums[2] = { 0.0f, 0.0f };
    for (int i = 0; i < 8; ++i)
    {
        const int side = i / 4;
        const float read = readBack (combs[i], (int) (sampleRate * combSeconds[i] * size));
        combDamping[i] += c * (read - combDamping[i]);
        // With long decays the shimmer return lifts the loop gain above one;
        // a soft ceiling on every line keeps that build-up finite, and is
        // transparent at ordinary levels.
        combs[i].push (combCeiling * rationalTanh ((combDamping[i] * g + lineIn[side]) / combCeiling));
        sums[side] += read;
    }

    static constexpr double allPassSeconds[4] = { 0.012, 0.024, 0.013, 0.026 };
    float out[2];
    for (int side = 0; side < 2; ++side)
    {
        float x = 0.25f * sums[side];
        for (int stage = 0; stage < 2; ++stage)
        {
            const int i = 2 * side + stage;
            const float y = readBack (allPasses[i], (int) (allPassSeconds[i] * sampleRate)) - 0.65f * x;
            allPasses[i].push (0.65f * y + x);
            x = y;
        }
        out[side] = x;
    }

    // Shimmer: two taps that hold their place while the write head moves,
    // cross-faded, each jumping a whole shimmer length when its phase wraps.
    const float s = 0.45f * k4;
    if (s > 0.005f && ! shimmerLeft.empty())
    {
        shimmerLeft.push (out[0]);
        shimmerRight.push (out[1]);
        const float phase1 = shimmerPhase;
        const float phase2 = phase1 + 0.5f >= 1.0f ? phase1 - 0.5f : phase1 + 0.5f;
        const float window1 = fxtools::hannWindow (phase1, 1.0);
        const float window2 = fxtools::hannWindow (phase2, 1.0);
        const double delay1 = (double) shimmerLength * phase1;
        const double delay2 = (double) shimmerLength * phase2;
        shimmerReturnLeft = s * (fxtools::readLinear (shimmerLeft, delay1) * window1 + fxtools::readLinear (shimmerLeft, delay2) * window2);
        shimmerReturnRight = s * (fxtools::readLinear (shimmerRight, delay1) * window1 + fxtools::readLinear (shimmerRight, delay2) * window2);
        shimmerPhase += 1.0f / (float) shimmerLength;
        if (shimmerPhase >= 1.0f)
            shimmerPhase -= 1.0f;
    }
    else
    {
        shimmerReturnLeft = shimmerReturnRight = 0.0f;
    }

    l = mixWet (l, out[0], k5);
    r = mixWet (r, out[1], k5);
}

//==============================================================================
void SpringReverbModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    for (auto& line : lines)
        line.prepare (std::max ((int) (0.22 * sampleRate), 512));
    reset();
}

void SpringReverbModule::reset() noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        lines[i].clear();
        allPassState[i] = lowState[i] = 0.0f;
    }
}

void SpringReverbModule::process (float& l, float& r, const float* knobs) noexcept
{
    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f;
    const float k4 = knobs[3] / 10.0f, k5 = knobs[4] / 10.0f;
    if (k5 < 0.001f || lines[0].empty())
        return;

    const float t = clampf ((float) (2.0 * pi * (600.0 + 6900.0 * (double) k3) / sampleRate), 0.02f, 0.92f);
    const float drive = 1.0f + 3.5f * k1;
    const float a = rationalTanh (drive * l);
    const float b = rationalTanh (drive * r);

    static constexpr double lineSeconds[4] = { 0.027, 0.038, 0.051, 0.069 };
    const double size = 0.55 + 0.9 * (double) k2;
    const float g = 0.4f + 0.54f * k4;

    float y[4];
    for (int i = 0; i < 4; ++i)
    {
        const int delay = std::max (16, std::min ((int) (sampleRate * lineSeconds[i] * size), lines[i].size() - 1));
        const float read = readBack (lines[i], delay);
        y[i] = allPassState[i] - 0.6f * read;
        allPassState[i] = 0.6f * y[i] + read;
        lowState[i] += t * (y[i] - lowState[i]);
        lines[i].push (g * lowState[i] + ((i % 2) == 0 ? a : b));
    }

    l = mixWet (l, rationalTanh (0.65f * (y[0] + y[2])), k5);
    r = mixWet (r, rationalTanh (0.65f * (y[1] + y[3])), k5);
}

//==============================================================================
void CosmicHarmonicsModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    reset();
}

void CosmicHarmonicsModule::reset() noexcept
{
    driftPhase = 0.0;
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 2; ++c)
            band[i][c] = low[i][c] = 0.0f;
}

void CosmicHarmonicsModule::process (float& l, float& r, const float* knobs) noexcept
{
    const float p1 = knobs[0], p2 = knobs[1];
    const float gravity = clamp01 (knobs[2] / 10.0f);
    const float k4 = knobs[3] / 10.0f;
    const float w = clamp01 (knobs[4] / 10.0f);
    const float cluster = 0.5f + 0.2f * p1;
    const float expand = 0.5f + 0.25f * p2;

    driftPhase += (0.05 + 0.8 * (double) k4) / sampleRate;
    if (driftPhase >= 1000.0)
        driftPhase = 0.0;

    // The lower limit keeps every voice moving; it scales with the rate so
    // that the voices keep their pitch when the rack runs oversampled.
    const float qMin = 0.01f * (float) std::min (1.0, 44100.0 / sampleRate);

    static constexpr float intervals[5] = { 0.0f, 7.0f, 14.0f, 19.0f, 26.0f };
    const float in[2] = { l, r };
    float sums[2] = { 0.0f, 0.0f };
    for (int i = 0; i < 5; ++i)
    {
        const float m = (float) std::sin ((1.0 + 0.73 * i) * driftPhase);
        const float semitones = (0.8f * (1.0f - 0.7f * gravity) * m + cluster * intervals[i]) * expand;
        const float q = clampf ((float) (2.0 * 3.1415901 * 196.0 * std::exp2 (semitones / 12.0) / sampleRate), qMin, 1.3f);
        for (int c = 0; c < 2; ++c)
        {
            band[i][c] += q * (in[c] - band[i][c] - low[i][c] / 12.0f);
            low[i][c] += q * band[i][c];
            sums[c] += low[i][c];
        }
    }

    l = mixWet (l, rationalTanh (0.5f * sums[0]), w);
    r = mixWet (r, rationalTanh (0.5f * sums[1]), w);
}

//==============================================================================
void ModalResonatorModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    watch.invalidate();
    reset();
}

void ModalResonatorModule::reset() noexcept
{
    for (int i = 0; i < 4; ++i)
        y1[i] = y2[i] = 0.0f;
}

void ModalResonatorModule::process (float& l, float& r, const float* knobs) noexcept
{
    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f;
    const float k4 = knobs[3] / 10.0f, k5 = knobs[4] / 10.0f;
    if (k5 < 0.001f)
        return;

    if (watch.changed (knobs))
    {
        const float base = 70.0f + 650.0f * k1;
        const float stretch = 1.8f * k3;
        const float angle = (0.1f + 0.8f * k4) * (float) pi;
        for (int i = 0; i < 4; ++i)
        {
            const float f = clampf (base * (1.0f + (float) i + stretch * (float) (i * i)), 30.0f, 0.45f * (float) sampleRate);
            modeCosine[i] = (float) std::cos (2.0 * pi * f / sampleRate);
            modeInput[i] = std::sin (angle * (float) (i + 1));
        }
    }
    const float radius = 0.91f + 0.086f * k2;
    const float x = 0.5f * (l + r) * (1.0f - radius);

    float wet[2] = { 0.0f, 0.0f };
    for (int i = 0; i < 4; ++i)
    {
        float y = x * modeInput[i] + 2.0f * radius * modeCosine[i] * y1[i] - radius * radius * y2[i];
        y = clampf (y, -4.0f, 4.0f);
        y2[i] = y1[i];
        y1[i] = y;
        wet[i % 2] += y;
    }

    l = mixWet (l, wet[0], k5);
    r = mixWet (r, wet[1], k5);
}

//==============================================================================
namespace
{
// Partial ratios of the four geometries, blended between neighbouring rows.
constexpr float partialRows[4][16] = {
    { 1.0f, 2.0f, 3.008f, 4.018f, 5.035f, 6.06f, 7.095f, 8.14f, 9.198f, 10.27f, 11.355f, 12.455f, 13.57f, 14.702f, 15.85f, 17.016f },
    { 1.0f, 2.756f, 5.404f, 8.933f, 13.34f, 18.64f, 24.81f, 31.87f, 39.81f, 48.62f, 58.32f, 68.9f, 80.35f, 92.68f, 105.89f, 119.98f },
    { 1.0f, 2.0f, 2.98f, 4.12f, 5.38f, 6.74f, 8.21f, 9.77f, 11.43f, 13.18f, 15.02f, 16.96f, 18.99f, 21.11f, 23.32f, 25.62f },
    { 1.0f, 1.59f, 2.14f, 2.3f, 2.65f, 2.92f, 3.16f, 3.5f, 3.6f, 4.06f, 4.15f, 4.65f, 5.15f, 5.73f, 6.3f, 6.9f },
};

constexpr int reverbBase[4] = { 587, 853, 1181, 1523 };

inline bool isTiny (float x) noexcept
{
    return std::abs (x) <= 1.0e-15f;
}
} // namespace

void ModalSynthesizerModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    for (int i = 0; i < 4; ++i)
    {
        reverbLength[i] = (int) std::lround (reverbBase[i] * sampleRate / 44100.0);
        reverbLines[i].prepare (std::max (reverbLength[i] + 16, 64));
    }
    reset();
}

void ModalSynthesizerModule::reset() noexcept
{
    for (int i = 0; i < numModes; ++i)
        y1[i] = y2[i] = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        reverbLines[i].clear();
        reverbDamping[i] = 0.0f;
    }
    fastFollower = slowFollower = 0.0f;
    strikeCounter = 0;
    strikeLevel = 0.0f;
    blowPhase = blowState = 0.0f;
    random.state = seed;
    noiseFilter.reset();
    strikeFilter.reset();
}

void ModalSynthesizerModule::updateModes (float pitch, float geometry, float space) noexcept
{
    cachedPitch = pitch;
    cachedGeometry = geometry;
    cachedSpace = space;

    const float x = 3.0f * geometry;
    const int row = std::min (2, std::max (0, (int) x));
    const float t = x - (float) row;
    const float q0 = 7.0f + 473.0f * space * space;
    const float spread = 0.045f + 0.09f * (1.0f - space);
    const double nyquistLimit = 0.46 * sampleRate;

    for (int i = 0; i < numModes; ++i)
    {
        const float ratio = partialRows[row][i] + t * (partialRows[row + 1][i] - partialRows[row][i]);
        const double f = std::min (nyquistLimit, std::max (20.0, (double) (ratio * pitch)));
        const float q = std::max (q0 / (1.0f + (float) i * spread), 2.0f);
        const float radius = std::min ((float) std::exp (-pi * f / ((double) q * sampleRate)), 0.9994f);
        feedback1[i] = 2.0f * radius * (float) std::cos (2.0 * pi * f / sampleRate);
        feedback2[i] = radius * radius;
        drive[i] = (1.0f / (1.0f + 0.32f * (float) i)) * (1.0f - radius) * 1.35f;
    }
}

void ModalSynthesizerModule::process (float& l, float& r, const float* knobs) noexcept
{
    const float w = clamp01 (knobs[4] / 10.0f);
    if (w < 0.0005f)
        return;

    const float m = 0.5f * (l + r);
    const float level = std::abs (m);
    fastFollower += (level > fastFollower ? 0.05f : 0.0015f) * (level - fastFollower);
    slowFollower += (level > slowFollower ? 0.008f : 0.0004f) * (level - slowFollower);

    const float pitch = 45.0f * std::exp2 (0.46f * clampf (knobs[0], 0.0f, 10.0f));
    const float u = clamp01 (knobs[1] / 10.0f);

    if (cachedRate != sampleRate || cachedExcite != u || cachedPitch != pitch)
    {
        cachedExcite = u;
        strikeG = fxtools::svfGain (std::min (0.45 * sampleRate, std::max (20.0, 350.0 + 3500.0 * (double) u)), sampleRate);
        noiseG = fxtools::svfGain (std::min (0.45 * sampleRate, std::max (20.0, 1.5 * (double) pitch)), sampleRate);
    }
    const float geometry = clamp01 (knobs[2] / 10.0f);
    const float space = clamp01 (knobs[3] / 10.0f);
    if (cachedRate != sampleRate || cachedPitch != pitch || cachedGeometry != geometry || cachedSpace != space)
    {
        cachedRate = sampleRate;
        updateModes (pitch, geometry, space);
    }

    float excitation = 0.0f;
    if (u > 0.005f)
    {
        // Strike: a half-sine pulse on every sharp rise of the input level.
        const float strikeSamples = 0.015f * (float) sampleRate;
        if (level - slowFollower > 0.035f && strikeCounter <= 0)
        {
            strikeCounter = (int) (0.015 * sampleRate);
            strikeLevel = clampf (3.5f * (level - slowFollower), 0.15f, 1.2f);
        }
        float strike = 0.0f;
        if (strikeCounter > 0)
        {
            const float pulse = strikeLevel * std::sin ((1.0f - (float) strikeCounter / strikeSamples) * (float) pi);
            strike = strikeFilter.process (pulse, strikeG, 1.4144272f).low;
            --strikeCounter;
        }

        // Blow: a noisy, input-bent sawtooth through a soft bump.
        blowPhase += pitch / (float) sampleRate;
        if (blowPhase >= 1.0f)
            blowPhase -= 1.0f;
        const float z1 = (float) (random.next() >> 16) / 32768.0f;
        const float q = (0.08f * z1 + 2.0f * blowPhase - 1.0f - 0.5f * m) * (1.5f * fastFollower + 0.8f);
        const float shaped = std::exp (-1.8f * q * q) * q / (std::abs (q) + 0.18f);
        blowState += 0.15f * (shaped - blowState);

        const float z2 = (float) (random.next() >> 16) / 32768.0f;
        const float b = noiseFilter.process (z2, noiseG, 0.2857143f).band;

        excitation = u * (0.45f * std::pow (fastFollower, 0.85f) * (b - 0.25f * b * b * b)
                          + 0.75f * fastFollower * blowState + 0.85f * strike);
    }

    const float modeDrive = (1.0f - 0.35f * u) * m + 1.4f * excitation;

    float sumL = 0.0f, sumR = 0.0f;
    for (int i = 0; i < numModes; ++i)
    {
        float y = feedback1[i] * y1[i] + drive[i] * modeDrive - feedback2[i] * y2[i];
        // A mode dies once both of its last outputs are negligible. Zeroing
        // one output alone, near a zero crossing of a still-ringing mode,
        // would feed it energy and keep it circling just above the threshold.
        if (isTiny (y) && isTiny (y1[i]))
            y = y2[i] = 0.0f;
        else
            y2[i] = y1[i];
        y = clampf (y, -3.5f, 3.5f);
        y1[i] = y;

        const float h = 0.22f * (float) (i % 4);
        const float a = (0.65f + h) * y;
        const float b = (0.35f - 0.5f * h) * y;
        sumL += (i % 2) == 0 ? a : b;
        sumR += (i % 2) == 0 ? b : a;
    }

    float reverbL = 0.0f, reverbR = 0.0f;
    if (space > 0.04f)
    {
        float reads[4];
        for (int i = 0; i < 4; ++i)
            reads[i] = reverbLength[i] > 0 ? reverbLines[i].tap (reverbLength[i] - 1) : 0.0f;
        const float half = 0.5f * (reads[0] + reads[1] + reads[2] + reads[3]);
        const float input = 0.175f * (sumL + sumR);
        const float gain = 0.4f + 0.48f * space;
        for (int i = 0; i < 4; ++i)
        {
            reverbDamping[i] += 0.28f * ((reads[i] - half) - reverbDamping[i]);
            reverbLines[i].push (clampf (reverbDamping[i] * gain + input, -3.0f, 3.0f));
        }
        reverbL = reads[0] + reads[2] - 0.6f * (reads[1] + reads[3]);
        reverbR = reads[1] + reads[3] - 0.6f * (reads[0] + reads[2]);
    }

    const auto soft = [] (float o) {
        if (o > 2.5f)
            return 1.8f;
        if (o < -2.5f)
            return -1.8f;
        return o / (1.0f + 0.25f * std::abs (o));
    };
    l = mixWet (l, soft (0.75f * space * reverbL + 0.7f * sumL), w);
    r = mixWet (r, soft (0.75f * space * reverbR + 0.7f * sumR), w);
}
