#include "engine/SavedStateFixture.h"
#include "support/SignalMeasure.h"
#include "support/StateMutations.h"

#include <string>

// Damaged saved states handed straight to the processor: every one must be
// survived, and every block after it must come out finite.

namespace
{
class SavedStateFuzzTest : public tyvtest::SavedStateFixture
{
protected:
    void SetUp() override
    {
        SavedStateFixture::SetUp();
        prepare (48000.0, 256);
    }

    bool rendersFinite (bool withNote)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        if (withNote)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
        processor->processBlock (buffer, midi);
        return tyvtest::allFinite (buffer);
    }

    // A state in which every part differs from a fresh instance's, so that
    // damage can land on every kind of content.
    juce::MemoryBlock richState()
    {
        TyvAudioProcessor source;
        tyvtest::setParameter (source, "SYNTH_VCF_CUTOFF", 3.25f);
        tyvtest::setParameter (source, "OVERSAMPLING", 1.0f);
        tyvtest::setParameter (source, "FX_SLOT_0_TYPE", 9.0f);
        tyvtest::setParameter (source, "FX_SLOT_0_ON", 1.0f);
        source.performXYConfig.set ("1;SYNTH_VCF_RESO;SYNTH_VOLUME;0;;;0;;;0;;;1");
        source.applyPerformXYConfig (source.performXYConfig.get());
        Preset p;
        p.category = "Pads";
        source.presetLibrary.storeProgram (1, 2, p);
        source.midiLearn.assignMidiCc (20, "SYNTH_VCF_CUTOFF", 0.25f, 0.75f, true);
        source.masterEq.bands[2].gain = 6.0f;
        source.masterEq.updateCoefficients();
        return save (source);
    }
};
} // namespace

// Texts that used to crash or stop the host: nesting hidden from the depth
// guard by an attribute missing its closing quote (JUCE's reader recurses
// into it after the error), and an instruction before text, which the reader
// never gets past.
TEST_F (SavedStateFuzzTest, TextsThatStopTheXmlReaderAreRefused)
{
    const auto valid = richState();
    restore (*processor, valid);
    const auto before = fingerprint (*processor);

    std::string deep;
    for (int i = 0; i < 30000; ++i)
        deep += "<a q=\"1\" r=\"2\">";

    const std::string texts[] = {
        "<Parameters><PARAM id=\"SYNTH_VCF_CUTOFF value=\"1\"/>" + deep + "</Parameters>",
        "<Parameters><b x=\"1 y=\"2\">" + deep,
        "<Parameters><b x='1\" y=\"2'>" + deep,
        "<Parameters><PARAM id=\"SYNTH_VCF_CUTOFF\" value=\"1\"/><?x?>text</Parameters>",
    };
    for (const auto& text : texts)
    {
        restore (*processor, tyvtest::binaryXml (text));
        EXPECT_TRUE (fingerprint (*processor) == before);
        EXPECT_TRUE (rendersFinite (true));
    }
}

TEST_F (SavedStateFuzzTest, DamagedCopiesOfARealStateKeepTheOutputFinite)
{
    const auto valid = richState();
    const auto mutations = tyvtest::mutateState (valid, 150, 4242);

    for (size_t i = 0; i < mutations.size(); ++i)
    {
        SCOPED_TRACE (std::to_string (i) + ": " + mutations[i].kind);
        restore (*processor, mutations[i].blob);
        ASSERT_TRUE (rendersFinite (i % 4 == 0));
        ASSERT_TRUE (rendersFinite (false));
    }

    // A sound state restores as it should afterwards.
    restore (*processor, valid);
    TyvAudioProcessor reference;
    restore (reference, valid);
    EXPECT_TRUE (fingerprint (*processor) == fingerprint (reference));
    EXPECT_TRUE (rendersFinite (true));
}
