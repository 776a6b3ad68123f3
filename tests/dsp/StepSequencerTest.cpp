/*
 * Pins down the step sequencer's behaviour: first the bare DSP object, then its place in the whole
 * processor. Most of the DSP tests build a SeqRig, whose neutral settings leave a signal
 * unchanged, and then turn up just the setting under test. Time advances only through tick, one
 * call per sample, which works out the active step and its value; process then applies them to one
 * stereo sample. Many expected numbers rest on the rig's default step, a quarter of a beat at 120
 * bpm and 44100 Hz, which lasts 5512.5 samples.
 */
#include <gtest/gtest.h>

#include "dsp/StepSequencer.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using TyvDSP::TriggerMode;

namespace
{
constexpr double twoPi = 6.283185307179586;

// A running sequencer with neutral modulation: every step on at level 1,
// flat, no smoothing, no filter, pan or pitch, full volume depth and mix.
struct SeqRig
{
    // The settings come before the reset, so the sequencer starts its run from them and not from
    // what it held when constructed.
    explicit SeqRig (double rate = 44100.0)
    {
        seq.prepare (rate);
        seq.on = true;
        seq.triggerMode = TriggerMode::freeRun;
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
        // Fills the steps beyond the current length too, so a test may change the length
        // afterwards without filling them again.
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
        // The outputs are overwritten and n starts at 0 on each call, but the sequencer keeps its
        // clock, fades and filters. A second render therefore carries on from the first, with
        // sample indices counted from the change made in between.
        left.resize ((size_t) samples);
        right.resize ((size_t) samples);
        for (long n = 0; n < samples; ++n)
        {
            // The tick comes first, so that process works with the step and value of this very
            // sample.
            seq.tick (bpm, 0.0, false);
            // The input is called twice per sample, so it must depend on n alone; a generator with
            // its own state would feed the two sides different signals.
            float l = input (n), r = input (n);
            seq.process (l, r);
            left[(size_t) n] = l;
            right[(size_t) n] = r;
        }
    }

    // Output level over input level of a sine, measured after the filters settle.
    void sineGains (double frequency, double& leftGain, double& rightGain)
    {
        // Read back from the sequencer, because prepare replaces rates it does not accept.
        const double rate = seq.sampleRate;
        auto sine = [=] (long n) { return (float) std::sin (twoPi * frequency * (double) n / rate); };
        std::vector<float> l, r;
        // At 44100 Hz this is 8820 samples to settle and as many to measure. For the 100, 440,
        // 1000 and 5000 Hz tones used here, 0.2 s is a whole number of cycles, so no cut cycle
        // skews the sums.
        const long settle = (long) (0.2 * rate), measure = (long) (0.2 * rate);
        render (sine, settle + measure, l, r);

        double in = 0.0, outL = 0.0, outR = 0.0;
        for (long n = settle; n < settle + measure; ++n)
        {
            in += (double) sine (n) * sine (n);
            outL += (double) l[(size_t) n] * l[(size_t) n];
            outR += (double) r[(size_t) n] * r[(size_t) n];
        }
        // The root of the energy ratio is a gain without sign; a flipped phase would not show.
        leftGain = std::sqrt (outL / in);
        rightGain = std::sqrt (outR / in);
    }

    StepSequencer seq;
};

// The floor turns silence into -240 dB instead of minus infinity. That is below the -200 dB lower
// limits of the filter test, so a dead output fails there.
double decibels (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}
} // namespace

