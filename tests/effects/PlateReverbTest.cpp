#include <gtest/gtest.h>

#include "effects/PlateReverb.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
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
        const float dry = (1.0f - 0.35f * r.smoothedMix);
        r.process (l, ri);
        t.left.push_back (l - dry * in);
        t.right.push_back (ri - dry * in);
    }
    return t;
}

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
    EXPECT_LT (r.modCentreB + r.depth + 2.0f, (float) r.modDelayB.size());
}

TEST (PlateReverb, MinimumLengthsAtVeryLowRates)
{
    auto r = preparedReverb (1.0f, 2000.0);
    for (const auto* line : { &r.inputL1, &r.inputL2, &r.inputR1, &r.inputR2 })
        EXPECT_GE (line->size(), 8);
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
        float l = std::sin (0.01f * i), ri = std::sin (0.013f * i);
        r.process (l, ri);
    }

    r.mix = 0.0f;
    for (int i = 0; i < 20000; ++i) // fade out
    {
        float l = 0.0f, ri = 0.0f;
        r.process (l, ri);
    }
    const float kept = tankEnergy (r);
    EXPECT_GT (kept, 0.0f);

    for (int i = 0; i < 1000; ++i)
    {
        const float inL = std::sin (0.02f * i), inR = -0.25f;
        float l = inL, ri = inR;
        r.process (l, ri);
        ASSERT_EQ (l, inL);
        ASSERT_EQ (ri, inR);
    }
    EXPECT_EQ (tankEnergy (r), kept);
}

TEST (PlateReverb, NonFiniteInputDoesNotLatch)
{
    auto r = preparedReverb (1.0f);
    const float bad[] = { std::nanf (""), INFINITY, -INFINITY };
    for (int i = 0; i < 3000; ++i)
    {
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
    EXPECT_TRUE (tankFinite (r));

    const auto t = impulseTail (r, 22050);
    EXPECT_GT (energy (t.left, 0, 22050), 1.0e-4f);
}

TEST (PlateReverb, ModulatedReadOfABadValueGivesZero)
{
    PlateReverb r;
    std::vector<float> line (64, 0.0f);
    line[30] = std::nanf ("");
    EXPECT_EQ (r.readModulated (line, 40, 64, 10.0f), 0.0f);
    EXPECT_EQ (r.readModulated (line, 40, 0, 10.0f), 0.0f);
    EXPECT_EQ (r.readModulated ({}, 0, 64, 1.0f), 0.0f);
    line[30] = 2.0f;
    EXPECT_FLOAT_EQ (r.readModulated (line, 40, 64, 10.0f), 2.0f);
}
