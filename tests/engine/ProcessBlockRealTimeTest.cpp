/*
 * Drives processBlock with dense MIDI, extreme settings and malformed bytes, and checks heap use,
 * finite output, peak level and the controller state left behind. The allocation and settings
 * tests schedule a phrase on the offline renderer at absolute sample positions and then render
 * across it. The two tests of bad MIDI call processBlock directly with a buffer of their own, so
 * that raw bytes reach the engine. Settings are applied before start(), which prepares the
 * processor, while work meant to happen during playback runs between two renders.
 */
#include "engine/EngineFixture.h"

#include "presets/Preset.h"

#include <random>

using tyvtest::EngineFixture;

// What a host's audio thread relies on: processBlock never touches the heap
// once warmed up, and whatever the settings and the MIDI, the output is a
// finite signal within +-2.

namespace
{
// Holds the phrase and the settings that the allocation and extreme-settings tests share.
class ProcessBlockRealTimeTest : public EngineFixture
{
protected:
    // Plays a busy phrase: chords, a run, releases, bends, pressure and
    // controllers spread over `samples`, starting at the renderer's position.
    void schedulePhrase (int samples, int voices)
    {
        // Event times are absolute, so a phrase scheduled after a render continues from where that
        // render stopped.
        const int from = host->position;
        // Starts lie 17 samples apart, so chord notes fall inside a block and not only on its
        // edge. With 16 voices the notes run from 40 to 85 and the velocities from 60 to 120,
        // spread over channels 1 to 4.
        for (int k = 0; k < voices; ++k)
            host->noteOn (from + 17 * k, 40 + 3 * k, 60 + k * 4, 1 + k % 4);
        for (int k = 0; k < 24; ++k)
        {
            // Multiplying before dividing keeps the steps even; samples / 24 * k would lose the
            // remainder each time. The largest product, 88200 * 23, is about 2 million and fits an
            // int.
            const int at = from + samples * k / 24;
            // The remainder keeps the wheel within its 14 bits, 0 to 16383, while the large step
            // makes it jump about.
            host->add (at, juce::MidiMessage::pitchWheel (1 + k % 3, (k * 2731) % 16384));
            host->add (at + 3, juce::MidiMessage::channelPressureChange (1 + k % 3, (k * 37) % 128));
            host->add (at + 5, juce::MidiMessage::aftertouchChange (1, 40 + k, 90));
            host->controller (at + 7, 74, (k * 19) % 128, 2);
            host->controller (at + 9, 1, (k * 11) % 128);
            host->controller (at + 11, 64, k % 2 == 0 ? 127 : 0);
        }
        // Note and channel repeat the formulas of the first loop, because a release has to match
        // both to find its note.
        for (int k = 0; k < voices; ++k)
            host->noteOff (from + samples / 2 + 31 * k, 40 + 3 * k, 1 + k % 4);
        // These notes start after the releases and the phrase sends none for them, so it ends with
        // notes still held.
        for (int k = 0; k < voices; ++k)
            host->noteOn (from + samples * 3 / 4 + 13 * k, 52 + k, 100, 1);
    }

    // Fills six slots with different effects. The odd slots are set parallel and the even ones are
    // not, so both kinds of routing run in one chain.
    static void setHeavyRack (ProcessBlockRealTimeTest& t)
    {
        // Tape delay, plate reverb, looper, crystal grains, reverse warp, tape scrub.
        const int types[6] { 6, 8, 22, 36, 37, 40 };
        t.setParameter ("OVERSAMPLING", 3.0f);
        t.setParameter ("FX_RACK_ON", 1.0f);
        for (int n = 0; n < 6; ++n)
        {
            t.setParameter (tyvtest::fxSlotId (n, "TYPE"), (float) types[n]);
            t.setParameter (tyvtest::fxSlotId (n, "ON"), 1.0f);
            t.setParameter (tyvtest::fxSlotId (n, "P5"), 6.0f);
            t.setParameter (tyvtest::fxSlotId (n, "PARALLEL"), n % 2 == 0 ? 0.0f : 1.0f);
        }
    }

    // Sets every parameter of the tree to a normalised value.
    void setAllParameters (const std::function<float (int index)>& normalised)
    {
        // Counts only the parameters that are really set. Skipped pads use up no index, so the
        // alternating setting stays strictly alternating.
        int index = 0;
        for (auto* p : processor->getParameters())
        {
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            {
                // The pads forward to their targets; leave them where they are.
                if (ranged->getParameterID().startsWith ("PERF_PAD"))
                    continue;
                // This call expects a value from 0 to 1, which the parameter maps to its own
                // range; callers therefore need not know any units.
                ranged->setValueNotifyingHost (normalised (index++));
            }
        }
    }
};
} // namespace