TEST (StepSequencerTest, RateBeatsFollowTheRateList)
{
    // Lengths in beats, where a beat is a quarter note: index 7 is a 1/16, index 5 a 1/8 triplet
    // (1/3) and index 9 a dotted 1/16 (0.375).
    const double expected[] = { 4.0, 2.0, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.75, 0.25, 1.0 / 6.0, 0.375, 0.125, 0.0625 };
    StepSequencer seq;
    for (int i = 0; i < 12; ++i)
    {
        seq.rateIndex = i;
        EXPECT_DOUBLE_EQ (seq.rateBeats(), expected[i]) << i;
    }
    // An index outside the list, on either side, counts as a 1/16.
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
        // 60 / bpm * beats * rate, with the fallback values where the case gives a bad tempo or
        // rate. For 1/8T at 90 that is 60 / 90 / 3 * 44100 = 9800.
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
        // Two and a half patterns, so the wrap to step 0 is crossed at least twice. The two extra
        // samples leave room for a change that falls right at the end.
        const long samples = (long) (c.stepSamples * (2.5 * c.length)) + 2;
        for (long n = 0; n < samples; ++n)
        {
            rig.seq.tick (c.bpm, 0.0, false);
            const int step = rig.seq.activeStep;
            if (step == previous)
                continue;

            ++changes;
            EXPECT_EQ (step, (previous + 1) % c.length) << c.what;
            // The first change of a 5512.5-sample step is due at ceil (5512.5) - 1 = 5512. The
            // expected time is always computed from the start, so a drift in the clock would build
            // up past the one-sample tolerance.
            EXPECT_NEAR ((double) n, std::ceil (changes * c.stepSamples) - 1.0, 1.0) << c.what << " change " << changes;
            previous = step;
        }
        // Without this count a sequencer stuck on step 0 would pass, since the checks in the loop
        // run only when the step changes.
        EXPECT_EQ (changes, (int) (2.5 * c.length)) << c.what;
    }
}

TEST (StepSequencerTest, HostSyncTakesTheStepFromThePlayPosition)
{
    struct Case
    {
        double ppq;
        int length;
        int rateIndex;
        int step;
        double frac;
    };

    // The position divided by the step's beats gives the step and the fraction into it: 1003.55 /
    // 0.25 = 4014.2, and 4014 modulo 16 is 14 with 0.2 left over. A position before the song's
    // start, or one that is not a number, gives the beginning of step 0.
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
        // The rising shape makes the fraction visible in the value, as fraction^1.75: 0.6 gives
        // about 0.409.
        rig.setAllSteps (1.0f, TyvDSP::stepRise, true);

        // One tick is enough, because the place comes from the host's position rather than from
        // ticks added up, and smoothing is off.
        rig.seq.tick (120.0, c.ppq, true);
        EXPECT_EQ ((int) rig.seq.activeStep, c.step) << c.ppq;
        EXPECT_NEAR (rig.seq.currentValue, std::pow (c.frac, 1.75), 1.0e-4) << c.ppq;
    }
}

TEST (StepSequencerTest, HostSyncWaitsForTheHostOrAKey)
{
    SeqRig rig;
    rig.seq.triggerMode = TriggerMode::hostSync;
    // With every level at 0, a value of 1 can only be the neutral one and a value of 0 shows that
    // the pattern is running.
    rig.setAllSteps (0.0f, TyvDSP::stepFlat, true);

    // The position 3.9 would mean step 15 if it were used, but the host is not playing.
    rig.seq.tick (120.0, 3.9, false);
    EXPECT_EQ ((int) rig.seq.activeStep, 0);
    EXPECT_EQ (rig.seq.currentValue, 1.0f); // stopped: neutral

    // A key runs the free clock from step 0 while the host is stopped.
    rig.seq.keyPressed();
    // 6000 ticks lie between one step (5512.5) and two (11025), so the free clock must be in step
    // 1.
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
        float value;
    };

    // The value at a fraction f of the step, for level 1. Decay mirrors rise: at the middle both
    // are 0.5^1.75 = 0.2973. Shape numbers outside the known ones give 0.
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
        // A step is a quarter of a beat, so 0.25 * f places the host at the fraction f of step 0.
        rig.seq.tick (120.0, 0.25 * c.f, true);
        // The level of 0.8 checks that it scales the shape. The tolerance also covers rise at
        // 0.999, which is about 0.0014 short of its full height here.
        EXPECT_NEAR (rig.seq.currentValue, 0.8f * c.value, 2.0e-3) << "shape " << c.shape << " at " << c.f;
    }
}

TEST (StepSequencerTest, SwingDelaysOddStepsOnly)
{
    for (float swing : { 0.0f, 0.5f, 0.85f })
    {
        SeqRig rig;
        rig.seq.swing = swing;
        // A rising step is exactly 0 only until it begins to move, so counting zeros measures how
        // long swing holds it back.
        rig.setAllSteps (1.0f, TyvDSP::stepRise, true);

        long zerosInStep[2] = { 0, 0 };
        for (long n = 0; n < 11025; ++n)
        {
            rig.seq.tick (120.0, 0.0, false);
            if (rig.seq.currentValue == 0.0f)
                ++zerosInStep[rig.seq.activeStep & 1];
        }

        // The last of the 11025 ticks lands at the start of step 2, which is why the even steps
        // are allowed a single zero.
        EXPECT_LE (zerosInStep[0], 1) << swing;
        // Full swing would delay an odd step by 35 % of its length. At 0.5 that is 0.35 * 0.5 *
        // 5512.5, about 965 samples.
        EXPECT_NEAR ((double) zerosInStep[1], 0.35 * swing * 5512.5, 2.0) << swing;
    }
}

