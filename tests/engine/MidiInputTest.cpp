/*
 * Feeds the audio processor MIDI messages, on-screen keyboard calls and parameter changes, then
 * reads its public state to see which voices are gated and which keys count as down. A typical
 * case sets parameters, calls start, sends events block by block and checks the three sections.
 * Tests that loop over a table call SetUp again for each row, so bend ranges, held keys and
 * bindings left by one row can't colour the next. Gated voices, physically held keys and keys
 * shown as down are tracked separately, and the pedal and key hold tests depend on how these
 * differ. The last tests fill UiNoteFifo, the queue between keyboard and audio thread, to its
 * limit and run it from two threads.
 */
#include "engine/EngineFixture.h"

#include "dsp/ToneMeasure.h"

using tyvtest::EngineFixture;
using tyvtest::Section;

namespace
{
class MidiInputTest : public EngineFixture
{
};

// Keep this order: the arpeggiator test walks this array by index beside its own { synth, brass,
// strings } flags.
constexpr Section allSections[] = { Section::synth, Section::brass, Section::strings };
} // namespace

// Every pass presses key 60 afresh and ends it with a different kind of release. The second kind
// has a note-on status byte, yet by MIDI convention velocity 0 makes it a note-off.
TEST_F (MidiInputTest, NoteOffAndVelocityZeroNoteOnReleaseTheNote)
{
    const juce::MidiMessage releases[] = {
        juce::MidiMessage::noteOff (1, 60),
        juce::MidiMessage (0x90, 60, 0), // note-on with velocity 0
        juce::MidiMessage (0x80, 60, 64), // note-off with a release velocity
    };

    start();
    for (const auto& release : releases)
    {
        noteOn (60);
        // Asserted before the release, because a note that never sounded would pass the zero
        // checks below for the wrong reason.
        for (auto s : allSections)
            ASSERT_GT (gated (s, 60), 0) << sectionName (s);
        EXPECT_TRUE (processor->isNoteDown (60));

        send ({ release });
        for (auto s : allSections)
            EXPECT_EQ (gated (s, 60), 0) << sectionName (s) << " " << release.getDescription();
        EXPECT_FALSE (processor->isNoteDown (60));
        // A release form that cleared the voices but missed the key count would show up here.
        EXPECT_EQ (processor->heldKeyCount, 0);
    }
}

// The same key is pressed on channels 3 and 4 and released on channel 3 only. With MPE the two are
// separate notes, so channel 4 sounds on; without MPE the release ends key 60 on both channels.
TEST_F (MidiInputTest, MpeReleasesOnlyTheNoteOfItsChannel)
{
    struct Case
    {
        bool mpe;
        bool otherChannelKeepsSounding;
    };
    for (const auto c : { Case { true, true }, Case { false, false } })
    {
        SetUp();
        setParameter ("MPE_ENABLED", c.mpe ? 1.0f : 0.0f);
        start();

        noteOn (60, 3);
        noteOn (60, 4);
        // Brass is not asked for one voice per channel, here or in the last check. It only takes
        // part in the checks that a released note is gone.
        for (auto s : { Section::synth, Section::strings })
        {
            ASSERT_EQ (gated (s, 60, 3), 1) << sectionName (s);
            ASSERT_EQ (gated (s, 60, 4), 1) << sectionName (s);
        }

        noteOff (60, 3);
        for (auto s : allSections)
        {
            EXPECT_EQ (gated (s, 60, 3), 0) << sectionName (s) << " mpe " << c.mpe;
            // In the MPE row brass is left unchecked for channel 4, since this branch is skipped
            // and the one below asks only synth and strings.
            if (! c.otherChannelKeepsSounding)
            {
                EXPECT_EQ (gated (s, 60, 4), 0) << sectionName (s) << " mpe " << c.mpe;
            }
        }
        if (c.otherChannelKeepsSounding)
        {
            EXPECT_EQ (gated (Section::synth, 60, 4), 1);
            EXPECT_EQ (gated (Section::strings, 60, 4), 1);
        }
    }
}

