#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Knob changes reach a rack module over a few milliseconds rather than at
// once, so that a turned or automated knob never steps the signal.
//
// A continuous knob glides in a straight line to its new value over
// rampSeconds, in steps no larger than maxStep, and no more often than at the
// 44.1 kHz pace (every `hop` frames). A module re-derives its knob-cached
// values at every step, so a jump costs at most one re-derivation per 44.1 kHz
// sample for the length of the glide, at 8x as at 1x, and a knob a host
// automates in small moves costs a step or two per block. A switch-like knob
// (a mode, an algorithm, a chord) has nothing in between to glide through: its
// slot fades towards the signal it receives over switchFadeSeconds, the new
// value takes over at the bottom of that dip and the slot fades back in.
//
// One per rack slot; the audio thread is its only user. retarget runs once
// per rack pass (knob values change only between blocks), advance and blend
// once per frame of a running slot, and cost a test and a branch while
// nothing moves.
class FxKnobSmoother
{
public:
    static constexpr int numKnobs = 5;
    static constexpr double rampSeconds = 0.005;
    static constexpr double switchFadeSeconds = 0.003;
    static constexpr float maxStep = 0.02f; // in knob units, of 0..10

    // Takes the slot's knob values, its module type, the knobs of that type
    // that act as switches (bit k for knob k) and the rack rate. A new type,
    // a new rate or a pending snap takes every value at once.
    void retarget (const float* knobs, int type, unsigned switchKnobs, double rate) noexcept
    {
        if (type != currentType || rate != currentRate || snapPending)
        {
            configure (rate);
            currentType = type;
            switchMask = switchKnobs;
            snapPending = false;
            for (int k = 0; k < numKnobs; ++k)
            {
                values[k] = targets[k] = knobs[k];
                stepsLeft[k] = 0;
            }
            switchPending = fadingIn = false;
            wetGain = 1.0f;
            busy = false;
            return;
        }

        bool moved = false;
        for (int k = 0; k < numKnobs; ++k)
        {
            const float target = knobs[k];
            if (std::memcmp (&target, &targets[k], sizeof (float)) == 0)
                continue;
            if (! moved)
                catchUp();
            moved = true;
            targets[k] = target;

            if ((switchMask & (1u << k)) != 0)
            {
                switchPending = true; // a fade already rising turns back down
                continue;
            }
            if (! std::isfinite (target) || ! std::isfinite (values[k]))
            {
                values[k] = target;
                stepsLeft[k] = 0;
                continue;
            }
            const float distance = target - values[k];
            const int steps = std::min (rampSteps, std::max (1, (int) std::ceil (std::abs (distance) / maxStep)));
            increments[k] = distance / (float) steps;
            stepsLeft[k] = steps;
            stepFrames[k] = (rampSteps / steps) * hop;
            framesToStep[k] = stepFrames[k];
        }
        if (moved)
            schedule();
    }

    // The next retarget takes every value at once: for a cleared slot, or a
    // rack switched back on.
    void snapNext() noexcept { snapPending = true; }

    // Before the slot's module runs, once per frame: its knob values now.
    const float* advance() noexcept
    {
        if (busy && --framesToEvent <= 0)
            step();
        return values;
    }

    // The knob values as they stand, for a second chain that plays beside
    // the one that moves them.
    const float* current() const noexcept { return values; }

    // After the module ran: while a switch-like knob changes, the slot's
    // output dips towards what went into it.
    void blend (float dryLeft, float dryRight, float& left, float& right) const noexcept
    {
        if (wetGain < 1.0f)
        {
            left = dryLeft + wetGain * (left - dryLeft);
            right = dryRight + wetGain * (right - dryRight);
        }
    }

private:
    void configure (double rate) noexcept
    {
        currentRate = rate;
        const double r = rate > 0.0 ? rate : 44100.0;
        hop = (int) std::fmax (1.0, std::round (r / 44100.0));
        rampSteps = (int) std::fmax (1.0, std::round (rampSeconds * r / hop));
        fadeStep = (float) (1.0 / std::fmax (1.0, switchFadeSeconds * r));
        period = framesToEvent = 1;
    }

    // Between events nothing is touched but a countdown: knob steps come
    // only every few frames, and a frame that has none costs a decrement.
    // Takes the frames since the last event off every glide, so that a
    // retarget between events starts from where the glides stand.
    void catchUp() noexcept
    {
        const int done = period - framesToEvent;
        for (int k = 0; k < numKnobs; ++k)
            if (stepsLeft[k] > 0)
                framesToStep[k] -= done;
        period = framesToEvent;
    }

    // Sets the countdown to the next knob step, or to the next frame while a
    // switch fades.
    void schedule() noexcept
    {
        int next = std::numeric_limits<int>::max();
        for (int k = 0; k < numKnobs; ++k)
            if (stepsLeft[k] > 0)
                next = std::min (next, framesToStep[k]);
        if (switchPending || fadingIn)
            next = 1;
        busy = next != std::numeric_limits<int>::max();
        period = framesToEvent = busy ? std::max (1, next) : 1;
    }

    void step() noexcept
    {
        for (int k = 0; k < numKnobs; ++k)
        {
            if (stepsLeft[k] <= 0)
                continue;
            framesToStep[k] -= period;
            if (framesToStep[k] <= 0)
            {
                framesToStep[k] += stepFrames[k];
                values[k] = --stepsLeft[k] == 0 ? targets[k] : values[k] + increments[k];
            }
        }

        if (switchPending)
        {
            wetGain -= fadeStep;
            if (wetGain <= 0.0f)
            {
                wetGain = 0.0f;
                for (int k = 0; k < numKnobs; ++k)
                    if ((switchMask & (1u << k)) != 0)
                        values[k] = targets[k];
                switchPending = false;
                fadingIn = true;
            }
        }
        else if (fadingIn)
        {
            wetGain += fadeStep;
            if (wetGain >= 1.0f)
            {
                wetGain = 1.0f;
                fadingIn = false;
            }
        }

        schedule();
    }

    float values[numKnobs] { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f };
    float targets[numKnobs] { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f };
    float increments[numKnobs] {};
    int stepsLeft[numKnobs] {};
    int stepFrames[numKnobs] {};   // frames between a glide's steps
    int framesToStep[numKnobs] {}; // counted from the last event
    int period = 1;                // frames from the last event to the next
    int framesToEvent = 1;
    int hop = 1, rampSteps = 1;
    float wetGain = 1.0f, fadeStep = 1.0f;
    unsigned switchMask = 0;
    int currentType = -1;
    double currentRate = 0.0;
    bool switchPending = false, fadingIn = false, busy = false, snapPending = true;
};