TEST (StepSequencerTest, VolumeGatesAndMixShapeTheLevel)
{
    struct Case
    {
        float volDepth;
        float level;
        bool gate;
        float mix;
        double gain;
    };

    // The gain is 1 - mix + mix * (1 - volDepth + volDepth * value), where value is the level, or
    // 0 with the gate off. For the last case: 0.5 + 0.5 * 0.25 = 0.625.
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

TEST (StepSequencerTest, AGateOffSilencesItsStepInARenderedPattern)
{
    SeqRig rig;
    rig.seq.length = 4;
    const bool gates[] = { true, false, true, false };
    for (int i = 0; i < 4; ++i)
        rig.seq.gates[i] = gates[i];

    std::vector<float> l, r;
    // A constant input of 1 makes each output sample the gain itself; 22050 samples are exactly
    // four steps.
    rig.render ([] (long) { return 1.0f; }, 22050, l, r);

    for (int step = 0; step < 4; ++step)
    {
        double sum = 0.0;
        // Ten samples are left out at either end, because steps begin between samples (5512.5) and
        // the change itself is not under test here.
        const long start = (long) (step * 5512.5) + 10, end = (long) ((step + 1) * 5512.5) - 10;
        for (long n = start; n < end; ++n)
            sum += l[(size_t) n];
        EXPECT_NEAR (sum / (double) (end - start), gates[step] ? 1.0 : 0.0, 1.0e-6) << step;
    }
}

TEST (StepSequencerTest, FilterFollowsCutoffDepthAndResonance)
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

    // The level drives the filter only through its depth. At full depth a full step opens it by
    // five octaves, 500 * 2^5 = 16000 Hz, which lets 5 kHz through; an empty step leaves it at 500
    // Hz. With negative depth it is the empty step that moves the cutoff, downwards.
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
        // Takes the step level out of the volume, so that the gain measured is the filter's alone.
        rig.seq.volDepth = 0.0f;
        rig.seq.filterCutoff = c.cutoff;
        rig.seq.filterDepth = c.depth;
        rig.seq.filterReso = c.reso;
        rig.setAllSteps (c.level, TyvDSP::stepFlat, true);

        double left = 0.0, right = 0.0;
        rig.sineGains (c.frequency, left, right);
        EXPECT_GE (decibels (left), c.minDb) << c.what;
        EXPECT_LE (decibels (left), c.maxDb) << c.what;
        EXPECT_NEAR (decibels (right), decibels (left), 0.01) << c.what;
    }
}

TEST (StepSequencerTest, AnOpenFilterIsBypassedExactly)
{
    struct Case
    {
        float cutoff;
        float depth;
        float reso;
        bool bypassed;
    };

    // Pairs of cases on either side of each limit: the filter is skipped at a cutoff of 19200 but
    // not at 19199, at a depth of 0.004 but not 0.006, and at a resonance of 0.05 but not 0.06.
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

        // Noise reaches the whole band, so even a filter that is almost open alters some samples.
        // The fixed seed makes each run the same.
        std::mt19937 noise (7);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> input (4096);
        for (auto& x : input)
            x = dist (noise);

        std::vector<float> l, r;
        rig.render ([&] (long n) { return input[(size_t) n]; }, 4096, l, r);
        // Compares sample for sample with no tolerance: when bypassed, the volume, pan and mix
        // stages must leave the input exactly as it was too.
        EXPECT_EQ (l == input, c.bypassed) << c.cutoff << " " << c.depth << " " << c.reso;
    }
}

