#pragma once

#include "dsp/core/OnePoleSmoother.h"

#include <cmath>
#include <limits>

// TOTAL_VOLUME knob to linear gain: unity at 5, +2.4 dB per unit above,
// a cubic fade below, silent at 0.05 and less (and for NaN).
inline float totalVolumeToGain (float knob) noexcept
{
    if (! (knob > 0.05f)) // also a knob that is not a number
        return 0.0f;
    if (knob >= 5.0f)
        return std::pow (10.0f, (knob - 5.0f) * 2.4f / 20.0f);
    const float x = knob / 5.0f;
    return x * x * x;
}

// Second-order output high-pass: coefficients and per-channel state.
//
// Coefficients and states are kept in double: at 5 Hz the poles sit so close
// to z = 1 that single precision leaves DC only about 50 dB down at 48 kHz,
// and at 192 kHz rounds a pole onto z = 1, so DC is barely removed at all.
struct OutputHighPass
{
    double b0 = 1.0, b1 = -2.0, b2 = 1.0, a1 = 0.0, a2 = 0.0;
    double z1[2] {}, z2[2] {};

    // 5 Hz Butterworth high-pass.
    void prepare (double sampleRate) noexcept
    {
        // A rate the host never should give still yields a stable filter.
        const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
        const double w = 2.0 * 3.14159265358979323846 * 5.0 / rate;
        const double c = std::cos (w);
        const double alpha = std::sin (w) / std::sqrt (2.0);
        const double k = 1.0 + alpha;
        b0 = b2 = (1.0 + c) / (2.0 * k);
        b1 = -(1.0 + c) / k;
        a1 = -2.0 * c / k;
        a2 = (1.0 - alpha) / k;
        clear();
    }

    void clear() noexcept
    {
        for (int c = 0; c < 2; ++c)
            z1[c] = z2[c] = 0.0;
    }

    // One sample of channel 0 or 1; a state that is no longer finite clears
    // that channel.
    float process (float input, int channel) noexcept
    {
        double& s1 = z1[channel];
        double& s2 = z2[channel];
        const double x = input;
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        if (! std::isfinite (s1) || ! std::isfinite (s2))
            s1 = s2 = 0.0;
        return (float) y;
    }
};

// log(cosh(x)) without overflow for large |x|.
double logCoshAntiderivative (double x) noexcept;

// The console saturator's anti-aliased value of a step its direct branch
// does not take: the antiderivative's difference quotient between the
// previous driven sample and u. lastLogCosh holds the previous sample's log
// cosh where it computed one (otherwise NaN) and afterwards u's, or NaN for
// a u out of range. A quotient out of range gives the sign of u.
float consoleAntiderivativeStep (float u, float previous, double& lastLogCosh) noexcept;

// Memory of one console channel.
struct ConsoleChannelState
{
    float preX = 0.0f;       // previous input
    float preY = 0.0f;       // previous pre-emphasis output
    float tanhSmooth = 0.0f; // smoothed tanh branch
    float level = 0.0f;      // level follower
    float lastDriven = 0.0f; // previous driven sample, for the anti-aliasing
    float postX = 0.0f;      // previous anti-aliased value
    float postY = 0.0f;      // previous de-emphasis output
    float output = 0.0f;     // slew-limited output

    // logCoshAntiderivative (lastDriven) when the last sample computed it,
    // otherwise not a number; the next sample then needs no second log.
    double lastLogCosh = std::numeric_limits<double>::quiet_NaN();
};

// Console-style saturation of the master output: a 3.5 dB low shelf lifts
// the lows into a level-dependent, anti-aliased tanh stage, and its exact
// inverse restores them afterwards; the result is slew limited.
struct ConsoleSaturator
{
    double sampleRate = 44100.0;
    float mix = 1.0f; // how much of the saturated signal replaces the dry one
    float preB0 = 1.0f, preB1 = 0.0f, preA1 = 0.0f;   // pre-emphasis shelf
    float postB0 = 1.0f, postB1 = 0.0f, postA1 = 0.0f; // its inverse
    float tanhCoefficient = 0.15f;
    float levelCoefficient = 0.001f;
    float mixCoefficient = 0.001f;
    float slewLimit = 0.4f; // largest output change per sample
    ConsoleChannelState left, right;

    // Rate 44100 when not above 1000. Clears both channels; mix back to 1.
    void prepare (double rate) noexcept;

    // Both channel states cleared and the mix back to 1.
    void reset() noexcept;

    // One channel's saturated sample; 0 for a non-finite input, which leaves
    // the state untouched.
    float processSample (float x, ConsoleChannelState& state) const noexcept;

    // Both channels' saturated samples, each exactly what processSample
    // gives for it; their tanh evaluations share one lane-wide call.
    void processPair (float& leftSample, float& rightSample) noexcept;

    // Two samples of both channels in place (index 0, then 1): exactly what
    // processPair gives on each in turn, with the four tanh evaluations of
    // each step in one lane-wide call.
    void processTwoPairs (float* leftSamples, float* rightSamples) noexcept;
};

// The last per-sample stage of the output, in place: smoothed gain, console
// saturation blended by its gliding mix, the 5 Hz high-pass, and a guard that
// writes 0 for non-finite samples and clamps the rest to +-2. With no right
// channel (mono) the left signal feeds both sides and only left is written.
void processMasterStage (float* left, float* right, int numSamples, bool consoleOn,
                         OnePoleSmoother& gain, ConsoleSaturator& console,
                         OutputHighPass& highPass) noexcept;
