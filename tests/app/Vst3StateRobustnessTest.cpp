#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/ParameterLayout.h"
#include "engine/TyvAudioProcessor.h"
#include "support/SignalMeasure.h"
#include "support/StateMutations.h"

// Damaged projects handed to the built plug-in bundle through JUCE's own VST3
// hosting, as a host loading them would: the plug-in must survive every one
// and keep playing.

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 256;
const char* const privateDataId = "JUCEPrivateData";

// The component state the VST3 wrapper writes: the plug-in's own block, eight
// zero bytes, the private record, its length and the identifier.
juce::MemoryBlock componentState (const juce::MemoryBlock& ours, const juce::MemoryBlock& privateData,
                                  juce::uint64 declaredPrivateLength)
{
    juce::MemoryOutputStream out;
    out.write (ours.getData(), ours.getSize());
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 ((juce::int64) declaredPrivateLength);
    out << privateDataId;
    return out.getMemoryBlock();
}

// The bypass record the wrapper keeps in its private data.
juce::MemoryBlock bypassRecord (bool bypassed)
{
    juce::MemoryOutputStream out;
    juce::ValueTree record (privateDataId);
    record.setProperty ("Bypass", bypassed, nullptr);
    record.writeToStream (out);
    return out.getMemoryBlock();
}

// A private record nested far deeper than any reader's stack: every level is
// a tree type, no properties and one child.
juce::MemoryBlock deeplyNestedRecord()
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < 400000; ++i)
    {
        out.writeString ("a");
        out.writeCompressedInt (0);
        out.writeCompressedInt (1);
    }
    return out.getMemoryBlock();
}

// A private record that asks for two billion children.
juce::MemoryBlock hugeCountRecord()
{
    juce::MemoryOutputStream out;
    out.writeString (privateDataId);
    out.writeCompressedInt (0);
    out.writeCompressedInt (0x7fffffff);
    return out.getMemoryBlock();
}

class Vst3StateRobustnessTest : public testing::Test
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        const juce::File bundle (TYVESSA_VST3_PATH);
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        if (found.isEmpty())
            return {};

        juce::String error;
        auto instance = format.createInstanceFromDescription (*found.getFirst(), rate, block, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        if (instance != nullptr)
            instance->prepareToPlay (rate, block);
        return instance;
    }

    // The host's saved form of `plugin` with its component state replaced.
    static juce::MemoryBlock hostState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& component)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        EXPECT_NE (xml, nullptr);
        if (xml == nullptr)
            return {};

        auto* element = xml->getChildByName ("IComponent");
        if (element == nullptr)
            element = xml->createNewChildElement ("IComponent");
        element->deleteAllTextElements();
        element->addTextElement (component.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    static bool rendersFinite (juce::AudioPluginInstance& plugin, bool withNote)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        if (withNote)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        plugin.processBlock (buffer, midi);
        return tyvtest::allFinite (buffer);
    }

    static juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const char* id)
    {
        const auto* spec = findParameterSpec (id);
        for (auto* p : plugin.getParameters())
            if (spec != nullptr && p->getName (100) == spec->name)
                return p;
        return nullptr;
    }

    // Moves the cutoff away, hands the plug-in `component` through the host,
    // and checks that it plays on and took our part of the state (the cutoff
    // distinctState() saved).
    static void expectSurvivedAndRead (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& cutoff,
                                       const juce::MemoryBlock& component)
    {
        cutoff.setValueNotifyingHost (0.9f);
        ASSERT_TRUE (rendersFinite (plugin, false));

        const auto state = hostState (plugin, component);
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (rendersFinite (plugin, true));
        EXPECT_NEAR (cutoff.getValue(), 0.125f, 1.0e-4f) << "our part of the state is read";
    }

    // Our own state with a cutoff a fresh instance does not have.
    static juce::MemoryBlock distinctState()
    {
        TyvAudioProcessor source;
        source.parameters.getParameter ("SYNTH_VCF_CUTOFF")->setValueNotifyingHost (0.125f);
        juce::MemoryBlock blob;
        source.getStateInformation (blob);
        return blob;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
};
} // namespace

