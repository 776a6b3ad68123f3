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
// per rack pass (knob values change only between blocks), run once per slot
// and pass over the pass's frames. run hands the module its frames in runs
// over which no knob steps: a still slot runs a whole pass at once, a glide
// a few frames between its steps, and only a frame with a step or a fade
// costs the smoother anything.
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
            switchPending = fadingIn = fading = false;
            wetGain = 1.0f;
            period = framesToEvent = never;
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

    // Frames of the slot in place: `process (left, right, count, knobValues)`
    // runs its module over `count` frames on knob values that hold for all
    // of them. While a switch-like knob changes the result dips towards what
    // went in; a switch fades by a step every frame, so a fade runs its
    // module a frame at a time.
    template <typename ProcessRun>
    void run (float* left, float* right, int numFrames, ProcessRun&& process) noexcept
    {
        for (int done = 0; done < numFrames;)
        {
            int count;
            if (framesToEvent > 1)
            {
                count = std::min (numFrames - done, framesToEvent - 1);
                framesToEvent -= count;
            }
            else
            {
                --framesToEvent;
                step();
                if (fading)
                {
                    follow (left + done, right + done, 1, process);
                    ++done;
                    continue;
                }
                // The step's frame and the quiet ones after it share its values.
                count = std::min (numFrames - done, framesToEvent);
                framesToEvent -= count - 1;
            }
            process (left + done, right + done, count, (const float*) values);
            done += count;
        }
    }

    // The same for a second chain that plays beside the one that moves the
    // knobs (a bank a crossfade lets go of): it only reads them.
    template <typename ProcessRun>
    void follow (float* left, float* right, int numFrames, ProcessRun&& process) const noexcept
    {
        if (! fading)
        {
            process (left, right, numFrames, (const float*) values);
            return;
        }
        for (int i = 0; i < numFrames; ++i)
        {
            const float dryLeft = left[i], dryRight = right[i];
            process (left + i, right + i, 1, (const float*) values);
            left[i] = dryLeft + wetGain * (left[i] - dryLeft);
            right[i] = dryRight + wetGain * (right[i] - dryRight);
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
        period = framesToEvent = never;
    }

    // Between events nothing is touched but a countdown, taken down a run
    // at a time. Takes the frames since the last event off every glide, so that a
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
    // switch fades. With nothing to do the countdown is so long that it never
    // runs out in practice (at 8x it would take hours, and then only finds
    // nothing to do again).
    void schedule() noexcept
    {
        int next = never;
        for (int k = 0; k < numKnobs; ++k)
            if (stepsLeft[k] > 0)
                next = std::min (next, framesToStep[k]);
        fading = switchPending || fadingIn;
        if (fading)
            next = 1;
        period = framesToEvent = std::max (1, next);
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
    static constexpr int never = std::numeric_limits<int>::max();
    int period = never;            // frames from the last event to the next
    int framesToEvent = never;
    int hop = 1, rampSteps = 1;
    float wetGain = 1.0f, fadeStep = 1.0f;
    unsigned switchMask = 0;
    int currentType = -1;
    double currentRate = 0.0;
    bool switchPending = false, fadingIn = false, snapPending = true;
    bool fading = false; // the slot's output dips: switchPending or fadingIn
};
