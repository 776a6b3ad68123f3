#include <gtest/gtest.h>

#include "effects/FxRackHandOver.h"
#include "support/AllocationCounter.h"
#include "support/ForFxType.h"
#include "support/ProcessorFixture.h"
#include "support/SignalMeasure.h"

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

// A new module or a new oversampling factor is prepared off the audio path
// and handed over while the rack keeps playing: the other slots never drop
// out, the changed slot fades, a new factor crossfades the whole rack.

namespace
{
// Slot 0 is a mid/side matrix with no width: it removes the side signal
// completely. The input carries a side tone at 1 kHz (over a mid tone at
// 100 Hz where a test needs one), so any block that leaves slot 0 out
// carries the side tone at once.
class FxRackHandOverTest : public tyvtest::ProcessorFixture
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int block = 256;

    void setSlot (int n, int type, bool on, bool parallel = false)
    {
        setParameter (tyvtest::fxSlotId (n, "TYPE"), (float) type);
        setParameter (tyvtest::fxSlotId (n, "ON"), on ? 1.0f : 0.0f);
        setParameter (tyvtest::fxSlotId (n, "PARALLEL"), parallel ? 1.0f : 0.0f);
    }

    void startRack (int oversampling)
    {
        prepare (rate, block);
        setParameter ("OVERSAMPLING", (float) oversampling);
        setParameter ("FX_RACK_ON", 1.0f);
        setParameter ("FX_RACK_SOFTCLIP", 0.0f);
        setParameter ("FX_RACK_OUT_VOL", 7.0f);

        // Whatever the first preset put in the rack goes.
        for (int n = 1; n < numFxRackSlots; ++n)
            setSlot (n, fxTypeEmpty, false);
        const int identity[numFxRackSlots] { 0, 1, 2, 3, 4, 5 };
        processor->fxRack.setSlotOrder (identity);

        setSlot (0, 25, true);
        setParameter (tyvtest::fxSlotId (0, "P1"), 0.0f);  // no width: side removed
        setParameter (tyvtest::fxSlotId (0, "P2"), 5.0f);  // mid at unity
        setParameter (tyvtest::fxSlotId (0, "P4"), 5.0f);  // no tilt
        setParameter (tyvtest::fxSlotId (0, "P5"), 10.0f); // all wet
        processor->timerCallback();
    }

    // One block of the test signal through the rack as the audio block runs
    // it; returns the largest side (left minus right) left in it.
    float runBlock (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < block; ++i, ++position)
        {
            const double t = (double) position / rate;
            const float mid = midLevel * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * t);
            const float side = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t);
            buffer.setSample (0, i, mid + side);
            buffer.setSample (1, i, mid - side);
        }

        processor->updateEngineSettings();
        processor->runFxRack (buffer, block);

        float side = 0.0f;
        for (int i = 0; i < block; ++i)
            side = juce::jmax (side, std::abs (buffer.getSample (0, i) - buffer.getSample (1, i)));
        return side;
    }

    // Runs at least `blocks` blocks, and on until `change` has run 30 times
    // on another thread as the editor and the engine timer would; returns the
    // blocks that let the side tone through, and counts the audio thread's
    // allocations.
    template <typename Change>
    int leakyBlocksWhile (int blocks, Change&& change, size_t& allocations)
    {
        std::atomic<bool> stop { false };
        std::atomic<int> changes { 0 };
        std::thread messageThread ([&] {
            for (int k = 0; ! stop.load(); ++k)
            {
                change (k);
                ++changes;
            }
        });

        juce::AudioBuffer<float> buffer (2, block);
        int leaky = 0;
        tyvtest::AllocationCounter counter;
        for (int b = 0; (b < blocks || changes.load() < 30) && b < 50 * blocks; ++b)
            if (runBlock (buffer) > 0.01f)
                ++leaky;
        allocations = counter.count();

        stop = true;
        messageThread.join();
        return leaky;
    }

    int64_t position = 0;
    float midLevel = 0.0f; // without mid, slot 1 hears only silence
};
} // namespace