// Controllers 101 and 100 select a registered parameter and controller 6 then gives its value, so
// the three must arrive in this order. Everything goes to channel 2, and channel 3 serves as the
// untouched neighbour.
TEST_F (MidiInputTest, RpnZeroSetsTheBendRangeOfItsChannelOnly)
{
    struct Case
    {
        int msb, lsb, data;
        float range;
    };
    // A channel starts with a range of 48, so a row that expects 48 says the data entry was
    // ignored. Those rows send 50, which is a valid range and differs from 48, so a wrongly
    // accepted value would be noticed.
    const Case cases[] = {
        { 0, 0, 0, 1.0f },     // below the range: 1 semitone
        { 0, 0, 127, 96.0f },  // above: 96
        { 0, 0, 24, 24.0f },   { 0, 0, 1, 1.0f }, { 0, 0, 96, 96.0f },
        { 0, 1, 50, 48.0f },   // RPN 1 (fine tuning) is not understood
        { 127, 127, 50, 48.0f }, // RPN null: data entry means nothing
        { 1, 0, 50, 48.0f },
    };

    for (const auto& c : cases)
    {
        SetUp();
        start();
        cc (101, c.msb, 2);
        cc (100, c.lsb, 2);
        cc (6, c.data, 2);
        // The array is indexed by the MIDI channel counted from 1, so channel 2 is at index 2.
        EXPECT_EQ (processor->mpeBendRange[2], c.range) << c.msb << "/" << c.lsb << " = " << c.data;
        EXPECT_EQ (processor->mpeBendRange[3], 48.0f) << "other channels keep theirs";

        // The range scales a member channel's bend at its voices.
        noteOn (62, 2);
        // 16383 is the highest wheel value and 8192 the centre, so full deflection is 8191/8192
        // and not quite 1. With a range of 24 the voice moves 23.997 semitones.
        send ({ juce::MidiMessage::pitchWheel (2, 16383) });
        // Without a gated voice on channel 2 the loop below would check nothing and still pass.
        ASSERT_GT (gatedOnChannel (Section::synth, 2), 0);
        for (const auto& v : processor->synthSection.voices)
            if (v.gate && v.channel == 2)
            {
                EXPECT_NEAR (v.pitchOffset, c.range * 8191.0f / 8192.0f, 1.0e-4f);
            }
    }
}

// Each value is first moved away from where it starts, so the test can tell a reset from a value
// that was never changed. Bend range 12 differs from the initial 48, and wheel value 0 is full
// deflection downwards.
TEST_F (MidiInputTest, ResetAllControllersLeavesBendRangeAndVolume)
{
    start();
    cc (101, 0, 5);
    cc (100, 0, 5);
    cc (6, 12, 5);
    cc (7, 40);
    cc (11, 30);
    cc (1, 127);
    send ({ juce::MidiMessage::pitchWheel (1, 0) });

    cc (121, 0);
    // Expression returns to full, not to zero: at 0 a controller reset would silence the
    // instrument.
    EXPECT_EQ (processor->midiExpression, 1.0f);
    EXPECT_NEAR (processor->midiVolume, 40.0f / 127.0f, 1.0e-6f) << "volume is not a controller 121 resets";
    EXPECT_EQ (processor->modWheel, 0.0f);
    EXPECT_EQ (processor->pitchBend, 0.0f);
    EXPECT_EQ (processor->mpeBendRange[5], 12.0f);
}

TEST_F (MidiInputTest, SustainPedalHoldsReleasedKeysUntilItComesUp)
{
    start();

    // Pedal down, key pressed and released: the note sounds on until the pedal comes up.
    cc (64, 127);
    noteOn (60);
    noteOff (60);
    for (auto s : allSections)
        EXPECT_EQ (gated (s, 60), 1) << sectionName (s);
    // The pedal keeps the voices gated but not the key: it reads as up at once. A key latched by
    // key hold is different and still reads as down.
    EXPECT_FALSE (processor->isNoteDown (60));
    cc (64, 0);
    for (auto s : allSections)
        EXPECT_EQ (gated (s, 60), 0) << sectionName (s);

    // Pedal down, key pressed, pedal up while the key is down: the key's own release ends it.
    cc (64, 100);
    // The pedal is down when this key is pressed, but the key is still held when the pedal rises.
    // Lifting the pedal may end only notes whose key is already up.
    noteOn (62);
    cc (64, 63); // below 64 is up
    for (auto s : allSections)
        EXPECT_EQ (gated (s, 62), 1) << sectionName (s);
    noteOff (62);
    for (auto s : allSections)
        EXPECT_EQ (gated (s, 62), 0) << sectionName (s);

    // The pedal releases sustained notes of every channel.
    cc (64, 127);
    noteOn (64, 3);
    noteOff (64, 3);
    // The pedal comes up on channel 9 although the note was played on channel 3, so the pedal has
    // to be one state shared by the channels.
    cc (64, 0, 9);
    EXPECT_EQ (gated (Section::synth, 64), 0);
}

