/*
 * Drives an Arpeggiator one process() call per sample and checks the pitch, sample position,
 * velocity and release of the notes it emits. ArpRig carries the flow: a test changes the rig's
 * settings, presses and releases keys directly on its arp, and lets run() advance time and collect
 * events in a log that can be cleared between phases. Key calls carry no settings, so where a mode
 * or latch must be in force before the keys arrive, the test runs one sample first. Two tests call
 * process() directly to count allocations, and a fixture checks the processor's own event list and
 * sample rate.
 */
#include <gtest/gtest.h>

#include "dsp/sequencing/Arpeggiator.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace
{
struct TimedEvent
{
    // Counts process() calls since the rig was made. Clearing the log does not restart it, so
    // positions stay comparable across phases of a test.
    long sample;
    ArpNoteEvent event;
};

// An arpeggiator driven sample by sample, the way the audio block does, with
// every event it emits logged against the sample it came on.
struct ArpRig
{
    // Sync, rate and mode keep the ArpSettings defaults, and the step of 5512 samples used
    // throughout rests on them: a sixteenth at 120 bpm is 44100 * 60 / 120 / 4 = 5512.5, cut to
    // 5512. Swing 0.5 makes the two steps of a pair equally long.
    explicit ArpRig (double rate = 44100.0)
    {
        arp.prepare (rate);
        // process() drops events that do not fit the capacity instead of growing the list, so this
        // reserve is what keeps the log complete.
        events.reserve (Arpeggiator::maxEventsPerSample);
        settings.on = true;
        settings.octaves = 1;
        settings.swing = 0.5f;
        settings.gate = 0.5f;
    }

    void run (long samples, double bpm = 120.0)
    {
        for (long i = 0; i < samples; ++i)
        {
            events.clear();
            arp.process (settings, bpm, 0.0, false, events);
            maxEventsInOneCall = std::max (maxEventsInOneCall, events.size());
            for (const auto& e : events)
                log.push_back ({ now, e });
            ++now;
        }
    }

    std::vector<TimedEvent> noteOns() const
    {
        std::vector<TimedEvent> out;
        for (const auto& t : log)
            if (t.event.type == 0)
                out.push_back (t);
        return out;
    }

    std::vector<int> noteOnPitches() const
    {
        std::vector<int> out;
        for (const auto& t : noteOns())
            out.push_back (t.event.note);
        return out;
    }

    // Notes switched on and not yet off.
    std::multiset<int> hanging() const
    {
        // A multiset counts a pitch once per note-on. Erasing by iterator removes one entry per
        // note-off, where erasing by value would remove them all and hide a note that still
        // sounds. A note-off without a matching note-on is ignored.
        std::multiset<int> on;
        for (const auto& t : log)
        {
            if (t.event.type == 0)
                on.insert (t.event.note);
            else if (auto it = on.find (t.event.note); it != on.end())
                on.erase (it);
        }
        return on;
    }

    Arpeggiator arp;
    ArpSettings settings;
    std::vector<ArpNoteEvent> events;
    std::vector<TimedEvent> log;
    size_t maxEventsInOneCall = 0;
    long now = 0;
};

// Keys pressed in this order, in this mode, should play these notes.
struct OrderCase
{
    const char* what;
    int mode;
    // The raw setting, handed over unclamped: 0 and 9 are meant to play as 1 and 4.
    int octaves;
    std::vector<int> keysInPressOrder;
    // Its length also sets how many steps the test runs, so a longer list lengthens the run by
    // itself.
    std::vector<int> expected;
};

// Returns one gap fewer than there are notes, and an empty list for fewer than two.
std::vector<long> gapsBetween (const std::vector<TimedEvent>& ons)
{
    std::vector<long> gaps;
    for (size_t i = 1; i < ons.size(); ++i)
        gaps.push_back (ons[i].sample - ons[i - 1].sample);
    return gaps;
}
} // namespace

