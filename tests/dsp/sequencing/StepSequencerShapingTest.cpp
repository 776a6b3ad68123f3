/*
 * Measures what the running step sequencer does to a signal and to its own control values: level,
 * gates, filter, pan, pitch, smoothing and the on/off fade. Each case starts from a new SeqRig,
 * whose settings are neutral, and changes just what it studies, so no filter or glide state
 * carries over. Audio tests call tick and then process for each sample, while pitch and smoothing
 * tests call tick alone and read the sequencer's fields. The sample counts assume the rig's 44.1
 * kHz, and mostly 120 bpm, where a step at rate index 7 lasts 5512.5 samples.
 */
#include <gtest/gtest.h>

#include "dsp/sequencing/StepSequencer.h"
#include "support/AllocationCounter.h"
#include "StepSequencerRig.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using TyvDSP::TriggerMode;
using seqtest::SeqRig;

using tyvtest::toDb;

TEST (StepSequencerShapingTest, VolumeGatesAndMixShapeTheLevel)
{
    struct Case
    {
        float volDepth;
        float level;
        bool gate;
        float mix;
        double gain;
    };

    // The expected gain is 1 - mix + mix * (1 - volDepth * (1 - value)), where value is the level,
    // or 0 with the gate off. The last row gives 0.5 + 0.5 * 0.25 = 0.625, and depth 0.5 with
    // level 0.5 gives 1 - 0.5 * 0.5 = 0.75.
    const Case cases[] = {
        { 1.0f, 1.0f, true, 1.0f, 1.0 },   { 1.0f, 1.0f, false, 1.0f, 0.0 }, { 1.0f, 0.5f, true, 1.0f, 0.5 },
        { 0.5f, 0.0f, true, 1.0f, 0.5 },   { 0.5f, 0.5f, true, 1.0f, 0.75 }, { 0.0f, 0.0f, false, 1.0f, 1.0 },
        { 1.0f, 0.0f, false, 0.5f, 0.5 },  { 1.0f, 0.0f, false, 0.0f, 1.0 },  { 1.0f, 0.25f, true, 0.5f, 0.625 },
    };

    for (const auto& c : cases)
    {
        SeqRig rig;
        rig.seq.volDepth = c.volDepth;
        rig.seq.mix = c.mix;
        rig.setAllSteps (c.level, TyvDSP::stepFlat, c.gate);

        double left = 0.0, right = 0.0;
        rig.sineGains (440.0, left, right);
        EXPECT_NEAR (left, c.gain, 1.0e-3) << c.volDepth << " " << c.level << " " << c.gate << " " << c.mix;
        EXPECT_NEAR (right, c.gain, 1.0e-3);
    }
}

TEST (StepSequencerShapingTest, AGateOffSilencesItsStepInARenderedPattern)
{
    SeqRig rig;
    rig.seq.length = 4;
    const bool gates[] = { true, false, true, false };
    for (int i = 0; i < 4; ++i)
        rig.seq.gates[i] = gates[i];

    std::vector<float> l, r;
    rig.render ([] (long) { return 1.0f; }, 22050, l, r);

    for (int step = 0; step < 4; ++step)
    {
        double sum = 0.0;
        // Ten samples are left out at both ends so that the step change and the half-sample
        // boundaries stay out of the mean. Step 1, for example, is averaged from sample 5522 up to
        // 11015.
        const long start = (long) (step * 5512.5) + 10, end = (long) ((step + 1) * 5512.5) - 10;
        for (long n = start; n < end; ++n)
            sum += l[(size_t) n];
        EXPECT_NEAR (sum / (double) (end - start), gates[step] ? 1.0 : 0.0, 1.0e-6) << step;
    }
}