// Hold decides at the release: a key that goes up stays gated and shows as down until a new chord
// begins. Key 64 does not drop key 60, because 60 is still held when 64 arrives; key 67 comes with
// no key held and replaces both.
TEST_F (MidiInputTest, KeyHoldLatchesAChordUntilTheNextOne)
{
    setParameter ("KEY_HOLD", 1.0f);
    start();
    EXPECT_TRUE (processor->isKeyHoldOn());

    noteOn (60);
    noteOn (64);
    noteOff (60);
    noteOff (64);
    for (int note : { 60, 64 })
    {
        for (auto s : allSections)
            EXPECT_EQ (gated (s, note), 1) << sectionName (s) << " " << note;
        EXPECT_TRUE (processor->isNoteDown (note)) << "a latched key shows as down";
    }
    // The count covers keys that are physically down, so it is zero even while two latched notes
    // sound.
    EXPECT_EQ (processor->heldKeyCount, 0);

    // The first key of the next chord lets the old one go.
    noteOn (67);
    for (auto s : allSections)
    {
        EXPECT_EQ (gated (s, 60), 0) << sectionName (s);
        EXPECT_EQ (gated (s, 64), 0) << sectionName (s);
        EXPECT_EQ (gated (s, 67), 1) << sectionName (s);
    }
    EXPECT_FALSE (processor->isNoteDown (60));

    // Switching hold off lets go of the latched key that is up.
    noteOff (67);
    setParameter ("KEY_HOLD", 0.0f);
    // An empty send still renders a block, which gives the processor the chance to take up the
    // changed parameter and drop its latched keys.
    send ({});
    EXPECT_FALSE (processor->isKeyHoldOn());
    for (auto s : allSections)
        EXPECT_EQ (gated (s, 67), 0) << sectionName (s);
    EXPECT_FALSE (processor->isNoteDown (67));
}

// Mixes a key that is really held, 48, with one that only the latch keeps, 60. Switching hold off
// has to tell them apart in the voices, in the section's count and in the processor's count.
TEST_F (MidiInputTest, ReleasingKeyHoldLetsGoOnlyOfLatchedKeys)
{
    start();

    noteOn (48); // stays down throughout
    setParameter ("KEY_HOLD", 1.0f);
    send ({});
    noteOn (60);
    noteOff (60);
    ASSERT_EQ (gated (Section::synth, 60), 1);
    // The section counts the latched key as held too, so 48 and 60 make two, whereas heldKeyCount
    // leaves latched keys out.
    ASSERT_EQ (processor->synthSection.heldCount, 2);

    setParameter ("KEY_HOLD", 0.0f);
    send ({});

    for (auto s : allSections)
    {
        EXPECT_EQ (gated (s, 60), 0) << sectionName (s);
        EXPECT_EQ (gated (s, 48), 1) << sectionName (s) << ": the key still down keeps sounding";
    }
    EXPECT_EQ (processor->synthSection.heldCount, 1) << "the section still counts the key that is down";
    // One here as well: only key 48 was ever both pressed and not released.
    EXPECT_EQ (processor->heldKeyCount, 1);
    EXPECT_TRUE (processor->isNoteDown (48));
    EXPECT_FALSE (processor->isNoteDown (60));
    EXPECT_TRUE (processor->stepSequencer.keysActive) << "the sequencer keeps running for the held key";

    // With hold off again, a release must act as usual and bring the section's count to zero, not
    // below.
    noteOff (48);
    for (auto s : allSections)
        EXPECT_EQ (gated (s, 48), 0) << sectionName (s);
    EXPECT_EQ (processor->synthSection.heldCount, 0);
}