// A private-data length that does not fit the block used to send the wrapper
// reading far outside it. Now the trailer is dropped and our own part of the
// state is still read.
TEST_F (Vst3StateRobustnessTest, PrivateDataLengthsThatDoNotFitAreSurvived)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* cutoff = parameterNamed (*plugin, "SYNTH_VCF_CUTOFF");
    ASSERT_NE (cutoff, nullptr);

    const auto ours = distinctState();
    const auto record = bypassRecord (false);
    const auto whole = componentState (ours, record, record.getSize()).getSize();

    const juce::uint64 lengths[] = {
        1ull << 24,
        (1ull << 32) + 5,
        whole - 23,      // all of the block: nothing left for the leading zeros
        whole - 30,      // one byte too many
        record.getSize() + 1,
        1ull << 63,
        ~0ull,
    };

    for (const auto length : lengths)
    {
        SCOPED_TRACE ("declared private length " + std::to_string (length));
        expectSurvivedAndRead (*plugin, *cutoff, componentState (ours, record, length));
    }

    // Nothing but the trailer.
    const auto bare = hostState (*plugin, componentState ({}, {}, 1ull << 40));
    plugin->setStateInformation (bare.getData(), (int) bare.getSize());
    EXPECT_TRUE (rendersFinite (*plugin, true));
}

// The private record is read back only when it is the one the wrapper wrote;
// a record that would send the tree reader into deep recursion or a huge
// allocation is dropped, and our part of the state is still read.
TEST_F (Vst3StateRobustnessTest, PrivateRecordsTheWrapperDidNotWriteAreIgnored)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* cutoff = parameterNamed (*plugin, "SYNTH_VCF_CUTOFF");
    ASSERT_NE (cutoff, nullptr);
    const auto ours = distinctState();

    for (const auto& record : { deeplyNestedRecord(), hugeCountRecord(), juce::MemoryBlock ("\xff\xff\xff\xff", 4) })
        expectSurvivedAndRead (*plugin, *cutoff, componentState (ours, record, record.getSize()));

    // The record the wrapper writes itself still round-trips.
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    auto other = load();
    ASSERT_NE (other, nullptr);
    other->setStateInformation (saved.getData(), (int) saved.getSize());
    auto* otherCutoff = parameterNamed (*other, "SYNTH_VCF_CUTOFF");
    ASSERT_NE (otherCutoff, nullptr);
    EXPECT_NEAR (otherCutoff->getValue(), 0.125f, 1.0e-4f);
}

// Damaged copies of a real state, with and without the wrapper's trailer,
// each followed by a block that must come out finite.
TEST_F (Vst3StateRobustnessTest, DamagedStatesThroughTheHostKeepTheOutputFinite)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto ours = distinctState();
    const auto record = bypassRecord (true);
    const auto mutations = tyvtest::mutateState (ours, 45, 7001);

    for (size_t i = 0; i < mutations.size(); ++i)
    {
        const auto& m = mutations[i];
        SCOPED_TRACE (std::to_string (i) + ": " + m.kind);

        // Every other one carries a trailer, some of those with a length that lies.
        juce::MemoryBlock component = m.blob;
        if (i % 2 == 0)
        {
            const juce::uint64 length = (i % 6 == 0) ? (juce::uint64) (0x01000000u + i) : record.getSize();
            component = componentState (m.blob, record, length);
        }

        const auto state = hostState (*plugin, component);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_TRUE (rendersFinite (*plugin, i % 3 == 0));
    }

    // And the plug-in still takes a sound state afterwards.
    auto* cutoff = parameterNamed (*plugin, "SYNTH_VCF_CUTOFF");
    ASSERT_NE (cutoff, nullptr);
    expectSurvivedAndRead (*plugin, *cutoff, componentState (ours, record, record.getSize()));
}
