/*
 * Hands a processor blobs that are damaged, foreign, oversized or nested too deeply and checks
 * that its state stays as it was. The refusal tests give the processor settings unlike a fresh
 * one, take a fingerprint, pass in the blob and compare again, so a partial restore shows as well
 * as a full one. withHeader builds blobs whose declared length may disagree with their contents.
 * Another test restores on one thread while a second plays audio and the test's own thread reads.
 * The last two call the SavedState number and document readers directly, without a processor.
 */
#include "engine/SavedStateFixture.h"
#include "engine/StateConversion.h"

#include <atomic>
#include <limits>
#include <optional>
#include <random>
#include <thread>

namespace
{
class SavedStateRobustnessTest : public tyvtest::SavedStateFixture
{
protected:
    // A processor whose every saved part differs from a fresh one, so that a
    // restore that changes anything shows.
    void makeDistinct()
    {
        setParameter ("SYNTH_VCF_CUTOFF", 3.25f);
        setParameter ("PERF_PAD1_X", 0.2f);
        processor->uiWidth = 1400;
        processor->browsingFavorites = true;
        processor->seqLocked = true;
        // Neighbours are swapped in pairs. It has to be a permutation of 0 to 5, since other
        // orders are not applied.
        const int order[6] { 1, 0, 3, 2, 5, 4 };
        processor->fxRack.setSlotOrder (order);
        // One leading item, then X target, Y target and a flag for each of four pads, 13 items in
        // all. Here the first pad's X is the sole target. Storing the text does not move the live
        // targets, hence the separate apply call with the same string.
        processor->performXYConfig.set ("0;SYNTH_VCF_RESO;;0;;;0;;;0;;;0");
        processor->applyPerformXYConfig (processor->performXYConfig.get());
        Preset p;
        p.category = "Mine";
        // Bank 1, slot 1 is entry 9 of the program list, as a bank holds eight slots.
        processor->presetLibrary.storeProgram (1, 1, p);
        processor->midiLearn.assignMidiCc (7, "SYNTH_VOLUME", 0.1f, 0.9f, false);
        processor->masterEq.bands[0].gain = 3.0f;
        processor->masterEq.updateCoefficients();
        processor->stepSequencer.levels[5] = 0.125f;
    }

    // Lays out magic, length, contents and a closing zero byte. The length is written as given and
    // not checked against numBytes, which lets a case declare too little or too much. The closing
    // zero is not part of the declared length in the cases that state it honestly.
    static juce::MemoryBlock withHeader (juce::uint32 magic, juce::uint32 length, const void* bytes, size_t numBytes)
    {
        juce::MemoryBlock blob;
        juce::MemoryOutputStream out (blob, false);
        out.writeInt ((int) magic);
        out.writeInt ((int) length);
        out.write (bytes, numBytes);
        out.writeByte (0);
        // The stream may have grown the block beyond what was written. Flushing trims it to its
        // exact size, and that must happen before the block is returned, while the stream still
        // refers to it.
        out.flush();
        return blob;
    }

    // Passes on the UTF-8 bytes of the text. Callers that want an honest length must count bytes,
    // not characters; the two agree only for plain ASCII.
    static juce::MemoryBlock withHeader (juce::uint32 magic, juce::uint32 length, const juce::String& text)
    {
        return withHeader (magic, length, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
};

// The first four bytes of a blob the reader accepts. The "wrong magic" case uses a value one
// higher in front of an otherwise good document.
constexpr juce::uint32 magic = 0x21324356;
} // namespace

TEST_F (SavedStateRobustnessTest, BlobsThatAreNotOurStateChangeNothing)
{
    makeDistinct();
    const auto valid = save (*processor);
    const juce::String validText = saveXml (*processor)->toString (juce::XmlElement::TextFormat().singleLine());

    // Every number in an otherwise valid document beyond what its type can hold.
    auto overflowing = saveXml (*processor);
    // 1e999 is beyond a double, and the twenty nines below are beyond a 64-bit integer. The
    // remaining attributes were saved from this same processor, so applying them changes nothing,
    // and a difference can only come from a number that was wrapped, clamped or replaced by a
    // default.
    for (auto* child : overflowing->getChildWithTagNameIterator ("PARAM"))
        child->setAttribute ("value", "1e999");
    for (auto* name : { "stateVersion", "uiWidth", "uiHeight", "currentPresetIndex" })
        overflowing->setAttribute (name, "99999999999999999999");
    overflowing->setAttribute ("fxOrder", "99999999999,1,2,3,4,5");
    // A restore leaves these four parts alone when the document lacks them, so the case is reduced
    // to parameters and attributes.
    for (auto* tag : { "UserPrograms", "MIDILearnState", "MasterEqualizer", "SequencerSteps" })
        overflowing->removeChildElement (overflowing->getChildByName (tag), true);

    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random (1234);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) (random() & 0xff);
    // Magic and length are both right here, which leaves the contents as the reason to refuse.
    juce::MemoryBlock noiseWithMagic = withHeader (magic, 4000, noise.getData(), 4000);

