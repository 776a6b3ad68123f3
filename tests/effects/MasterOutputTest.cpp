/*
 * Pins down the master output stage: the volume curve, the console saturator, the DC-removing
 * high-pass and the final clamp. Some tests call the curve or the saturator directly. The others
 * send whole blocks through processMasterStage, which applies gain, then saturation, then the
 * high-pass, and overwrites its input buffers. Gain, console and high-pass carry state from block
 * to block, so each test builds fresh objects and prepares them for a sample rate before the first
 * sample. State is often compared with memcmp, which demands identical bytes and so tells -0.0
 * from 0.0.
 */
#include <gtest/gtest.h>

#include "effects/MasterOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Owns the state that processMasterStage expects its caller to keep between blocks.
struct Stage
{
    OnePoleSmoother gain;
    ConsoleSaturator console;
    OutputHighPass highPass;

    explicit Stage (double rate, float level = 1.0f)
    {
        // Current and target start equal, so the gain is already settled and no glide colours a
        // test unless it changes the target itself.
        gain.current = gain.target = level;
        console.prepare (rate);
        highPass.prepare (rate);
    }

    // Processes in place. A null right means mono; otherwise right must be at least as long as
    // left, because only left's size is passed on.
    void run (std::vector<float>& left, std::vector<float>* right, bool consoleOn)
    {
        processMasterStage (left.data(), right != nullptr ? right->data() : nullptr, (int) left.size(),
                            consoleOn, gain, console, highPass);
    }
};

// Level of x from sample `from` to the end, which lets a caller skip a start-up transient. `from`
// must be less than x.size(): at equality the division is 0/0.
double rms (const std::vector<float>& x, size_t from)
{
    double e = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        e += (double) x[i] * x[i];
    return std::sqrt (e / (double) (x.size() - from));
}
} // namespace

TEST (MasterOutput, VolumeCurve)
{
    const struct
    {
        // The points fix two laws meeting at knob 5: a cube below, (2.5 / 5)^3 = 0.125, and 2.4 dB
        // per unit above, so 10 gives +12 dB = 3.98107. At 0.05 and below the gain is exactly 0,
        // while 0.051 still gives 0.0102^3 = 1.0612e-6. A tolerance of 0 asks for the exact value.
        float knob, gain, tolerance;
    } points[] = { { 5.0f, 1.0f, 0.0f },        { 10.0f, 3.98107f, 1.0e-4f }, { 6.0f, 1.31826f, 1.0e-4f },
                   { 2.5f, 0.125f, 1.0e-7f },    { 0.05f, 0.0f, 0.0f },        { 0.0f, 0.0f, 0.0f },
                   { 0.051f, 1.0612e-6f, 1.0e-9f }, { -3.0f, 0.0f, 0.0f }, { std::nanf (""), 0.0f, 0.0f } };
    for (const auto& p : points)
        EXPECT_NEAR (totalVolumeToGain (p.knob), p.gain, p.tolerance) << p.knob;
}

TEST (MasterOutput, ConsoleCoefficientsAt44100)
{
    ConsoleSaturator c;
    c.prepare (44100.0);
    EXPECT_NEAR (c.preB0, 1.004013f, 2.0e-6f);
    EXPECT_NEAR (c.preB1, -0.979811f, 2.0e-6f);
    EXPECT_NEAR (c.preA1, -0.983825f, 2.0e-6f);

    // +3.5 dB at DC, unity at Nyquist, and the de-emphasis undoes it.
    const double dc = (c.preB0 + c.preB1) / (1.0 + c.preA1);
    // At Nyquist z = -1, which flips the sign of the odd coefficients in the transfer function.
    const double nyquist = (c.preB0 - c.preB1) / (1.0 - c.preA1);
    EXPECT_NEAR (20.0 * std::log10 (dc), 3.5, 0.01);
    EXPECT_NEAR (nyquist, 1.0, 1.0e-5);
    EXPECT_NEAR (dc * (c.postB0 + c.postB1) / (1.0 + c.postA1), 1.0, 1.0e-4);

    EXPECT_NEAR (c.slewLimit, 0.42f, 1.0e-6f);
    // 882 samples are 20 ms at 44.1 kHz, the time constant of the mix glide.
    EXPECT_NEAR (c.mixCoefficient, 1.0 - std::exp (-1.0 / 882.0), 1.0e-7);
    EXPECT_EQ (c.mix, 1.0f);

    ConsoleSaturator low;
    low.prepare (800.0);
    EXPECT_EQ (low.sampleRate, 44100.0) << "rates up to 1000 Hz fall back";
    EXPECT_EQ (low.preB0, c.preB0);
}

