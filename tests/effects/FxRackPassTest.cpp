/*
 * Checks how parameter values reach the rack, when a slot's module becomes playable, and what a
 * pass does to level, delay and memory. Control takes two routes: updateEngineSettings copies
 * parameters into the rack before a block, while timerCallback prepares modules, changes the rack
 * rate and updates the reported latency. A test that changes a module type or the oversampling
 * therefore has to tick before its pass can play the result. Both routes meet in
 * processor->fxRack, with fxBusy keeping a pass out while the flag is held. Expected values are
 * worked out from constant or sine input.
 */
#include <gtest/gtest.h>

#include "effects/FxRack.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"
#include "support/SignalMeasure.h"

#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <vector>

// The processor's side of the FX rack: the per-block refresh, the rack pass
// with its oversampling and busy flag, and the engine timer's preparation.

namespace
{
class FxRackProcessorTest : public tyvtest::ProcessorFixture
{
protected:
    // The rack starts empty, as a default preset leaves it.
    void SetUp() override
    {
        // The base set-up comes first because the next line already dereferences processor.
        ProcessorFixture::SetUp();
        tyvtest::startFromDefaultPreset (*processor);
    }

    // Only writes parameters. The rack sees them at the next updateEngineSettings, and a new type
    // stays silent or transparent until timerCallback has prepared it.
    void setSlot (int n, int type, bool on, bool parallel)
    {
        setParameter (tyvtest::fxSlotId (n, "TYPE"), (float) type);
        setParameter (tyvtest::fxSlotId (n, "ON"), on ? 1.0f : 0.0f);
        setParameter (tyvtest::fxSlotId (n, "PARALLEL"), parallel ? 1.0f : 0.0f);
    }

    // One block through the rack pass after the block refresh, as the audio
    // block runs it.
    void runPass (juce::AudioBuffer<float>& buffer)
    {
        // The refresh has to come before the pass, or the pass would run with the previous block's
        // switches, knobs and gain. It overwrites rack fields set by hand, so a test that does
        // that calls runFxRack directly.
        processor->updateEngineSettings();
        processor->runFxRack (buffer, buffer.getNumSamples());
    }

    // For a mono buffer the right value is ignored.
    static void fill (juce::AudioBuffer<float>& buffer, float left, float right)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, buffer.getNumSamples());
        if (buffer.getNumChannels() > 1)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, buffer.getNumSamples());
    }
};
} // namespace

TEST_F (FxRackProcessorTest, RefreshFillsTheRackFromItsParameters)
{
    prepare();
    struct Case
    {
        float volume;
        float gain;
    };
    // The points lie on two straight lines that meet at unity: volume / 7 up to 7, so 3.5 gives
    // 0.5, and 1 + (volume - 7) / 3 above it, so 8.5 gives 1 + 1.5 / 3 = 1.5.
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { 3.5f, 0.5f }, Case { 7.0f, 1.0f }, Case { 8.5f, 1.5f },
                           Case { 10.0f, 2.0f } })
    {
        setParameter ("FX_RACK_OUT_VOL", c.volume);
        processor->updateEngineSettings();
        EXPECT_NEAR (processor->fxRack.outGain, c.gain, 1.0e-6f) << c.volume;
    }

    setParameter ("FX_RACK_ON", 1.0f);
    setParameter ("FX_RACK_SOFTCLIP", 0.0f);
    setSlot (3, 29, true, true);
    // Knob names count from 1 and params from 0: P2 lands in params[1], and params[4] is the
    // untouched P5, still at its default of 5.
    setParameter ("FX_SLOT_3_P2", 7.5f);
    processor->updateEngineSettings();

    const auto& rack = processor->fxRack;
    EXPECT_TRUE (rack.on);
    EXPECT_FALSE (rack.softClip);
    EXPECT_TRUE (rack.slots[3].on);
    EXPECT_TRUE (rack.slots[3].parallel);
    EXPECT_EQ (rack.slots[3].type, 29);
    EXPECT_FLOAT_EQ (rack.slots[3].params[1], 7.5f);
    EXPECT_FLOAT_EQ (rack.slots[3].params[4], 5.0f);
    EXPECT_EQ (rack.slots[0].type, fxTypeEmpty);
    EXPECT_FALSE (rack.slots[0].on);
}