    // Opening and closing tags balance, so the text is well-formed. A parser that calls itself
    // once per element would need 100000 nested calls.
    const auto deep = juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000);

    // Well-formed, 101 deep, with closing tags hidden where a careless count
    // would take them for real ones.
    juce::String hiddenDepth = "<Parameters><PARAM id=\"SYNTH_VCF_CUTOFF\" value=\"1\"/>";
    // Each round opens one real level. A count that took the quoted "/>" for a self-closing tag
    // and the three commented tags for real ones would go down by three instead of up by one. The
    // parameter in front would move the cutoff from 3.25 to 1 if the document were read.
    for (int i = 0; i < 100; ++i)
        hiddenDepth << "<a x=\"/>\"><!-- </a></a></a> -->";
    for (int i = 0; i < 100; ++i)
        hiddenDepth << "</a>";
    hiddenDepth << "</Parameters>";

    // The XML reader expands an entity declared in a DOCTYPE into elements,
    // deeper than any count over the text itself can see.
    const auto entityDepth = "<!DOCTYPE Parameters [<x/><!-- <!ENTITY e \""
                             + juce::String::repeatedString ("<a>", 100000)
                             + "\"> -->]><Parameters>&e;</Parameters>";
    // Expanded, this is a single shallow element, so a depth limit gives no reason to refuse it.
    // Reading it would set the cutoff to 1.
    const juce::String declaredEntity = "<!DOCTYPE Parameters [<!ENTITY e \"<PARAM id='SYNTH_VCF_CUTOFF' value='1'/>\">]>"
                                "<Parameters>&e;</Parameters>";

    // A document the XML reader would take, but with bytes that are not UTF-8.
    const char notUtf8[] = "<Parameters uiWidth=\"1300\"><PARAM id=\"SYNTH_VCF_CUTOFF\" value=\"1\"/>"
                           "<!-- \xff\xfe --></Parameters>";
    // The array's own terminator is left out of both counts because withHeader adds a zero byte
    // itself.
    const auto invalidUtf8 = withHeader (magic, (juce::uint32) sizeof (notUtf8) - 1, notUtf8, sizeof (notUtf8) - 1);

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };
    std::vector<Case> cases;
    cases.push_back ({ "empty", {} });
    cases.push_back ({ "three bytes", juce::MemoryBlock ("VC2", 3) });
    // Eight bytes are the magic and the length with no text behind them; the next case adds four
    // bytes of text.
    cases.push_back ({ "header only", juce::MemoryBlock (valid.getData(), 8) });
    cases.push_back ({ "twelve bytes", juce::MemoryBlock (valid.getData(), 12) });
    cases.push_back ({ "half", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) });
    // Twenty bytes are more than the closing zero and the 13 characters of the closing tag, so the
    // root element stays open. The header still declares the full length.
    cases.push_back ({ "all but the last tag", juce::MemoryBlock (valid.getData(), valid.getSize() - 20) });
    cases.push_back ({ "noise", noise });
    cases.push_back ({ "noise behind the header", noiseWithMagic });
    cases.push_back ({ "plain text without the header", juce::MemoryBlock (validText.toRawUTF8(), validText.getNumBytesAsUTF8()) });
    cases.push_back ({ "wrong magic", withHeader (0x21324357, (juce::uint32) validText.getNumBytesAsUTF8(), validText) });
    cases.push_back ({ "zero length", withHeader (magic, 0, validText) });
    // One more than the largest int, so it turns negative when taken as signed; all ones below
    // becomes -1. The largest positive length is accepted in a later test.
    cases.push_back ({ "length beyond 2 GB", withHeader (magic, 0x80000000u, validText) });
    cases.push_back ({ "length of all ones", withHeader (magic, 0xffffffffu, validText) });
    cases.push_back ({ "foreign root", toBlob (*juce::parseXML ("<PLUGIN_STATE gain=\"1\"/>")) });
    // The root name is right, but no entry carries an ID this processor knows. Without that check
    // the restore would put its parameters back to their defaults.
    cases.push_back ({ "another program's parameter tree",
                       toBlob (*juce::parseXML ("<Parameters><PARAM id=\"gain\" value=\"0.5\"/></Parameters>")) });
    // The width differs from the 1400 set by makeDistinct, so applying the attributes before
    // looking for parameters would be a change.
    cases.push_back ({ "no parameters at all", toBlob (*juce::parseXML ("<Parameters uiWidth=\"1300\"/>")) });
    // length() counts characters, which equals the byte count because the text is plain ASCII.
    cases.push_back ({ "nested 100000 deep", withHeader (magic, (juce::uint32) deep.length(), deep) });
    cases.push_back ({ "depth hidden in comments and quotes",
                       withHeader (magic, (juce::uint32) hiddenDepth.length(), hiddenDepth) });
    cases.push_back ({ "text that is not UTF-8", invalidUtf8 });
    cases.push_back ({ "elements nested 100000 deep inside a declared entity",
                       withHeader (magic, (juce::uint32) entityDepth.getNumBytesAsUTF8(), entityDepth) });
    cases.push_back ({ "a parameter inside a declared entity",
                       withHeader (magic, (juce::uint32) declaredEntity.getNumBytesAsUTF8(), declaredEntity) });
    cases.push_back ({ "numbers beyond their types", toBlob (*overflowing) });

    // Taken once, before the first case, so that small changes cannot build up unseen from one
    // blob to the next.
    const auto before = fingerprint (*processor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        EXPECT_TRUE (fingerprint (*processor) == before) << "the blob changed the state";
        // The flag must be down again on the refusal path too, not just after a successful
        // restore.
        EXPECT_FALSE (processor->restoringState.load());
    }

    // A null pointer with and without a size, then good data with a negative size, which would
    // become huge if it were converted to an unsigned type.
    processor->setStateInformation (nullptr, 0);
    processor->setStateInformation (nullptr, 100);
    processor->setStateInformation (valid.getData(), -5);
    EXPECT_TRUE (fingerprint (*processor) == before);

    // The pads still forward afterwards.
    setParameter ("PERF_PAD1_X", 0.75f);
    processor->forwardPadMoves();
    // The pad moved from 0.2 to 0.75, and its target runs from 0 to 10, which gives 7.5.
    EXPECT_FLOAT_EQ (valueOf ("SYNTH_VCF_RESO"), 7.5f);
}