TEST_F (FxRackHandOverTest, WhileAnotherThreadChangesSlotOneSlotZeroPlaysInEveryBlock)
{
    startRack (3); // 8x: the modules' buffers are large and slow to prepare
    setSlot (1, 22, true);
    processor->timerCallback();

    // Modules with long buffers; slot 1 hears only the silence slot 0 leaves.
    const int heavy[] = { 22, 6, 8, 13, 11, 36, 16 };
    size_t allocations = 0;
    const int leaky = leakyBlocksWhile (
        600,
        [this, &heavy] (int k) {
            setParameter (tyvtest::fxSlotId (1, "TYPE"), (float) heavy[k % 7]);
            processor->timerCallback();
        },
        allocations);

    EXPECT_EQ (leaky, 0) << "blocks without slot 0";
    EXPECT_EQ (allocations, 0u);
}

TEST_F (FxRackHandOverTest, WhileAnotherThreadChangesTheOversamplingTheRackPlaysInEveryBlock)
{
    // Every other slot holds a module with long buffers: a new rack rate
    // prepares them all again.
    startRack (0);
    const int heavy[] = { 22, 6, 8, 13, 11 };
    for (int n = 1; n < numFxRackSlots; ++n)
        setSlot (n, heavy[n - 1], true);
    processor->timerCallback();

    size_t allocations = 0;
    const int leaky = leakyBlocksWhile (
        600,
        [this] (int k) {
            setParameter ("OVERSAMPLING", (float) ((k * 3 + 1) % 4));
            processor->timerCallback();
        },
        allocations);

    EXPECT_EQ (leaky, 0) << "blocks without the rack";
    EXPECT_EQ (allocations, 0u);

    // Once the changes stop, the audio thread plays what was prepared last.
    processor->timerCallback();
    juce::AudioBuffer<float> buffer (2, block);
    for (int b = 0; b < 20; ++b)
    {
        runBlock (buffer);
        processor->timerCallback();
    }
    EXPECT_EQ (processor->fxRack.live.oversampling, processor->fxOversamplingIndex);
    EXPECT_EQ (processor->fxRack.live.bank, processor->fxRack.preparedBank);
    EXPECT_FALSE (processor->fxRack.isCrossfading());
}

TEST_F (FxRackHandOverTest, ModuleAndOversamplingChangesAreSmooth)
{
    // Slot 1 lifts the mid by half (a matrix with mid gain 1.5); switching it
    // to the empty slot and back, or changing the oversampling, must glide:
    // the output never moves by more per sample than the tones themselves do.
    midLevel = 0.3f;
    startRack (0);
    setSlot (1, 25, true);
    setParameter (tyvtest::fxSlotId (1, "P1"), 0.0f);
    setParameter (tyvtest::fxSlotId (1, "P2"), 10.0f);
    setParameter (tyvtest::fxSlotId (1, "P4"), 5.0f);
    setParameter (tyvtest::fxSlotId (1, "P5"), 10.0f);
    processor->timerCallback();

    juce::AudioBuffer<float> buffer (2, block);
    float previous = 0.0f;
    float largestStep = 0.0f;
    float largestSide = 0.0f;
    const auto run = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            largestSide = juce::jmax (largestSide, runBlock (buffer));
            for (int i = 0; i < block; ++i)
            {
                const float y = buffer.getSample (0, i);
                largestStep = juce::jmax (largestStep, std::abs (y - previous));
                previous = y;
            }
        }
    };

    run (20);
    largestStep = 0.0f; // the very first sample starts from nothing

    const auto change = [&] (const std::string& id, float value) {
        setParameter (id, value);
        run (2);                     // the new value reaches the blocks first
        processor->timerCallback();  // then the timer's tick
        run (10);
    };
    change (tyvtest::fxSlotId (1, "TYPE"), 16.0f);
    change (tyvtest::fxSlotId (1, "TYPE"), 25.0f);
    change ("OVERSAMPLING", 2.0f);
    change ("OVERSAMPLING", 0.0f);
    change (tyvtest::fxSlotId (1, "ON"), 0.0f);

    // The mid tone at 100 Hz moves by at most 0.3 * 1.5 * 2 pi * 100 / 48000
    // (about 0.006) per sample; a switch in one step would move by 0.15.
    EXPECT_LT (largestStep, 0.02f);
    EXPECT_LT (largestSide, 0.01f) << "slot 0 stays in every block";
    EXPECT_EQ (processor->fxRack.live.oversampling, 0);
}