TEST_F (ProcessBlockRealTimeTest, NoHeapAllocationOnceWarm)
{
    // One row of the allocation test. configure runs on a fresh processor; during runs a quarter
    // of the way through the measured phrase and may be empty.
    struct Scenario
    {
        const char* name;
        std::function<void()> configure; // before prepare
        int voices;
        std::function<void()> during; // message-thread work while the audio runs
    };
    const Scenario scenarios[] = {
        { "default patch", [] {}, 1, {} },
        { "16 notes", [] {}, 16, {} },
        { "16 synth notes at 4x with chorus and every effect",
          [this] {
              setParameter ("SYNTH_VOICE_OVERSAMPLING", 1.0f);
              setParameter ("SYNTH_JUNO_CHORUS", 3.0f);
              setParameter ("BRASS_CHORUS", 3.0f);
              setParameter ("FLANGER_ROUTE_SYNTHE", 1.0f);
              setParameter ("FLANGER_ROUTE_STRINGS", 1.0f);
              setParameter ("DELAY_MIX", 5.0f);
              setParameter ("REVERB_MIX", 5.0f);
              setParameter ("DELAY_VIBRATO_ON", 1.0f);
              setParameter ("LFO_ON", 1.0f);
              setParameter ("LFO2_ON", 1.0f);
          },
          16, {} },
        { "arpeggiator and sequencer",
          [this] {
              // Key hold is on through the warm-up and is switched off by the row's last entry, so
              // letting go of the held notes falls into the measured part.
              setParameter ("ARP_ON", 1.0f);
              setParameter ("ARP_SYNC", 0.0f);
              setParameter ("ARP_RATE_FREE", 25.0f);
              setParameter ("ARP_OCTAVE", 3.0f);
              setParameter ("ARP_RATCHET", 5.0f);
              setParameter ("ARP_ROUTE_BRASS", 1.0f);
              setParameter ("ARP_ROUTE_STRINGS", 1.0f);
              setParameter ("SEQ_ON", 1.0f);
              setParameter ("KEY_HOLD", 1.0f);
          },
          16, [this] { setParameter ("KEY_HOLD", 0.0f); } },
        { "rack at 8x with six modules", [this] { setHeavyRack (*this); }, 8, {} },
        { "program change", [this] { setHeavyRack (*this); }, 8,
          [this] {
              // A changed preset makes the processor fade out, reset and fade in within the
              // measured stretch, with the full rack loaded.
              Preset preset;
              preset.gainTrimDb = -3.0f;
              processor->applyPreset (preset);
          } },
        { "learned controller and on-screen keys",
          [this] { processor->midiLearn.assignMidiCc (74, "SYNTH_VCF_CUTOFF", 0.2f, 0.8f, false); }, 6,
          [this] {
              // Twelve keys go down at once from outside the MIDI stream, on top of the six voices
              // of the phrase.
              for (int n = 60; n < 72; ++n)
                  processor->keyboardNoteOn (n, 0.85f);
          } },
    };

    for (const auto& s : scenarios)
    {
        // Each scenario gets its own processor, so memory warmed up by an earlier row cannot hide
        // an allocation in a later one.
        freshProcessor();
        s.configure();
        start (44100.0, 256);

        // Warm-up: every path once (notes, releases, the arpeggiator's lists).
        schedulePhrase (44100, s.voices);
        host->render (44100);
        // The measured phrase uses the same number of voices as the warm-up, so it asks for no
        // more notes than were already played.
        const size_t warm = host->allocations;

        // The phrase spans 88200 samples, which are rendered as 22050 and 66150 with the optional
        // work in between.
        schedulePhrase (88200, s.voices);
        host->render (22050);
        // An empty std::function throws when called, so rows without such work are skipped.
        if (s.during)
            s.during();
        const auto out = host->render (66150);

        EXPECT_EQ (host->allocations - warm, 0u) << s.name;
        EXPECT_TRUE (out.allFinite()) << s.name;
        // Guards against passing by silence: an engine that renders nothing would not allocate
        // either.
        EXPECT_GT (out.peak(), 0.0f) << s.name;
    }
}

TEST_F (ProcessBlockRealTimeTest, OutputIsFiniteAndWithinTwoForHostileSettings)
{
    struct Setting
    {
        const char* name;
        std::function<float (int)> value;
    };
    // A fixed seed lets a failure be repeated. The random rows share this one generator, so adding
    // or moving a row changes the values that later rows draw.
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const Setting settings[] = {
        { "every parameter at its maximum", [] (int) { return 1.0f; } },
        { "every parameter at its minimum", [] (int) { return 0.0f; } },
        { "alternating extremes", [] (int i) { return i % 2 == 0 ? 1.0f : 0.0f; } },
        { "random 1", [&] (int) { return unit (random); } },
        { "random 2", [&] (int) { return unit (random); } },
        { "random extremes", [&] (int) { return unit (random) < 0.5f ? 0.0f : 1.0f; } },
    };

    for (const auto& s : settings)
    {
        freshProcessor();
        // Set before start(), so the smoothers begin at the extremes instead of gliding towards
        // them.
        setAllParameters (s.value);
        processor->joystickX = 1.0f;
        processor->joystickY = -1.0f;
        start (44100.0, 256);

        schedulePhrase (22050, 12);
        // Channel volume and expression go to their maximum at the first sample, so they do not
        // lower the peak that is checked.
        host->controller (0, 7, 127);
        host->controller (0, 11, 127);
        const auto out = host->render (22050);

        ASSERT_TRUE (out.allFinite()) << s.name;
        EXPECT_LE (out.peak(), 2.0f) << s.name;
    }
}