TEST (ArpeggiatorTest, EachModePlaysItsNoteOrder)
{
    // Up-down turns round without repeating its end notes: 60 64 67 gives 60 64 67 64 and then 60
    // again. Each further octave repeats the whole key list 12 higher, in press order for ORDER. A
    // transposed note above 127 is left out, so 120 and 60 over two octaves give 60 120 72, with
    // no 132.
    const OrderCase cases[] = {
        { "UP, 2 octaves", Arpeggiator::modeUp, 2, { 64, 60, 67 }, { 60, 64, 67, 72, 76, 79, 60, 64 } },
        { "DOWN, 2 octaves", Arpeggiator::modeDown, 2, { 64, 60, 67 }, { 79, 76, 72, 67, 64, 60, 79, 76 } },
        { "U/D, 1 octave", Arpeggiator::modeUpDown, 1, { 64, 60, 67 }, { 60, 64, 67, 64, 60, 64, 67, 64, 60 } },
        { "U/D, 2 octaves", Arpeggiator::modeUpDown, 2, { 60, 67 }, { 60, 67, 72, 79, 72, 67, 60, 67 } },
        { "U/D, one note", Arpeggiator::modeUpDown, 1, { 62 }, { 62, 62, 62 } },
        { "ORDER keeps press order", Arpeggiator::modeOrder, 1, { 64, 60, 67 }, { 64, 60, 67, 64, 60, 67 } },
        { "ORDER, 2 octaves", Arpeggiator::modeOrder, 2, { 67, 60 }, { 67, 60, 79, 72, 67 } },
        { "transpositions above 127 dropped", Arpeggiator::modeUp, 2, { 120, 60 }, { 60, 120, 72, 60, 120, 72 } },
        { "octaves clamp to 4", Arpeggiator::modeUp, 9, { 60 }, { 60, 72, 84, 96, 60 } },
        { "octaves clamp to 1", Arpeggiator::modeUp, 0, { 60, 62 }, { 60, 62, 60, 62 } },
    };

    for (const auto& c : cases)
    {
        ArpRig rig;
        rig.settings.mode = c.mode;
        rig.settings.octaves = c.octaves;
        rig.run (1); // take the settings before the keys arrive
        for (int key : c.keysInPressOrder)
            rig.arp.addNote (key, 0.8f);

        // With the one sample already run, steps begin at samples 1, 5513, 11025 and so on.
        // Stopping 100 samples short catches exactly the expected number of notes: eight notes run
        // to sample 43997, and a ninth would come at 44097.
        rig.run (5512L * (long) c.expected.size() - 100);
        EXPECT_EQ (rig.noteOnPitches(), c.expected) << c.what;
    }
}

TEST (ArpeggiatorTest, ChordPlaysEveryOrderNoteAtOnce)
{
    ArpRig rig;
    rig.settings.mode = Arpeggiator::modeChord;
    rig.settings.octaves = 2;
    rig.run (1);
    for (int key : { 67, 60, 64 })
        rig.arp.addNote (key, 0.7f);

    // Strikes fall on samples 1, 5513 and 11025. The 10 extra samples reach just past the third,
    // so the 18 note-ons are three strikes of six notes.
    rig.run (5512 * 2 + 10);
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 18u);

    // Two chords, each of the six notes in the keys' own order, a step apart.
    const std::vector<int> chord { 67, 60, 64, 79, 72, 76 };
    for (size_t i = 0; i < ons.size(); ++i)
    {
        EXPECT_EQ (ons[i].event.note, chord[i % 6]);
        EXPECT_EQ (ons[i].sample, ons[0].sample + 5512 * (long) (i / 6));
        EXPECT_FLOAT_EQ (ons[i].event.velocity, 0.7f);
    }
}