// The key goes down before hold is switched on, so latching must not depend on hold having been on
// at the moment of the press.
TEST_F (MidiInputTest, SwitchingKeyHoldOnLatchesTheKeysThatAreDown)
{
    start();
    noteOn (60);
    setParameter ("KEY_HOLD", 1.0f);
    send ({});
    noteOff (60);
    EXPECT_EQ (gated (Section::synth, 60), 1);
    EXPECT_TRUE (processor->isNoteDown (60));

    setParameter ("KEY_HOLD", 0.0f);
    send ({});
    EXPECT_EQ (gated (Section::synth, 60), 0);
    // Dropping the latched key must also take it out of the section's count, or the section would
    // go on believing a key is held.
    EXPECT_EQ (processor->synthSection.heldCount, 0);
}

// Each section is to be played either by the key itself or by the arpeggiator, never by both. In
// the first row synth takes arpeggiator notes only, while brass and strings answer the key
// directly.
TEST_F (MidiInputTest, ArpeggiatorPlaysOnlyTheSectionsRoutedToIt)
{
    struct Case
    {
        bool synth, brass, strings;
    };
    const Case cases[] = { { true, false, false }, { false, true, true }, { true, true, true }, { false, false, false } };

    for (const auto& c : cases)
    {
        SetUp();
        setParameter ("ARP_ON", 1.0f);
        setParameter ("ARP_SYNC", 0.0f);
        setParameter ("ARP_RATE_FREE", 16.0f);
        setParameter ("ARP_ROUTE_SYNTHE", c.synth ? 1.0f : 0.0f);
        setParameter ("ARP_ROUTE_BRASS", c.brass ? 1.0f : 0.0f);
        setParameter ("ARP_ROUTE_STRINGS", c.strings ? 1.0f : 0.0f);
        start();

        // Played on channel 5: a voice on channel 5 comes from the key, one
        // on channel 1 from the arpeggiator.
        noteOn (60, 5);
        // True in the last row as well, where no section is routed: routing decides who plays the
        // arpeggiator's notes, not whether it receives the keys.
        EXPECT_EQ (processor->arpeggiator.heldNotes.size(), 1u) << "the arpeggiator hears every key";

        // Once set, a flag stays set. The arpeggiator's notes come and go, so any single block
        // could fall between two of them; the flags collect what was seen over 200 blocks.
        bool fromKey[3] {}, fromArp[3] {};
        for (int b = 0; b < 200; ++b)
        {
            send ({});
            for (int s = 0; s < 3; ++s)
            {
                fromKey[s] = fromKey[s] || gatedOnChannel (allSections[s], 5) > 0;
                fromArp[s] = fromArp[s] || gatedOnChannel (allSections[s], 1) > 0;
            }
        }

        const bool routed[3] { c.synth, c.brass, c.strings };
        for (int s = 0; s < 3; ++s)
        {
            // The two checks mirror each other: a routed section must never have shown a channel 5
            // voice, and an unrouted one never a channel 1 voice.
            EXPECT_EQ (fromKey[s], ! routed[s]) << sectionName (allSections[s]) << " routed " << routed[s];
            EXPECT_EQ (fromArp[s], routed[s]) << sectionName (allSections[s]) << " routed " << routed[s];
        }
    }
}