// Damaged projects have handed over states of tens of megabytes, which the
// XML reader spent seconds on before the document was refused. A state far
// beyond the fullest one we write is refused unread, whatever it holds.
TEST_F (SavedStateRobustnessTest, AStateOfThirtyMegabytesIsRefusedUnread)
{
    makeDistinct();
    const auto before = fingerprint (*processor);

    TyvAudioProcessor source;
    // Normalised 0.125 is a cutoff of 1.25, unlike the 3.25 of the target, so reading the document
    // would show.
    source.parameters.getParameter ("SYNTH_VCF_CUTOFF")->setValueNotifyingHost (0.125f);
    auto text = saveXml (source)->toString (juce::XmlElement::TextFormat().singleLine());
    const int closing = text.lastIndexOf ("</Parameters>");
    ASSERT_GT (closing, 0);
    // The repeated word is 8 bytes long, so 3932160 copies make 31457280 bytes. As a comment
    // inside the root element the padding keeps the document well-formed, and its size is what
    // remains to refuse.
    const auto padding = "<!--" + juce::String::repeatedString ("damaged ", 30 * 1024 * 1024 / 8) + "-->";
    text = text.substring (0, closing) + padding + text.substring (closing);

    const auto blob = withHeader (magic, (juce::uint32) text.getNumBytesAsUTF8(), text);
    restore (*processor, blob);
    EXPECT_TRUE (fingerprint (*processor) == before) << "the oversized state was read";
}

TEST_F (SavedStateRobustnessTest, AHugeDeclaredLengthInFrontOfACompleteDocumentIsRead)
{
    // Only what the block holds is read; the document in it is whole.
    TyvAudioProcessor source;
    source.parameters.getParameter ("SYNTH_VCF_CUTOFF")->setValueNotifyingHost (0.125f);
    const auto text = saveXml (source)->toString (juce::XmlElement::TextFormat().singleLine());
    // The largest positive int. Adding the 8 header bytes to it would overflow, so the reader has
    // to compare it with the bytes that are really there before it calculates with it.
    const auto blob = withHeader (magic, 0x7fffffffu, text);
    restore (*processor, blob);
    EXPECT_FLOAT_EQ (valueOf ("SYNTH_VCF_CUTOFF"), 1.25f);
}