TEST (ArpeggiatorTest, RandomDrawsEveryOrderNoteAndRepeatsFromItsSeed)
{
    // A fresh rig per call starts the random sequence over, which is what lets two calls be
    // compared note for note. At 25 Hz a step is 1764 samples, so 8 seconds give about 200 draws.
    auto play = [] {
        ArpRig rig;
        rig.settings.mode = Arpeggiator::modeRandom;
        rig.settings.octaves = 2;
        rig.settings.sync = false;
        rig.settings.freeRate = 25.0f;
        rig.run (1);
        for (int key : { 60, 64, 67 })
            rig.arp.addNote (key, 0.8f);
        rig.run (44100 * 8);
        return rig.noteOnPitches();
    };

    const auto first = play();
    ASSERT_GT (first.size(), 150u);
    EXPECT_EQ (first, play());

    std::map<int, int> counts;
    for (int n : first)
        ++counts[n];

    ASSERT_EQ (counts.size(), 6u); // three keys in two octaves
    for (const auto& [note, count] : counts)
    {
        EXPECT_TRUE (note == 60 || note == 64 || note == 67 || note == 72 || note == 76 || note == 79) << note;
        // About 200 draws over six notes average 33 each, and the tolerance is half of that, so
        // counts from roughly 17 to 50 pass.
        EXPECT_NEAR (count, (double) first.size() / 6.0, (double) first.size() / 12.0) << note;
    }
}

TEST (ArpeggiatorTest, StepLengthsFollowTempoRateAndSwing)
{
    struct Case
    {
        const char* what;
        bool sync;
        int rateIndex;
        float freeRate;
        double bpm;
        float swing;
        double rate;
        std::vector<long> gaps;
    };

    // Lengths are cut to whole samples and the lost fraction is not carried over, hence 5512 three
    // times rather than an occasional 5513. Swing stretches the first step of a pair and shortens
    // the second: 0.6 gives 5512.5 * 1.2 = 6615 and 5512.5 * 0.8 = 4410. At a sample rate of 100,
    // 25 steps a second would be 4 samples each, so the minimum of 16 takes over.
    const Case cases[] = {
        { "1/16 at 120", true, 3, 8, 120, 0.5f, 44100, { 5512, 5512, 5512 } },
        { "1/16 at 120, swing 0.6", true, 3, 8, 120, 0.6f, 44100, { 6615, 4410, 6615, 4410 } },
        { "1/16 at 120, swing 0.75", true, 3, 8, 120, 0.75f, 44100, { 8268, 2756, 8268 } },
        { "1/4 at 90", true, 0, 8, 90, 0.5f, 44100, { 29400, 29400 } },
        { "1/8T at 100", true, 2, 8, 100, 0.5f, 48000, { 9600, 9600 } },
        { "1/32 at 140", true, 5, 8, 140, 0.5f, 48000, { 2571, 2571 } },
        { "tempo clamps to 300", true, 0, 8, 1000, 0.5f, 44100, { 8820, 8820 } },
        { "tempo clamps to 20", true, 5, 8, 5, 0.5f, 44100, { 16537, 16537 } },
        { "sync index clamps", true, 42, 8, 120, 0.5f, 44100, { 2756, 2756 } },
        { "free 8 Hz", false, 3, 8, 120, 0.5f, 44100, { 5512, 5512 } },
        { "free rate clamps to 25", false, 3, 100, 120, 0.5f, 44100, { 1764, 1764 } },
        { "zero rate falls back to 44100", false, 3, 10, 120, 0.5f, 0, { 4410, 4410 } },
        { "negative rate falls back to 44100", false, 3, 10, 120, 0.5f, -48000, { 4410, 4410 } },
        { "steps never shorter than 16 samples", false, 3, 25, 120, 0.5f, 100, { 16, 16, 16 } },
    };

    for (const auto& c : cases)
    {
        ArpRig rig (c.rate);
        rig.settings.sync = c.sync;
        rig.settings.syncRateIndex = c.rateIndex;
        rig.settings.freeRate = c.freeRate;
        rig.settings.swing = c.swing;
        // The key is down before the first process() call, so the first note is due on sample 0.
        rig.arp.addNote (60, 1.0f);

        long total = 0;
        for (long g : c.gaps)
            total += g;
        // The last note-on falls exactly on sample total, so it takes one more call to see it.
        // That is also why there is one note more than there are gaps.
        rig.run (total + 1, c.bpm);

        const auto ons = rig.noteOns();
        ASSERT_EQ (ons.size(), c.gaps.size() + 1) << c.what;
        EXPECT_EQ (ons.front().sample, 0) << c.what << ": the first step sounds at once";
        EXPECT_EQ (gapsBetween (ons), c.gaps) << c.what;
    }
}