// A controller bound to a parameter must move that parameter and nothing else. Each row pairs a
// controller with a test that its usual target still has its starting value.
TEST_F (MidiInputTest, LearnedControllerLosesItsBuiltInMeaning)
{
    struct Case
    {
        int cc;
        int value;
        std::function<bool (const TyvAudioProcessor&)> builtInUnchanged;
    };
    // The values are picked so that the usual meaning, if it still applied, would change its
    // target: volume 0 instead of 1, for instance, or the pedal down at 127.
    const Case cases[] = {
        { 7, 0, [] (const TyvAudioProcessor& p) { return p.midiVolume == 1.0f; } },
        { 11, 0, [] (const TyvAudioProcessor& p) { return p.midiExpression == 1.0f; } },
        { 1, 127, [] (const TyvAudioProcessor& p) { return p.modWheel == 0.0f; } },
        { 64, 127, [] (const TyvAudioProcessor& p) { return ! p.sustainDown; } },
        { 6, 10, [] (const TyvAudioProcessor& p) { return p.mpeBendRange[1] == 48.0f; } },
    };

    for (const auto& c : cases)
    {
        SetUp();
        start();
        // Selects RPN 0 for the controller 6 row. Without it data entry would be ignored anyway
        // and that row would prove nothing; with it, an unbound controller 6 would set the range
        // to 10.
        cc (101, 0);
        cc (100, 0);
        processor->midiLearn.assignMidiCc (c.cc, "SYNTH_VCF_CUTOFF", 0.0f, 1.0f, false);

        cc (c.cc, c.value);
        EXPECT_TRUE (c.builtInUnchanged (*processor)) << "cc " << c.cc;
        // Value 127 gives 10, and value 10 gives about 0.79.
        const float expected = 10.0f * (float) c.value / 127.0f; // the full range of 0..10
        EXPECT_NEAR (processor->parameterCache.read ("SYNTH_VCF_CUTOFF", -1.0f), expected, 0.1f) << "cc " << c.cc;
    }
}

// Controllers 120, 121 and 123 are MIDI's channel mode messages: all sound off, reset all
// controllers and all notes off. They must keep working when a binding is attempted and when a
// learn request is waiting.
TEST_F (MidiInputTest, ChannelModeControllersCannotBeLearnedAway)
{
    for (int controller : { 120, 121, 123 })
    {
        SetUp();
        start();
        processor->midiLearn.assignMidiCc (controller, "SYNTH_VCF_CUTOFF", 0.0f, 1.0f, false);
        noteOn (60);
        noteOn (64);
        cc (11, 20);
        // The request is armed only after controller 11 has been sent, since that message would
        // otherwise complete it.
        processor->midiLearn.learn ("SYNTH_VCF_RESO");

        cc (controller, 0);
        EXPECT_TRUE (processor->midiLearn.isLearnArmed()) << controller << " must not complete a learn";
        if (controller == 121)
        {
            EXPECT_EQ (processor->midiExpression, 1.0f);
            // Resetting controllers leaves the keys alone, so both notes are still held.
            EXPECT_EQ (processor->heldKeyCount, 2);
        }
        else
        {
            EXPECT_EQ (processor->heldKeyCount, 0) << controller;
            EXPECT_FALSE (processor->isNoteDown (60));
            // Both messages must leave the synth with no active voice at all, which is stricter
            // than having no gated one: a voice in its release would fail.
            EXPECT_FALSE (processor->synthSection.hasActiveVoice()) << controller;
            EXPECT_FALSE (processor->stepSequencer.keysActive);
        }
    }
}

// Measures the pitch of the rendered sound before and after a full upward bend, so the whole path
// from wheel to oscillator is covered and not just a stored value.
TEST_F (MidiInputTest, PitchBendMovesTheSoundingPitch)
{
    // Global bend: SYNTH_PITCH_BEND_RANGE semitones at full deflection.
    // Member channel with MPE: its own range, set here by RPN 0 to 12.
    struct Case
    {
        bool mpe;
        int channel;
        double semitones;
    };
    // The RPN goes out in every row, but only the MPE row on channel 2 may use its 12 semitones.
    // Channel 1 under MPE, and any channel without MPE, bends globally by 2.
    const Case cases[] = { { false, 1, 2.0 * 8191.0 / 8192.0 }, { true, 1, 2.0 * 8191.0 / 8192.0 },
                           { true, 2, 12.0 * 8191.0 / 8192.0 }, { false, 2, 2.0 * 8191.0 / 8192.0 } };

    for (const auto& c : cases)
    {
        SetUp();
        sectionsOn (true, false, false);
        // Drift and ageing are set to zero so the pitch holds still between the two measurements.
        setParameter ("SYNTH_ANALOG_DRIFT", 0.0f);
        setParameter ("CIRCUIT_AGE", 0.0f);
        setParameter ("MPE_ENABLED", c.mpe ? 1.0f : 0.0f);
        start();
        cc (101, 0, c.channel);
        cc (100, 0, c.channel);
        cc (6, 12, c.channel);

        noteOn (45, c.channel); // 110 Hz
        const auto before = renderSeconds (1.6);
        send ({ juce::MidiMessage::pitchWheel (c.channel, 16383) });
        const auto after = renderSeconds (1.6);

        const double f0 = tyvtest::measureFundamentalHz (before.left, 2000, 44100.0);
        const double f1 = tyvtest::measureFundamentalHz (after.left, 2000, 44100.0);
        // A semitone is 100 cents, so the rows expect about 199.98 or 1199.85 cents, within 8.
        EXPECT_NEAR (tyvtest::cents (f1 / f0), 100.0 * c.semitones, 8.0) << "mpe " << c.mpe << " ch " << c.channel;
        // The global bend moves in every row but the one with MPE on and a member channel; there
        // it must stay at zero.
        EXPECT_EQ (processor->pitchBend != 0.0f, ! (c.mpe && c.channel > 1));
    }
}

