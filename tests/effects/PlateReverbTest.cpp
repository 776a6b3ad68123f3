/*
 * Pins down the plate reverb's line lengths, its decaying tail, its recovery from NaN and
 * infinity, and the agreement between its two ways of running. The first tests drive process()
 * sample by sample and look straight into the reverb's lines and filter states. The later ones
 * feed the same input to twin reverbs, one through process() and one through processBlock(), then
 * compare the outputs bit by bit and part of the state. One function holds that comparison; a
 * table of run lengths, rates and settings uses it, and so does a second table that crosses such
 * settings with the kernel builds.
 */
#include <gtest/gtest.h>

#include "dsp/KernelSets.h"
#include "effects/PlateReverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Only the target mix is set here. smoothedMix still has to glide towards it, so a test that wants
// the full wet level must first run some thousands of samples.
PlateReverb preparedReverb (float mix, double rate = 44100.0)
{
    PlateReverb r;
    r.prepare (rate);
    r.mix = mix;
    r.size = 0.8f;
    r.damping = 0.3f;
    return r;
}

float tankEnergy (const PlateReverb& r)
{
    float e = 0.0f;
    // The sum covers the lines of the loop and leaves out the four input lines, so the figure
    // tells whether the tank itself was touched.
    for (const auto* line : { &r.modDelayA, &r.allpassA, &r.delayA, &r.modDelayB, &r.allpassB, &r.delayB })
        for (float v : line->data)
            e += v * v;
    return e;
}

bool tankFinite (const PlateReverb& r)
{
    for (const auto* line : { &r.inputL1, &r.inputL2, &r.inputR1, &r.inputR2, &r.modDelayA, &r.allpassA,
                              &r.delayA, &r.modDelayB, &r.allpassB, &r.delayB })
        for (float v : line->data)
            if (! std::isfinite (v))
                return false;
    return std::isfinite (r.dampStateA) && std::isfinite (r.dampStateB) && std::isfinite (r.inputStateL)
           && std::isfinite (r.inputStateR);
}

// Wet energy of the left and right outputs in [from, to) after an impulse
// into both channels.
struct Tail
{
    std::vector<float> left, right;
};

Tail impulseTail (PlateReverb& r, int length)
{
    Tail t;
    for (int i = 0; i < length; ++i)
    {
        const float in = i == 0 ? 1.0f : 0.0f;
        float l = in, ri = in;
        // The dry gain is read before process() can move smoothedMix. Only sample 0 has a non-zero
        // input, so it matters there alone: with the mix fully faded in, 1 - 0.35 * 1 = 0.65 is
        // taken off the output.
        const float dry = (1.0f - 0.35f * r.smoothedMix);
        r.process (l, ri);
        t.left.push_back (l - dry * in);
        t.right.push_back (ri - dry * in);
    }
    return t;
}

// The range is not checked against the vector, so `to` must not go past x.size().
float energy (const std::vector<float>& x, int from, int to)
{
    float e = 0.0f;
    for (int i = from; i < to; ++i)
        e += x[(size_t) i] * x[(size_t) i];
    return e;
}
} // namespace