TEST_F (FxRackHandOverTest, PrepareAndTheTimerNeverInterleave)
{
    // A host may prepare on its own thread while the engine timer runs on
    // the message thread; both reconfigure the rack.
    prepare (44100.0, 256);
    setParameter ("FX_RACK_ON", 1.0f);

    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int k = 0; k < 40; ++k)
        {
            const double r = k % 2 == 0 ? 48000.0 : 44100.0;
            processor->setRateAndBufferSizeDetails (r, 128 << (k % 3));
            processor->prepareToPlay (r, 128 << (k % 3));
        }
        done = true;
    });

    const int types[] = { 6, 8, 16, 22, 30, 42 };
    for (int k = 0; ! done.load(); ++k)
    {
        setParameter ("OVERSAMPLING", (float) (k % 4));
        setParameter (tyvtest::fxSlotId (k % 6, "TYPE"), (float) types[k % 6]);
        processor->timerCallback();
    }
    host.join();
    processor->timerCallback();

    // Everything the timer prepared fits the host rate the last prepare gave.
    const double hostRate = processor->getSampleRate();
    const int oversampling = processor->fxOversamplingIndex;
    ASSERT_GE (oversampling, 0);
    EXPECT_DOUBLE_EQ (processor->fxRack.sampleRate, hostRate * (1 << oversampling));
    for (int n = 0; n < numFxRackSlots; ++n)
    {
        const int type = processor->fxRack.preparedType[n];
        if (type == fxTypeEmpty)
            continue;
        ASSERT_GE (type, 0);
        tyvtest::forFxType (type, [&] (auto t) {
            EXPECT_DOUBLE_EQ (processor->fxRack.module<decltype (t)::value> (n).sampleRate, processor->fxRack.sampleRate)
                << "slot " << n << " type " << type;
        });
    }
    const int expectedLatency =
        oversampling == 0 ? 0 : juce::roundToInt (processor->fxOversamplers[oversampling - 1]->getLatencyInSamples());
    EXPECT_EQ (processor->getLatencySamples(), expectedLatency);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processor->processBlock (buffer, midi);
    EXPECT_TRUE (tyvtest::allFinite (buffer));
}

TEST_F (FxRackHandOverTest, LatencyIsWhatTheAudioHas)
{
    prepare (44100.0, 256);
    setParameter ("FX_RACK_ON", 0.0f);
    setParameter ("FX_RACK_SOFTCLIP", 0.0f);
    for (int n = 0; n < numFxRackSlots; ++n)
        setParameter (tyvtest::fxSlotId (n, "ON"), 0.0f);
    setParameter ("OVERSAMPLING", 2.0f);
    processor->timerCallback();
    EXPECT_EQ (processor->getLatencySamples(), 0) << "an oversampled rack that is off delays nothing";

    setParameter ("FX_RACK_ON", 1.0f);
    processor->timerCallback();
    const int latency = juce::roundToInt (processor->fxOversamplers[1]->getLatencyInSamples());
    EXPECT_GT (latency, 0);
    EXPECT_EQ (processor->getLatencySamples(), latency) << "switching the rack on reports its delay";

    setParameter ("FX_RACK_ON", 0.0f);
    processor->timerCallback();
    EXPECT_EQ (processor->getLatencySamples(), 0);

    // The reported delay is the one the rack pass really has: an impulse
    // through the rack, on and off.
    for (bool on : { true, false })
    {
        setParameter ("FX_RACK_ON", on ? 1.0f : 0.0f);
        processor->timerCallback();
        juce::AudioBuffer<float> buffer (2, 256);
        int peakAt = -1;
        float peak = 0.0f;
        for (int b = 0; b < 4; ++b)
        {
            buffer.clear();
            if (b == 2)
            {
                buffer.setSample (0, 0, 0.5f);
                buffer.setSample (1, 0, 0.5f);
            }
            processor->updateEngineSettings();
            processor->runFxRack (buffer, 256);
            for (int i = 0; i < 256 && b >= 2; ++i)
                if (std::abs (buffer.getSample (0, i)) > peak)
                {
                    peak = std::abs (buffer.getSample (0, i));
                    peakAt = (b - 2) * 256 + i;
                }
        }
        EXPECT_NEAR (peakAt, processor->getLatencySamples(), 2) << (on ? "rack on" : "rack off");
    }
}