TEST_F (ProcessBlockRealTimeTest, BadMidiIsIgnoredWithoutHarm)
{
    start (44100.0, 128);
    // One proper key is held down first; the checks at the end show that the bad events neither
    // released it nor added another.
    noteOn (60);

    // Raw events as a driver or host might hand them over.
    const std::vector<std::vector<uint8_t>> events = {
        { 0x40, 0x40 },             // data bytes without a status (running status)
        { 0x90, 0x3c },             // note-on cut short
        { 0x90 },                   // a lone status
        { 0x99, 0xc8, 0x64 },       // note 200
        { 0x90, 0x40, 0xff },       // velocity 255
        { 0xb0, 0x07, 0xc8 },       // controller value 200
        { 0xb0, 0xff, 0x7f },       // controller 255
        { 0xe0, 0xff, 0xff },       // pitch wheel beyond 14 bits
        { 0xd0, 0xff },             // pressure 255
        { 0xa0, 0xff, 0xff },       // poly pressure on note 255
        { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0x00, 0x11, 0x22, 0x33, 0x44, 0xf7 }, // system exclusive
        { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 }, // a file's meta event
        { 0xf8 }, { 0xfa }, { 0xfe }, // clock, start, active sensing
        { 0xc5, 0x10 },             // program change
        { 0xf2, 0x10, 0x20 },       // song position
    };

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    for (int round = 0; round < 20; ++round)
    {
        midi.clear();
        int at = 0;
        // Each of the 17 events gets a sample of its own, so their order in the list is also the
        // order in which they are handled.
        for (const auto& e : events)
            midi.addEvent (e.data(), (int) e.size(), at++ % 128);
        // The buffer still holds the previous round's output, so the peak check also relies on
        // processBlock replacing the contents and not adding to them.
        processor->processBlock (buffer, midi);
        ASSERT_TRUE (tyvtest::allFinite (buffer));
        ASSERT_LE (tyvtest::peakAbs (buffer), 2.0f);
    }

    EXPECT_TRUE (processor->isNoteDown (60)) << "nothing bad touched the held key";
    EXPECT_EQ (processor->heldKeyCount, 1);
    EXPECT_EQ (processor->midiVolume, 1.0f);
    EXPECT_EQ (processor->pitchBend, 0.0f);
    // The array is indexed by MIDI channel number from 1 to 16, so the loop includes 16.
    for (int ch = 1; ch <= 16; ++ch)
        EXPECT_EQ (processor->mpeBendRange[ch], 48.0f);
}

TEST_F (ProcessBlockRealTimeTest, RandomBytesNeverHurt)
{
    start (44100.0, 256);
    std::mt19937 random (99);
    // Positions reach from 20 samples before the block to well past its 256 samples, and lengths
    // of 1 or 2 cut messages short.
    std::uniform_int_distribution<int> byte (0, 255), length (1, 3), position (-20, 300);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int round = 0; round < 400; ++round)
    {
        midi.clear();
        for (int k = 0; k < 24; ++k)
        {
            uint8_t data[3] { (uint8_t) byte (random), (uint8_t) byte (random), (uint8_t) byte (random) };
            midi.addEvent (data, length (random), position (random));
        }
        processor->processBlock (buffer, midi);
        ASSERT_TRUE (tyvtest::allFinite (buffer)) << round;
        ASSERT_LE (tyvtest::peakAbs (buffer), 2.0f) << round;
        // There are 128 MIDI keys, so a count outside 0 to 128 would mean that presses and
        // releases were tallied wrongly.
        ASSERT_GE (processor->heldKeyCount, 0);
        ASSERT_LE (processor->heldKeyCount, 128);
    }
    for (int ch = 1; ch <= 16; ++ch)
    {
        // Random controllers may set a bend range by chance, so only its limits are checked here
        // and not a fixed value.
        EXPECT_GE (processor->mpeBendRange[ch], 1.0f);
        EXPECT_LE (processor->mpeBendRange[ch], 96.0f);
    }
    EXPECT_GE (processor->pitchBend, -1.0f);
    // Strictly below 1: a 14-bit wheel centred on 8192 reaches 8191 steps upwards, but 8192
    // downwards.
    EXPECT_LT (processor->pitchBend, 1.0f);
}