TEST (PlateReverb, LineLengthsAt44100)
{
    auto r = preparedReverb (0.0f);
    const struct
    {
        const PlateReverb::Line* line;
        int size;
    } lines[] = { { &r.inputL1, 210 },  { &r.inputL2, 158 },  { &r.inputR1, 561 },  { &r.inputR2, 410 },
                  { &r.modDelayA, 1090 }, { &r.allpassA, 6598 }, { &r.delayA, 5512 }, { &r.modDelayB, 1440 },
                  { &r.allpassB, 6248 }, { &r.delayB, 4686 } };
    for (const auto& l : lines)
        EXPECT_EQ (l.line->size(), l.size);

    EXPECT_NEAR (r.modCentreA, 995.77f, 0.01f);
    EXPECT_NEAR (r.modCentreB, 1345.48f, 0.01f);
    EXPECT_NEAR (r.depth, 35.56f, 0.01f);
    const int taps[8] = { 394, 4406, 2834, 2957, 523, 5374, 1819, 3960 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (r.tapOffsets[i], taps[i]) << i;

    // The modulated reads always stay inside their lines.
    EXPECT_LT (r.modCentreA + r.depth + 2.0f, (float) r.modDelayA.size());
    // With 2 samples of headroom the farthest read of B is 1345.48 + 35.56 + 2 = 1383.04 against a
    // size of 1440; for A it is 1033.33 against 1090.
    EXPECT_LT (r.modCentreB + r.depth + 2.0f, (float) r.modDelayB.size());
}

TEST (PlateReverb, MinimumLengthsAtVeryLowRates)
{
    auto r = preparedReverb (1.0f, 2000.0);
    for (const auto* line : { &r.inputL1, &r.inputL2, &r.inputR1, &r.inputR2 })
        EXPECT_GE (line->size(), 8);
    // Scaling the 158 samples of 44.1 kHz down to 2 kHz gives about 7.2, so a size of exactly 8
    // shows the lower limit at work.
    EXPECT_EQ (r.inputL2.size(), 8);
    for (const auto* line : { &r.modDelayA, &r.allpassA, &r.delayA, &r.modDelayB, &r.allpassB, &r.delayB })
        EXPECT_GE (line->size(), 16);

    // And it still runs without leaving the lines.
    const auto tail = impulseTail (r, 4000);
    for (float v : tail.left)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (PlateReverb, ImpulseGivesADecayingStereoTail)
{
    auto r = preparedReverb (1.0f);
    for (int i = 0; i < 20000; ++i) // fade the mix in
    {
        float l = 0.0f, ri = 0.0f;
        r.process (l, ri);
    }

    // Four seconds are rendered and three windows of half a second compared, starting at 0, 1 and
    // 3 seconds. Between the second and third window the energy has to fall to less than a tenth.
    const auto t = impulseTail (r, 4 * 44100);
    const float early = energy (t.left, 0, 22050) + energy (t.right, 0, 22050);
    const float middle = energy (t.left, 44100, 66150) + energy (t.right, 44100, 66150);
    const float late = energy (t.left, 132300, 154350) + energy (t.right, 132300, 154350);
    EXPECT_GT (early, 1.0e-3f);
    EXPECT_GT (middle, 0.0f);
    EXPECT_LT (middle, early);
    EXPECT_LT (late, middle * 0.1f);

    // The two sides are different taps, not one signal.
    float diff = 0.0f;
    for (int i = 0; i < 22050; ++i)
        diff += std::abs (t.left[(size_t) i] - t.right[(size_t) i]);
    EXPECT_GT (diff, 1.0e-3f);
}

TEST (PlateReverb, MixOffPassesUnchangedAndKeepsTheTank)
{
    auto r = preparedReverb (1.0f);
    for (int i = 0; i < 20000; ++i)
    {
        // Different frequencies left and right fill the tank with a signal before the mix goes
        // off, so that there is something to keep.
        float l = std::sin (0.01f * i), ri = std::sin (0.013f * i);
        r.process (l, ri);
    }

    r.mix = 0.0f;
    for (int i = 0; i < 20000; ++i) // fade out
    {
        float l = 0.0f, ri = 0.0f;
        r.process (l, ri);
    }
    // Taken only after the fade is over, because the tank may still change while smoothedMix
    // glides to zero.
    const float kept = tankEnergy (r);
    EXPECT_GT (kept, 0.0f);

    for (int i = 0; i < 1000; ++i)
    {
        // The input is far from silent, so a tank that still took in samples would show up in the
        // energy below.
        const float inL = std::sin (0.02f * i), inR = -0.25f;
        float l = inL, ri = inR;
        r.process (l, ri);
        ASSERT_EQ (l, inL);
        ASSERT_EQ (ri, inR);
    }
    // Exact equality is meant: with the mix off the tank is neither stepped nor emptied, so
    // summing the same values in the same order gives the same float.
    EXPECT_EQ (tankEnergy (r), kept);
}

TEST (PlateReverb, NonFiniteInputDoesNotLatch)
{
    auto r = preparedReverb (1.0f);
    const float bad[] = { std::nanf (""), INFINITY, -INFINITY };
    for (int i = 0; i < 3000; ++i)
    {
        // The two channels get different kinds of bad value at the same time: sample 0 is NaN on
        // the left and infinity on the right. The silence after the tenth sample gives the bad
        // values time to travel on from the input lines.
        float l = i < 10 ? bad[i % 3] : 0.0f, ri = i < 10 ? bad[(i + 1) % 3] : 0.0f;
        r.process (l, ri);
    }
    EXPECT_TRUE (tankFinite (r));

    const auto t = impulseTail (r, 22050);
    for (size_t i = 0; i < t.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (t.left[i]) && std::isfinite (t.right[i])) << i;
    EXPECT_GT (energy (t.left, 0, 22050), 1.0e-4f) << "the tank still rings";
}

TEST (PlateReverb, NonFiniteValueInsideTheTankIsCleared)
{
    auto r = preparedReverb (1.0f);
    // As if an overflow had reached the loop.
    std::fill (r.delayB.data.begin(), r.delayB.data.end(), INFINITY);
    r.dampStateA = std::nanf ("");

    float l = 0.2f, ri = 0.2f;
    r.process (l, ri);
    EXPECT_TRUE (std::isfinite (l) && std::isfinite (ri));
    // One call has to be enough. It can overwrite only a little of delayB by stepping, so finite
    // values throughout mean that the whole line was cleared at once.
    EXPECT_TRUE (tankFinite (r));

    const auto t = impulseTail (r, 22050);
    EXPECT_GT (energy (t.left, 0, 22050), 1.0e-4f);
}

TEST (PlateReverb, ModulatedReadOfABadValueGivesZero)
{
    PlateReverb r;
    std::vector<float> line (64, 0.0f);
    line[30] = std::nanf ("");
    // Position 40 minus a delay of 10 lands on index 30, which holds the NaN. The next two calls
    // cover a size of zero and an empty buffer, which must give 0 as well.
    EXPECT_EQ (r.readModulated (line, 40, 64, 10.0f), 0.0f);
    EXPECT_EQ (r.readModulated (line, 40, 0, 10.0f), 0.0f);
    EXPECT_EQ (r.readModulated ({}, 0, 64, 1.0f), 0.0f);
    // The same read with a good value there returns it whole, which shows that the zero above came
    // from the NaN and not from a missed index.
    line[30] = 2.0f;
    EXPECT_FLOAT_EQ (r.readModulated (line, 40, 64, 10.0f), 2.0f);
}

//==============================================================================
// A run of samples through processBlock must give what process gives sample
// by sample, bit for bit, and leave the same reverb behind.
namespace
{
struct BlockCase
{
    const char* name;
    float mix;
    float mixAfter;   // set after the first run: a mix switched off glides out
    // Must be above zero, since the comparison loop advances by it.
    int runLength;    // samples handed to processBlock at a time
    int badSample;    // badValue goes in at this sample, or -1
    float badValue;   // NaN passes by the tank; a huge value overflows it
    double rate;
    float size = 0.8f;
    float damping = 0.3f;
    // Has to be larger than badSample, which is used as an index into buffers of this length.
    int total = 12000;
    float depthOfCentre = 0.0f; // > 0: the sweep's depth as this share of its centre
};

void PrintTo (const BlockCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlateReverbBlock : public ::testing::TestWithParam<BlockCase>
{
};

// The sine runs on i rather than on t, so later bursts start at other phases. The envelope falls
// in a straight line from 1 to 0 over 400 samples, 0.5 at t = 200, and 2600 samples of silence
// follow.
float input (int i, int channel)
{
    // A decaying burst every 3000 samples, the two channels apart.
    const int t = i % 3000;
    return t < 400 ? std::sin (0.05f * (float) i * (channel == 0 ? 1.0f : 1.3f)) * (1.0f - (float) t / 400.0f)
                   : 0.0f;
}
} // namespace

// Twin reverbs get the same settings, the same input and the same mix changes at the same samples,
// so a difference can come only from the way they are run.
void expectSameAsOneByOne (const BlockCase& c)
{
    auto bySample = preparedReverb (c.mix, c.rate);
    auto byBlock = preparedReverb (c.mix, c.rate);
    bySample.size = byBlock.size = c.size;
    bySample.damping = byBlock.damping = c.damping;
    // Replaces the depth found after prepare, which at 44.1 kHz is about 35.56 for a centre of
    // 995.77, or 3.6 percent. The share is taken of centre A but applies to both modulated lines.
    if (c.depthOfCentre > 0.0f)
        bySample.depth = byBlock.depth = c.depthOfCentre * bySample.modCentreA;

    const int total = c.total;
    std::vector<float> l ((size_t) total), r ((size_t) total);
    for (int i = 0; i < total; ++i)
    {
        l[(size_t) i] = input (i, 0);
        r[(size_t) i] = input (i, 1);
    }
    if (c.badSample >= 0)
        l[(size_t) c.badSample] = r[(size_t) c.badSample] = c.badValue;
    // Copied after the bad sample has gone in, so both reverbs meet it at the same place.
    auto bl = l, br = r;

    for (int start = 0; start < total; start += c.runLength)
    {
        // The new mix is set between runs, because processBlock gets no chance to see a change
        // inside one.
        if (start > 0)
            bySample.mix = byBlock.mix = c.mixAfter;
        // The last run is cut to what is left: 12000 samples in runs of 37 end with a run of 12.
        const int n = std::min (c.runLength, total - start);
        for (int i = start; i < start + n; ++i)
            bySample.process (l[(size_t) i], r[(size_t) i]);
        byBlock.processBlock (bl.data() + start, br.data() + start, n);
    }

    // Comparing bits lets equal NaNs match, which == would refuse, and tells -0.0 from 0.0, which
    // == would not.
    const auto bits = [] (float x) {
        uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    };
    for (int i = 0; i < total; ++i)
    {
        ASSERT_EQ (bits (bl[(size_t) i]), bits (l[(size_t) i])) << "left, sample " << i;
        ASSERT_EQ (bits (br[(size_t) i]), bits (r[(size_t) i])) << "right, sample " << i;
    }
    // Equal output alone would not show a state that drifts apart later, so phases, filter state,
    // a write position and two whole lines are compared too. These use ==, so a NaN left in them
    // fails the test.
    EXPECT_EQ (byBlock.smoothedMix, bySample.smoothedMix);
    EXPECT_EQ (byBlock.lfoPhaseA, bySample.lfoPhaseA);
    EXPECT_EQ (byBlock.lfoPhaseB, bySample.lfoPhaseB);
    EXPECT_EQ (byBlock.dampStateA, bySample.dampStateA);
    EXPECT_EQ (byBlock.modDelayB.position, bySample.modDelayB.position);
    EXPECT_EQ (byBlock.delayA.data, bySample.delayA.data);
    EXPECT_EQ (byBlock.allpassB.data, bySample.allpassB.data);
}

TEST_P (PlateReverbBlock, SameSamplesAsOneByOne)
{
    expectSameAsOneByOne (GetParam());
}

// The bad samples are placed by run: 1000 falls at offset 232 of the run 768 to 1023, while 127 is
// the very last sample of the second run of 64.
INSTANTIATE_TEST_SUITE_P (
    Runs, PlateReverbBlock,
    ::testing::Values (BlockCase { "Spans", 0.6f, 0.6f, 16, -1, 0.0f, 44100.0 },
                       BlockCase { "LongBlocks", 0.6f, 0.6f, 256, -1, 0.0f, 48000.0 },
                       BlockCase { "OddRuns", 1.0f, 1.0f, 37, -1, 0.0f, 96000.0 },
                       BlockCase { "SingleSamples", 0.3f, 0.3f, 1, -1, 0.0f, 44100.0 },
                       BlockCase { "MixOff", 0.0f, 0.0f, 128, -1, 0.0f, 44100.0 },
                       BlockCase { "MixSwitchedOff", 0.8f, 0.0f, 128, -1, 0.0f, 44100.0 },
                       BlockCase { "MixSwitchedOn", 0.0f, 0.7f, 64, -1, 0.0f, 44100.0 },
                       BlockCase { "NaNMidRun", 0.6f, 0.6f, 256, 1000, NAN, 48000.0 },
                       BlockCase { "OverflowMidRun", 0.6f, 0.6f, 256, 1000, 3.0e38f, 48000.0 },
                       BlockCase { "OverflowLastInRun", 0.6f, 0.6f, 64, 127, 3.0e38f, 44100.0 },
                       // Long enough for every line to come round several times.
                       BlockCase { "ManyRounds", 0.5f, 0.5f, 256, -1, 0.0f, 48000.0, 0.95f, 0.05f, 60000 },
                       BlockCase { "ManyRoundsOddRuns", 0.5f, 0.5f, 61, -1, 0.0f, 44100.0, 0.7f, 0.9f, 40000 },
                       // Lines too short for a whole run at once: part or all sample by sample.
                       BlockCase { "LowRate", 0.6f, 0.6f, 256, -1, 0.0f, 16000.0 },
                       BlockCase { "VeryLowRate", 0.6f, 0.6f, 256, -1, 0.0f, 1000.0 },
                       BlockCase { "RateWithShortInputLines", 0.6f, 0.6f, 256, -1, 0.0f, 4000.0 },
                       // A sweep reaching past both ends of its line.
                       BlockCase { "SweepBeyondTheLines", 0.6f, 0.6f, 256, -1, 0.0f, 48000.0, 0.8f, 0.3f, 200000, 1.0f },
                       BlockCase { "SweepNearTheWrites", 0.6f, 0.6f, 256, -1, 0.0f, 48000.0, 0.8f, 0.3f, 200000, 0.97f },
                       BlockCase { "HighRate", 0.6f, 0.6f, 512, -1, 0.0f, 192000.0 },
                       // A tank that grows until it overflows and empties itself.
                       BlockCase { "GrowingTank", 0.6f, 0.6f, 256, -1, 0.0f, 48000.0, 1.6f, 0.0f, 60000 }),
    [] (const ::testing::TestParamInfo<BlockCase>& p) { return std::string (p.param.name); });

// The runs have a build of their own for wider registers: every build the
// processor has gives what process() gives.
namespace
{
struct KernelCase
{
    tyvtest::KernelSet set;
    BlockCase block;
};

void PrintTo (const KernelCase& c, std::ostream* os)
{
    *os << c.set.name << " " << c.block.name;
}

class PlateReverbKernels : public ::testing::TestWithParam<KernelCase>
{
};

std::vector<KernelCase> kernelCases()
{
    // At 48 kHz the shortest tap, 394 samples at 44.1 kHz, is about 429, which is why the last row
    // needs runs of 512 to reach past it.
    const BlockCase blocks[] = {
        { "Spans", 0.6f, 0.6f, 16, -1, 0.0f, 48000.0 },
        { "OddRuns", 1.0f, 1.0f, 37, -1, 0.0f, 96000.0 },
        // Runs of five groups of four: the widest build's sweeps end on half
        // a group of eight.
        { "RunsOfTwenty", 0.6f, 0.6f, 20, -1, 0.0f, 44100.0, 0.8f, 0.3f, 40000 },
        { "OverflowMidRun", 0.6f, 0.6f, 256, 1000, 3.0e38f, 48000.0 },
        { "ManyRounds", 0.5f, 0.5f, 256, -1, 0.0f, 44100.0, 0.95f, 0.05f, 60000 },
        { "SweepNearTheWrites", 0.6f, 0.6f, 256, -1, 0.0f, 48000.0, 0.8f, 0.3f, 50000, 0.97f },
        // Runs longer than the shortest tap, which then reads the run's own writes.
        { "TapsInsideTheRuns", 0.7f, 0.7f, 512, -1, 0.0f, 48000.0, 0.9f, 0.2f, 70000 },
    };
    std::vector<KernelCase> cases;
    for (const auto& set : tyvtest::kernelSets)
        for (const auto& block : blocks)
            cases.push_back ({ set, block });
    return cases;
}
} // namespace

TEST_P (PlateReverbKernels, SameSamplesAsOneByOne)
{
    const auto& c = GetParam();
    // Asked before the kernels are chosen below, so that a build the processor cannot run is
    // skipped and not started.
    if (! lanes::kernelsAvailable (c.set.kernels))
        GTEST_SKIP() << "this processor lacks the " << c.set.name << " build";
    // Needs a name to live until the end of the test; an unnamed temporary would be gone before
    // the comparison starts.
    const tyvtest::KernelsUpTo only (c.set.kernels);
    expectSameAsOneByOne (c.block);
}

INSTANTIATE_TEST_SUITE_P (Builds, PlateReverbKernels, ::testing::ValuesIn (kernelCases()),
                          [] (const ::testing::TestParamInfo<KernelCase>& p) {
                              // Joined by an underscore, since GoogleTest takes only letters,
                              // digits and underscores in these names; the space PrintTo writes
                              // would be refused.
                              return std::string (p.param.set.name) + "_" + p.param.block.name;
                          });
