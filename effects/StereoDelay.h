#pragma once

#include "effects/FxDelayBuffer.h"

// Stereo echo with a fixed wow-and-flutter modulation of its read positions,
// optional ping-pong feedback, and a damped, low-cut and softly saturated
// feedback path. The wet signal is the unfiltered read; the filters shape
// only the repeats. Fades in and out with its mix over 20 ms; once the mix
// has faded out the lines are emptied, so a later fade-in starts silent.
//
// prepare() allocates; reset() and process() never do. Emptying a line costs
// the same at any rate: its buffer forgets what was written.
struct StereoDelay
{
    double sampleRate = 44100.0;
    FxDelayBuffer lineL, lineR;
    float delaySamples = 0.35f * 44100.0f; // smoothed delay
    float time = 0.35f;                    // seconds
    float feedback = 0.35f;
    float mix = 0.0f;
    float smoothedMix = 0.0f;
    bool pingPong = true;
    bool cleared = false;

    // Filter and smoothing coefficients, computed by the settings refresh
    // (defaults: damping 0.3 at 44100 Hz).
    float dampCoeff = 0.411401f;      // one-pole low-pass on the repeats
    float lowCutCoeff = 0.0169518f;   // 120 Hz one-pole, subtracted
    float mixSmoothCoeff = 0.00113314f; // 20 ms

    double wowPhase = 0.0, flutterPhase = 0.0;
    float dampStateL = 0.0f, dampStateR = 0.0f;
    float lowCutStateL = 0.0f, lowCutStateR = 0.0f;
    float lastDampL = 0.0f, lastDampR = 0.0f;

    void prepare (double rate);
    void reset() noexcept;

    // One stereo sample, in place.
    void process (float& left, float& right) noexcept;

    // Faded out, its lines emptied, and its mix still off: process() would
    // leave every sample and all of its state as they are, so an owner may
    // skip it.
    bool resting() const noexcept { return cleared && smoothedMix == 0.0f && mix < 0.001f; }

    // Cubic read `delay` samples back from the next write, so a delay of 1
    // reads the sample written last; 0 for an empty line or a delay outside it.
    float readTap (const FxDelayBuffer& line, float delay) const noexcept;

private:
    void clearLine (FxDelayBuffer& line, float& dampState, float& lowCutState, float& lastDamp) noexcept;
    void clearLines() noexcept;
};