TEST (MasterOutput, LogCoshIsExactAndNeverOverflows)
{
    for (double x : { 0.0, 0.1, -0.7, 3.0, -12.0, 24.9 })
        EXPECT_NEAR (logCoshAntiderivative (x), std::log (std::cosh (x)), 1.0e-12) << x;
    // cosh (1000) overflows a double, so the expected value uses the limit log (cosh (x)) = |x| -
    // log (2).
    EXPECT_NEAR (logCoshAntiderivative (1000.0), 1000.0 - std::log (2.0), 1.0e-9);
    EXPECT_TRUE (std::isfinite (logCoshAntiderivative (1.0e300)));
}

TEST (MasterOutput, SaturatorIgnoresNonFiniteInputAndNeverLatches)
{
    ConsoleSaturator c;
    c.prepare (48000.0);
    ConsoleChannelState s;
    for (int i = 0; i < 100; ++i)
        c.processSample (0.5f * (float) std::sin (0.05 * i), s);

    const ConsoleChannelState before = s;
    EXPECT_EQ (c.processSample (std::nanf (""), s), 0.0f);
    EXPECT_EQ (c.processSample (INFINITY, s), 0.0f);
    EXPECT_EQ (std::memcmp (&before, &s, sizeof (s)), 0) << "state untouched";

    // A huge but finite input overflows the drive; later samples still work.
    c.processSample (3.0e38f, s);
    c.processSample (-3.0e38f, s);
    float last = 0.0f;
    for (int i = 0; i < 2000; ++i)
        last = c.processSample (0.5f * (float) std::sin (0.05 * i), s);
    EXPECT_TRUE (std::isfinite (last));
    // Finite alone would also hold for a saturator stuck at 0, so some signal must come out too.
    EXPECT_GT (std::abs (last) + std::abs (s.output), 0.0f);
    EXPECT_TRUE (std::isfinite (s.lastDriven) && std::isfinite (s.output));
}

TEST (MasterOutput, SilenceZeroesTheConsoleState)
{
    ConsoleSaturator c;
    c.prepare (44100.0);
    ConsoleChannelState s;
    for (int i = 0; i < 500; ++i)
        c.processSample (0.3f, s);
    for (int i = 0; i < 44100; ++i)
        c.processSample (0.0f, s);
    const ConsoleChannelState zero;
    // A plain exponential decay would leave tiny remainders; equality with a fresh state needs the
    // memories to be set to exactly 0.
    EXPECT_EQ (std::memcmp (&zero, &s, sizeof (s)), 0);
}

TEST (MasterOutput, DcIsRemoved)
{
    // High rates put the 5 Hz poles very close to z = 1; DC must still go.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (bool consoleOn : { false, true })
        {
            Stage stage (rate);
            // One second at each rate, about 31 time constants of a 5 Hz pole (32 ms each).
            std::vector<float> left ((size_t) rate, 0.5f), right ((size_t) rate, -0.25f);
            stage.run (left, &right, consoleOn);
            EXPECT_LT (std::abs (left.back()), 1.0e-5f) << rate << " console " << consoleOn;
            EXPECT_LT (std::abs (right.back()), 1.0e-5f) << rate << " console " << consoleOn;
        }

    // A 1 kHz tone passes the high-pass at full level (console off).
    Stage stage (48000.0);
    // Switching the console off only starts a fade of the mix; from 0 the saturator is skipped
    // from the first sample.
    stage.console.mix = 0.0f;
    std::vector<float> tone (48000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * (float) std::sin (2.0 * pi * 1000.0 * (double) i / 48000.0);
    stage.run (tone, nullptr, false);
    // Skips the first 100 ms, where the high-pass settles. The remaining 43200 samples are 900
    // whole cycles of 48, so the RMS is that of a full sine, 0.3536.
    EXPECT_NEAR (rms (tone, 4800), 0.5 / std::sqrt (2.0), 1.0e-3);
}

TEST (MasterOutput, ConstantOverloadIsClampedToTwo)
{
    for (float level : { 10.0f, -10.0f })
        for (bool consoleOn : { false, true })
        {
            Stage stage (44100.0);
            if (! consoleOn)
                stage.console.mix = 0.0f;
            std::vector<float> left (2000, level), right (2000, level);
            stage.run (left, &right, consoleOn);
            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_LE (std::abs (left[i]), 2.0f) << level << " " << consoleOn;
                ASSERT_LE (std::abs (right[i]), 2.0f);
            }
            if (! consoleOn)
            {
                // The high-pass has barely begun to remove the step at the first sample, so nearly
                // all of 10 reaches the clamp.
                EXPECT_EQ (left[0], level > 0 ? 2.0f : -2.0f) << "held at the limit, not wrapped";
            }
        }
}

TEST (MasterOutput, AllNaNBlockGivesZerosAndKeepsTheHighPassClear)
{
    for (bool consoleOn : { false, true })
    {
        Stage stage (44100.0);
        std::vector<float> left (512, std::nanf ("")), right (512, -INFINITY);
        stage.run (left, &right, consoleOn);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (left[i], 0.0f);
            ASSERT_EQ (right[i], 0.0f);
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            // A NaN that entered these recursive memories would feed back into every later output,
            // so bad samples must be replaced before the filter.
            EXPECT_EQ (stage.highPass.z1[ch], 0.0);
            EXPECT_EQ (stage.highPass.z2[ch], 0.0);
        }
    }
}