//==============================================================================
// A host thread restores two states in turn while the message thread reads
// what the restores write and an audio thread plays. Each state is written
// as a whole: readers see one or the other, never a mix of the two.
TEST_F (SavedStateRobustnessTest, RestoringOnAHostThreadWhileTheMessageThreadReads)
{
    prepare (44100.0, 128);

    // Builds a state in which one ID fills all eight pad targets, one category all 16 programs and
    // one level all steps. A reader can then detect a mixture by comparing values with each other,
    // without knowing which state is current.
    auto makeState = [] (const char* name, const char* padTarget, float level) {
        TyvAudioProcessor source;
        const juce::String config = juce::String ("1;") + padTarget + ";" + padTarget + ";0;" + padTarget + ";"
                                    + padTarget + ";0;" + padTarget + ";" + padTarget + ";0;" + padTarget + ";"
                                    + padTarget + ";1";
        source.performXYConfig.set (config);
        Preset p;
        p.category = name;
        for (int i = 0; i < 16; ++i)
            source.presetLibrary.storeProgram (i / 8, i % 8, p);
        for (int i = 0; i < StepSequencer::maxSteps; ++i)
            source.stepSequencer.levels[i] = level;
        source.midiLearn.assignMidiCc (10, padTarget, 0.0f, 1.0f, false);
        source.parameters.getParameter ("PERF_PAD1_X")->setValueNotifyingHost (level);
        return save (source);
    };
    const juce::MemoryBlock states[2] = { makeState ("A", "SYNTH_VCF_RESO", 0.25f),
                                          makeState ("B", "SYNTH_VOLUME", 0.75f) };

    // Starts from the second state so that the readers do not meet a fresh instance's values, and
    // so that the host's first restore, of the other state, already changes something.
    restore (*processor, states[1]);
    std::atomic<bool> done { false };
    constexpr int restores = 120;

    std::thread host ([&] {
        for (int i = 0; i < restores; ++i)
            restore (*processor, states[i % 2]);
        done = true;
    });

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        while (! done)
        {
            // Controller 10 is the one both states bind, so each block uses a mapping that the
            // host thread keeps replacing. Clearing afterwards stops events from piling up in the
            // reused buffer.
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 10, 64), 0);
            processor->processBlock (buffer, midi);
            midi.clear();
        }
    });

    int reads = 0;
    // The second condition gives at least one pass even if the host thread finishes before this
    // loop starts.
    while (! done || reads == 0)
    {
        ++reads;
        // Fetched in one call and compared as a set; asking for each pad separately could straddle
        // a restore and report a mixture that was not there.
        const auto targets = processor->performPads.getAllTargets();
        for (const auto& t : targets)
        {
            EXPECT_EQ (t.xParamId, targets[0].xParamId);
            EXPECT_EQ (t.yParamId, targets[0].xParamId);
        }

        const auto config = processor->performXYConfig.get();
        // Comparing two bools with != is an exclusive or: text naming both IDs fails, and so does
        // text naming neither.
        EXPECT_TRUE (config.contains ("SYNTH_VCF_RESO") != config.contains ("SYNTH_VOLUME")) << config;

        {
            // Held over the whole loop, so the 16 categories belong to the same moment and no
            // string is replaced while it is being compared. The braces release it before the
            // reads that follow.
            const std::lock_guard<std::mutex> guard (processor->programSlotsLock);
            const auto category = processor->presetLibrary.programs[0].category;
            for (const auto& program : processor->presetLibrary.programs)
                EXPECT_EQ (program.category, category);
        }

        // Works on a copy. The check asks that each step hold one of the two levels, both of which
        // a float stores exactly.
        const auto steps = SequencerSteps::capture (processor->stepSequencer);
        for (float level : steps.levels)
            EXPECT_TRUE (level == 0.25f || level == 0.75f) << level;

        // Which binding comes back depends on timing, so the call is made for its overlap with the
        // restores and its result is ignored.
        juce::ignoreUnused (processor->midiLearn.getMapping (10));

        if (reads % 16 == 0)
        {
            const auto doc = saveXml (*processor); // a host saving meanwhile
            ASSERT_NE (doc, nullptr);
            EXPECT_EQ (countChildren (*doc, "UserPrograms"), 1);
        }
    }

    host.join();
    audio.join();

    // The last state restored is the one in place.
    const auto& last = states[(restores - 1) % 2];
    TyvAudioProcessor reference;
    restore (reference, last);
    EXPECT_EQ (processor->performXYConfig.get(), reference.performXYConfig.get());
    EXPECT_EQ (processor->getPerformPadTargets (2).xParamId, "SYNTH_VOLUME");
    EXPECT_EQ (processor->presetLibrary.programs[11].category, "B");
    EXPECT_EQ (processor->stepSequencer.levels[31].load(), 0.75f);
    EXPECT_EQ (processor->midiLearn.getMapping (10).paramId, "SYNTH_VOLUME");
    EXPECT_FALSE (processor->restoringState.load());
}

