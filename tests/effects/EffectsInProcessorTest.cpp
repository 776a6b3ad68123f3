/*
 * Exercises the effects in place inside the processor: their sizing for a sample rate, the
 * conversion of knob values, the order of the master stage and what a reset leaves behind. Tests
 * that set knobs do so before prepare, which carries the values into the effects' own fields, or
 * refresh the settings afterwards. Fields written by hand come after prepare, which could
 * overwrite them. Buffers go through applyMasterStage in place, while the flanger, delay and
 * reverb are driven directly, sample by sample. Allocation counters are created after the setup,
 * so its allocations are not counted.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <cmath>

using tyvtest::ProcessorFixture;

namespace
{
class EffectsInProcessorTest : public ProcessorFixture
{
protected:
    // Runs the master stage on a block filled with `value`; returns it.
    juce::AudioBuffer<float> masterBlock (int channels, int samples, float value)
    {
        // A new JUCE buffer holds uninitialised samples, so the channels are filled before the
        // stage reads them.
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);
        processor->applyMasterStage (buffer, samples);
        return buffer;
    }

    // Inverts the one-pole formula c = 1 - exp (-2 pi f / rate), so that tests can compare cutoffs
    // in hertz instead of raw coefficients. At 44100 Hz a coefficient of about 0.01695 comes back
    // as 120 Hz. The coefficient must stay below 1, where the logarithm is still finite.
    float coefficientHz (float coefficient, double rate) const
    {
        return (float) (-std::log (1.0 - coefficient) * rate / (2.0 * juce::MathConstants<double>::pi));
    }
};
} // namespace

TEST_F (EffectsInProcessorTest, PrepareSizesEveryEffectForTheRate)
{
    prepare (48000.0, 256);
    EXPECT_EQ (processor->flanger.length, 1744);
    // No knob was set, so these are the defaults at 48 kHz: 120032 samples are 2.5 s plus 32, and
    // a delay of 16800 samples is 0.35 s.
    EXPECT_EQ ((int) processor->stereoDelay.lineL.size(), 120032);
    EXPECT_EQ (processor->stereoDelay.delaySamples, 16800.0f);
    // The length scales with the rate and is cut to a whole sample: 7182.02 becomes 7182.
    EXPECT_EQ (processor->plateReverb.allpassA.size(), (int) (4453.0 * 48000.0 / 29761.0));
    EXPECT_EQ (processor->masterEq.sampleRate, 48000.0);
    // The limit shrinks as the rate grows, 0.42 at 44100 Hz against 0.385875 at 48000 Hz, which
    // keeps limit times rate constant.
    EXPECT_NEAR (processor->consoleSaturator.slewLimit, 44100.0 / 48000.0 * 0.42, 1.0e-6);

    // A rate of 0 never reaches a formula.
    prepare (0.0, 256);
    EXPECT_EQ (processor->flanger.sampleRate, 44100.0);
    EXPECT_EQ (processor->stereoDelay.sampleRate, 44100.0);
    EXPECT_EQ (processor->plateReverb.sampleRate, 44100.0);
    EXPECT_EQ (processor->masterEq.sampleRate, 44100.0);
    EXPECT_EQ (processor->consoleSaturator.sampleRate, 44100.0);
    // The high-pass is judged by its coefficients: a division by the zero rate would show as an
    // infinity or NaN in one of them.
    const auto& hp = processor->outputHighPass;
    for (double c : { hp.b0, hp.b1, hp.b2, hp.a1, hp.a2 })
        EXPECT_TRUE (std::isfinite (c));
    EXPECT_TRUE (std::isfinite (processor->stereoDelay.mixSmoothCoeff));
    EXPECT_GT (processor->stereoDelay.mixSmoothCoeff, 0.0f);
}

TEST_F (EffectsInProcessorTest, SettingsRefreshConvertsTheEffectParameters)
{
    setParameter ("FLANGER_SPEED", 7.5f);
    setParameter ("FLANGER_INTENSITY", 4.0f);
    setParameter ("FLANGER_FEEDBACK", 10.0f);
    setParameter ("FLANGER_MANUAL", 2.0f);
    setParameter ("FLANGER_ROUTE_BRASS", 1.0f);
    setParameter ("DELAY_TIME", 1.2f);
    setParameter ("DELAY_FEEDBACK", 10.0f);
    setParameter ("DELAY_MIX", 6.0f);
    setParameter ("DELAY_PINGPONG", 0.0f);
    setParameter ("REVERB_SIZE", 10.0f);
    setParameter ("REVERB_DAMP", 0.0f);
    setParameter ("REVERB_MIX", 3.0f);
    prepare (44100.0, 128);

    const auto& f = processor->flanger;
    // Speed passes through unchanged, while intensity and manual are divided by ten: 4 gives 0.4
    // and 2 gives 0.2.
    EXPECT_FLOAT_EQ (f.speed, 7.5f);
    EXPECT_FLOAT_EQ (f.intensity, 0.4f);
    EXPECT_FLOAT_EQ (f.feedback, 0.94f) << "held below runaway";
    EXPECT_FLOAT_EQ (f.manual, 0.2f);
    EXPECT_FALSE (f.routeSynth);
    EXPECT_TRUE (f.routeBrass);
    EXPECT_FALSE (f.routeStrings);

    const auto& d = processor->stereoDelay;
    EXPECT_FLOAT_EQ (d.time, 1.2f);
    EXPECT_FLOAT_EQ (d.feedback, 0.92f);
    EXPECT_FLOAT_EQ (d.mix, 0.6f);
    EXPECT_FALSE (d.pingPong);

    const auto& r = processor->plateReverb;
    EXPECT_FLOAT_EQ (r.size, 0.95f);
    // Damping runs against its knob: 0 gives 0.54 here, and 10 gives 0.06 below.
    EXPECT_FLOAT_EQ (r.damping, 0.54f);
    EXPECT_FLOAT_EQ (r.mix, 0.3f);

    setParameter ("REVERB_DAMP", 10.0f);
    setParameter ("REVERB_SIZE", 0.0f);
    // A knob change has to arrive without another prepare. r is a reference, so the checks below
    // read the refreshed fields.
    processor->updateEngineSettings();
    EXPECT_FLOAT_EQ (r.damping, 0.06f);
    EXPECT_FLOAT_EQ (r.size, 0.4f);
}

TEST_F (EffectsInProcessorTest, DelayFilterCoefficientsFollowDampingAndRate)
{
    // Both rows with the knob at 10 expect 1380 Hz, so the cutoff must not move with the rate. At
    // 5 it is 3000 Hz, not the midpoint 3090 of the two ends, so the knob does not follow a
    // straight line between them.
    const struct
    {
        float damp;
        double rate;
        float hz;
    } cases[] = { { 0.0f, 44100.0, 4800.0f }, { 10.0f, 44100.0, 1380.0f }, { 5.0f, 48000.0, 3000.0f },
                  { 10.0f, 96000.0, 1380.0f } };

    for (const auto& c : cases)
    {
        setParameter ("DELAY_DAMP", c.damp);
        prepare (c.rate, 256);
        const auto& d = processor->stereoDelay;
        EXPECT_NEAR (coefficientHz (d.dampCoeff, c.rate), c.hz, 0.5f) << c.damp << " at " << c.rate;
        EXPECT_NEAR (coefficientHz (d.lowCutCoeff, c.rate), 120.0f, 0.01f);
        // The mix glides with a 20 ms time constant: 882 samples at 44100 Hz, a coefficient of
        // about 0.00113.
        EXPECT_NEAR (d.mixSmoothCoeff, 1.0 - std::exp (-1.0 / (0.02 * c.rate)), 1.0e-7);
    }

    // Moving only the knob recomputes; the cache then holds the new value.
    setParameter ("DELAY_DAMP", 0.0f);
    // The rate is still 96000 from the last row, so damping is the one value that differs from the
    // cached pair.
    processor->updateEngineSettings();
    EXPECT_NEAR (coefficientHz (processor->stereoDelay.dampCoeff, 96000.0), 4800.0f, 0.5f);
    EXPECT_EQ (processor->delayDampCache, 0.0f);
    EXPECT_EQ (processor->delayRateCache, 96000.0);
}

TEST_F (EffectsInProcessorTest, MasterStageRemovesDcAndAppliesTheVolume)
{
    setParameter ("MASTER_CONSOLE", 0.0f);
    prepare (44100.0, 512);

    // DC fades out through the 5 Hz high-pass.
    juce::AudioBuffer<float> last;
    // 200 blocks of 512 samples last about 2.3 s, many times the roughly 32 ms time constant of a
    // 5 Hz high-pass.
    for (int block = 0; block < 200; ++block)
        last = masterBlock (2, 512, 0.3f);
    EXPECT_LT (std::abs (last.getSample (0, 511)), 1.0e-4f);
    EXPECT_LT (std::abs (last.getSample (1, 511)), 1.0e-4f);

    // Volume 10 is +12 dB, reached after the 20 ms glide (the first sample
    // after a step shows the step before the high-pass eats the DC).
    setParameter ("TOTAL_VOLUME", 10.0f);
    processor->snapSmoothers();
    // Giving current and target the same gain, 10^(12/20) = 3.98107, leaves nothing to glide, so
    // the first sample already has the full volume.
    processor->smoothers[12].current = processor->smoothers[12].target = 3.98107f;
    // State left over from the DC blocks would shift the first sample, which is the one measured.
    processor->outputHighPass.clear();
    const auto step = masterBlock (2, 64, 0.1f);
    EXPECT_NEAR (step.getSample (0, 0), 0.1f * 3.98107f, 2.0e-3f);
}

TEST_F (EffectsInProcessorTest, MasterStageClampsAndNeverPassesNonFinite)
{
    prepare (44100.0, 256);
    for (float level : { 10.0f, -10.0f })
    {
        const auto out = masterBlock (2, 256, level);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_LE (std::abs (out.getSample (ch, i)), 2.0f) << level;
    }

    // The high-pass still holds state from the loud blocks, so the zeros below show that it was
    // cleared and not merely left untouched.
    const auto nanBlock = masterBlock (2, 256, std::nanf (""));
    EXPECT_EQ (nanBlock.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (processor->outputHighPass.z1[0], 0.0);
    EXPECT_EQ (processor->outputHighPass.z2[1], 0.0);
}

TEST_F (EffectsInProcessorTest, EqualiserRunsAfterTheClampAndStaysFinite)
{
    setParameter ("MASTER_CONSOLE", 0.0f);
    prepare (44100.0, 512);
    auto& eq = processor->masterEq;
    eq.bands[2] = { true, true, MasterEqualizer::bell, 1000.0f, 24.0f, 0.5f, juce::Colours::white };
    eq.updateBandCoefficients (2);
    eq.jumpToTarget (2, true);

    // A loud 1 kHz tone is clamped to 2, then boosted: the order is kept.
    juce::AudioBuffer<float> buffer (2, 512);
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            // Counting samples across blocks keeps the phase continuous, so the peak comes from
            // the tone and not from clicks at block borders.
            const float s = 8.0f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (block * 512 + i) / 44100.0);
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        processor->applyMasterStage (buffer, 512);
        peak = std::max (peak, buffer.getMagnitude (0, 512));
    }
    // With the clamp after the equaliser the peak could not pass 2.
    EXPECT_GT (peak, 2.0f);

    // Nothing non-finite leaves, even from a blown-up equaliser state.
    eq.z1Left[2] = INFINITY;
    eq.z2Right[2] = std::nanf ("");
    // Both channels start from the same right-hand signal and differ in which state is poisoned:
    // z1 holds an infinity on the left, z2 a NaN on the right.
    for (int i = 0; i < 512; ++i)
        buffer.setSample (0, i, buffer.getSample (1, i));
    processor->applyMasterStage (buffer, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << ch << " " << i;
}

TEST_F (EffectsInProcessorTest, MonoOutputIsTheLeftChannelOnly)
{
    prepare (44100.0, 256);
    auto& eq = processor->masterEq;
    eq.bands[0].gain = 6.0f;
    eq.updateBandCoefficients (0);

    juce::AudioBuffer<float> mono (1, 256);
    for (int i = 0; i < 256; ++i)
        mono.setSample (0, i, 0.5f * (float) std::sin (0.07 * i));
    processor->applyMasterStage (mono, 256);
    EXPECT_GT (mono.getMagnitude (0, 256), 0.1f);
    // The left state has moved while the right is still exactly zero, so the right side of the
    // equaliser was not run for a buffer without a second channel.
    EXPECT_NE (eq.z1Left[0], 0.0f);
    EXPECT_EQ (eq.z1Right[0], 0.0f);
    EXPECT_EQ (eq.z2Right[0], 0.0f);
}

TEST_F (EffectsInProcessorTest, MasterStageDoesNotAllocate)
{
    prepare (44100.0, 256);
    processor->masterEq.bands[3].gain = 3.0f;
    processor->masterEq.updateBandCoefficients (3);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);

    // The buffer and the band's coefficients are ready by now, so the count covers the four master
    // stage calls alone.
    tyvtest::AllocationCounter allocations;
    for (int i = 0; i < 4; ++i)
        processor->applyMasterStage (buffer, 256);
    EXPECT_EQ (allocations.count(), 0u);
}

TEST_F (EffectsInProcessorTest, ResetAllSilencesEveryTail)
{
    prepare (44100.0, 256);
    auto& p = *processor;
    p.stereoDelay.mix = p.plateReverb.mix = 1.0f;
    p.flanger.routeSynth = true;
    // 20000 samples outlast the default delay of 0.35 s, which is 15435 samples at this rate, so
    // echoes are sounding when the reset comes.
    for (int i = 0; i < 20000; ++i)
    {
        const float s = std::sin (0.03f * i);
        float a = s, b = s, c = s, d = s, e = s, f = s;
        p.flanger.process (a, b, c, d, e, f);
        // The synth pair leaving the flanger feeds the delay and then the reverb, which fills the
        // lines of all three effects.
        float l = a, r = b;
        p.stereoDelay.process (l, r);
        p.plateReverb.process (l, r);
    }
    p.consoleSaturator.mix = 0.2f;
    p.consoleSaturator.left.output = 0.5f;

    p.resetAll();

    const auto silent = [] (const std::vector<float>& v)
    { return std::all_of (v.begin(), v.end(), [] (float x) { return x == 0.0f; }); };
    // The delay lines are not plain vectors, so they are read through tap, one position at a time.
    const auto silentLine = [] (const FxDelayBuffer& line)
    {
        for (int k = 0; k < line.size(); ++k)
            if (line.tap (k) != 0.0f)
                return false;
        return true;
    };
    EXPECT_TRUE (silentLine (p.stereoDelay.lineL) && silentLine (p.stereoDelay.lineR));
    EXPECT_TRUE (silent (p.flanger.synthL) && silent (p.flanger.synthR));
    EXPECT_TRUE (silent (p.plateReverb.allpassA.data) && silent (p.plateReverb.delayB.data));
    // Reset returns the console mix to 1, not to 0; the saturator's stored output is what has to
    // become zero.
    EXPECT_EQ (p.consoleSaturator.mix, 1.0f);
    EXPECT_EQ (p.consoleSaturator.left.output, 0.0f);

    // The next samples are silent, not an old echo.
    for (int i = 0; i < 44100; ++i)
    {
        // One second of zero input is longer than the default delay, so an old echo at that
        // distance would come out within the loop.
        float l = 0.0f, r = 0.0f;
        p.stereoDelay.process (l, r);
        p.plateReverb.process (l, r);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (r, 0.0f);
    }
}

TEST_F (EffectsInProcessorTest, EffectsAndResetDoNotAllocate)
{
    prepare (44100.0, 256);
    auto& p = *processor;
    p.stereoDelay.mix = p.plateReverb.mix = 1.0f;
    p.flanger.routeSynth = p.flanger.routeBrass = p.flanger.routeStrings = true;

    tyvtest::AllocationCounter allocations;
    for (int i = 0; i < 4096; ++i)
    {
        float v[6];
        // A NaN enters on all six channels once in 100 samples, so the handling of bad input is
        // covered by the allocation count too.
        std::fill (std::begin (v), std::end (v), i % 100 == 0 ? std::nanf ("") : std::sin (0.02f * i));
        p.flanger.process (v[0], v[1], v[2], v[3], v[4], v[5]);
        p.stereoDelay.process (v[0], v[1]);
        p.plateReverb.process (v[0], v[1]);
    }
    // 10000 samples are about 227 ms, more than eleven of the 20 ms time constants of the mix
    // glide.
    p.stereoDelay.mix = 0.0f;
    for (int i = 0; i < 10000; ++i) // fades out and empties the lines
    {
        float l = 0.1f, r = 0.1f;
        p.stereoDelay.process (l, r);
    }
    p.resetAll();
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_TRUE (p.stereoDelay.cleared);
}
