/*
 * Tests the stereo delay by playing impulses through it and finding where the echoes land, on
 * which side and how strong. Helpers bring a delay to a settled state with empty lines, take the
 * dry part off the output and scan the lines through their taps. Further tests check that
 * switching the mix off empties the lines, and that NaN or infinity does not stay in the loop. The
 * last group compares a delay that ran throughout with a copy that was skipped whenever it
 * reported resting, and expects identical output.
 */
#include <gtest/gtest.h>

#include "effects/StereoDelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
StereoDelay preparedDelay (float time, float feedback, bool pingPong, double rate = 44100.0)
{
    StereoDelay d;
    d.prepare (rate);
    d.time = time;
    d.feedback = feedback;
    d.pingPong = pingPong;
    d.mix = 1.0f;
    // A one-pole step with a time constant of 20 ms: at 44.1 kHz that is 882 samples, so the
    // coefficient is about 0.00113 and the fade is long over after the 60000 samples below.
    d.mixSmoothCoeff = (float) (1.0 - std::exp (-1.0 / (rate * 0.02)));

    // Let the delay glide to its time and the mix fade in.
    for (int i = 0; i < 60000; ++i)
    {
        // Silence moves the glides along without leaving an echo in the lines.
        float l = 0.0f, r = 0.0f;
        d.process (l, r);
    }
    return d;
}

struct Render
{
    std::vector<float> left, right;
};

// Renders `length` samples after an impulse of `l`, `r` at sample 0; returns
// the outputs with the dry part removed.
Render renderImpulse (StereoDelay& d, float l, float r, int length)
{
    Render out;
    for (int i = 0; i < length; ++i)
    {
        float inL = i == 0 ? l : 0.0f, inR = i == 0 ? r : 0.0f;
        // Read before process() moves the mix. With the mix settled at 1 this is 0.65, and it
        // matters only at sample 0, the one with an input.
        const float dryScale = 1.0f - 0.35f * d.smoothedMix;
        float oL = inL, oR = inR;
        d.process (oL, oR);
        out.left.push_back (oL - dryScale * inL);
        out.right.push_back (oR - dryScale * inR);
    }
    return out;
}

// The comparison is strict, so of equally high samples the first is returned, and `from` itself
// when the range is silent. The end is cut to the size of the vector.
int peakIndex (const std::vector<float>& x, int from, int to)
{
    int best = from;
    for (int i = from; i < to && i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}

// Whether every sample the line holds, read back through its taps, passes `check`.
template <typename Check>
bool everySample (const FxDelayBuffer& line, Check check)
{
    for (int k = 0; k < line.size(); ++k)
        if (! check (line.tap (k)))
            return false;
    return true;
}

bool isSilent (float v) { return v == 0.0f; }
bool isFinite (float v) { return std::isfinite (v); }

float energy (const std::vector<float>& x, int from, int to)
{
    float e = 0.0f;
    for (int i = from; i < to && i < (int) x.size(); ++i)
        e += x[(size_t) i] * x[(size_t) i];
    return e;
}
} // namespace

TEST (StereoDelay, EchoArrivesAfterTheDelayTime)
{
    // Times below 16 samples are lengthened to 16.
    const struct
    {
        float time;
        double rate;
        double samples;
    } cases[] = { { 0.0002f, 44100.0, 16.0 }, { 0.0f, 48000.0, 16.0 },   { 0.001f, 44100.0, 44.1 },
                  { 0.02f, 44100.0, 882.0 },
                  { 0.25f, 44100.0, 11025.0 }, { 0.25f, 96000.0, 24000.0 } };
    // The wow and flutter move the read by up to 0.73 samples at 44.1 kHz, more at higher rates.

    for (const auto& c : cases)
    {
        auto d = preparedDelay (c.time, 0.0f, false, c.rate);
        const auto out = renderImpulse (d, 1.0f, 1.0f, (int) c.samples + 200);
        // The modulation reaches further in samples at 96 kHz, hence the wider tolerance there.
        const double tolerance = c.rate > 50000.0 ? 2.0 : 1.0;
        // The search starts at 1 to leave out sample 0, where a remnant of the dry impulse could
        // pass for a peak.
        EXPECT_NEAR (peakIndex (out.left, 1, (int) out.left.size()), c.samples, tolerance) << c.time << " s at " << c.rate;
        EXPECT_NEAR (peakIndex (out.right, 1, (int) out.right.size()), c.samples, tolerance);
    }
}