//==============================================================================
TEST (StateConversion, NumbersAreReadWhole)
{
    using SavedState::parseInteger;
    using SavedState::parseNumber;

    struct Case
    {
        const char* text;
        std::optional<long long> integer;
        std::optional<double> number;
    };
    // Blanks around a number and a plus sign are accepted, trailing letters are not. "1e3" is
    // whole in value but not written as an integer. Twenty nines exceed a 64-bit integer yet round
    // to 1e20 as a double, while "1e999" exceeds both.
    const Case cases[] = {
        { "12", 12, 12.0 },
        { " -7 ", -7, -7.0 },
        { "+3", 3, 3.0 },
        { "0.5", std::nullopt, 0.5 },
        { "1e3", std::nullopt, 1000.0 },
        { "", std::nullopt, std::nullopt },
        { "-", std::nullopt, std::nullopt },
        { "12abc", std::nullopt, std::nullopt },
        { "abc", std::nullopt, std::nullopt },
        { "nan", std::nullopt, std::nullopt },
        { "inf", std::nullopt, std::nullopt },
        { "1e999", std::nullopt, std::nullopt },
        { "99999999999999999999", std::nullopt, 1e20 },
        { "9223372036854775807", 9223372036854775807LL, 9223372036854775807.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (parseInteger (c.text), c.integer);
        EXPECT_EQ (parseNumber (c.text), c.number);
    }

    juce::XmlElement e ("E");
    // 4294967297 is 2^32 + 1. It fits the 64-bit parser but would become 1 if cut down to an int,
    // so readInt must check the range. The smallest int is still accepted, and a missing attribute
    // differs from 0.
    e.setAttribute ("big", "4294967297");
    e.setAttribute ("small", "-2147483648");
    EXPECT_EQ (SavedState::readInt (e, "big"), std::nullopt);
    EXPECT_EQ (SavedState::readInt (e, "small"), std::numeric_limits<int>::min());
    EXPECT_EQ (SavedState::readInt (e, "missing"), std::nullopt);
}

TEST (StateConversion, TheDocumentReaderRefusesWhatTheXmlReaderCannotSurvive)
{
    auto blobOf = [] (const juce::String& text) {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), blob);
        return blob;
    };

    juce::String nested = "<Parameters>";
    // Counting from 1 leaves room for the root, so the innermost element lies at exactly
    // maxElementDepth. The wrapper used for tooDeep adds one level.
    for (int i = 1; i < SavedState::maxElementDepth; ++i)
        nested << "<a>";
    for (int i = 1; i < SavedState::maxElementDepth; ++i)
        nested << "</a>";
    nested << "</Parameters>";
    const auto deepest = blobOf (nested);
    EXPECT_NE (SavedState::readDocument (deepest.getData(), (int) deepest.getSize()), nullptr);

    const auto tooDeep = blobOf ("<b>" + nested + "</b>");
    EXPECT_EQ (SavedState::readDocument (tooDeep.getData(), (int) tooDeep.getSize()), nullptr);

    // Self-closing elements, comments and quoted text do not count as depth.
    juce::String flat = "<Parameters>";
    // Taking the commented tags for real ones would add three levels per round, 3000 by the end.
    for (int i = 0; i < 1000; ++i)
        flat << "<PARAM id=\"x&lt;y\" value=\"1\"/><!-- <a><a><a> -->";
    flat << "</Parameters>";
    juce::MemoryBlock flatBlob;
    {
        // Written by hand because blobOf parses the text first, and JUCE's parser drops the
        // comments this case is about. Leaving the scope destroys the stream, which trims the
        // block to its final size.
        juce::MemoryOutputStream out (flatBlob, false);
        out.writeInt ((int) magic);
        out.writeInt (flat.getNumBytesAsUTF8());
        out.write (flat.toRawUTF8(), flat.getNumBytesAsUTF8());
        out.writeByte (0);
    }
    const auto doc = SavedState::readDocument (flatBlob.getData(), (int) flatBlob.getSize());
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getNumChildElements(), 1000);
}