TEST (ArpeggiatorTest, GateSetsTheNoteLengthWithinTheStep)
{
    // The outer two values lie beyond the accepted range of 0.05 to 0.95. So 0.01 holds a note for
    // about 275 samples and 0.98 for about 5236, which still ends before the next step at 5512.
    const float gates[] = { 0.01f, 0.1f, 0.5f, 0.75f, 0.98f };

    for (float gate : gates)
    {
        ArpRig rig;
        rig.settings.gate = gate;
        rig.arp.addNote (60, 1.0f);
        // The third note starts at 11024 and even the longest gate releases it near 16260, before
        // the run ends at 16536, so all three notes have their note-off in the log.
        rig.run (5512 * 3);

        const double expected = 5512.0 * std::clamp (gate, 0.05f, 0.95f);
        int notes = 0;
        for (size_t i = 0; i < rig.log.size(); ++i)
        {
            if (rig.log[i].event.type != 0)
                continue;
            // Searching forward from the note-on finds its own note-off, because each note is
            // released before the next step starts the same pitch.
            auto off = std::find_if (rig.log.begin() + (long) i, rig.log.end(),
                                     [] (const TimedEvent& t) { return t.event.type == 1 && t.event.note == 60; });
            if (off == rig.log.end())
                continue;
            const long length = off->sample - rig.log[i].sample;
            EXPECT_GE (length, (long) expected) << gate;
            EXPECT_LE (length, (long) expected + 1) << gate;
            EXPECT_LT (length, 5512) << gate;
            ++notes;
        }
        EXPECT_EQ (notes, 3) << gate;
    }
}

TEST (ArpeggiatorTest, RatchetsSplitStepsByTheirPlaceInTheBar)
{
    struct Case
    {
        float ratchet;
        int subStepsByStep[4]; // for step counts 0, 1, 2, 3
    };

    // Steps 0 and 2 never split. Step 3 doubles at 0.2, step 1 doubles as well by 3.0, and step 3
    // goes on to three sub-steps at 6.0 and four at 8.0. Values such as 0.19, 2.5 and 7.5 must
    // still give the lower count.
    const Case cases[] = {
        { 0.0f, { 1, 1, 1, 1 } }, { 0.19f, { 1, 1, 1, 1 } }, { 0.2f, { 1, 1, 1, 2 } }, { 2.5f, { 1, 1, 1, 2 } },
        { 3.0f, { 1, 2, 1, 2 } }, { 5.0f, { 1, 2, 1, 2 } },   { 6.0f, { 1, 2, 1, 3 } }, { 7.5f, { 1, 2, 1, 3 } },
        { 8.0f, { 1, 2, 1, 4 } }, { 10.0f, { 1, 2, 1, 4 } },
    };

    for (const auto& c : cases)
    {
        ArpRig rig;
        rig.settings.ratchet = c.ratchet;
        rig.arp.addNote (60, 0.5f);
        rig.run (5512 * 4 - 8); // three sub-steps of 1837 end one sample early

        const auto ons = rig.noteOns();
        size_t index = 0;
        for (int step = 0; step < 4; ++step)
        {
            const int subSteps = c.subStepsByStep[step];
            // Stops the test before the loop below could index past the end of the note-ons.
            ASSERT_LE (index + (size_t) subSteps, ons.size()) << c.ratchet;

            for (int k = 0; k < subSteps; ++k, ++index)
            {
                SCOPED_TRACE (testing::Message() << "ratchet " << c.ratchet << " step " << step << " sub-step " << k);
                // Each repeat loses 0.12 of the key's velocity, so a key at 0.5 gives 0.5, 0.44,
                // 0.38 and 0.32 over four sub-steps. The 0.45 floor would first matter at k = 5,
                // which no case reaches.
                const float expectedVelocity = std::max (1.0f - 0.12f * (float) k, 0.45f) * 0.5f;
                EXPECT_FLOAT_EQ (ons[index].event.velocity, expectedVelocity);
                // Sub-steps are whole samples, so they slip a little against the even grid: the
                // third of three starts at 2 * 1837 = 3674 where the grid says 3674.67.
                EXPECT_NEAR ((double) ons[index].sample, 5512.0 * step + k * (5512.0 / subSteps), 1.0);
            }
        }
        EXPECT_EQ (index, ons.size()) << c.ratchet;
    }
}

