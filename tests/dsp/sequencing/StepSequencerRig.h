#pragma once

#include "dsp/sequencing/StepSequencer.h"
#include "support/SignalMeasure.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// A step sequencer set up for measuring, shared by the sequencer tests.
namespace seqtest
{
inline constexpr double twoPi = 6.283185307179586;

// A running sequencer with neutral modulation: every step on at level 1,
// flat, no smoothing, no filter, pan or pitch, full volume depth and mix.
struct SeqRig
{
    explicit SeqRig (double rate = 44100.0)
    {
        seq.prepare (rate);
        seq.on = true;
        seq.triggerMode = TyvDSP::TriggerMode::freeRun;
        seq.smooth = 0.0f;
        seq.filterCutoff = 19500.0f;
        seq.filterReso = 0.0f;
        seq.filterDepth = 0.0f;
        seq.volDepth = 1.0f;
        seq.panDepth = 0.0f;
        seq.pitchDepth = 0.0f;
        seq.mix = 1.0f;
        seq.length = 16;
        seq.rateIndex = 7;
        setAllSteps (1.0f, TyvDSP::stepFlat, true);
        seq.reset();
    }

    void setAllSteps (float level, int shape, bool gate)
    {
        for (int i = 0; i < StepSequencer::maxSteps; ++i)
        {
            seq.levels[i] = level;
            seq.shapes[i] = shape;
            seq.gates[i] = gate;
        }
    }

    // Ticks and processes a stereo signal; returns the output.
    void render (const std::function<float (long)>& input, long samples, std::vector<float>& left,
                 std::vector<float>& right, double bpm = 120.0)
    {
        left.resize ((size_t) samples);
        right.resize ((size_t) samples);
        for (long n = 0; n < samples; ++n)
        {
            seq.tick (bpm, 0.0, false);
            float l = input (n), r = input (n);
            seq.process (l, r);
            left[(size_t) n] = l;
            right[(size_t) n] = r;
        }
    }

    // Output level over input level of a sine, measured after the filters settle.
    void sineGains (double frequency, double& leftGain, double& rightGain)
    {
        const double rate = seq.sampleRate;
        auto sine = [=] (long n) { return (float) std::sin (twoPi * frequency * (double) n / rate); };
        std::vector<float> l, r;
        const long settle = (long) (0.2 * rate), measure = (long) (0.2 * rate);
        render (sine, settle + measure, l, r);

        std::vector<float> in ((size_t) (settle + measure));
        for (long n = 0; n < settle + measure; ++n)
            in[(size_t) n] = sine (n);
        const double inLevel = tyvtest::rms (in, (size_t) settle);
        leftGain = tyvtest::rms (l, (size_t) settle) / inLevel;
        rightGain = tyvtest::rms (r, (size_t) settle) / inLevel;
    }

    StepSequencer seq;
};
} // namespace seqtest
