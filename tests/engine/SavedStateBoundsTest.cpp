#include "engine/SavedStateFixture.h"
#include "engine/StateConversion.h"

#include <string>

// A restored state carries only what we know into the next save, and no
// restored string grows beyond what its field can sensibly hold.

namespace
{
class SavedStateBoundsTest : public tyvtest::SavedStateFixture
{
protected:
    static int countParamEntries (const juce::XmlElement& document, const juce::String& id)
    {
        int n = 0;
        for (auto* child : document.getChildWithTagNameIterator ("PARAM"))
            n += child->getStringAttribute ("id") == id ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F (SavedStateBoundsTest, WhatWeDoNotKnowIsNotWrittenBack)
{
    const auto plainSize = save (*processor).getSize();

    // Fifty thousand attributes nobody knows (written as text: adding them
    // one by one to an element would take the test itself quadratic time).
    std::string attributes;
    for (int i = 0; i < 50000; ++i)
        attributes += " unknown" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    auto text = saveXml (*processor)->toString();
    text = text.replaceFirstOccurrenceOf ("<Parameters", "<Parameters" + juce::String (attributes));
    auto doc = juce::parseXML (text);
    ASSERT_NE (doc, nullptr);
    ASSERT_TRUE (doc->hasAttribute ("unknown49999"));

    auto* stranger = doc->createNewChildElement ("SomebodyElsesData");
    stranger->setAttribute ("blob", juce::String::repeatedString ("x", 1 << 20));
    for (auto* child : doc->getChildWithTagNameIterator ("PARAM"))
        child->setAttribute ("extra", "not ours");
    auto* unknownParam = doc->createNewChildElement ("PARAM");
    unknownParam->setAttribute ("id", "NO_SUCH_PARAMETER");
    unknownParam->setAttribute ("value", "1");
    setEntry (*doc, "SYNTH_VCF_CUTOFF", "3.5");

    restoreXml (*processor, *doc);
    EXPECT_FLOAT_EQ (valueOf ("SYNTH_VCF_CUTOFF"), 3.5f) << "what we know is restored";

    const auto saved = saveXml (*processor);
    ASSERT_NE (saved, nullptr);
    EXPECT_FALSE (saved->hasAttribute ("unknown0"));
    EXPECT_FALSE (saved->hasAttribute ("unknown49999"));
    EXPECT_EQ (saved->getChildByName ("SomebodyElsesData"), nullptr);
    EXPECT_EQ (countParamEntries (*saved, "NO_SUCH_PARAMETER"), 0);
    for (auto* child : saved->getChildWithTagNameIterator ("PARAM"))
        EXPECT_FALSE (child->hasAttribute ("extra"));
    EXPECT_LT (save (*processor).getSize(), plainSize + 1000);
}

TEST_F (SavedStateBoundsTest, AnOlderEntryRepeatedIsWrittenBackOnceAndStillConverts)
{
    juce::String entries;
    for (int i = 0; i < 1000; ++i)
        entries << "<PARAM id=\"STRINGS_VIBRATO_OFF\" value=\"" << (i % 2) << "\"/>";
    restoreText (*processor, documentWith ("stateVersion=\"2\"", entries)); // the last says 1: off
    EXPECT_EQ (valueOf ("STRINGS_VIBRATO_ON"), 0.0f);

    const auto saved = saveXml (*processor);
    EXPECT_EQ (countParamEntries (*saved, "STRINGS_VIBRATO_OFF"), 1);

    TyvAudioProcessor other;
    tyvtest::setParameter (other, "STRINGS_VIBRATO_ON", 1.0f);
    restoreXml (other, *saved);
    EXPECT_EQ (valueOf (other, "STRINGS_VIBRATO_ON"), 0.0f);

    // A current entry after the older ones wins, here and after the next save.
    restoreText (*processor, documentWith ("stateVersion=\"2\"", entries + "<PARAM id=\"STRINGS_VIBRATO_ON\" value=\"1\"/>"));
    EXPECT_EQ (valueOf ("STRINGS_VIBRATO_ON"), 1.0f);
    restoreXml (other, *saveXml (*processor));
    EXPECT_EQ (valueOf (other, "STRINGS_VIBRATO_ON"), 1.0f);
}

TEST_F (SavedStateBoundsTest, RestoredStringsAreHeldToWhatTheirFieldsHold)
{
    const juce::String config = "0;SYNTH_VCF_RESO;;0;;;0;;;0;;;0";
    processor->performXYConfig.set (config);
    processor->applyPerformXYConfig (config);
    const int reversed[6] { 5, 4, 3, 2, 1, 0 };
    processor->fxRack.setSlotOrder (reversed);

    // Each far beyond its field, all together within what a state may hold.
    const auto longId = juce::String::repeatedString ("X", 10000);
    const juce::String hugeConfig = "1;" + longId + ";" + longId + ";0" + juce::String::repeatedString (";", 10)
                                    + juce::String::repeatedString ("z", 1 << 20);
    const juce::String learnt = "<MIDILearnState>"
                                "<Mapping cc=\"20\" paramID=\""
                                + longId
                                + "\" min=\"0\" max=\"1\" inv=\"0\"/>"
                                  "<Mapping cc=\"21\" paramID=\"SYNTH_VCF_RESO\" min=\"0\" max=\"1\" inv=\"0\"/>"
                                  "</MIDILearnState>";
    const juce::String programs = "<UserPrograms><P i=\"3\" category=\""
                                  + juce::String::repeatedString ("c", 100000) + "\" tags=\"Warm\"/></UserPrograms>";

    auto doc = juce::parseXML (documentWith ("stateVersion=\"3\"", learnt + programs));
    ASSERT_NE (doc, nullptr);
    doc->setAttribute ("performXYConfig", hugeConfig);
    doc->setAttribute ("fxOrder", "0,1,2,3,4,5" + juce::String::repeatedString (" ", 1 << 20));
    restoreXml (*processor, *doc);

    // A configuration no editor wrote is not taken: the pads keep theirs.
    EXPECT_EQ (processor->performXYConfig.get(), config);
    EXPECT_EQ (processor->getPerformPadTargets (0).xParamId, "SYNTH_VCF_RESO");
    EXPECT_EQ (processor->fxRack.order[0], 5);

    // A binding to an ID no parameter could have is dropped; the sound one stays.
    EXPECT_FALSE (processor->midiLearn.getMapping (20).isBound());
    EXPECT_EQ (processor->midiLearn.getMapping (21).paramId, "SYNTH_VCF_RESO");

    // Free text is cut to its bound.
    const auto& program = processor->presetLibrary.programs[3];
    EXPECT_EQ (program.category, std::string ((size_t) SavedState::maxPresetTextLength, 'c'));
    EXPECT_EQ (program.tags, "Warm");

    EXPECT_LT (save (*processor).getSize(), 200000u);

    // Texts within the bounds are taken as they are.
    const juce::String longest = "1;" + juce::String::repeatedString ("Y", SavedState::maxIdLength) + ";B;0;C;D;1;E;F;0;G;H;1";
    restoreText (*processor, documentWith ("performXYConfig=\"" + longest + "\"", {}));
    EXPECT_EQ (processor->performXYConfig.get(), longest);
}

// The fullest state we write: every program slot with its texts at their
// longest, every controller learned, every equaliser band, the longest pad
// configuration. It is read back whole, and the bound on a state's size
// leaves it a wide margin.
TEST_F (SavedStateBoundsTest, TheFullestStateWeWriteIsReadBackWhole)
{
    auto& source = *processor;
    // Characters that take the most room once written: four UTF-8 bytes, or an escape.
    juce::String text;
    while (text.length() < SavedState::maxPresetTextLength)
        text << juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9") << "&\"<";
    text = text.substring (0, SavedState::maxPresetTextLength);

    for (int i = 0; i < PresetLibrary::numProgramSlots; ++i)
    {
        Preset preset = source.presetLibrary.get (i * 31 % source.presetLibrary.size());
        preset.category = text.toStdString();
        preset.tags = text.toStdString();
        source.presetLibrary.storeProgram (i / 8, i % 8, preset);
    }

    juce::String longestId;
    for (const auto& spec : parameterSpecs())
        if (juce::String (spec.id).length() > longestId.length())
            longestId = spec.id;
    for (int cc = 0; cc < 128; ++cc)
        source.midiLearn.assignMidiCc (cc, parameterSpecs()[(size_t) cc].id, 0.123456f, 0.987654f, cc % 2 == 0);
    for (auto& band : source.masterEq.bands)
    {
        band.active = true;
        band.freq = 1234.5678f;
        band.gain = -12.345678f;
        band.q = 3.3333333f;
    }
    source.masterEq.updateCoefficients();
    juce::String config = "1";
    for (int item = 0; item < 12; ++item)
        config << ";" << (item % 3 == 2 ? juce::String ("1") : longestId);
    source.performXYConfig.set (config);
    source.applyPerformXYConfig (config);
    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost (0.3333333f);

    const auto blob = save (source);
    EXPECT_LT (blob.getSize() * 8, (size_t) SavedState::maxDocumentBytes);

    TyvAudioProcessor restored;
    restore (restored, blob);
    EXPECT_EQ (restored.presetLibrary.programs[15].category, text.toStdString());
    EXPECT_EQ (restored.midiLearn.getMapping (127).paramId, juce::String (parameterSpecs()[127].id));
    EXPECT_EQ (restored.performXYConfig.get(), config);
    EXPECT_TRUE (fingerprint (restored) == fingerprint (source));
}