TEST (ArpeggiatorTest, RatchetSixGivesThreeFallingRepeatsOnTheFourthStep)
{
    ArpRig rig;
    rig.settings.ratchet = 6.0f;
    rig.arp.addNote (60, 1.0f);

    // Steps 0..2 take 1 + 2 + 1 sub-steps; step 3 begins at the 5th note-on.
    rig.run (5512 * 4);
    const auto ons = rig.noteOns();
    ASSERT_GE (ons.size(), 7u);

    const long start = ons[4].sample;
    EXPECT_FLOAT_EQ (ons[4].event.velocity, 1.0f);
    EXPECT_FLOAT_EQ (ons[5].event.velocity, 0.88f);
    EXPECT_FLOAT_EQ (ons[6].event.velocity, 0.76f);
    EXPECT_EQ (ons[5].sample - start, 1837);
    EXPECT_EQ (ons[6].sample - start, 2 * 1837);
}

TEST (ArpeggiatorTest, AllNotesShareTheFirstHeldVelocity)
{
    // The first key pressed is the higher and the softer one, so 0.3 on every note can only come
    // from press order, not from pitch or from the loudest key.
    ArpRig rig;
    rig.arp.addNote (64, 0.3f);
    rig.arp.addNote (60, 0.9f);
    rig.run (5512 * 2);

    for (const auto& on : rig.noteOns())
        EXPECT_FLOAT_EQ (on.event.velocity, 0.3f);
}

TEST (ArpeggiatorTest, LatchKeepsTheChordUntilANewKeyStartsANewSet)
{
    ArpRig rig;
    rig.settings.latch = true;
    rig.settings.octaves = 1;
    rig.run (1);

    for (int key : { 60, 64, 67 })
        rig.arp.addNote (key, 0.8f);
    rig.run (5512 * 2);
    for (int key : { 60, 64, 67 })
        rig.arp.removeNote (key);

    rig.log.clear();
    rig.run (5512 * 6);
    const auto latched = rig.noteOnPitches();
    EXPECT_EQ (latched.size(), 6u);
    EXPECT_EQ (std::set<int> (latched.begin(), latched.end()), (std::set<int> { 60, 64, 67 }));

    // No key is physically down here, so this press replaces the latched chord instead of joining
    // it.
    rig.arp.addNote (72, 0.8f);
    rig.log.clear();
    rig.run (5512 * 4);
    EXPECT_EQ (rig.noteOnPitches(), (std::vector<int> { 72, 72, 72, 72 }));

    // A second key while the first is held joins the new set.
    rig.arp.addNote (74, 0.8f);
    rig.log.clear();
    rig.run (5512 * 4);
    EXPECT_EQ (rig.noteOnPitches(), (std::vector<int> { 72, 74, 72, 74 }));
}

TEST (ArpeggiatorTest, LatchSwitchedOffWithoutKeysStopsAndReleases)
{
    ArpRig rig;
    rig.settings.latch = true;
    rig.settings.gate = 0.95f;
    rig.run (1);
    rig.arp.addNote (60, 0.8f);
    rig.arp.removeNote (60);
    rig.run (100);
    EXPECT_EQ (rig.hanging().size(), 1u);

    rig.settings.latch = false;
    rig.run (1);
    EXPECT_TRUE (rig.hanging().empty());
    // One sample before the key and 100 with it latched put the switch-off on sample 101. The
    // release must come in that very call and not wait for the gate, which would hold the note for
    // over 5000 samples.
    EXPECT_EQ (rig.log.back().sample, 101);

    rig.log.clear();
    rig.run (5512 * 3);
    EXPECT_TRUE (rig.log.empty());
}