TEST (MasterOutput, MonoFeedsBothSaturatorsAndWritesLeftOnly)
{
    std::vector<float> tone (4000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 1.2f * (float) std::sin (2.0 * pi * 200.0 * (double) i / 44100.0);

    Stage mono (44100.0), stereo (44100.0);
    auto monoLeft = tone;
    mono.run (monoLeft, nullptr, true);
    auto stereoLeft = tone, stereoRight = tone;
    stereo.run (stereoLeft, &stereoRight, true);

    // Crosstalk mixes a little of the right saturator into the left output, so this equality fails
    // if mono leaves the right side unfed.
    EXPECT_EQ (monoLeft, stereoLeft) << "mono is the stereo stage with right = left";
    EXPECT_NE (monoLeft, tone);
    EXPECT_EQ (std::memcmp (&mono.console.left, &mono.console.right, sizeof (ConsoleChannelState)), 0);
}

TEST (MasterOutput, ConsoleMixGlidesAndThenStopsRunning)
{
    Stage stage (44100.0);
    // 200 ms, enough for the mix to fall from 1 to 0.001, which takes ln (1000) = 6.9 time
    // constants of 20 ms, or 138 ms.
    std::vector<float> block (8820, 0.4f);
    stage.run (block, nullptr, false);
    EXPECT_LT (stage.console.mix, 0.001f) << "about 140 ms to fade out";
    const ConsoleChannelState frozen = stage.console.left;

    std::vector<float> more (100, 0.7f);
    stage.run (more, nullptr, false);
    EXPECT_EQ (std::memcmp (&frozen, &stage.console.left, sizeof (frozen)), 0) << "skipped once faded out";

    std::vector<float> on (44100, 0.7f);
    stage.run (on, nullptr, true);
    // An exponential glide only approaches 1; exact equality relies on the mix snapping to 1 once
    // it passes 0.999.
    EXPECT_EQ (stage.console.mix, 1.0f);
}

TEST (MasterOutput, GainGlidesOverTwentyMilliseconds)
{
    Stage stage (44100.0, 0.0f);
    stage.gain.coefficient = (float) (1.0 - std::exp (-1.0 / (0.02 * 44100.0)));
    stage.gain.target = 1.0f;
    stage.console.mix = 0.0f;

    // A 1 kHz tone rises with the gain: about 63 % after 20 ms.
    std::vector<float> tone (4410);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * (float) std::sin (2.0 * pi * 1000.0 * (double) i / 44100.0);
    stage.run (tone, nullptr, false);
    float peakNear20ms = 0.0f;
    // 44 samples around 882 (20 ms) span about one period of the tone, so the window holds a peak
    // wherever the phase falls. The gain there is 1 - 1/e = 0.632.
    for (size_t i = 860; i < 904; ++i)
        peakNear20ms = std::max (peakNear20ms, std::abs (tone[i]));
    EXPECT_NEAR (peakNear20ms, 0.5f * 0.632f, 0.02f);
}

// The stage runs both channels through one paired call; each channel must
// come out exactly as the one-channel path makes it, through silence (the
// state reset), both anti-aliasing branches, and a non-finite sample on one
// side only.
TEST (MasterOutput, PairedChannelsMatchTheSingleChannelPath)
{
    std::vector<float> left (6000), right (6000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double t = (double) i / 48000.0;
        // Only the left goes silent here while the right keeps playing, so a reset that touched
        // both channels would show up.
        const bool quiet = i >= 2000 && i < 3000;
        left[i] = quiet ? 0.0f : (float) (2.5 * std::sin (2.0 * pi * 3100.0 * t));
        right[i] = i < 2500 ? (float) (0.3 * std::sin (2.0 * pi * 90.0 * t)) : (float) ((i % 40) < 20 ? 1.7 : -1.7);
    }
    left[4321] = std::numeric_limits<float>::quiet_NaN();
    right[100] = std::numeric_limits<float>::infinity();

    ConsoleSaturator paired, single;
    paired.prepare (48000.0);
    single.prepare (48000.0);
    for (size_t i = 0; i < left.size(); ++i)
    {
        // processPair overwrites its arguments, so it works on copies and the single path still
        // reads the original inputs.
        float l = left[i], r = right[i];
        paired.processPair (l, r);
        const float expectedL = single.processSample (left[i], single.left);
        const float expectedR = single.processSample (right[i], single.right);
        ASSERT_EQ (l, expectedL) << "left at " << i;
        ASSERT_EQ (r, expectedR) << "right at " << i;
    }
    EXPECT_EQ (std::memcmp (&paired.left, &single.left, sizeof (ConsoleChannelState)), 0);
    EXPECT_EQ (std::memcmp (&paired.right, &single.right, sizeof (ConsoleChannelState)), 0);
}