// MPE_ENABLED is not set here, so the test relies on MPE being on by default.
TEST_F (MidiInputTest, MpeBendTimbreAndPressureStayOnTheirChannel)
{
    start();
    noteOn (60, 2);
    noteOn (64, 3);

    // Wheel value 0 is exactly -1 of full deflection, so the starting range of 48 gives -48
    // semitones. Controller 74 is the timbre control of MPE.
    send ({ juce::MidiMessage::pitchWheel (2, 0), juce::MidiMessage::controllerEvent (2, 74, 127),
            juce::MidiMessage::channelPressureChange (2, 127) });

    for (const auto& v : processor->synthSection.voices)
    {
        if (! v.gate)
            continue;
        if (v.channel == 2)
        {
            EXPECT_NEAR (v.pitchOffset, -48.0f, 1.0e-4f);
            EXPECT_EQ (v.timbre, 1.0f);
            EXPECT_EQ (v.pressure, 1.0f);
        }
        else
        {
            EXPECT_EQ (v.pitchOffset, 0.0f);
            EXPECT_EQ (v.timbre, 0.0f);
            EXPECT_EQ (v.pressure, 0.0f);
        }
    }
    for (const auto& v : processor->stringsSection.voices)
        if (v.gate)
        {
            EXPECT_EQ (v.pitchOffset, v.channel == 2 ? -48.0f : 0.0f);
        }
    EXPECT_EQ (processor->pitchBend, 0.0f) << "a member channel leaves the global bend alone";

    // Channel pressure on the master channel reaches every voice; poly
    // aftertouch follows the note, whatever its channel.
    send ({ juce::MidiMessage::channelPressureChange (1, 64) });
    // Note 60 had pressure 1 from its own channel; the later master value of 64/127, about 0.504,
    // replaces it.
    for (const auto& v : processor->brassSection.voices)
        if (v.gate)
        {
            EXPECT_NEAR (v.pressure, 64.0f / 127.0f, 1.0e-6f);
        }
    // Note 64 was played on channel 3 and the aftertouch comes on channel 9, so only the note
    // number can link the two.
    send ({ juce::MidiMessage::aftertouchChange (9, 64, 127) });
    for (const auto& v : processor->synthSection.voices)
        if (v.gate)
        {
            EXPECT_NEAR (v.pressure, v.note == 64 ? 1.0f : 64.0f / 127.0f, 1.0e-6f);
        }

    // The display keeps the peak and decays it once per block.
    EXPECT_EQ (processor->aftertouchDisplay.load(), 1.0f);
    send ({});
    EXPECT_NEAR (processor->aftertouchDisplay.load(), 0.9f, 1.0e-6f);
    for (int b = 0; b < 80; ++b)
        send ({});
    // The value must be exactly zero by now. Multiplying by 0.9 alone would still leave about
    // 0.0002 after 81 blocks, so a decay that only scales would fail.
    EXPECT_EQ (processor->aftertouchDisplay.load(), 0.0f);
}