TEST_F (FxRackProcessorTest, RackOnWithoutModulesAppliesTheOutputGain)
{
    prepare (44100.0, 64);
    setParameter ("FX_RACK_ON", 1.0f);
    setParameter ("FX_RACK_OUT_VOL", 8.5f);
    setParameter ("FX_RACK_SOFTCLIP", 0.0f);

    juce::AudioBuffer<float> buffer (2, 64);
    fill (buffer, 0.2f, -0.1f);
    runPass (buffer);
    // Volume 8.5 is a gain of 1.5, so 0.2 becomes 0.3 and -0.1 becomes -0.15. The input is
    // constant, so the sample chosen does not matter; the last one shows that the gain reaches the
    // end of the block.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.3f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 63), -0.15f);

    setParameter ("FX_RACK_ON", 0.0f);
    fill (buffer, 0.2f, -0.1f);
    runPass (buffer);
    EXPECT_EQ (buffer.getSample (0, 10), 0.2f) << "rack off passes the block unchanged";
}

TEST_F (FxRackProcessorTest, NewModuleWaitsForTheTimerTick)
{
    prepare (44100.0, 128);
    setParameter ("FX_RACK_ON", 1.0f);
    setParameter ("FX_RACK_SOFTCLIP", 0.0f);
    // No tick follows on purpose: the refresh hands the rack type 9 while preparedType still says
    // empty, which is the state an audio block meets between an edit and the timer.
    setSlot (2, 9, true, true);

    juce::AudioBuffer<float> buffer (2, 128);
    fill (buffer, 0.25f, -0.25f);
    runPass (buffer);
    EXPECT_EQ (processor->fxRack.preparedType[2], fxTypeEmpty);
    // The comparison is exact, so it also relies on the default preset leaving the output gain at
    // exactly 1; this test never sets the volume.
    EXPECT_EQ (buffer.getSample (0, 100), 0.25f) << "a parallel slot adds nothing before the tick";
    EXPECT_EQ (buffer.getSample (1, 100), -0.25f);

    setSlot (2, 9, true, false);
    fill (buffer, 0.25f, -0.25f);
    runPass (buffer);
    EXPECT_EQ (buffer.getSample (0, 100), 0.25f) << "a serial slot is transparent before the tick";

    processor->timerCallback();
    EXPECT_EQ (processor->fxRack.preparedType[2], 9);
    EXPECT_EQ (processor->fxRack.module<9> (2).sampleRate, 44100.0);

    // Running as a parallel slot it now adds its output to the dry signal.
    setSlot (2, 9, true, true);
    fill (buffer, 0.25f, -0.25f);
    runPass (buffer);
    EXPECT_NE (buffer.getSample (0, 100), 0.25f);
}

TEST_F (FxRackProcessorTest, OversamplingChangePreparesAgainAtTheNewRateOnTheTick)
{
    prepare (44100.0, 256);
    setParameter ("FX_RACK_ON", 1.0f); // only a rack that is on delays the audio
    setSlot (0, 32, true, false);
    // Slot 1 is switched off but has a type. It must be prepared all the same, as the checks on
    // module<30> below show.
    setSlot (1, 30, false, false);
    processor->timerCallback();
    EXPECT_EQ (processor->fxRack.module<32> (0).sampleRate, 44100.0);

    setParameter ("OVERSAMPLING", 3.0f);
    EXPECT_EQ (processor->fxRack.sampleRate, 44100.0) << "the rack keeps its rate until the tick";
    EXPECT_EQ (processor->getLatencySamples(), 0);

    processor->timerCallback();
    // The parameter is a power of two: 3 means 1 << 3 = 8 times, and 8 * 44100 = 352800. Further
    // down, 1 gives 2 * 44100 = 88200.
    EXPECT_EQ (processor->fxRack.sampleRate, 352800.0);
    EXPECT_EQ (processor->fxOversamplingIndex, 3);
    EXPECT_EQ (processor->fxRack.preparedType[0], 32);
    EXPECT_EQ (processor->fxRack.preparedType[1], 30);
    EXPECT_EQ (processor->fxRack.preparedType[2], fxTypeEmpty);
    EXPECT_EQ (processor->fxRack.module<32> (0).sampleRate, 352800.0);
    EXPECT_EQ (processor->fxRack.module<30> (1).sampleRate, 352800.0);

    // Index 0 means no oversampling and has no oversampler, so the array is shifted by one:
    // setting 3 uses entry 2 and setting 1 uses entry 0.
    const int latency = juce::roundToInt (processor->fxOversamplers[2]->getLatencyInSamples());
    EXPECT_GT (latency, 0);
    EXPECT_EQ (processor->getLatencySamples(), latency);

    setParameter ("OVERSAMPLING", 1.0f);
    processor->timerCallback();
    EXPECT_EQ (processor->fxRack.sampleRate, 88200.0);
    EXPECT_EQ (processor->fxRack.module<32> (0).sampleRate, 88200.0);
    EXPECT_EQ (processor->getLatencySamples(), juce::roundToInt (processor->fxOversamplers[0]->getLatencyInSamples()));
}