TEST (StepSequencerShapingTest, FilterFollowsCutoffDepthAndResonance)
{
    struct Case
    {
        const char* what;
        float cutoff;
        float depth;
        float reso;
        float level;
        double frequency;
        double minDb;
        double maxDb;
    };

    // Positive depth raises the cutoff as the level rises: five octaves above 500 Hz is 500 * 32 =
    // 16000 Hz, well over the 5 kHz sine. Negative depth works from the other end, leaving the
    // cutoff alone at level 1 and lowering it as the level falls.
    const Case cases[] = {
        { "low note passes a 500 Hz filter", 500, 0, 0, 1, 100, -0.2, 0.1 },
        { "5 kHz is blocked by it", 500, 0, 0, 1, 5000, -200, -70 },
        { "positive depth opens it five octaves on a full step", 500, 1, 0, 1, 5000, -0.6, 0.1 },
        { "positive depth on an empty step stays closed", 500, 1, 0, 0, 5000, -200, -70 },
        { "negative depth on a full step stays at the cutoff", 500, -1, 0, 1, 5000, -200, -70 },
        { "negative depth closes it on an empty step", 500, -1, 0, 0, 100, -200, -50 },
        { "resonance peaks at the cutoff", 1000, 0, 0.95f, 1, 1000, 12, 15 },
    };

    for (const auto& c : cases)
    {
        SeqRig rig;
        // With no volume depth the level steers only the filter. Otherwise a step at level 0 would
        // be silent whatever the filter did.
        rig.seq.volDepth = 0.0f;
        rig.seq.filterCutoff = c.cutoff;
        rig.seq.filterDepth = c.depth;
        rig.seq.filterReso = c.reso;
        rig.setAllSteps (c.level, TyvDSP::stepFlat, true);

        double left = 0.0, right = 0.0;
        rig.sineGains (c.frequency, left, right);
        EXPECT_GE (toDb (left), c.minDb) << c.what;
        EXPECT_LE (toDb (left), c.maxDb) << c.what;
        EXPECT_NEAR (toDb (right), toDb (left), 0.01) << c.what;
    }
}

TEST (StepSequencerShapingTest, AnOpenFilterIsBypassedExactly)
{
    struct Case
    {
        float cutoff;
        float depth;
        float reso;
        bool bypassed;
    };

    // Bypass needs all three conditions together. The second row sits at or near the limits, and
    // each row marked false breaks just one of them: cutoff below 19200, depth beyond about 0.005,
    // or resonance above 0.05.
    const Case cases[] = {
        { 19500, 0, 0, true },       { 19200, 0.004f, 0.05f, true }, { 19199, 0, 0, false },
        { 19500, 0.006f, 0, false }, { 19500, 0, 0.06f, false },
    };

    for (const auto& c : cases)
    {
        SeqRig rig;
        rig.seq.volDepth = 0.0f;
        rig.seq.filterCutoff = c.cutoff;
        rig.seq.filterDepth = c.depth;
        rig.seq.filterReso = c.reso;

        std::mt19937 noise (7);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> input (4096);
        for (auto& x : input)
            x = dist (noise);

        std::vector<float> l, r;
        rig.render ([&] (long n) { return input[(size_t) n]; }, 4096, l, r);
        // The comparison is exact, so a bypassed filter must hand back the very same floats, while
        // an active one must change at least one sample. The fixed seed gives each case the same
        // noise.
        EXPECT_EQ (l == input, c.bypassed) << c.cutoff << " " << c.depth << " " << c.reso;
    }
}

