/*
 * Scans a plug-in bundle, creates instances from what the scan finds and checks their description,
 * parameters, saved state and rendered audio. Each test gets its instance from the fixture's
 * load(), which also leaves the scanned description in the fixture for the test to read
 * afterwards. The tests that render call prepareToPlay with the rate and block size given to
 * load() before the first processBlock, and releaseResources once they are done.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/ParameterLayout.h"
#include "support/SignalMeasure.h"

#include <set>

// Loads the built plug-in bundle the way a host does, through JUCE's own
// VST3 hosting, and checks what the host sees.

namespace
{
class Vst3HostTest : public testing::Test
{
protected:
    // Returns null when the scan finds nothing or creation fails, so callers assert on the result
    // before using it.
    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 44100.0, int block = 512)
    {
        const juce::File bundle (TYVESSA_VST3_PATH);
        EXPECT_TRUE (bundle.exists()) << bundle.getFullPathName();

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        if (found.isEmpty())
            return {};

        // Copied by value because `found` owns its descriptions and deletes them on return.
        description = *found.getFirst();
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, rate, block, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    // Declared first so that JUCE is initialised before the format is built and shut down only
    // after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
} // namespace

TEST_F (Vst3HostTest, HostSeesAnInstrumentWithAllParameters)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (description.name, "Tyvessa");
    EXPECT_EQ (description.manufacturerName, "TALVEK");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_TRUE (plugin->acceptsMidi());

    // The wrapper adds a bypass parameter and hidden MIDI-controller
    // parameters of its own; ours are found by their display names.
    std::set<juce::String> names;
    for (const auto& spec : parameterSpecs())
        names.insert (spec.name);

    // A set counts a display name once however many parameters carry it, so the total matches only
    // if our names all differ.
    std::set<juce::String> seen;
    for (auto* p : plugin->getParameters())
        if (names.count (p->getName (100)) > 0)
            seen.insert (p->getName (100));
    EXPECT_EQ ((int) seen.size(), numParameters);
}

TEST_F (Vst3HostTest, ProcessesAndRestoresStateThroughTheHost)
{
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    for (int i = 0; i < 8; ++i)
    {
        plugin->processBlock (buffer, midi);
        // Without this the note-on could be sent again with every following block.
        midi.clear();
        ASSERT_TRUE (tyvtest::allFinite (buffer));
    }

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    EXPECT_GT (state.getSize(), 100u);

    auto other = load (48000.0, 256);
    ASSERT_NE (other, nullptr);
    other->setStateInformation (state.getData(), (int) state.getSize());
    juce::MemoryBlock again;
    other->getStateInformation (again);
    // The round trip is compared by size, not byte by byte.
    EXPECT_EQ (again.getSize(), state.getSize());
    plugin->releaseResources();
}

TEST_F (Vst3HostTest, PlaysANoteThroughTheHost)
{
    constexpr double rate = 44100.0;
    constexpr int block = 256;
    auto plugin = load (rate, block);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    float peak = 0.0f, peakAfterRelease = 0.0f;
    for (int b = 0; b < 700; ++b) // about 4 s
    {
        midi.clear();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 110), 40);
        // Block 100 starts at sample 25600, about 0.58 s in.
        if (b == 100)
            midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);

        plugin->processBlock (buffer, midi);
        ASSERT_TRUE (tyvtest::allFinite (buffer)) << "block " << b;

        const float level = buffer.getMagnitude (0, block);
        EXPECT_LE (level, 2.0f);
        // Blocks 100 to 679 count towards neither peak; the last 20, about 0.12 s, are measured
        // some 3.4 s after the note-off.
        if (b < 100)
            peak = std::max (peak, level);
        else if (b >= 680)
            peakAfterRelease = std::max (peakAfterRelease, level);
    }

    EXPECT_GT (peak, 0.01f) << "the note is heard through the host";
    // The default strings release over seconds; by now they have fallen well down.
    EXPECT_LT (peakAfterRelease, peak * 0.25f) << "the release reached the voices";
    plugin->releaseResources();
}