TEST_F (FxRackProcessorTest, UnchangedSettingsCauseNoPreparation)
{
    prepare (48000.0, 256);
    setSlot (4, 6, true, false);
    processor->timerCallback();
    ASSERT_EQ (processor->fxRack.preparedType[4], 6);

    // A tick with nothing to do must not even take the flag: with the flag
    // held elsewhere it still returns.
    processor->fxBusy.enter();
    // The async policy is needed: a deferred task would not start until tick.wait() and then run
    // on this thread, so wait_for could never report it ready.
    auto tick = std::async (std::launch::async, [this] { processor->timerCallback(); });
    const bool returned = tick.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
    // The flag is released before waiting again, so a tick that did block on it can finish and the
    // test fails instead of hanging.
    processor->fxBusy.exit();
    tick.wait();
    EXPECT_TRUE (returned);
    EXPECT_EQ (processor->fxRack.preparedType[4], 6);
}

TEST_F (FxRackProcessorTest, OversampledPassKeepsLevelAndDelaysByTheReportedLatency)
{
    // A small prepared block makes the pass work in several chunks.
    struct Case
    {
        int channels;
        int oversampling;
    };
    // Each 300-sample block exceeds the 64 samples prepared for and is no multiple of 64 (4 * 64 +
    // 44), so an uneven remainder is covered too.
    const Case cases[] = { { 2, 0 }, { 1, 0 }, { 2, 1 }, { 1, 2 }, { 2, 3 }, { 1, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, oversampling " << c.oversampling);
        prepare (48000.0, 64);
        setParameter ("OVERSAMPLING", (float) c.oversampling);
        setParameter ("FX_RACK_ON", 1.0f);
        setParameter ("FX_RACK_OUT_VOL", 8.5f);
        // The latency is read after this tick, because the tick is what brings it in line with the
        // new oversampling.
        processor->timerCallback();
        const int latency = processor->getLatencySamples();

        const int total = 4800;
        const int block = 300;
        std::vector<float> input ((size_t) total), outL ((size_t) total), outR ((size_t) total);
        for (int i = 0; i < total; ++i)
            input[(size_t) i] = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 500.0 * i / 48000.0);

        juce::AudioBuffer<float> buffer (c.channels, block);
        for (int start = 0; start < total; start += block)
        {
            // The right channel is inverted and at half level, so swapped or mixed channels would
            // miss the expected levels.
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, (ch == 0 ? 1.0f : -0.5f) * input[(size_t) (start + i)]);
            runPass (buffer);
            for (int i = 0; i < block; ++i)
            {
                outL[(size_t) (start + i)] = buffer.getSample (0, i);
                // In mono, channels - 1 is 0, so outR merely repeats outL and is not checked.
                outR[(size_t) (start + i)] = buffer.getSample (c.channels - 1, i);
            }
        }

        // The best aligning delay against the input, over the settled half.
        int bestDelay = -1;
        double bestError = 1.0e9;
        // The 500 Hz tone repeats every 96 samples, so a search over 0 to 47 has only one matching
        // delay. A latency of 48 or more would need a lower tone along with a wider search.
        for (int d = 0; d < 48; ++d)
        {
            double error = 0.0;
            for (int i = total / 2; i < total; ++i)
                error += std::abs (outL[(size_t) i] - 1.5f * input[(size_t) (i - d)]);
            if (error < bestError)
            {
                bestError = error;
                bestDelay = d;
            }
        }
        EXPECT_NEAR (bestDelay, latency, 1);

        double inPower = 0.0, outPower = 0.0, rightPower = 0.0;
        // The second half is 2400 samples, exactly 25 periods of the tone, so the delay does not
        // alter the measured power.
        for (int i = total / 2; i < total; ++i)
        {
            inPower += input[(size_t) i] * input[(size_t) i];
            outPower += outL[(size_t) i] * outL[(size_t) i];
            rightPower += outR[(size_t) i] * outR[(size_t) i];
        }
        EXPECT_NEAR (10.0 * std::log10 (outPower / inPower), 20.0 * std::log10 (1.5), 0.1);
        if (c.channels == 2)
        {
            // Half level times the gain of 1.5 gives 0.75, about -2.5 dB; the inversion vanishes
            // in the power.
            EXPECT_NEAR (10.0 * std::log10 (rightPower / inPower), 20.0 * std::log10 (0.75), 0.1);
        }
    }
}