TEST (StepSequencerShapingTest, PanMovesTheMixAcrossWithConstantPower)
{
    struct Case
    {
        float depth;
        float level;
        double left;
        double right;
    };

    // The position is p = depth * (2 * level - 1), and the gains are sqrt(2) times the cosine and
    // sine of (p + 1) * 45 degrees. At p = 0.5 the angle is 67.5 degrees, which gives 0.5412 and
    // 1.3066. The squares add up to 2 throughout, and the centre leaves both sides at 1.
    const Case cases[] = {
        { 1.0f, 1.0f, 0.0, 1.4142 },   { 1.0f, 0.0f, 1.4142, 0.0 }, { 1.0f, 0.5f, 1.0, 1.0 },
        { -1.0f, 1.0f, 1.4142, 0.0 },  { 0.5f, 1.0f, 0.5412, 1.3066 }, { 0.0f, 1.0f, 1.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SeqRig rig;
        rig.seq.volDepth = 0.0f;
        rig.seq.panDepth = c.depth;
        rig.setAllSteps (c.level, TyvDSP::stepFlat, true);

        double left = 0.0, right = 0.0;
        rig.sineGains (440.0, left, right);
        EXPECT_NEAR (left, c.left, 1.0e-3) << c.depth << " " << c.level;
        EXPECT_NEAR (right, c.right, 1.0e-3) << c.depth << " " << c.level;
    }
}

TEST (StepSequencerShapingTest, PingPongAlternatesSidesStepByStep)
{
    SeqRig rig;
    rig.seq.volDepth = 0.0f;
    rig.seq.panDepth = 1.0f;
    rig.seq.length = 2;
    rig.seq.levels[0] = 0.0f;
    rig.seq.levels[1] = 1.0f;

    std::vector<float> l, r;
    rig.render ([] (long) { return 0.5f; }, 11025, l, r);
    // Sample 2000 lies in step 0, hard left, and sample 8000 in step 1, hard right. The sounding
    // side reads 0.5 * 1.4142 = 0.7071.
    EXPECT_NEAR (l[2000], 0.7071f, 1.0e-3f);
    EXPECT_NEAR (r[2000], 0.0f, 1.0e-3f);
    EXPECT_NEAR (l[8000], 0.0f, 1.0e-3f);
    EXPECT_NEAR (r[8000], 0.7071f, 1.0e-3f);
}

TEST (StepSequencerShapingTest, PitchGlidesToDepthTimesValueTimesMix)
{
    struct Case
    {
        float depth;
        float level;
        float mix;
        float semitones;
    };

    // The target is depth * level * mix, for example 12 * 1 * 0.5 = 6 semitones. A depth of 0.005
    // counts as none: passing it on would miss the final tolerance of 0.001.
    const Case cases[] = {
        { 12, 1, 1, 12 }, { 12, 1, 0.5f, 6 }, { 12, 0.5f, 1, 6 }, { -24, 1, 1, -24 }, { 0.005f, 1, 1, 0 }, { 7, 0, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SeqRig rig;
        rig.seq.pitchDepth = c.depth;
        rig.seq.mix = c.mix;
        rig.setAllSteps (c.level, TyvDSP::stepFlat, true);

        // One 6 ms time constant takes it most of the way.
        const int sixMs = (int) (0.006 * 44100);
        for (int n = 0; n < sixMs; ++n)
            rig.seq.tick (120.0, 0.0, false);
        EXPECT_NEAR (rig.seq.pitchOffset, c.semitones * (1.0f - std::exp (-1.0f)), 0.02f + 0.01f * std::abs (c.semitones));

        // Another 100 ms is over sixteen time constants, so even the 24 semitone glide has far
        // less than 0.001 left to go.
        for (int n = 0; n < 4410; ++n)
            rig.seq.tick (120.0, 0.0, false);
        EXPECT_NEAR (rig.seq.pitchOffset, c.semitones, 1.0e-3f) << c.depth << " " << c.level << " " << c.mix;
    }
}

TEST (StepSequencerShapingTest, SmoothingGlidesBetweenSteps)
{
    struct Case
    {
        float smooth;
        double tauMs;
    };

    // 0.5 ms to 35.5 ms across the knob; below 0.005 no smoothing at all.
    const Case cases[] = { { 0.0f, 0.0 }, { 0.004f, 0.0 }, { 0.1f, 4.0 }, { 0.5f, 18.0 }, { 1.0f, 35.465 } };

    for (const auto& c : cases)
    {
        SeqRig rig;
        rig.seq.smooth = c.smooth;
        rig.seq.length = 2;
        rig.seq.rateIndex = 0; // two-second steps: the empty one settles fully
        rig.seq.gates[0] = false;

        // A step lasts 88200 samples here, so this stops ten short of its end. The value has to be
        // close to 0 by then, because any remainder would shorten the rise timed below.
        for (int n = 0; n < 88190; ++n)
            rig.seq.tick (120.0, 0.0, false);
        ASSERT_EQ ((int) rig.seq.activeStep, 0);
        ASSERT_LT (rig.seq.currentValue, 0.01f);

        while (rig.seq.activeStep == 0)
            rig.seq.tick (120.0, 0.0, false);

        // Counting starts at 1 because the tick that entered step 1 has already moved the value.
        // Rising from 0 to 1 passes 1 - 1/e after one time constant: 4 ms takes about 176 samples.
        // The limit of 10000 ends the loop if the value never gets there.
        long samples = 1;
        while (rig.seq.currentValue < 1.0f - std::exp (-1.0f) && samples < 10000)
        {
            rig.seq.tick (120.0, 0.0, false);
            ++samples;
        }
        EXPECT_NEAR ((double) samples, std::max (1.0, c.tauMs * 44.1), 2.0) << c.smooth;
    }
}

TEST (StepSequencerShapingTest, SwitchingOnAndOffFades)
{
    SeqRig rig;
    rig.setAllSteps (0.0f, TyvDSP::stepFlat, false);
    rig.seq.on = false;
    // Resets again after switching off, so that rendering starts from a settled off state. With
    // every step silent, the output then shows the fade directly: 1 is untouched input, 0 is the
    // full effect.
    rig.seq.reset();

    std::vector<float> l, r;
    rig.render ([] (long) { return 1.0f; }, 100, l, r);
    EXPECT_EQ (l[99], 1.0f); // off: untouched

    rig.seq.on = true;
    rig.render ([] (long) { return 1.0f; }, 5000, l, r);
    const int fifteenMs = (int) (0.015 * 44100);
    EXPECT_NEAR (l[(size_t) fifteenMs - 1], std::exp (-1.0f), 0.01f);
    EXPECT_NEAR (l[4999], 0.0f, 0.001f);

    rig.seq.on = false;
    rig.render ([] (long) { return 1.0f; }, 44100, l, r);
    EXPECT_NEAR (l[(size_t) fifteenMs - 1], 1.0f - std::exp (-1.0f), 0.01f);
    // Exact equality is meant: after a second the fade must have landed on 1, not merely come near
    // it, and the step value must be back at its resting 1 too.
    EXPECT_EQ (l.back(), 1.0f);
    EXPECT_EQ (rig.seq.currentValue, 1.0f);
}

TEST (StepSequencerShapingTest, BadValuesKeepTheOutputFinite)
{
    SeqRig rig;
    rig.seq.filterCutoff = 800.0f;
    rig.seq.filterReso = 0.95f;
    rig.seq.filterDepth = 1.0f;
    rig.seq.panDepth = 1.0f;
    rig.seq.pitchDepth = 12.0f;
    rig.seq.smooth = 0.3f;
    rig.seq.levels[0] = std::numeric_limits<float>::quiet_NaN();
    rig.seq.levels[1] = std::numeric_limits<float>::infinity();
    rig.seq.shapes[2] = 1234;
    rig.seq.swing = 40.0f;

    std::vector<float> l, r;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Feeds a single NaN sample on top of the bad settings and an infinite tempo. Only sample 500
    // itself may come out non-finite, so the NaN must not stay in the filter's memory and spread
    // to later samples.
    rig.render ([=] (long n) { return n == 500 ? nan : 0.5f; }, 30000, l, r,
                std::numeric_limits<double>::infinity());

    for (size_t n = 0; n < l.size(); ++n)
    {
        ASSERT_TRUE (std::isfinite (l[n]) || n == 500) << n;
        ASSERT_TRUE (std::isfinite (r[n]) || n == 500) << n;
    }
    EXPECT_TRUE (std::isfinite (rig.seq.pitchOffset));
    // Finite output could still be stuck at zero, hence the lower bound. Both channels are added
    // because the pan may have moved the signal to one side.
    EXPECT_GT (std::abs (l.back()) + std::abs (r.back()), 0.01f); // the filter recovered
}

TEST (StepSequencerShapingTest, RunningDoesNotAllocate)
{
    SeqRig rig;
    rig.seq.filterCutoff = 600.0f;
    rig.seq.filterDepth = 0.8f;
    rig.seq.filterReso = 0.5f;
    rig.seq.panDepth = 0.7f;
    rig.seq.pitchDepth = 5.0f;
    rig.seq.smooth = 0.2f;
    for (int i = 0; i < 16; ++i)
        rig.seq.levels[i] = (float) i / 15.0f;

    // Counting begins after the setup, and the loop calls tick and process itself because the
    // rig's render resizes vectors. Filter, pan, pitch and smoothing are all active, so their code
    // runs while allocations are counted.
    tyvtest::AllocationCounter allocations;
    for (int n = 0; n < 44100; ++n)
    {
        // The third argument flips every 10000 samples, starting with true, so the run covers both
        // values and the changes between them.
        rig.seq.tick (128.0, n / 20000.0, (n / 10000) % 2 == 0);
        float l = 0.3f, r = -0.3f;
        rig.seq.process (l, r);
    }
    EXPECT_EQ (allocations.count(), 0u);
}