TEST (ArpeggiatorTest, LatchSwitchedOnCopiesTheHeldKeys)
{
    ArpRig rig;
    rig.arp.addNote (60, 0.8f);
    rig.arp.addNote (67, 0.8f);
    rig.run (10);

    rig.settings.latch = true;
    // The latch setting reaches the arpeggiator only through process(), so this sample has to run
    // before the keys are let go. Otherwise the releases would leave nothing to copy.
    rig.run (1);
    rig.arp.removeNote (60);
    rig.arp.removeNote (67);
    rig.log.clear();
    rig.run (5512 * 4);
    // 60 already sounded on sample 0, so the next step plays 67: copying the keys keeps the step
    // position.
    EXPECT_EQ (rig.noteOnPitches(), (std::vector<int> { 67, 60, 67, 60 }));
}

TEST (ArpeggiatorTest, KeyHoldLatchesTheHeldKeys)
{
    ArpRig rig;
    rig.settings.latch = true;
    rig.run (1);
    rig.arp.addNote (62, 0.8f);
    // No sample runs between the press and the release, so the two notes below can only come from
    // the latched set.
    rig.arp.latchHeldNotes();
    rig.arp.removeNote (62);

    rig.run (5512 * 2);
    EXPECT_EQ (rig.noteOnPitches(), (std::vector<int> { 62, 62 }));
}

TEST (ArpeggiatorTest, SwitchingOffReleasesSoundingNotesAtTheNextSample)
{
    ArpRig rig;
    rig.settings.mode = Arpeggiator::modeChord;
    rig.settings.octaves = 2;
    rig.settings.gate = 0.9f;
    for (int key : { 60, 64, 67 })
        rig.arp.addNote (key, 0.8f);
    // Three keys over two octaves make six notes, and a gate of 0.9 holds them for about 4960
    // samples, so all of them still sound when the arpeggiator is switched off.
    rig.run (200);
    ASSERT_EQ (rig.hanging().size(), 6u);

    rig.settings.on = false;
    rig.log.clear();
    rig.run (1);
    ASSERT_EQ (rig.log.size(), 6u);
    for (const auto& t : rig.log)
        EXPECT_EQ (t.event.type, 1);

    rig.log.clear();
    rig.run (44100);
    EXPECT_TRUE (rig.log.empty());
}

TEST (ArpeggiatorTest, APauseKeepsTheStepGrid)
{
    ArpRig rig;
    rig.arp.addNote (60, 0.8f);
    rig.run (1000);
    rig.arp.removeNote (60);
    rig.run (1000);
    EXPECT_TRUE (rig.hanging().empty());

    // The next step comes where the interrupted one would have ended.
    rig.arp.addNote (62, 0.8f);
    rig.run (5000);
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[1].event.note, 62);
    // The step had used 1000 of its 5512 samples when the key went up, and the count stands still
    // while no key is held. The remaining 4512 samples run after the 1000 idle ones: 2000 + 4512 =
    // 6512.
    EXPECT_EQ (ons[1].sample, 5512 + 1000);
}

TEST (ArpeggiatorTest, ChangingModeOrOctavesReordersTheHeldKeysAtOnce)
{
    ArpRig rig;
    for (int key : { 60, 64, 67 })
        rig.arp.addNote (key, 0.8f);
    // Two steps have now played, so the next position is 2. In the new order 79 76 72 67 64 60
    // that is 72, and past the end it wraps to 79.
    rig.run (5512 * 2);

    rig.settings.mode = Arpeggiator::modeDown;
    rig.settings.octaves = 2;
    rig.log.clear();
    rig.run (5512 * 6);
    // The step position carries over into the new order.
    EXPECT_EQ (rig.noteOnPitches(), (std::vector<int> { 72, 67, 64, 60, 79, 76 }));
}