TEST_F (FxRackProcessorTest, BusyFlagSkipsThePass)
{
    prepare (44100.0, 64);
    setParameter ("FX_RACK_ON", 1.0f);
    setParameter ("FX_RACK_OUT_VOL", 3.5f);

    juce::AudioBuffer<float> buffer (2, 64);
    fill (buffer, 0.4f, 0.4f);
    // The flag is held by this same thread, so the pass has to give up at once; if it waited, the
    // test would never return.
    processor->fxBusy.enter();
    runPass (buffer);
    processor->fxBusy.exit();
    EXPECT_EQ (buffer.getSample (0, 5), 0.4f);
    EXPECT_FALSE (processor->fxRackWasOn) << "a skipped pass does not count as seen";

    runPass (buffer);
    // Volume 3.5 is a gain of 0.5, so 0.4 becomes 0.2 once the flag is free.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 5), 0.2f);
    EXPECT_TRUE (processor->fxRackWasOn);
}

TEST_F (FxRackProcessorTest, RackPassAndResetsAllocateNothing)
{
    prepare (44100.0, 256);
    setParameter ("OVERSAMPLING", 3.0f);
    setParameter ("FX_RACK_ON", 1.0f);
    const int types[6] { 0, 6, 8, 23, 31, 42 };
    for (int n = 0; n < 6; ++n)
        setSlot (n, types[n], true, n % 2 == 1);
    processor->timerCallback();
    // Refreshed once, outside the counted region. The loop calls runFxRack directly, since another
    // refresh would set rack.on from its parameter and undo the switch-off in pass 3.
    processor->updateEngineSettings();

    juce::AudioBuffer<float> buffer (2, 256);
    // Passes 0 to 2 play steadily, 3 runs with the rack off, 4 switches it back on and then calls
    // resetAll, and 5 plays from the reset state.
    for (int pass = 0; pass < 6; ++pass)
    {
        for (int i = 0; i < 256; ++i)
        {
            buffer.setSample (0, i, 0.5f * (float) std::sin (0.05 * (pass * 256 + i)));
            buffer.setSample (1, i, 0.1f);
        }

        if (pass == 3)
            processor->fxRack.on = false; // switching back on resets the rack in the pass

        // Created after the buffer is filled, so only the pass and, in pass 4, resetAll are
        // counted.
        tyvtest::AllocationCounter allocations;
        processor->runFxRack (buffer, 256);
        if (pass == 4)
            processor->resetAll();
        EXPECT_EQ (allocations.count(), 0u) << "pass " << pass;
        processor->fxRack.on = true;

        ASSERT_TRUE (tyvtest::allFinite (buffer));
    }
}

TEST_F (FxRackProcessorTest, ReleaseAndPrepareKeepTheRackConsistent)
{
    prepare (44100.0, 128);
    setSlot (5, 11, true, false);
    processor->timerCallback();
    EXPECT_EQ (processor->fxRack.preparedType[5], 11);

    processor->releaseResources();
    // Changed while released, so the type has to survive as a parameter until the next prepare
    // picks it up.
    setSlot (5, 13, true, false);
    processor->timerCallback();
    EXPECT_EQ (processor->fxRack.preparedType[5], 11) << "the timer is inert while released";

    prepare (96000.0, 512);
    EXPECT_EQ (processor->fxRack.sampleRate, 96000.0);
    EXPECT_EQ (processor->fxRack.preparedType[5], 13) << "prepare ends with the timer's work";
    EXPECT_EQ (processor->fxRack.module<13> (5).sampleRate, 96000.0);
    EXPECT_FALSE (processor->fxRackWasOn);
    // The chunk size follows the newly prepared block size, not the 128 from before the release.
    EXPECT_EQ (processor->fxChunkSize, 512.0);
}