// Looks at every voice of each section, not just the gated ones: held, released but still
// sounding, and silent. Pressure and bend must reach the first two and leave silent voices at
// zero.
TEST_F (MidiInputTest, PressureAndMemberBendReachTheSoundingVoicesOfEverySection)
{
    start();
    noteOn (60, 2);
    noteOn (64, 3);
    noteOff (64, 3); // released, but still sounding through its release

    send ({ juce::MidiMessage::aftertouchChange (5, 60, 127), juce::MidiMessage::channelPressureChange (3, 64),
            juce::MidiMessage::pitchWheel (3, 0) });

    // Counts the voices of each kind, because the loop would pass without checking anything if a
    // section had none.
    struct Seen
    {
        int held = 0, released = 0;
    };
    const auto check = [] (const char* name, const auto& voices) {
        Seen seen;
        for (const auto& v : voices)
        {
            if (v.note == 60 && v.channel == 2)
            {
                ++seen.held;
                EXPECT_EQ (v.pressure, 1.0f) << name << ": poly aftertouch follows the note";
                EXPECT_EQ (v.pitchOffset, 0.0f) << name << ": another channel's bend";
            }
            else if (v.note == 64 && v.channel == 3)
            {
                ++seen.released;
                EXPECT_NEAR (v.pressure, 64.0f / 127.0f, 1.0e-6f) << name << ": its channel's pressure";
                EXPECT_NEAR (v.pitchOffset, -48.0f, 1.0e-4f) << name << ": its channel's bend";
            }
            else
            {
                EXPECT_EQ (v.pressure, 0.0f) << name << ": a silent voice";
                EXPECT_EQ (v.pitchOffset, 0.0f) << name << ": a silent voice";
            }
        }
        EXPECT_GT (seen.held, 0) << name;
        EXPECT_GT (seen.released, 0) << name;
    };
    check ("synth", processor->synthSection.voices);
    check ("brass", processor->brassSection.voices);
    check ("strings", processor->stringsSection.voices);
}

TEST_F (MidiInputTest, KeyboardVelocityBecomesAByteFrom1To127)
{
    struct Case
    {
        float velocity;
        int expectedByte; // 0: nothing queued
    };
    const Case cases[] = { { 0.0f, 1 }, { 1.0f, 127 }, { 0.5f, 64 }, { 0.85f, 108 }, { 2.0f, 127 }, { -1.0f, 1 },
                           { std::numeric_limits<float>::infinity(), 127 },
                           { std::numeric_limits<float>::quiet_NaN(), 0 } };

    start();
    for (const auto& c : cases)
    {
        processor->keyboardNoteOn (61, c.velocity);
        // Read before the next block is rendered, because rendering empties the queue. A velocity
        // that is not a number queues no note-on.
        EXPECT_EQ (processor->uiNoteFifo.getNumReady(), c.expectedByte > 0 ? 1 : 0) << c.velocity;
        send ({});
        if (c.expectedByte > 0)
        {
            ASSERT_EQ (processor->arpeggiator.heldNotes.size(), 1u);
            EXPECT_NEAR (processor->arpeggiator.heldNotes[0].velocity * 127.0f, (float) c.expectedByte, 1.0e-3f);
            EXPECT_TRUE (processor->isNoteDown (61));
        }
        // Also sent in the row whose note-on was dropped; a release for a key that never went down
        // must do no harm.
        processor->keyboardNoteOff (61);
        send ({});
        EXPECT_FALSE (processor->isNoteDown (61));
    }

    // The query gets the same bad numbers as the two calls, so isNoteDown has to answer false for
    // an index off either end of the keyboard.
    for (int note : { -1, 128, 1000 })
    {
        processor->keyboardNoteOn (note, 0.5f);
        processor->keyboardNoteOff (note);
        EXPECT_FALSE (processor->isNoteDown (note));
    }
    EXPECT_EQ (processor->uiNoteFifo.getNumReady(), 0) << "notes outside the keyboard are ignored";
}

// Of 600 note-ons, the first 511 stay and the later ones are lost, so the oldest notes survive an
// overflow.
TEST_F (MidiInputTest, KeyboardQueueHolds511AndDropsTheRest)
{
    start();
    for (int i = 0; i < 600; ++i)
        processor->keyboardNoteOn (i % 128, 0.5f);
    EXPECT_EQ (processor->uiNoteFifo.getNumReady(), 511);

    // Everything queued is handled at the next block, before the host's MIDI.
    host->add (host->position, juce::MidiMessage::noteOff (1, 5));
    host->render (block);
    EXPECT_EQ (processor->uiNoteFifo.getNumReady(), 0);
    // Note 5 was queued four times, at i = 5, 133, 261 and 389, yet one note-off is enough:
    // repeated note-ons do not stack up.
    EXPECT_FALSE (processor->isNoteDown (5)) << "the host's note-off came after the keyboard's note-on";
    EXPECT_TRUE (processor->isNoteDown (6));
}