TEST (StepSequencerTest, PanMovesTheMixAcrossWithConstantPower)
{
    struct Case
    {
        float depth;
        float level;
        double left;
        double right;
    };

    // The position is depth * (2 * level - 1), from -1 (left) to 1 (right), and the gains are sqrt
    // (2) times the cosine and sine of (position + 1) * 45 degrees. Depth 0.5 at level 1 gives
    // 67.5 degrees: 0.5412 and 1.3066. The squares add up to 2 throughout, and the centre is 1 on
    // both sides.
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

TEST (StepSequencerTest, PingPongAlternatesSidesStepByStep)
{
    SeqRig rig;
    rig.seq.volDepth = 0.0f;
    rig.seq.panDepth = 1.0f;
    rig.seq.length = 2;
    rig.seq.levels[0] = 0.0f;
    rig.seq.levels[1] = 1.0f;

    std::vector<float> l, r;
    rig.render ([] (long) { return 0.5f; }, 11025, l, r);
    // Sample 2000 is well inside step 0 and sample 8000 well inside step 1. The silent side's
    // power goes to the other: 0.5 * 1.4142 = 0.7071.
    EXPECT_NEAR (l[2000], 0.7071f, 1.0e-3f);
    EXPECT_NEAR (r[2000], 0.0f, 1.0e-3f);
    EXPECT_NEAR (l[8000], 0.0f, 1.0e-3f);
    EXPECT_NEAR (r[8000], 0.7071f, 1.0e-3f);
}

TEST (StepSequencerTest, PitchGlidesToDepthTimesValueTimesMix)
{
    struct Case
    {
        float depth;
        float level;
        float mix;
        float semitones;
    };

    // The goal is depth * level * mix. A depth of 0.005 counts as none: its case expects 0 within
    // 0.001, which a glide to 0.005 would miss.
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
        // After one time constant the glide has covered 1 - 1/e, about 63 %, so 12 semitones stand
        // near 7.6. The tolerance grows with the distance, as 264 whole samples are slightly less
        // than 6 ms.
        EXPECT_NEAR (rig.seq.pitchOffset, c.semitones * (1.0f - std::exp (-1.0f)), 0.02f + 0.01f * std::abs (c.semitones));

        // Another 100 ms is more than 16 time constants, by which time the rest of the way is far
        // below the tolerance.
        for (int n = 0; n < 4410; ++n)
            rig.seq.tick (120.0, 0.0, false);
        EXPECT_NEAR (rig.seq.pitchOffset, c.semitones, 1.0e-3f) << c.depth << " " << c.level << " " << c.mix;
    }
}

TEST (StepSequencerTest, SmoothingGlidesBetweenSteps)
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
        // The closed gate makes step 0 worth 0 while step 1 keeps its level of 1, so the change
        // between them is a clean rise from 0 to 1.
        rig.seq.gates[0] = false;

        // A step of four beats lasts 88200 samples; this stops ten short of the change.
        for (int n = 0; n < 88190; ++n)
            rig.seq.tick (120.0, 0.0, false);
        ASSERT_EQ ((int) rig.seq.activeStep, 0);
        ASSERT_LT (rig.seq.currentValue, 0.01f);

        while (rig.seq.activeStep == 0)
            rig.seq.tick (120.0, 0.0, false);

        // Starts at 1 because the tick that ended the loop above was already the first of the
        // rise.
        long samples = 1;
        // Times the climb to 1 - 1/e, which is one time constant by definition. The limit keeps a
        // value that never rises from hanging the test.
        while (rig.seq.currentValue < 1.0f - std::exp (-1.0f) && samples < 10000)
        {
            rig.seq.tick (120.0, 0.0, false);
            ++samples;
        }
        // A smooth of 0.1 means 4 ms, or 176 samples. Without smoothing the first tick already
        // arrives, hence the minimum of 1.
        EXPECT_NEAR ((double) samples, std::max (1.0, c.tauMs * 44.1), 2.0) << c.smooth;
    }
}

TEST (StepSequencerTest, SwitchingOnAndOffFades)
{
    SeqRig rig;
    rig.setAllSteps (0.0f, TyvDSP::stepFlat, false);
    rig.seq.on = false;
    // The rig was reset while switched on; this second reset makes the run begin fully off instead
    // of fading out first.
    rig.seq.reset();

    std::vector<float> l, r;
    rig.render ([] (long) { return 1.0f; }, 100, l, r);
    EXPECT_EQ (l[99], 1.0f); // off: untouched

    rig.seq.on = true;
    // The pattern is silent, so the output shows the fade directly. It falls to 1/e after 15 ms
    // (661 samples) and is below 0.001 after 5000.
    rig.render ([] (long) { return 1.0f; }, 5000, l, r);
    const int fifteenMs = (int) (0.015 * 44100);
    EXPECT_NEAR (l[(size_t) fifteenMs - 1], std::exp (-1.0f), 0.01f);
    EXPECT_NEAR (l[4999], 0.0f, 0.001f);

    rig.seq.on = false;
    rig.render ([] (long) { return 1.0f; }, 44100, l, r);
    EXPECT_NEAR (l[(size_t) fifteenMs - 1], 1.0f - std::exp (-1.0f), 0.01f);
    // Exact equality, so the fade has to reach its end and not merely come close to it. The value
    // is back at neutral as well.
    EXPECT_EQ (l.back(), 1.0f);
    EXPECT_EQ (rig.seq.currentValue, 1.0f);
}

