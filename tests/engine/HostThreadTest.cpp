#include "support/ProcessorFixture.h"
#include "support/MessageQueue.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

// Hosted as a VST3 on Linux without the host's event loop, JUCE dispatches
// its messages (the processor's timers among them) on a thread it starts
// itself. The host's own thread must not be called from there: the host
// writes the same parameter values and reads the latency on its thread.
// Here a juce::Thread plays JUCE's, the test's thread the host's user
// interface and another thread its audio.

namespace
{
class JucesOwnMessageThread : public juce::Thread
{
public:
    JucesOwnMessageThread() : juce::Thread ("JUCE's own message thread") {}

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        ready.signal();
        while (! threadShouldExit())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    juce::WaitableEvent ready;
};

// The threads a parameter was written on, or the processor told its listeners
// of a new latency on.
class ThreadsSeen : public juce::AudioProcessorParameter::Listener, public juce::AudioProcessorListener
{
public:
    void parameterValueChanged (int, float) override { note(); }
    void parameterGestureChanged (int, bool) override {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            note();
    }

    bool saw (juce::Thread::ThreadID id) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return ids.count (id) > 0;
    }
    bool sawAny() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return ! ids.empty();
    }

private:
    void note()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ids.insert (juce::Thread::getCurrentThreadId());
    }

    mutable std::mutex mutex;
    std::set<juce::Thread::ThreadID> ids;
};

class HostThreadTest : public tyvtest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare (44100.0, 256);
        hostThread = juce::Thread::getCurrentThreadId();
        jucesThread.startThread();
        ASSERT_TRUE (jucesThread.ready.wait (5000));
        // Long enough for the 15 Hz and 60 Hz timers to tick several times.
        letTimersTick();
    }

    void TearDown() override
    {
        jucesThread.stopThread (5000);
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        ProcessorFixture::TearDown();
    }

    static void letTimersTick() { std::this_thread::sleep_for (std::chrono::milliseconds (300)); }

    // One block on a thread of its own, as the host's audio thread plays it.
    juce::Thread::ThreadID playBlockOnAudioThread()
    {
        juce::Thread::ThreadID audio {};
        std::thread ([&] {
            audio = juce::Thread::getCurrentThreadId();
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
        }).join();
        return audio;
    }

    juce::RangedAudioParameter& param (const char* id) { return *processor->parameters.getParameter (id); }

    JucesOwnMessageThread jucesThread;
    juce::Thread::ThreadID hostThread {};
};
} // namespace

TEST_F (HostThreadTest, PadMovesAreForwardedByTheAudioBlocksNotOnJucesOwnThread)
{
    ThreadsSeen writes;
    auto& target = param ("SYNTH_FILTER_FM");
    target.addListener (&writes);

    param ("PERF_PAD2_Y").setValueNotifyingHost (0.25f); // the host's automation, from its own thread
    letTimersTick();
    EXPECT_FALSE (writes.saw (jucesThread.getThreadId())) << "the target was written on JUCE's own thread";

    const auto audio = playBlockOnAudioThread();
    target.removeListener (&writes);
    EXPECT_TRUE (writes.saw (audio));
    EXPECT_NEAR (tyvtest::engineValue (*processor, "SYNTH_FILTER_FM"), 2.5f, 1.0e-4f);
}

TEST_F (HostThreadTest, ANewLatencyWaitsForTheHostsOwnCall)
{
    ThreadsSeen reports;
    processor->addListener (&reports);

    setParameter ("FX_RACK_ON", 1.0f);
    setParameter ("OVERSAMPLING", 2.0f);
    letTimersTick();
    EXPECT_FALSE (reports.sawAny()) << "the latency was told from JUCE's own thread";
    playBlockOnAudioThread();

    // The rack is prepared meanwhile; the host hears of its latency when it
    // next calls on its own thread, here by saving.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor->removeListener (&reports);
    EXPECT_TRUE (reports.saw (hostThread));
    ASSERT_NE (processor->fxOversamplers[1], nullptr);
    EXPECT_EQ (processor->getLatencySamples(), juce::roundToInt (processor->fxOversamplers[1]->getLatencyInSamples()));
    EXPECT_GT (processor->getLatencySamples(), 0);
}

TEST_F (HostThreadTest, PreparingTellsTheLatencyOnTheHostsThread)
{
    setParameter ("FX_RACK_ON", 1.0f);
    setParameter ("OVERSAMPLING", 1.0f);
    letTimersTick();

    ThreadsSeen reports;
    processor->addListener (&reports);
    processor->releaseResources();
    prepare (44100.0, 256);
    processor->removeListener (&reports);
    EXPECT_TRUE (reports.saw (hostThread));
    EXPECT_FALSE (reports.saw (jucesThread.getThreadId()));
    EXPECT_EQ (processor->getLatencySamples(), juce::roundToInt (processor->fxOversamplers[0]->getLatencyInSamples()));
}

// Once JUCE runs its messages on the host's thread again (as it does while an
// editor is open), the timers forward and report there at once.
TEST_F (HostThreadTest, BackOnTheHostsThreadTheTimersCallTheHostThemselves)
{
    jucesThread.stopThread (5000);
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    tyvtest::runMessageLoop (200);

    ThreadsSeen writes, reports;
    auto& target = param ("SYNTH_FILTER_FM");
    target.addListener (&writes);
    processor->addListener (&reports);

    param ("PERF_PAD2_Y").setValueNotifyingHost (0.75f);
    setParameter ("FX_RACK_ON", 1.0f);
    setParameter ("OVERSAMPLING", 3.0f);
    tyvtest::runMessageLoop (300);

    target.removeListener (&writes);
    processor->removeListener (&reports);
    EXPECT_TRUE (writes.saw (hostThread));
    EXPECT_TRUE (reports.saw (hostThread));
    EXPECT_NEAR (tyvtest::engineValue (*processor, "SYNTH_FILTER_FM"), 7.5f, 1.0e-4f);
    EXPECT_EQ (processor->getLatencySamples(), juce::roundToInt (processor->fxOversamplers[2]->getLatencyInSamples()));
}
