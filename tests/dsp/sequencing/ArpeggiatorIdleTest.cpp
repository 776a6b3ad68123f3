/*
 * Plays each case on two identically prepared arpeggiators and demands that they end up alike. One
 * is stepped through process() for 500 samples; the other is offered the same settings through
 * takeSettingsIfIdle() and is stepped only if that refuses. Their event logs, note order, sounding
 * notes, step counters and stored settings are then compared. Finally both are switched on and
 * played for 20000 samples, which would bring out a difference in state that the direct comparison
 * missed.
 */
#include <gtest/gtest.h>

#include "dsp/sequencing/Arpeggiator.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
// takeSettingsIfIdle stands in for process() while the arpeggiator has
// nothing to do. It must say idle only when process() would do nothing but
// take the settings, and after it the arpeggiator must go on exactly as if
// process() had run sample by sample.
struct IdleCase
{
    // Doubles as the gtest parameter name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    std::function<void (Arpeggiator&, ArpSettings&)> before; // played with process() first
    std::function<void (ArpSettings&)> change;               // the settings then handed over
    bool idle;
};

// A case prints as its name in test listings.
void PrintTo (const IdleCase& c, std::ostream* os) { *os << c.name; }

ArpSettings playing()
{
    ArpSettings s;
    s.on = true;
    s.octaves = 1;
    s.gate = 0.9f;
    return s;
}

void runFor (Arpeggiator& arp, const ArpSettings& s, int samples, std::vector<ArpNoteEvent>& log)
{
    std::vector<ArpNoteEvent> events;
    // process() fills the list only up to its capacity, so without this reserve events could be
    // missing from the log.
    events.reserve (Arpeggiator::maxEventsPerSample);
    for (int i = 0; i < samples; ++i)
    {
        events.clear();
        arp.process (s, 120.0, 0.0, false, events);
        log.insert (log.end(), events.begin(), events.end());
    }
}

// A default step at 120 bpm is 5512 samples, so with a gate of 0.9 a note lasts about 4960 and
// still sounds after 3000. The one extra sample with on set to false releases it; without that
// sample the arpeggiator would not be idle yet.
void playAndStop (Arpeggiator& arp, ArpSettings& s)
{
    s = playing();
    arp.addNote (60, 0.8f);
    arp.addNote (64, 0.8f);
    std::vector<ArpNoteEvent> ignored;
    runFor (arp, s, 3000, ignored);
    s.on = false;
    runFor (arp, s, 1, ignored);
}

class ArpeggiatorIdle : public ::testing::TestWithParam<IdleCase>
{
};

TEST_P (ArpeggiatorIdle, StandsInForProcessOnlyWhenThatDoesNothing)
{
    const IdleCase& c = GetParam();
    Arpeggiator stepped, skipped;
    stepped.prepare (44100.0);
    skipped.prepare (44100.0);
    ArpSettings s1, s2;
    c.before (stepped, s1);
    c.before (skipped, s2);
    c.change (s1);

    std::vector<ArpNoteEvent> steppedLog, skippedLog;
    runFor (stepped, s1, 500, steppedLog);

    // A refusal must leave no trace, because skipped then runs the same 500 samples as stepped and
    // has to match it. After an acceptance skippedLog stays empty, so the size check below also
    // proves that stepped emitted nothing.
    const bool idle = skipped.takeSettingsIfIdle (s1);
    EXPECT_EQ (idle, c.idle);
    if (! idle)
        runFor (skipped, s1, 500, skippedLog);

    ASSERT_EQ (steppedLog.size(), skippedLog.size());
    for (size_t i = 0; i < steppedLog.size(); ++i)
    {
        EXPECT_EQ (steppedLog[i].type, skippedLog[i].type);
        EXPECT_EQ (steppedLog[i].note, skippedLog[i].note);
    }
    EXPECT_EQ (stepped.noteOrder, skipped.noteOrder);
    EXPECT_EQ (stepped.soundingNotes, skipped.soundingNotes);
    EXPECT_EQ (stepped.notesSounding, skipped.notesSounding);
    EXPECT_EQ (stepped.sampleCounter, skipped.sampleCounter);
    EXPECT_EQ (stepped.stepIndex, skipped.stepIndex);
    EXPECT_EQ (stepped.settings.on, skipped.settings.on);
    EXPECT_EQ (stepped.settings.latch, skipped.settings.latch);
    EXPECT_EQ (stepped.settings.mode, skipped.settings.mode);
    EXPECT_EQ (stepped.settings.octaves, skipped.settings.octaves);
    EXPECT_EQ (stepped.settings.gate, skipped.settings.gate);

    // Switched on afterwards, both play the same.
    ArpSettings on = s1;
    on.on = true;
    std::vector<ArpNoteEvent> steppedOn, skippedOn;
    runFor (stepped, on, 20000, steppedOn);
    runFor (skipped, on, 20000, skippedOn);
    ASSERT_EQ (steppedOn.size(), skippedOn.size());
    for (size_t i = 0; i < steppedOn.size(); ++i)
        EXPECT_EQ (steppedOn[i].note, skippedOn[i].note) << "event " << i;
}

const auto nothing = [] (Arpeggiator&, ArpSettings&) {};
const auto keysWhileOff = [] (Arpeggiator& arp, ArpSettings&) {
    arp.addNote (67, 0.8f);
    arp.addNote (60, 0.8f);
};
const auto soundingThenOff = [] (Arpeggiator& arp, ArpSettings& s) {
    s = playing();
    arp.addNote (60, 0.8f);
    std::vector<ArpNoteEvent> ignored;
    runFor (arp, s, 3000, ignored);
    s.on = false; // handed over now: the notes still sound
};
// The one process() call takes 7 octaves, clamped to 4. The case then hands over 9, which clamps
// to 4 as well, so the note order stays valid and the answer is still idle.
const auto sevenOctaves = [] (Arpeggiator& arp, ArpSettings& s) {
    s.octaves = 7;
    std::vector<ArpNoteEvent> ignored;
    runFor (arp, s, 1, ignored);
};
const auto same = [] (ArpSettings&) {};

// Gate and rate affect only timing, so changing them while off keeps the arpeggiator idle. Latch,
// mode and octaves decide which notes are in the order and how they are sorted, so those cases
// expect false although nothing sounds.
INSTANTIATE_TEST_SUITE_P (
    Cases, ArpeggiatorIdle,
    ::testing::Values (
        IdleCase { "OffAndEmpty", nothing, same, true },
        IdleCase { "OffWithKeysHeld", keysWhileOff, same, true },
        IdleCase { "OffAfterPlaying", playAndStop, same, true },
        IdleCase { "OffWithNewGateAndRate", keysWhileOff, [] (ArpSettings& s) { s.gate = 0.3f; s.freeRate = 3.0f; }, true },
        IdleCase { "OctavesBeyondTheRangeClampToTheSame", sevenOctaves, [] (ArpSettings& s) { s.octaves = 9; }, true },
        IdleCase { "SwitchedOn", keysWhileOff, [] (ArpSettings& s) { s.on = true; }, false },
        IdleCase { "StillSounding", soundingThenOff, same, false },
        IdleCase { "LatchChanged", keysWhileOff, [] (ArpSettings& s) { s.latch = true; }, false },
        IdleCase { "ModeChanged", keysWhileOff, [] (ArpSettings& s) { s.mode = Arpeggiator::modeDown; }, false },
        IdleCase { "OctavesChanged", keysWhileOff, [] (ArpSettings& s) { s.octaves = 3; }, false }),
    [] (const ::testing::TestParamInfo<IdleCase>& c) { return c.param.name; });
} // namespace
