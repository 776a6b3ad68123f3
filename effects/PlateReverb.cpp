/*
 * Computes the reverb one stereo sample at a time and sizes its delay lines. prepare() must run
 * first: it sets the line lengths, tap offsets and coefficients from the sample rate, then calls
 * reset(). Each process() call smooths the mix, band-limits and diffuses the input, feeds both
 * tank halves from each other's delay outputs, and blends the taps with the dry signal. The line
 * positions, filter memories and sweep phases carry over between calls. The run kernel steps this
 * same state in lanes and falls back to process(), so a change to the arithmetic here has to be
 * matched there.
 */
#include "effects/PlateReverb.h"

#include "dsp/core/CubicRead.h"
#include "dsp/core/FastMath.h"
#include "effects/modules/ModuleDsp.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 2.0 * 3.14159265358979323846;

// Allpass diffuser: d is the oldest sample of the line.
float diffuse (PlateReverb::Line& line, float v, float g) noexcept
{
    // Must be read before write(), which overwrites this slot and moves on; the delay is therefore
    // the line's full length.
    const float d = line.atPosition();
    const float w = v - g * d;
    line.write (w);
    return g * w + d;
}

int scaledLength (double referenceLength, double scale, int minimum) noexcept
{
    // Truncates, then applies the floor: 142 at 44100 Hz is 142 * 1.4818 = 210.4, giving 210.
    const int n = (int) (referenceLength * scale);
    return n < minimum + 1 ? minimum : n;
}
} // namespace

//==============================================================================
void PlateReverb::Line::resize (int length)
{
    data.assign ((size_t) std::max (0, length), 0.0f);
    position = 0;
}

void PlateReverb::Line::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    position = 0;
}

float PlateReverb::Line::atPosition() noexcept
{
    if (position < 0 || position >= size())
        position = 0;
    return data.empty() ? 0.0f : data[(size_t) position];
}

float PlateReverb::Line::back (int k) const noexcept
{
    const int n = size();
    if (n <= 0)
        return 0.0f;
    // Every tap lies inside its line and the position always does: one
    // step back over the start wraps it.
    if (k >= 0 && k < n && position >= 0 && position < n)
    {
        // With n = 10, position 2 and k = 5 the index is -3, which wraps to 7.
        const int index = position - k;
        return data[(size_t) (index < 0 ? index + n : index)];
    }
    // Offsets outside the line are reduced modulo its length; % keeps the sign, so a negative
    // index still needs n added.
    int index = (position - k % n) % n;
    if (index < 0)
        index += n;
    return data[(size_t) index];
}

void PlateReverb::Line::write (float value) noexcept
{
    if (data.empty())
        return;
    if (position < 0 || position >= size())
        position = 0;
    data[(size_t) position] = value;
    if (++position >= size())
        position = 0;
}

//==============================================================================
void PlateReverb::prepare (double rate)
{
    // A zero, negative or NaN rate fails the comparison and becomes 44100.
    sampleRate = rate > 0.0 ? rate : 44100.0;
    const double x = sampleRate / referenceRate;

    inputL1.resize (scaledLength (142.0, x, 8));
    inputL2.resize (scaledLength (107.0, x, 8));
    inputR1.resize (scaledLength (379.0, x, 8));
    inputR2.resize (scaledLength (277.0, x, 8));

    modDelayA.resize (scaledLength (736.0, x, 16));
    allpassA.resize (scaledLength (4453.0, x, 16));
    delayA.resize (scaledLength (3720.0, x, 16));
    modDelayB.resize (scaledLength (972.0, x, 16));
    allpassB.resize (scaledLength (4217.0, x, 16));
    delayB.resize (scaledLength (3163.0, x, 16));

    // The sweep spans centre plus or minus depth, at the reference rate 648 to 696 in a line of
    // 736, which leaves room for the cubic read's neighbours.
    modCentreA = (float) (672.0 * x);
    modCentreB = (float) (908.0 * x);
    depth = (float) (24.0 * x);

    const double taps[8] = { 266.0, 2974.0, 1913.0, 1996.0, 353.0, 3627.0, 1228.0, 2673.0 };
    for (int i = 0; i < 8; ++i)
        tapOffsets[i] = (int) (taps[i] * x);

    mixSmoothCoeff = TyvFx::timeCoefficient (0.02, sampleRate);
    // One-pole low-pass coefficient for 10.5 kHz, about 0.776 at 44100 Hz.
    bandwidthCoeff = (float) (1.0 - std::exp (-twoPi * 10500.0 / sampleRate));
    reset();
}

// Keeps the allocated storage, the settings and smoothedMix, so process() can call it mid-stream
// without a jump in the dry gain.
void PlateReverb::reset() noexcept
{
    for (auto* line : { &inputL1, &inputL2, &inputR1, &inputR2, &modDelayA, &allpassA, &delayA,
                        &modDelayB, &allpassB, &delayB })
        line->clear();
    dampStateA = dampStateB = 0.0f;
    inputStateL = inputStateR = 0.0f;
    lfoPhaseA = lfoPhaseB = 0.0;
}