TEST (StereoDelay, PingPongRightIsThreeQuartersAndRepeatsAlternate)
{
    {
        auto d = preparedDelay (0.2f, 0.0f, true);
        const auto out = renderImpulse (d, 1.0f, 1.0f, 10000);
        const int left = peakIndex (out.left, 1, 10000);
        const int right = peakIndex (out.right, 1, 10000);
        EXPECT_NEAR (left, 8820, 1);
        // At 8820 samples on the left, three quarters is 6615, and the tolerance allows the right
        // peak to miss that by about two and a half samples.
        EXPECT_NEAR ((double) right / left, 0.75, 0.0003);
    }
    {
        // A left-only impulse: L at D, R at 1.75 D, L at 2.75 D.
        auto d = preparedDelay (0.1f, 0.6f, true);
        // D is 0.1 s or 4410 samples, so the echoes are due at 4410, at 7717.5 and at 12127.5. The
        // windows below lie around these points.
        const auto out = renderImpulse (d, 1.0f, 0.0f, 14000);
        const float firstLeft = energy (out.left, 4300, 4500);
        const float firstRight = energy (out.right, 7650, 7800);
        const float secondLeft = energy (out.left, 12050, 12200);
        EXPECT_GT (firstLeft, 0.1f);
        EXPECT_GT (firstRight, 0.01f);
        EXPECT_GT (secondLeft, 0.001f);
        EXPECT_LT (energy (out.right, 1, 7600), 1.0e-9f) << "nothing reaches the right before the first bounce";
        EXPECT_LT (energy (out.left, 4500, 12000), 1.0e-6f) << "the left is quiet while the echo is on the right";
    }
    {
        // Without ping-pong a left impulse never reaches the right.
        auto d = preparedDelay (0.1f, 0.6f, false);
        const auto out = renderImpulse (d, 1.0f, 0.0f, 14000);
        // Exactly zero, since neither the dry path nor the feedback may carry anything across.
        EXPECT_EQ (energy (out.right, 0, 14000), 0.0f);
        // The second repeat is due at 2 * 4410 = 8820.
        EXPECT_GT (energy (out.left, 8700, 8900), 0.001f) << "second repeat on the same side";
    }
}

TEST (StereoDelay, MixOffEmptiesTheLinesOnce)
{
    auto d = preparedDelay (0.3f, 0.9f, true);
    for (int i = 0; i < 20000; ++i)
    {
        float l = std::sin (0.05f * i), r = std::cos (0.03f * i);
        d.process (l, r);
    }

    d.mix = 0.0f;
    bool passesUnchanged = false;
    for (int i = 0; i < 10000; ++i)
    {
        const float inL = std::sin (0.05f * i), inR = 0.5f;
        float l = inL, r = inR;
        d.process (l, r);
        // Overwritten on every pass, so only the last sample counts; while the mix fades the
        // output still differs from the input.
        passesUnchanged = l == inL && r == inR;
    }
    EXPECT_TRUE (passesUnchanged);
    EXPECT_TRUE (d.cleared);
    EXPECT_TRUE (everySample (d.lineL, isSilent));
    EXPECT_TRUE (everySample (d.lineR, isSilent));

    // Fading back in starts without old echoes.
    d.mix = 1.0f;
    // 30000 samples are more than twice the delay of 13230, so an echo left in the lines would
    // have come round by now.
    for (int i = 0; i < 30000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        d.process (l, r);
        ASSERT_EQ (l, 0.0f) << i;
        ASSERT_EQ (r, 0.0f) << i;
    }
}

TEST (StereoDelay, NonFiniteInputDoesNotLatch)
{
    auto d = preparedDelay (0.05f, 0.9f, true);
    const float bad[] = { std::nanf (""), INFINITY, -INFINITY };
    for (int i = 0; i < 8; ++i)
    {
        float l = bad[i % 3], r = bad[(i + 1) % 3];
        d.process (l, r);
    }
    // Checked straight after the bad samples, before later writes could have covered them up.
    EXPECT_TRUE (everySample (d.lineL, isFinite));
    EXPECT_TRUE (everySample (d.lineR, isFinite));

    // Echoes still work afterwards.
    const auto out = renderImpulse (d, 1.0f, 1.0f, 3000);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
    EXPECT_NEAR (peakIndex (out.left, 1, 3000), 2205, 1);
}