TEST (ArpeggiatorTest, KeysChangedWhileOffPlayInOrderWhenSwitchedOn)
{
    const OrderCase cases[] = {
        { "UP, 2 octaves", Arpeggiator::modeUp, 2, { 64, 60, 67 }, { 60, 64, 67, 72, 76, 79, 60 } },
        { "DOWN, 1 octave", Arpeggiator::modeDown, 1, { 64, 60, 67 }, { 67, 64, 60, 67 } },
        { "ORDER keeps press order", Arpeggiator::modeOrder, 1, { 64, 60, 67 }, { 64, 60, 67, 64 } },
        { "U/D, 2 octaves", Arpeggiator::modeUpDown, 2, { 60, 67 }, { 60, 67, 72, 79, 72, 67 } },
    };

    for (const auto& c : cases)
    {
        ArpRig rig;
        rig.settings.on = false;
        rig.settings.mode = c.mode;
        rig.settings.octaves = c.octaves;
        rig.run (1);
        for (int key : c.keysInPressOrder)
            rig.arp.addNote (key, 0.8f);
        rig.run (100);
        EXPECT_TRUE (rig.log.empty()) << c.what;

        rig.settings.on = true;
        rig.run (5512L * (long) c.expected.size() - 100);
        EXPECT_EQ (rig.noteOnPitches(), c.expected) << c.what;
    }
}

TEST (ArpeggiatorTest, KeysReleasedWhileOffMoveTheStepAsTheyWouldWhileOn)
{
    // Two steps of UP, then off; while off the list shrinks below the next
    // step and grows again. The sequence starts again from its first note.
    ArpRig rig;
    for (int key : { 64, 60, 67 })
        rig.arp.addNote (key, 0.8f);
    rig.run (5512 * 2 - 100);
    ASSERT_EQ (rig.noteOnPitches(), (std::vector<int> { 60, 64 }));

    rig.settings.on = false;
    rig.run (1);
    rig.arp.removeNote (60);
    rig.arp.removeNote (64);
    rig.arp.addNote (62, 0.8f);
    rig.arp.addNote (69, 0.8f);

    rig.settings.on = true;
    rig.log.clear();
    rig.run (5512 * 4);
    const auto played = rig.noteOnPitches();
    ASSERT_GE (played.size(), 3u);
    // The next position was 2, and releasing 60 leaves only two notes in the list, so the position
    // falls back to the start. Had it stayed at 2, the refilled order 62 67 69 would begin with
    // 69.
    EXPECT_EQ (std::vector<int> (played.begin(), played.begin() + 3), (std::vector<int> { 62, 67, 69 }));
}

TEST (ArpeggiatorTest, ResetForgetsKeysSilently)
{
    ArpRig rig;
    rig.arp.addNote (60, 0.8f);
    rig.run (100);
    // The note still sounds at this point, since a gate of 0.5 lasts 2756 samples. reset() emits
    // no note-off for it, so a caller that resets in mid-note has to silence the voice itself.
    rig.arp.reset();

    rig.log.clear();
    rig.run (44100);
    EXPECT_TRUE (rig.log.empty());
    EXPECT_TRUE (rig.arp.heldNotes.empty());
    EXPECT_FALSE (rig.arp.notesSounding);
}

TEST (ArpeggiatorTest, OutOfRangeKeysAndVelocitiesAreSafe)
{
    ArpRig rig;
    rig.arp.addNote (-1, 0.5f);
    rig.arp.addNote (128, 0.5f);
    EXPECT_TRUE (rig.arp.heldNotes.empty());

    // All notes take the velocity of the first held key, so this NaN would reach every note-on if
    // it were passed through.
    rig.arp.addNote (60, std::numeric_limits<float>::quiet_NaN());
    rig.arp.addNote (62, 7.0f);
    rig.arp.removeNote (99); // never pressed
    rig.settings.gate = std::numeric_limits<float>::quiet_NaN();
    rig.settings.swing = std::numeric_limits<float>::infinity();
    rig.settings.ratchet = std::numeric_limits<float>::quiet_NaN();
    rig.run (44100, std::numeric_limits<double>::quiet_NaN());

    const auto ons = rig.noteOns();
    ASSERT_FALSE (ons.empty());
    // A NaN fails both comparisons, so the check rejects it along with values outside 0 to 1.
    for (const auto& t : ons)
        EXPECT_TRUE (t.event.velocity >= 0.0f && t.event.velocity <= 1.0f);
}

