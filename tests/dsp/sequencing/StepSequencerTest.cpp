/*
 * Drives the step sequencer sample by sample and compares its step, value and output with numbers
 * worked out by hand. In each sample tick() takes the tempo, the host position and a host-running
 * flag and moves the shared state (phase, activeStep, currentValue, gain), then process() applies
 * that state to a stereo pair, so tick() has to come first. The early tests set the sequencer's
 * fields directly, a middle group goes through the whole processor to check set-up and parameter
 * conversion, and the last, parameterised test plays two equal sequencers to show that calls
 * skipped at rest leave no trace.
 */
#include <gtest/gtest.h>

#include "dsp/sequencing/StepSequencer.h"
#include "support/ProcessorFixture.h"
#include "StepSequencerRig.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using TyvDSP::TriggerMode;
using seqtest::SeqRig;

// Entries are step lengths in quarter-note beats, so 0.25 is a sixteenth and 1/3 an eighth
// triplet.
TEST (StepSequencerTest, RateBeatsFollowTheRateList)
{
    const double expected[] = { 4.0, 2.0, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.75, 0.25, 1.0 / 6.0, 0.375, 0.125, 0.0625 };
    StepSequencer seq;
    for (int i = 0; i < 12; ++i)
    {
        seq.rateIndex = i;
        EXPECT_DOUBLE_EQ (seq.rateBeats(), expected[i]) << i;
    }
    // The index just below the list, the one just past it and a far one all give a sixteenth.
    for (int bad : { -1, 12, 1000 })
    {
        seq.rateIndex = bad;
        EXPECT_DOUBLE_EQ (seq.rateBeats(), 0.25) << bad;
    }
}

TEST (StepSequencerTest, FreeRunningStepsChangeOnTheBeatGrid)
{
    struct Case
    {
        const char* what;
        double rate;
        double bpm;
        int rateIndex;
        int length;
        // Expected step length: 60 / bpm * beats * rate. For the first row that is 60 / 120 * 0.25
        // * 44100 = 5512.5, a half sample that makes steps alternate between 5512 and 5513
        // samples. Fallback rows use the substituted tempo or rate here, not the one passed in.
        double stepSamples;
    };

    const Case cases[] = {
        { "2 steps of 1/16 at 120", 44100, 120, 7, 2, 5512.5 },
        { "1/4 at 120, 48 kHz", 48000, 120, 2, 4, 24000 },
        { "1/8T at 90", 44100, 90, 5, 3, 9800 },
        { "1/16D at 174, 96 kHz", 96000, 174, 9, 5, 60.0 / 174.0 * 0.375 * 96000 },
        { "tempo 0 runs at 120", 44100, 0, 11, 8, 1378.125 },
        { "unknown rate index is a 1/16", 44100, 120, 99, 4, 5512.5 },
        { "rate 0 falls back to 44100", 0, 120, 7, 4, 5512.5 },
        { "rate 1000 falls back to 44100", 1000, 120, 7, 4, 5512.5 },
    };

    for (const auto& c : cases)
    {
        SeqRig rig (c.rate);
        rig.seq.rateIndex = c.rateIndex;
        rig.seq.length = c.length;

        // Sample n ends a tick with phase (n + 1) / stepSamples, so step k
        // begins at the first n with (n + 1) >= k * stepSamples.
        int changes = 0;
        int previous = 0;
        // Two and a half passes through the pattern cover the wrap to step 0 twice. With an even
        // length the last change falls at the very end of that span, and the two extra samples
        // keep it inside the loop: 2 steps of 5512.5 give 27564 samples, and change 5 is due at n
        // = 27562.
        const long samples = (long) (c.stepSamples * (2.5 * c.length)) + 2;
        for (long n = 0; n < samples; ++n)
        {
            rig.seq.tick (c.bpm, 0.0, false);
            const int step = rig.seq.activeStep;
            if (step == previous)
                continue;

            ++changes;
            EXPECT_EQ (step, (previous + 1) % c.length) << c.what;
            // One sample of slack allows for rounding in the accumulated phase, which can move a
            // change that lands exactly on a sample.
            EXPECT_NEAR ((double) n, std::ceil (changes * c.stepSamples) - 1.0, 1.0) << c.what << " change " << changes;
            previous = step;
        }
        // The cast drops a half step: length 5 gives 12 changes, not 12.5. This also catches a
        // sequencer that stands still, for which the checks in the loop would not run.
        EXPECT_EQ (changes, (int) (2.5 * c.length)) << c.what;
    }
}