TEST (StepSequencerTest, NoteRetrigRunsOnlyWhileKeysAreHeld)
{
    SeqRig rig;
    rig.seq.triggerMode = TriggerMode::noteRetrig;
    rig.setAllSteps (0.0f, TyvDSP::stepFlat, true);
    // Only step 0 sounds, so the output tells a pattern at its start (1) from one that has moved
    // on (0).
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
    // From here two keys count as held, which the two releases below rely on.
    rig.render ([] (long) { return 1.0f; }, 10, l, r);
    EXPECT_EQ ((int) rig.seq.activeStep, 0);
    EXPECT_EQ (l.back(), 1.0f);

    rig.seq.keyReleased();
    rig.render ([] (long) { return 1.0f; }, 6000, l, r);
    EXPECT_EQ ((int) rig.seq.activeStep, 1); // one key still down

    // The last key stops the run and takes the step back to 0, so the input passes unchanged
    // again.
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

    // Ends the run in spite of the hold, and clears the key count, the step and the phase.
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
    // The reference: the phase 6000 ticks after a start. The first key restarts the clock, so
    // another 6000 ticks must lead to the same number, unless the second key or a release disturbs
    // it.
    const double phase = rig.seq.phase;

    rig.seq.keyPressed(); // first key restarts
    EXPECT_EQ (rig.seq.phase, 0.0);
    for (int n = 0; n < 6000; ++n)
        rig.seq.tick (120.0, 0.0, false);
    rig.seq.keyPressed(); // a second key does not
    rig.seq.keyReleased();
    rig.seq.keyReleased(); // nor does the last release
    EXPECT_NEAR (rig.seq.phase, phase, 1.0e-9);
    rig.seq.keyReleased(); // a stray release stays at zero keys
    EXPECT_EQ (rig.seq.heldKeyCount, 0);
}

TEST (StepSequencerTest, LoadPatternCopiesStepsAndSettingsButNotModeOrSwitch)
{
    StepSequencer seq;
    // The patterns have to be built before one can be loaded.
    seq.buildFactoryPatterns();
    seq.on = true;
    seq.triggerMode = TriggerMode::hostSync;

    seq.loadPattern (47);
    const auto& p = seq.patterns[47];
    EXPECT_EQ ((int) seq.currentPattern, 47);
    EXPECT_EQ ((int) seq.length, p.length);
    EXPECT_EQ ((int) seq.rateIndex, p.rateIndex);
    EXPECT_EQ ((float) seq.swing, p.swing);
    // Written out as numbers, so the test also notices if the pattern's own depths change.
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

    // Index 50 is one past the last of the 50 patterns. A bad index must leave both the pattern
    // number and the loaded settings alone.
    for (int bad : { 50, -1, 1000 })
    {
        seq.loadPattern (bad);
        EXPECT_EQ ((int) seq.currentPattern, 47);
        EXPECT_EQ ((float) seq.pitchDepth, 7.0f);
    }
}

TEST (StepSequencerTest, BadValuesKeepTheOutputFinite)
{
    SeqRig rig;
    rig.seq.filterCutoff = 800.0f;
    rig.seq.filterReso = 0.95f;
    rig.seq.filterDepth = 1.0f;
    rig.seq.panDepth = 1.0f;
    rig.seq.pitchDepth = 12.0f;
    rig.seq.smooth = 0.3f;
    // These replace the rig's ordinary levels, shape and swing after its reset, as a damaged
    // preset might.
    rig.seq.levels[0] = std::numeric_limits<float>::quiet_NaN();
    rig.seq.levels[1] = std::numeric_limits<float>::infinity();
    rig.seq.shapes[2] = 1234;
    rig.seq.swing = 40.0f;

    std::vector<float> l, r;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The tempo is infinite for the whole run, and one input sample is not a number. Only that
    // sample's output may be non-finite; the next must be finite again, so nothing of it may stay
    // in the filter, which is in use here.
    rig.render ([=] (long n) { return n == 500 ? nan : 0.5f; }, 30000, l, r,
                std::numeric_limits<double>::infinity());

    for (size_t n = 0; n < l.size(); ++n)
    {
        ASSERT_TRUE (std::isfinite (l[n]) || n == 500) << n;
        ASSERT_TRUE (std::isfinite (r[n]) || n == 500) << n;
    }
    EXPECT_TRUE (std::isfinite (rig.seq.pitchOffset));
    // Finite alone would be satisfied by an output stuck at zero; this asks for sound at the end.
    EXPECT_GT (std::abs (l.back()) + std::abs (r.back()), 0.01f); // the filter recovered
}