// Each entry carries its own index: i = 300 is stored as data1 44 and data2 3, and 44 + 128 * 2
// gives 300 back. Any reordering or gap shows up at once.
TEST (UiNoteFifo, The512thPushFailsAndOrderIsKept)
{
    UiNoteFifo fifo;
    for (int i = 0; i < 511; ++i)
        ASSERT_TRUE (fifo.push (0x90, (uint8_t) (i % 128), (uint8_t) (i / 128 + 1))) << i;
    EXPECT_FALSE (fifo.push (0x80, 1, 0));
    EXPECT_EQ (fifo.getNumReady(), 511);

    int expected = 0;
    // The value returned by drain is the number of entries it handed over.
    EXPECT_EQ (fifo.drain ([&expected] (const UiNoteFifo::Entry& e) {
                   EXPECT_EQ (e.data1 + 128 * (e.data2 - 1), expected);
                   ++expected;
               }),
               511);
    EXPECT_TRUE (fifo.push (0x80, 1, 0)) << "room again once read";
}

TEST (UiNoteFifo, OneProducerAndOneConsumerOnTwoThreadsLoseNothing)
{
    UiNoteFifo fifo;
    constexpr int total = 200000;
    std::atomic<bool> failed { false };

    // The counter advances only when a push succeeds, so a full queue makes the producer retry the
    // same entry and not skip it.
    std::thread producer ([&fifo] {
        for (int i = 0; i < total;)
            if (fifo.push (0x90, (uint8_t) (i & 0x7f), (uint8_t) ((i >> 7) & 0x7f)))
                ++i;
            else
                std::this_thread::yield();
    });

    int received = 0;
    while (received < total)
    {
        fifo.drain ([&] (const UiNoteFifo::Entry& e) {
            // The two data bytes hold the low 14 bits of the running number, so one lost or
            // swapped entry puts the comparison out of step.
            if (e.data1 != (received & 0x7f) || e.data2 != ((received >> 7) & 0x7f))
                failed = true;
            ++received;
        });
    }
    producer.join();
    EXPECT_FALSE (failed.load());
    EXPECT_EQ (received, total);
}

// Plays and polls on one thread while another renders. The order at the end matters: the queue
// must be empty before the audio thread is told to stop, or the last note-offs could still be
// waiting in it.
TEST_F (MidiInputTest, KeyboardAndPollsRunBesideTheAudioThread)
{
    start (44100.0, 64);
    std::atomic<bool> stop { false };

    // The audio thread renders while this (message) thread plays the
    // keyboard and polls what the editor polls.
    std::thread audio ([this, &stop] {
        while (! stop.load())
            host->render (64);
    });

    int lit = 0;
    for (int round = 0; round < 2000; ++round)
    {
        // Runs through notes 36 to 83, then starts again.
        const int note = 36 + round % 48;
        // A person plays far slower than this loop: keep the queue from
        // filling, which would drop a note-off by design.
        while (processor->uiNoteFifo.getNumReady() > 400)
            std::this_thread::yield();
        processor->keyboardNoteOn (note, 0.7f);
        for (int n = 0; n < 128; ++n)
            lit += processor->isNoteDown (n) ? 1 : 0;
        processor->isKeyHoldOn();
        processor->keyboardNoteOff (note);
    }

    // Let the audio thread take the rest of the queue.
    while (processor->uiNoteFifo.getNumReady() > 0)
        std::this_thread::yield();
    stop = true;
    audio.join();
    // The audio thread has been joined, so rendering from this thread no longer overlaps with it.
    host->render (64);

    for (int n = 0; n < 128; ++n)
        EXPECT_FALSE (processor->isNoteDown (n)) << n;
    EXPECT_EQ (processor->heldKeyCount, 0);
    (void) lit;
}