float PlateReverb::readModulated (const std::vector<float>& line, int writePosition, int lineSize, float delaySamples) const noexcept
{
    if (line.empty() || lineSize <= 0 || lineSize > (int) line.size())
        return 0.0f;
    const float r = catmullRomRead (line.data(), lineSize, writePosition, (double) delaySamples);
    return std::isfinite (r) ? r : 0.0f;
}

void PlateReverb::process (float& left, float& right) noexcept
{
    // Before prepare() the lines are empty and the input passes through unchanged.
    if (inputL1.data.empty())
        return;

    smoothedMix += (mix - smoothedMix) * mixSmoothCoeff;
    // Both values must be small: a mix just set to 0 still fades out, and one just raised starts
    // at once.
    if (mix < 0.0005f && smoothedMix < 0.0005f)
    {
        smoothedMix = 0.0f;
        return;
    }

    // A non-finite input sample is kept out of the tank; the dry path still
    // carries it to the output stage, which removes it.
    inputStateL += ((std::isfinite (left) ? left : 0.0f) - inputStateL) * bandwidthCoeff;
    inputStateR += ((std::isfinite (right) ? right : 0.0f) - inputStateR) * bandwidthCoeff;

    lfoPhaseA += 0.72 / sampleRate;
    if (lfoPhaseA >= 1.0)
        lfoPhaseA -= 1.0;
    lfoPhaseB += 0.95 / sampleRate;
    if (lfoPhaseB >= 1.0)
        lfoPhaseB -= 1.0;
    const float sA = (float) fastmath::sinTwoPi (lfoPhaseA);
    const float cB = (float) fastmath::sinTwoPi (lfoPhaseB + 0.25); // the cosine

    const float a = diffuse (inputL2, diffuse (inputL1, inputStateL, 0.75f), 0.625f);
    const float b = diffuse (inputR2, diffuse (inputR1, inputStateR, 0.75f), 0.625f);

    // Both delay outputs are read before either half writes, so the cross-feed doesn't depend on
    // which half runs first.
    const float t = delayB.back (delayB.size() - 1);
    const float o = delayA.back (delayA.size() - 1);

    // Half A.
    const float rA = readModulated (modDelayA.data, modDelayA.position, modDelayA.size(), sA * depth + modCentreA);
    // With feedB this rotates (o, t) by 45 degrees, preserving energy before size scales it: t =
    // 1, o = 0 gives 0.707 to each half.
    const float feedA = 0.70710677f * size * (t - o) + a;
    modDelayA.write (feedA);
    dampStateA += (rA - dampStateA) * damping;
    const float dA = allpassA.atPosition();
    const float wA = dA * 0.7f + dampStateA * size;
    allpassA.write (wA);
    const float kA = dA - 0.7f * wA;
    delayA.write (kA);

    // Half B.
    const float rB = readModulated (modDelayB.data, modDelayB.position, modDelayB.size(), cB * depth + modCentreB);
    const float feedB = 0.70710677f * size * (o + t) + b;
    modDelayB.write (feedB);
    dampStateB += (rB - dampStateB) * damping;
    const float dB = allpassB.atPosition();
    const float wB = dB * 0.7f + dampStateB * size;
    allpassB.write (wB);
    const float kB = dB - 0.7f * wB;
    delayB.write (kB);

    // Whatever went into the tank this sample circulates for ever: a value
    // that is not finite empties the reverb instead of latching it.
    const float guard = feedA + feedB + wA + wB + kA + kB + inputStateL + inputStateR;
    // One test covers every term, since an infinity or NaN in any of them leaves the sum
    // non-finite.
    if (! std::isfinite (guard))
    {
        reset();
        left *= 1.0f - 0.35f * smoothedMix;
        right *= 1.0f - 0.35f * smoothedMix;
        return;
    }

    // The taps are read after this sample's writes, so an offset of 1 would be the value just
    // written.
    const float outL = (allpassA.back (tapOffsets[1]) + modDelayA.back (tapOffsets[0])
                        - delayA.back (tapOffsets[2]) + modDelayB.back (tapOffsets[3])) * 0.4f;
    const float outR = (allpassB.back (tapOffsets[5]) + modDelayB.back (tapOffsets[4])
                        - delayB.back (tapOffsets[6]) + modDelayA.back (tapOffsets[7])) * 0.4f;

    // At full mix the wet gain is 1.25 and the dry gain 0.65; at half mix they are 0.625 and
    // 0.825.
    left = outL * 1.25f * smoothedMix + (1.0f - 0.35f * smoothedMix) * left;
    right = outR * 1.25f * smoothedMix + (1.0f - 0.35f * smoothedMix) * right;
}