TEST (StepSequencerTest, HostSyncTakesTheStepFromThePlayPosition)
{
    struct Case
    {
        // Host position in beats. Divided by the step length and wrapped at the pattern length it
        // gives step and fraction: 1003.55 / 0.25 = 4014.2, and 4014 modulo 16 is 14 with 0.2 left
        // over. A position before zero or NaN yields the start of step 0.
        double ppq;
        int length;
        int rateIndex;
        int step;
        double frac;
    };

    const Case cases[] = {
        { 3.9, 16, 7, 15, 0.6 },   { 4.0, 16, 7, 0, 0.0 },   { 0.3, 16, 7, 1, 0.2 },
        { 1003.55, 16, 7, 14, 0.2 }, { -2.0, 16, 7, 0, 0.0 }, { 5.0, 12, 5, 3, 0.0 },
        { 2.5, 4, 2, 2, 0.5 },     { std::numeric_limits<double>::quiet_NaN(), 16, 7, 0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SeqRig rig;
        rig.seq.triggerMode = TriggerMode::hostSync;
        rig.seq.length = c.length;
        rig.seq.rateIndex = c.rateIndex;
        rig.setAllSteps (1.0f, TyvDSP::stepRise, true);

        // One tick is enough, because the step is derived from the position and not from earlier
        // ticks. The rising shape at full level then makes the value reveal the fraction, as frac
        // to the power 1.75.
        rig.seq.tick (120.0, c.ppq, true);
        EXPECT_EQ ((int) rig.seq.activeStep, c.step) << c.ppq;
        EXPECT_NEAR (rig.seq.currentValue, std::pow (c.frac, 1.75), 1.0e-4) << c.ppq;
    }
}

TEST (StepSequencerTest, HostSyncWaitsForTheHostOrAKey)
{
    SeqRig rig;
    rig.seq.triggerMode = TriggerMode::hostSync;
    // All levels are 0, so a value of 1 can only be the neutral one and not a step's own.
    rig.setAllSteps (0.0f, TyvDSP::stepFlat, true);

    rig.seq.tick (120.0, 3.9, false);
    EXPECT_EQ ((int) rig.seq.activeStep, 0);
    EXPECT_EQ (rig.seq.currentValue, 1.0f); // stopped: neutral

    // A key runs the free clock from step 0 while the host is stopped.
    rig.seq.keyPressed();
    // 6000 ticks pass one step of 5512.5 samples and end in step 1. The position 3.9 would have
    // given step 15, so the result also shows that a stopped host's position is ignored.
    for (int n = 0; n < 6000; ++n)
        rig.seq.tick (120.0, 3.9, false);
    EXPECT_EQ ((int) rig.seq.activeStep, 1);
    EXPECT_EQ (rig.seq.currentValue, 0.0f);
}

TEST (StepSequencerTest, StepShapes)
{
    struct Case
    {
        int shape;
        double f;
        // Shape value before the level is applied. Decay and rise are mirrored power curves: 0.5
        // to the power 1.75 is 0.2973. Shape numbers outside the known ones give 0.
        float value;
    };

    const Case cases[] = {
        { TyvDSP::stepFlat, 0.0, 1.0f },        { TyvDSP::stepFlat, 0.7, 1.0f },
        { TyvDSP::stepDecay, 0.0, 1.0f },       { TyvDSP::stepDecay, 0.5, 0.29730f },
        { TyvDSP::stepDecay, 0.999, 0.0f },     { TyvDSP::stepRise, 0.0, 0.0f },
        { TyvDSP::stepRise, 0.5, 0.29730f },    { TyvDSP::stepRise, 0.999, 1.0f },
        { TyvDSP::stepTriangle, 0.0, 0.0f },    { TyvDSP::stepTriangle, 0.25, 0.5f },
        { TyvDSP::stepTriangle, 0.5, 1.0f },    { TyvDSP::stepTriangle, 0.75, 0.5f },
        { TyvDSP::stepCosineBell, 0.0, 0.0f },  { TyvDSP::stepCosineBell, 0.25, 0.5f },
        { TyvDSP::stepCosineBell, 0.5, 1.0f },  { TyvDSP::stepCosineBell, 0.75, 0.5f },
        { 5, 0.5, 0.0f },                       { -1, 0.5, 0.0f },
    };

    for (const auto& c : cases)
    {
        SeqRig rig;
        rig.seq.triggerMode = TriggerMode::hostSync;
        rig.setAllSteps (0.8f, c.shape, true);
        // With sixteenth steps, 0.25 * f beats lies in step 0 at fraction f.
        rig.seq.tick (120.0, 0.25 * c.f, true);
        // The tolerance has to cover the rows at 0.999, which are listed with their end values:
        // 0.999 to the power 1.75 is 0.99825, and times 0.8 that is 0.0014 short of 0.8.
        EXPECT_NEAR (rig.seq.currentValue, 0.8f * c.value, 2.0e-3) << "shape " << c.shape << " at " << c.f;
    }
}

TEST (StepSequencerTest, SwingDelaysOddStepsOnly)
{
    for (float swing : { 0.0f, 0.5f, 0.85f })
    {
        SeqRig rig;
        rig.seq.swing = swing;
        rig.setAllSteps (1.0f, TyvDSP::stepRise, true);

        // A rising step is zero only at its very start, so a longer run of zeros measures how long
        // the step was held back. Index 0 collects the even steps, index 1 the odd ones.
        long zerosInStep[2] = { 0, 0 };
        // 11025 samples are exactly two steps, one even and one odd.
        for (long n = 0; n < 11025; ++n)
        {
            rig.seq.tick (120.0, 0.0, false);
            if (rig.seq.currentValue == 0.0f)
                ++zerosInStep[rig.seq.activeStep & 1];
        }

        EXPECT_LE (zerosInStep[0], 1) << swing;
        // Full swing would delay an odd step by 35 % of its length; at 0.5 the delay is 0.35 * 0.5
        // * 5512.5, about 965 samples.
        EXPECT_NEAR ((double) zerosInStep[1], 0.35 * swing * 5512.5, 2.0) << swing;
    }
}

TEST (StepSequencerTest, NoteRetrigRunsOnlyWhileKeysAreHeld)
{
    SeqRig rig;
    rig.seq.triggerMode = TriggerMode::noteRetrig;
    rig.setAllSteps (0.0f, TyvDSP::stepFlat, true);
    // Only step 0 lets sound through, so the last output sample tells which step is playing.
    rig.seq.levels[0] = 1.0f;

    std::vector<float> l, r;
    rig.render ([] (long) { return 1.0f; }, 100, l, r);
    EXPECT_EQ (l.back(), 1.0f); // no key: dry

    rig.seq.keyPressed();
    rig.render ([] (long) { return 1.0f; }, 8000, l, r);
    EXPECT_EQ ((int) rig.seq.activeStep, 1);
    EXPECT_EQ (l.back(), 0.0f);

    // Every key press restarts at step 0.
    rig.seq.keyPressed();
    // This second press comes without a release, so two keys are held from here on and the next
    // release must not stop the sequencer.
    rig.render ([] (long) { return 1.0f; }, 10, l, r);
    EXPECT_EQ ((int) rig.seq.activeStep, 0);
    EXPECT_EQ (l.back(), 1.0f);

    rig.seq.keyReleased();
    rig.render ([] (long) { return 1.0f; }, 6000, l, r);
    EXPECT_EQ ((int) rig.seq.activeStep, 1); // one key still down

    rig.seq.keyReleased();
    EXPECT_FALSE (rig.seq.keysActive);
    EXPECT_EQ ((int) rig.seq.activeStep, 0);
    rig.render ([] (long) { return 0.5f; }, 10, l, r);
    EXPECT_EQ (l.back(), 0.5f);

    // Key hold keeps it running after the keys are gone.
    rig.seq.holdActive = true;
    rig.seq.keyPressed();
    rig.seq.keyReleased();
    rig.render ([] (long) { return 1.0f; }, 8000, l, r);
    EXPECT_EQ ((int) rig.seq.activeStep, 1);

    // Unlike a release, this stops the sequencer even with hold active, and clears the key count,
    // step and phase together.
    rig.seq.closeKeyGate();
    EXPECT_EQ (rig.seq.heldKeyCount, 0);
    EXPECT_EQ ((int) rig.seq.activeStep, 0);
    EXPECT_EQ (rig.seq.phase, 0.0);
}

TEST (StepSequencerTest, FreeRunKeepsItsPlaceAcrossKeys)
{
    SeqRig rig;
    rig.seq.triggerMode = TriggerMode::freeRun;
    for (int n = 0; n < 6000; ++n)
        rig.seq.tick (120.0, 0.0, false);
    const double phase = rig.seq.phase;

    // Two equal runs of 6000 ticks, one before and one after this restart, must end at the same
    // phase. That makes the first run's phase the reference for the keys that follow.
    rig.seq.keyPressed(); // first key restarts
    EXPECT_EQ (rig.seq.phase, 0.0);
    for (int n = 0; n < 6000; ++n)
        rig.seq.tick (120.0, 0.0, false);
    rig.seq.keyPressed(); // a second key does not
    rig.seq.keyReleased();
    rig.seq.keyReleased(); // nor does the last release
    EXPECT_NEAR (rig.seq.phase, phase, 1.0e-9);
    // Were the count to go below zero, the next press would no longer be seen as the first key.
    rig.seq.keyReleased(); // a stray release stays at zero keys
    EXPECT_EQ (rig.seq.heldKeyCount, 0);
}

TEST (StepSequencerTest, LoadPatternCopiesStepsAndSettingsButNotModeOrSwitch)
{
    StepSequencer seq;
    seq.buildFactoryPatterns();
    // Set before the load, so that a pattern overwriting the switch or the trigger mode would show
    // below.
    seq.on = true;
    seq.triggerMode = TriggerMode::hostSync;

    seq.loadPattern (47);
    const auto& p = seq.patterns[47];
    EXPECT_EQ ((int) seq.currentPattern, 47);
    EXPECT_EQ ((int) seq.length, p.length);
    EXPECT_EQ ((int) seq.rateIndex, p.rateIndex);
    EXPECT_EQ ((float) seq.swing, p.swing);
    EXPECT_EQ ((float) seq.pitchDepth, 7.0f);
    EXPECT_EQ ((float) seq.panDepth, 0.5f);
    for (int i = 0; i < StepSequencer::maxSteps; ++i)
    {
        EXPECT_EQ ((float) seq.levels[i], p.levels[i]);
        EXPECT_EQ ((int) seq.shapes[i], p.shapes[i]);
        EXPECT_EQ ((bool) seq.gates[i], p.gates[i]);
    }
    EXPECT_TRUE (seq.on);
    EXPECT_EQ ((TriggerMode) seq.triggerMode, TriggerMode::hostSync);

    // Valid indices run from 0 to 49, so 50 is the first one past the end. A refused load leaves
    // the current pattern and its settings in place.
    for (int bad : { 50, -1, 1000 })
    {
        seq.loadPattern (bad);
        EXPECT_EQ ((int) seq.currentPattern, 47);
        EXPECT_EQ ((float) seq.pitchDepth, 7.0f);
    }
}

namespace
{
// Empty on purpose: TEST_F takes the suite name from the class, and this gives the processor tests
// a name of their own.
class StepSequencerProcessorTest : public tyvtest::ProcessorFixture
{
};
} // namespace

TEST_F (StepSequencerProcessorTest, ConstructionLoadsTheFirstPattern)
{
    const auto& seq = processor->stepSequencer;
    EXPECT_EQ (seq.patterns.size(), 50u);
    EXPECT_EQ ((int) seq.currentPattern, 0);
    EXPECT_EQ ((int) seq.length, 16);
    EXPECT_EQ ((int) seq.rateIndex, 2);
    EXPECT_EQ ((int) seq.shapes[5], TyvDSP::stepDecay);
}

TEST_F (StepSequencerProcessorTest, PrepareSetsTheRateWithItsFallback)
{
    struct Case
    {
        double rate;
        double expected;
    };
    // The bad rates follow a valid 48000, so keeping the previous rate instead of falling back to
    // 44100 would fail.
    for (const auto& c : { Case { 48000, 48000 }, Case { 0, 44100 }, Case { 1000, 44100 }, Case { 96000, 96000 } })
    {
        prepare (c.rate, 256);
        EXPECT_EQ (processor->stepSequencer.sampleRate, c.expected) << c.rate;
        // One-pole coefficient for a 6 ms time constant, about 0.00377 at 44100. It has to follow
        // the rate in use, not the one requested.
        EXPECT_NEAR (processor->stepSequencer.pitchCoeff, 1.0 - std::exp (-1.0 / (0.006 * c.expected)), 1.0e-7);
    }
}

// Percentages become fractions, signed ones included (-50 gives -0.5), while length, rate index,
// cutoff and pitch depth keep their numbers.
TEST_F (StepSequencerProcessorTest, RefreshConvertsTheSequencerParameters)
{
    setParameter ("SEQ_ON", 1.0f);
    setParameter ("SEQ_LENGTH", 7.0f);
    setParameter ("SEQ_RATE", 10.0f);
    setParameter ("SEQ_TRIG", 2.0f);
    setParameter ("SEQ_SWING", 85.0f);
    setParameter ("SEQ_SMOOTH", 40.0f);
    setParameter ("SEQ_VOL_DEPTH", 30.0f);
    setParameter ("SEQ_FILTER_DEPTH", -100.0f);
    setParameter ("SEQ_FILTER_CUTOFF", 2500.0f);
    setParameter ("SEQ_FILTER_RESO", 95.0f);
    setParameter ("SEQ_PAN_DEPTH", -50.0f);
    setParameter ("SEQ_PITCH_DEPTH", -12.0f);
    setParameter ("SEQ_MIX", 20.0f);
    processor->updateEngineSettings();

    const auto& seq = processor->stepSequencer;
    EXPECT_TRUE (seq.on);
    EXPECT_EQ ((int) seq.length, 7);
    EXPECT_EQ ((int) seq.rateIndex, 10);
    EXPECT_EQ ((TriggerMode) seq.triggerMode, TriggerMode::freeRun);
    EXPECT_FLOAT_EQ (seq.swing, 0.85f);
    EXPECT_FLOAT_EQ (seq.smooth, 0.4f);
    EXPECT_FLOAT_EQ (seq.volDepth, 0.3f);
    EXPECT_FLOAT_EQ (seq.filterDepth, -1.0f);
    EXPECT_NEAR (seq.filterCutoff, 2500.0f, 0.5f);
    EXPECT_FLOAT_EQ (seq.filterReso, 0.95f);
    EXPECT_FLOAT_EQ (seq.panDepth, -0.5f);
    EXPECT_FLOAT_EQ (seq.pitchDepth, -12.0f);
    EXPECT_FLOAT_EQ (seq.mix, 0.2f);

    // seq is a reference to the processor's own sequencer, so the checks below see the second
    // update without fetching it again.
    setParameter ("SEQ_ON", 0.0f);
    setParameter ("SEQ_TRIG", 0.0f);
    processor->updateEngineSettings();
    EXPECT_FALSE (seq.on);
    EXPECT_EQ ((TriggerMode) seq.triggerMode, TriggerMode::noteRetrig);
}

namespace
{
// The processor skips tick() while the sequencer says it rests, and
// process() where it would not shape the samples. Either may be skipped only
// where running it would change nothing, so that a sequencer skipped then
// goes on exactly as one that ran. The audio thread flushes denormals, and
// so do these renders.
struct SeqRestCase
{
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Brings a fresh rig into the state under test. A plain function pointer suffices because the
    // lambdas capture nothing.
    void (*before) (seqtest::SeqRig&);
    bool resting;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SeqRestCase; without it a failure would print the struct's raw bytes.
void PrintTo (const SeqRestCase& c, std::ostream* os)
{
    *os << c.name;
}

// Plays a constant input at 120 bpm. With skipWhereIdle set, it leaves out the calls the sequencer
// declares unnecessary, as the processor does.
void playSequencer (StepSequencer& seq, long samples, std::vector<float>* out = nullptr, bool skipWhereIdle = false)
{
    for (long n = 0; n < samples; ++n)
    {
        // Asked anew for each sample, so ticking resumes on the first sample after the switch goes
        // back on.
        if (! (skipWhereIdle && seq.resting()))
            seq.tick (120.0, 0.0, false);
        float l = 0.25f, r = -0.25f;
        // The gain is read after the tick, so the decision rests on the same value that process()
        // would receive.
        if (! skipWhereIdle || seq.shapesSamples (seq.gain))
            seq.process (l, r, seq.currentValue, seq.gain);
        if (out != nullptr)
        {
            // Three floats per sample, left, right and pitch offset; the failure message of the
            // comparison divides by 3 to get back to the sample.
            out->push_back (l);
            out->push_back (r);
            out->push_back (seq.pitchOffset);
        }
    }
}

const SeqRestCase seqRestCases[] = {
    { "NeverSwitchedOn", [] (seqtest::SeqRig& rig) {
         // No sample is played here, so the sequencer must report rest without having run a fade
         // first.
         rig.seq.on = false;
         rig.seq.reset();
     }, true },
    { "SwitchedOffAndFadedOut", [] (seqtest::SeqRig& rig) {
         playSequencer (rig.seq, 5000);
         rig.seq.on = false;
         playSequencer (rig.seq, 150000);
     }, true },
    { "StillFadingOut", [] (seqtest::SeqRig& rig) {
         playSequencer (rig.seq, 5000);
         rig.seq.on = false;
         playSequencer (rig.seq, 200);
     }, false },
    // Below the level where process() leaves the samples alone, yet still
    // fading: the gain it comes back from later depends on every tick.
    { "FadedBelowHearingStillMoving", [] (seqtest::SeqRig& rig) {
         playSequencer (rig.seq, 5000);
         rig.seq.on = false;
         playSequencer (rig.seq, 7000);
     }, false },
    { "Playing", [] (seqtest::SeqRig& rig) { playSequencer (rig.seq, 5000); }, false },
};

class StepSequencerRest : public ::testing::TestWithParam<SeqRestCase>
{
};
} // namespace

// Both rigs go through the same preparation with no call skipped. One then runs in full and the
// other skips, first for 500 samples in the prepared state and then for 20000 switched on, where
// any state lost by skipping would reach the output.
TEST_P (StepSequencerRest, SkippedWhileRestingGoesOnAsIfItHadRun)
{
    const juce::ScopedNoDenormals noDenormals;
    seqtest::SeqRig rigs[2];
    for (seqtest::SeqRig& rig : rigs)
    {
        // Pitch and volume depth are both non-zero, so the recorded pitch offset and samples
        // depend on the sequencer's state.
        rig.seq.pitchDepth = 7.0f;
        rig.seq.volDepth = 0.8f;
        rig.setAllSteps (0.3f, TyvDSP::stepFlat, true);
        rig.seq.levels[2] = 0.9f;
        GetParam().before (rig);
    }
    EXPECT_EQ (rigs[0].seq.resting(), GetParam().resting);

    StepSequencer& ran = rigs[0].seq;
    StepSequencer& skipped = rigs[1].seq;
    std::vector<float> a, b;
    playSequencer (ran, 500, &a);
    playSequencer (skipped, 500, &b, true);
    ran.on = skipped.on = true;
    playSequencer (ran, 20000, &a);
    playSequencer (skipped, 20000, &b, true);
    ASSERT_EQ (a.size(), b.size());
    // Compares bit patterns, which is stricter than ==: 0.0 and -0.0 count as different.
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (std::memcmp (&a[i], &b[i], sizeof (float)), 0) << "at " << i / 3;
}

// Names each instance after its row instead of its index, so a failing state can be read from the
// test name.
INSTANTIATE_TEST_SUITE_P (States, StepSequencerRest, ::testing::ValuesIn (seqRestCases),
                          [] (const ::testing::TestParamInfo<SeqRestCase>& row) { return std::string (row.param.name); });