TEST (StereoDelay, NonFiniteValueInsideTheLoopIsCleared)
{
    auto d = preparedDelay (0.05f, 0.9f, false);
    // As if an overflow had reached the loop.
    for (int k = 0; k < d.lineL.size(); ++k)
        d.lineL.push (std::nanf (""));
    ASSERT_FALSE (everySample (d.lineL, isFinite));
    d.dampStateR = INFINITY;

    for (int i = 0; i < 200; ++i)
    {
        float l = 0.1f, r = 0.1f;
        d.process (l, r);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << i;
    }
    EXPECT_TRUE (std::isfinite (d.dampStateL) && std::isfinite (d.dampStateR));
    // Only 200 samples have been pushed since, fewer than the 2205 of the delay, so they cannot
    // have replaced the whole line. It must have been cleared.
    EXPECT_TRUE (everySample (d.lineL, isFinite));

    // The 200 samples of 0.1 echo too, but at a tenth of the impulse, so the peak is still the one
    // at 2205.
    const auto out = renderImpulse (d, 1.0f, 1.0f, 3000);
    EXPECT_NEAR (peakIndex (out.right, 1, 3000), 2205, 1) << "the cleared loop echoes again";
}

namespace
{
// The processor skips process() while the delay says it rests. It may say so
// only where process() would change neither the samples nor the delay, so
// that a delay skipped then goes on exactly as one that ran.
struct RestCase
{
    const char* name;
    void (*before) (StereoDelay&); // played after prepare, with the mix off
    bool resting;
};

void PrintTo (const RestCase& c, std::ostream* os)
{
    *os << c.name;
}

// A repeatable signal between -0.5 and 0.5 that depends on the index alone, so two delays can be
// fed alike. For i = 1, 7919 % 2001 is 1916, which gives 0.458. The product stays within an int up
// to i = 271181.
float restNoise (int i)
{
    return (float) ((i * 7919) % 2001 - 1000) / 2000.0f;
}

void playFrom (StereoDelay& d, int from, int samples, std::vector<float>* out = nullptr, bool skipWhileResting = false)
{
    for (int i = from; i < from + samples; ++i)
    {
        float l = restNoise (i), r = restNoise (i + 17);
        // A skipped sample leaves l and r as they are, which is what a resting delay has to give.
        // resting() is asked again for each sample.
        if (! (skipWhileResting && d.resting()))
            d.process (l, r);
        if (out != nullptr)
        {
            out->push_back (l);
            out->push_back (r);
        }
    }
}

// Only the first case gives the fade time to finish, 20000 samples or about 0.42 s at 48 kHz. The
// second stops 100 samples into it.
const RestCase restCases[] = {
    { "FadedOutAndEmptied", [] (StereoDelay& d) {
         d.mix = 0.6f;
         playFrom (d, 0, 20000);
         d.mix = 0.0f;
         playFrom (d, 20000, 20000);
     }, true },
    { "StillFadingOut", [] (StereoDelay& d) {
         d.mix = 0.6f;
         playFrom (d, 0, 20000);
         d.mix = 0.0f;
         playFrom (d, 20000, 100);
     }, false },
    { "MixJustRaised", [] (StereoDelay& d) {
         playFrom (d, 0, 100);
         // No sample is played after this change, so resting() must look at the new target and not
         // only at the smoothed mix.
         d.mix = 0.002f;
     }, false },
    { "MixNotANumber", [] (StereoDelay& d) {
         playFrom (d, 0, 100);
         d.mix = std::numeric_limits<float>::quiet_NaN();
     }, false },
};

class StereoDelayRest : public ::testing::TestWithParam<RestCase>
{
};
} // namespace

TEST_P (StereoDelayRest, SkippedWhileRestingGoesOnAsIfItHadRun)
{
    // Not built by preparedDelay, which would leave the mix faded in.
    StereoDelay ran;
    ran.prepare (48000.0);
    ran.time = 0.05f;
    ran.feedback = 0.6f;
    GetParam().before (ran);
    EXPECT_EQ (ran.resting(), GetParam().resting);

    // Copied after the preparation, so both start the comparison from the same state.
    StereoDelay skipped = ran;
    std::vector<float> a, b;
    playFrom (ran, 50000, 500, &a);
    playFrom (skipped, 50000, 500, &b, true);
    // Raising the mix on both brings out hidden differences, such as a stale line or another place
    // in a glide, in the samples that follow.
    ran.mix = skipped.mix = 0.7f;
    playFrom (ran, 50500, 20000, &a);
    playFrom (skipped, 50500, 20000, &b, true);
    ASSERT_EQ (a.size(), b.size());
    // memcmp also accepts equal NaNs, which the case with a NaN mix may produce. The vectors hold
    // left and right in turn, so i / 2 is the frame.
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (std::memcmp (&a[i], &b[i], sizeof (float)), 0) << "at " << i / 2;
}

INSTANTIATE_TEST_SUITE_P (States, StereoDelayRest, ::testing::ValuesIn (restCases),
                          [] (const ::testing::TestParamInfo<RestCase>& row) { return std::string (row.param.name); });