TEST (StepSequencerTest, RunningDoesNotAllocate)
{
    SeqRig rig;
    // Filter, pan, pitch and smoothing are all in use, so their code paths are covered by the
    // count.
    rig.seq.filterCutoff = 600.0f;
    rig.seq.filterDepth = 0.8f;
    rig.seq.filterReso = 0.5f;
    rig.seq.panDepth = 0.7f;
    rig.seq.pitchDepth = 5.0f;
    rig.seq.smooth = 0.2f;
    for (int i = 0; i < 16; ++i)
        rig.seq.levels[i] = (float) i / 15.0f;

    // Counting starts only here, after the rig is set up, as preparing is allowed to allocate.
    tyvtest::AllocationCounter allocations;
    for (int n = 0; n < 44100; ++n)
    {
        // At 128 bpm a step lasts about 5168 samples, so the second rendered passes through more
        // than eight of them. The host's playing flag flips every 10000 samples.
        rig.seq.tick (128.0, n / 20000.0, (n / 10000) % 2 == 0);
        float l = 0.3f, r = -0.3f;
        rig.seq.process (l, r);
    }
    EXPECT_EQ (allocations.count(), 0u);
}

namespace
{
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
    // Rate index 2 is one beat per step.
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
    // Rates of 0 and 1000 are both replaced by 44100, as they are when the sequencer is prepared
    // directly.
    for (const auto& c : { Case { 48000, 48000 }, Case { 0, 44100 }, Case { 1000, 44100 }, Case { 96000, 96000 } })
    {
        prepare (c.rate, 256);
        EXPECT_EQ (processor->stepSequencer.sampleRate, c.expected) << c.rate;
        // The pitch glide's share per sample for a 6 ms time constant must follow the rate in use:
        // about 0.00377 at 44100 Hz. Computed from a rejected rate it would be wrong.
        EXPECT_NEAR (processor->stepSequencer.pitchCoeff, 1.0 - std::exp (-1.0 / (0.006 * c.expected)), 1.0e-7);
    }
}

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
    // The parameters reach the sequencer in this call, so it has to come before the checks.
    processor->updateEngineSettings();

    const auto& seq = processor->stepSequencer;
    EXPECT_TRUE (seq.on);
    EXPECT_EQ ((int) seq.length, 7);
    EXPECT_EQ ((int) seq.rateIndex, 10);
    EXPECT_EQ ((TriggerMode) seq.triggerMode, TriggerMode::freeRun);
    // The parameters in percent arrive divided by 100, with their sign kept; length, rate index,
    // cutoff in hertz and pitch in semitones keep their numbers.
    EXPECT_FLOAT_EQ (seq.swing, 0.85f);
    EXPECT_FLOAT_EQ (seq.smooth, 0.4f);
    EXPECT_FLOAT_EQ (seq.volDepth, 0.3f);
    EXPECT_FLOAT_EQ (seq.filterDepth, -1.0f);
    EXPECT_NEAR (seq.filterCutoff, 2500.0f, 0.5f);
    EXPECT_FLOAT_EQ (seq.filterReso, 0.95f);
    EXPECT_FLOAT_EQ (seq.panDepth, -0.5f);
    EXPECT_FLOAT_EQ (seq.pitchDepth, -12.0f);
    EXPECT_FLOAT_EQ (seq.mix, 0.2f);

    setParameter ("SEQ_ON", 0.0f);
    setParameter ("SEQ_TRIG", 0.0f);
    // `seq` refers to the processor's own sequencer, so the checks below see this second refresh.
    // Trigger choice 0 is the note retrigger, where 2 was free running.
    processor->updateEngineSettings();
    EXPECT_FALSE (seq.on);
    EXPECT_EQ ((TriggerMode) seq.triggerMode, TriggerMode::noteRetrig);
}