// A chord of every key over four octaves, ratcheting, with a gate so long
// that each chord's note-offs share a sample with the next chord's note-ons:
// the largest burst any mode can produce.
TEST (ArpeggiatorTest, FullChordBurstFitsTheReserveWithoutAllocating)
{
    // At 500 Hz and 300 bpm a 1/32 step would be 12.5 samples, so the minimum of 16 applies. Split
    // in four, that leaves about 4 samples per sub-step, and the 400 calls below cover some 25
    // steps.
    ArpRig rig (500.0);
    rig.settings.mode = Arpeggiator::modeChord;
    rig.settings.octaves = 4;
    rig.settings.gate = 0.95f;
    rig.settings.ratchet = 10.0f;
    rig.settings.syncRateIndex = 5;
    rig.log.reserve (200000);
    // Takes the settings while no key is held, so chord mode and four octaves are in force when
    // the counted part begins.
    rig.run (1, 300.0);

    // Counting starts once everything is set up. The loop calls process() directly because run()
    // would also append to the log, which is not part of what is measured.
    tyvtest::AllocationCounter allocations;
    for (int key = 0; key < 128; ++key)
        rig.arp.addNote (key, 0.8f);
    for (int i = 0; i < 400; ++i)
    {
        rig.events.clear();
        rig.arp.process (rig.settings, 300.0, 0.0, false, rig.events);
        rig.maxEventsInOneCall = std::max (rig.maxEventsInOneCall, rig.events.size());
    }
    // Releasing the keys and switching off stay inside the count, so emptying the note order must
    // not allocate either.
    for (int key = 0; key < 128; ++key)
        rig.arp.removeNote (key);
    rig.settings.on = false;
    rig.events.clear();
    rig.arp.process (rig.settings, 300.0, 0.0, false, rig.events);

    EXPECT_EQ (allocations.count(), 0u);
    // Equality pins the constant from both sides: a larger burst would not fit, and a smaller one
    // would mean that the constant no longer describes the worst case.
    EXPECT_EQ (rig.maxEventsInOneCall, (size_t) Arpeggiator::maxEventsPerSample);
    EXPECT_EQ (rig.events.capacity(), (size_t) Arpeggiator::maxEventsPerSample);
    EXPECT_EQ (rig.arp.noteOrder.size(), 0u);
}

TEST (ArpeggiatorTest, AShortEventListDropsRatherThanGrows)
{
    Arpeggiator arp;
    arp.prepare (44100.0);
    ArpSettings settings;
    settings.on = true;
    settings.mode = Arpeggiator::modeChord;
    for (int key = 40; key < 80; ++key)
        arp.addNote (key, 0.8f);

    std::vector<ArpNoteEvent> events;
    events.reserve (16);
    // reserve() may grant more than it was asked for, so the checks use the real capacity. The 40
    // keys of the chord are meant to overfill it; the surplus is dropped.
    const auto capacity = events.capacity();

    tyvtest::AllocationCounter allocations;
    arp.process (settings, 120.0, 0.0, false, events);
    EXPECT_EQ (events.size(), capacity);
    EXPECT_EQ (events.capacity(), capacity);
    EXPECT_EQ (allocations.count(), 0u);
}

namespace
{
class ArpeggiatorProcessorTest : public tyvtest::ProcessorFixture
{
};
} // namespace

TEST_F (ArpeggiatorProcessorTest, TheEventListHoldsTheLargestBurst)
{
    // Checked here and again after prepare(), because a list that is too short loses events
    // without an error.
    EXPECT_GE (processor->arpEvents.capacity(), (size_t) Arpeggiator::maxEventsPerSample);
    prepare (0.0, 256);
    EXPECT_GE (processor->arpEvents.capacity(), (size_t) Arpeggiator::maxEventsPerSample);
    // A sample rate of 0 falls back to 44100, while the valid 96000 below is taken as it is.
    EXPECT_EQ (processor->arpeggiator.sampleRate, 44100.0);
    prepare (96000.0, 256);
    EXPECT_EQ (processor->arpeggiator.sampleRate, 96000.0);
}
