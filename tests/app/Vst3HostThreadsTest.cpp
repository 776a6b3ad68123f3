#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/ParameterLayout.h"
#include "support/MessageQueue.h"
#include "support/SignalMeasure.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

// The built plug-in hosted through JUCE's own VST3 hosting as a host runs it:
// the host's user interface on the test's thread (the host's message
// thread, whose loop the test runs), its audio on a thread of its own, and
// no editor open, so that the plug-in's JUCE runs its messages on a thread it
// started itself. The plug-in's own changes (a pad's target, a new latency)
// must still reach the host, and nothing may call the host from the wrong
// thread: a ThreadSanitizer build of these tests fails on any such call that
// races the host.

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 256;

class Vst3HostThreadsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File bundle (TYVESSA_VST3_PATH);
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_FALSE (found.isEmpty()) << bundle.getFullPathName();

        juce::String error;
        plugin = format.createInstanceFromDescription (*found.getFirst(), rate, block, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (rate, block);
        startAudio();
    }

    void TearDown() override
    {
        stopAudio();
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    void startAudio()
    {
        playing = true;
        audio = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            while (playing)
            {
                plugin->processBlock (buffer, midi);
                finite = finite && tyvtest::allFinite (buffer);
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
        });
    }

    void stopAudio()
    {
        playing = false;
        if (audio.joinable())
            audio.join();
    }

    // Runs the host's message loop for a while.
    static void runHost (int milliseconds) { tyvtest::runMessageLoop (milliseconds); }

    // Runs the host's message loop until the condition holds, for at most
    // a few seconds; returns whether it came to hold.
    static bool runHostUntil (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 300; ++i)
        {
            if (condition())
                return true;
            tyvtest::runMessageLoop (10);
        }
        return condition();
    }

    // The host's parameter for one of ours, found by its display name.
    juce::AudioProcessorParameter* hostParameter (const char* id) const
    {
        const auto* spec = findParameterSpec (id);
        for (auto* p : plugin->getParameters())
            if (spec != nullptr && p->getName (100) == spec->name)
                return p;
        ADD_FAILURE() << "the host sees no parameter " << id;
        return nullptr;
    }

    // A parameter's value in its own units as the plug-in saves it, read out
    // of the state the host keeps for it.
    float savedValue (const char* id) const
    {
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
            return -1000.0f;

        juce::MemoryBlock ours;
        ours.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText());
        const auto state = juce::AudioProcessor::getXmlFromBinary (ours.getData(), (int) ours.getSize());
        if (state == nullptr)
            return -1000.0f;
        for (auto* entry : state->getChildWithTagNameIterator ("PARAM"))
            if (entry->getStringAttribute ("id") == id)
                return (float) entry->getDoubleAttribute ("value");
        return -1000.0f;
    }

    static int oversamplerLatency (int stages)
    {
        juce::dsp::Oversampling<float> oversampler (2, (size_t) stages,
                                                    juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        oversampler.initProcessing ((size_t) block);
        return juce::roundToInt (oversampler.getLatencyInSamples());
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::thread audio;
    std::atomic<bool> playing { false };
    std::atomic<bool> finite { true };
};
} // namespace

TEST_F (Vst3HostThreadsTest, APadTheHostMovesDrivesItsTarget)
{
    auto* pad = hostParameter ("PERF_PAD2_Y");
    ASSERT_NE (pad, nullptr);

    pad->setValueNotifyingHost (0.25f);
    EXPECT_TRUE (runHostUntil ([this] { return std::abs (savedValue ("SYNTH_FILTER_FM") - 2.5f) < 1.0e-3f; }))
        << "the pad's target stays at " << savedValue ("SYNTH_FILTER_FM");

    pad->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (runHostUntil ([this] { return std::abs (savedValue ("SYNTH_FILTER_FM") - 10.0f) < 1.0e-3f; }));
    EXPECT_TRUE (finite.load());
}

TEST_F (Vst3HostThreadsTest, TheRacksLatencyReachesTheHost)
{
    auto* rackOn = hostParameter ("FX_RACK_ON");
    auto* oversampling = hostParameter ("OVERSAMPLING");
    ASSERT_NE (rackOn, nullptr);
    ASSERT_NE (oversampling, nullptr);

    rackOn->setValueNotifyingHost (1.0f);
    oversampling->setValueNotifyingHost (2.0f / 3.0f); // 4x
    const int expected = oversamplerLatency (2);
    ASSERT_GT (expected, 0);

    // The plug-in prepares its rack by itself; a host that saves the project
    // then learns the new latency.
    runHost (400);
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    EXPECT_TRUE (runHostUntil ([this, expected] { return plugin->getLatencySamples() == expected; }))
        << "the host's latency is " << plugin->getLatencySamples() << ", not " << expected;

    // As does a host that activates the plug-in again.
    // The host hands the change to the plug-in with its next audio blocks; a
    // busy machine may take longer than a fixed wait for that.
    oversampling->setValueNotifyingHost (0.0f);
    ASSERT_TRUE (runHostUntil ([this] { return savedValue ("OVERSAMPLING") == 0.0f; }))
        << "the plug-in holds oversampling " << savedValue ("OVERSAMPLING");
    stopAudio();
    plugin->releaseResources();
    plugin->prepareToPlay (rate, block);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    startAudio();
    runHost (400);
    EXPECT_TRUE (finite.load());
}