//==============================================================================
TEST (FxRackHandOver, OffersAreTakenOnceAndWithdrawnOffersNever)
{
    FxRackHandOver handOver;
    FxRackSetup taken;
    EXPECT_FALSE (handOver.take (taken)) << "nothing is offered after clear";

    FxRackSetup a;
    a.bank = 1;
    a.oversampling = 3;
    for (int n = 0; n < numFxRackSlots; ++n)
        a.types[n] = n * 8;
    ASSERT_TRUE (handOver.offer (a));
    ASSERT_TRUE (handOver.take (taken));
    EXPECT_TRUE (taken.sameAs (a));
    EXPECT_FALSE (handOver.take (taken)) << "an offer is taken once";

    handOver.refresh();
    ASSERT_TRUE (handOver.audioHasSetup());
    EXPECT_TRUE (handOver.audioSetup().sameAs (a));
    EXPECT_FALSE (handOver.audioSettled()) << "until the audio thread reports it plays alone";
    handOver.settle();
    handOver.refresh();
    EXPECT_TRUE (handOver.audioSettled());

    FxRackSetup b = a;
    b.types[2] = fxTypeEmpty;
    ASSERT_TRUE (handOver.offer (b));
    ASSERT_TRUE (handOver.withdraw());
    EXPECT_FALSE (handOver.take (taken)) << "a withdrawn offer is never taken";
    EXPECT_TRUE (handOver.audioSetup().sameAs (a));
}

TEST (FxRackHandOver, TwoThreadsNeverTakeAWithdrawnOffer)
{
    // Each offer is told apart by its types, which count the offers.
    const auto setupFor = [] (int k) {
        FxRackSetup s;
        for (int n = 0, v = k; n < numFxRackSlots; ++n, v /= numFxTypes)
            s.types[n] = v % numFxTypes;
        s.bank = k & 1;
        return s;
    };
    const auto counterOf = [] (const FxRackSetup& s) {
        int k = 0;
        for (int n = numFxRackSlots - 1; n >= 0; --n)
            k = k * numFxTypes + s.types[n];
        return k;
    };

    FxRackHandOver handOver;
    std::atomic<bool> stop { false };
    std::atomic<int> takes { 0 };
    std::atomic<bool> started { false };
    std::vector<int> takenCounters;
    std::thread audio ([&] {
        FxRackSetup s;
        started = true;
        while (! stop.load())
            if (handOver.take (s))
            {
                takenCounters.push_back (counterOf (s));
                handOver.settle();
                ++takes;
            }
    });

    while (! started.load())
        std::this_thread::yield();

    // Until the audio thread has taken a good many offers (bounded).
    std::set<int> withdrawn;
    int offered = 0;
    for (int k = 1; k <= 1000000 && (takes.load() < 2000 || k < 20000); ++k)
    {
        handOver.refresh();
        if (k % 3 == 0)
        {
            const auto* pending = handOver.pendingOffer();
            const int counter = pending != nullptr ? counterOf (*pending) : -1;
            if (handOver.withdraw() && counter >= 0)
                withdrawn.insert (counter);
        }
        else if (handOver.offer (setupFor (k)))
        {
            ++offered;
        }
    }
    stop = true;
    audio.join();

    EXPECT_GT (offered, 1000);
    ASSERT_FALSE (takenCounters.empty());
    for (int counter : takenCounters)
        EXPECT_EQ (withdrawn.count (counter), 0u) << "offer " << counter << " was taken after it was withdrawn";

    // With the audio thread gone, the preparing side knows what it played last.
    handOver.refresh();
    ASSERT_TRUE (handOver.audioHasSetup());
    EXPECT_EQ (counterOf (handOver.audioSetup()), takenCounters.back());
}
