/*
 * Checks how a 16-voice synth section hands notes to its voices, steals when none is free, stacks
 * unison copies, glides in mono modes and lets go of notes. A typical test builds a section,
 * adjusts a settings struct, sends note events and then reads the voices' fields directly; others
 * render audio and measure its pitch or level. Every test builds its own section or processor, so
 * no state passes between tests. Within a test the order matters: events act on the voices at
 * once, while envelopes and glides move on as samples are rendered. The last test drives the
 * section through the whole processor.
 */
#include <gtest/gtest.h>

#include "dsp/SynthSectionTools.h"
#include "dsp/synth/SynthVoiceTolerance.h"
#include "support/ProcessorFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tyvtest;

namespace
{
// Has to equal the rate makeSection() picks when called without one, because measured crossings
// are turned into Hz with it. A mismatch would shift every pitch reading by the ratio of the two
// rates.
constexpr double rate = 44100.0;
constexpr double pi = 3.141592653589793;
} // namespace

TEST (SynthSection, PrepareGivesEachVoiceItsToleranceRowAndSeeds)
{
    for (double r : { 44100.0, 96000.0 })
    {
        auto section = makeSection (r);
        for (int i = 0; i < SynthSection::numVoices; ++i)
        {
            const SynthVoice& v = section->voices[i];
            const VoiceTolerance& t = voiceTolerances[i];
            EXPECT_EQ (v.sampleRate, r);
            EXPECT_EQ (v.pitchOffsetCents, t.pitchOffsetCents) << i;
            EXPECT_EQ (v.cutoffTolerance, t.cutoff) << i;
            EXPECT_EQ (v.resonanceTolerance, t.resonance) << i;
            EXPECT_EQ (v.attackTolerance, t.attack) << i;
            EXPECT_EQ (v.decayTolerance, t.decay) << i;
            EXPECT_EQ (v.pulseWidthOffset, t.pulseWidthOffset) << i;
            EXPECT_EQ (v.panPosition, t.panPosition) << i;
            EXPECT_EQ (v.driftRate, t.driftRate) << i;
            EXPECT_EQ (v.driftSeed, voiceDriftSeed (i));
            // A one-pole smoother with a 3 ms time constant: at 44100 Hz that is 132.3 samples,
            // giving about 0.9925; at 96000 Hz it is 288 samples, giving about 0.9965. The
            // coefficient therefore has to be worked out again whenever the rate changes.
            EXPECT_FLOAT_EQ (v.declickCoeff, (float) std::exp (-1.0 / (0.003 * r)));

            std::mt19937 lfo1 (voiceLfo1Seed (i)), lfo2 (voiceLfo2Seed (i));
            // Drawing a number advances a generator, so the draw is made on a copy and the
            // section's own voice stays as prepared. Equal first draws show that the LFO
            // generators were seeded with the voice's own seeds and have not been used since.
            SynthVoice copy = v;
            EXPECT_EQ (copy.lfo1.generator(), lfo1()) << i;
            EXPECT_EQ (copy.lfo2.generator(), lfo2()) << i;
        }
    }
}

TEST (SynthSection, UnusableRatesFallBackTo44100)
{
    SynthSettings s = sineSection();
    // NaN needs its own case: every ordered comparison with it is false, so a check such as "rate
    // <= 0" would let it through.
    for (double r : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() })
    {
        auto section = makeSection (r);
        EXPECT_EQ (section->voices[7].sampleRate, 44100.0);
        EXPECT_EQ (section->lfo1.sampleRate, 44100.0);

        section->noteOn (69, 0.8f, s, 1);
        const auto out = render (*section, s, 16384);
        // ASSERT stops at the first bad sample; EXPECT would go on to report every one after it.
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
        EXPECT_NEAR (cents (crossingFrequency (mid (out, 2048), 44100.0), 440.0), 0.0, 3.0) << r;
    }
}

TEST (SynthSection, SplitDecidesWhichNotesPlayAndCount)
{
    struct Case
    {
        int split;
        int note;
        bool plays;
    };
    // Middle C (60) belongs to the upper side: split 0 plays up to 59, split 2 plays from 60.
    // Split 1 plays both sides, and the out-of-range value 7 behaves like 1.
    const Case cases[] = { { 0, 59, true }, { 0, 60, false }, { 2, 59, false }, { 2, 60, true },
                           { 1, 20, true }, { 1, 100, true }, { 7, 100, true } };
    for (const auto& c : cases)
    {
        auto section = makeSection();
        SynthSettings s = resolvedSettings();
        s.split = c.split;
        section->noteOn (c.note, 0.8f, s, 1);
        EXPECT_EQ (voicesHolding (*section, c.note) != 0, c.plays) << "split " << c.split << " note " << c.note;
        // A refused note must leave both counters at 0. A held count raised for a key that never
        // sounded would make later notes look as if another key were down.
        EXPECT_EQ (section->heldCount, c.plays ? 1 : 0);
        EXPECT_EQ (section->noteCounter, c.plays ? 1u : 0u);
    }
}

TEST (SynthSection, NotesOutsideTheKeyRangeAreIgnored)
{
    auto section = makeSection();
    const SynthSettings s = resolvedSettings();
    // Just past each end of 0..127, then far beyond. The value -1 matters most, since it is also
    // what an idle voice carries as its note.
    for (int note : { -1, 128, 1000, -1000 })
        section->noteOn (note, 0.8f, s, 1);
    EXPECT_FALSE (section->hasActiveVoice());
    EXPECT_EQ (section->heldCount, 0);
}

// Which voices a note takes, for sequences of note events in both assign modes.
TEST (SynthSection, PolyNotesTakeVoicesInTurn)
{
    struct Expect
    {
        int note;
        // Bit i stands for voice i, so voiceRange (2, 2) is voices 2 and 3, or 0xC. Comparing the
        // whole mask also catches a note that took too many voices.
        uint32_t voices;
    };
    struct Case
    {
        const char* name;
        int assignMode;
        int unisonMode;
        std::vector<NoteEvent> events;
        std::vector<Expect> expected;
        // Where the search for the next note begins, one past the last voice handed out. A
        // retriggered key does not move it: after 60, 62, 60 it stays at 2 although voice 0 was
        // the last to start.
        int nextVoice;
    };
    const Case cases[] = {
        { "cyclic chord", 0, 0, { { true, 60 }, { true, 64 }, { true, 67 } },
          { { 60, voiceRange (0, 1) }, { 64, voiceRange (1, 1) }, { 67, voiceRange (2, 1) } }, 3 },
        // A released voice still rings, so the next note goes on to a free one.
        { "cyclic skips a releasing voice", 0, 0, { { true, 60 }, { true, 62 }, { false, 62 }, { true, 65 } },
          { { 60, voiceRange (0, 1) }, { 65, voiceRange (2, 1) } }, 3 },
        { "cyclic repeat takes a new voice", 0, 0, { { true, 60 }, { true, 60 } }, { { 60, voiceRange (0, 2) } }, 2 },
        { "retrigger repeat restarts the same voice", 1, 0, { { true, 60 }, { true, 62 }, { true, 60 } },
          { { 60, voiceRange (0, 1) }, { 62, voiceRange (1, 1) } }, 2 },
        { "retrigger does not apply to POLY 2", 1, 1, { { true, 60 }, { true, 60 } }, { { 60, voiceRange (0, 4) } }, 4 },
        { "POLY 2", 0, 1, { { true, 60 }, { true, 64 } }, { { 60, voiceRange (0, 2) }, { 64, voiceRange (2, 2) } }, 4 },
        { "POLY 4", 0, 2, { { true, 60 }, { true, 64 } }, { { 60, voiceRange (0, 4) }, { 64, voiceRange (4, 4) } }, 8 },
        { "unknown unison mode plays one voice", 0, 9, { { true, 60 } }, { { 60, voiceRange (0, 1) } }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto section = makeSection();
        SynthSettings s = resolvedSettings();
        s.assignMode = c.assignMode;
        s.unisonMode = c.unisonMode;
        play (*section, s, c.events);
        for (const auto& e : c.expected)
            EXPECT_EQ (voicesHolding (*section, e.note), e.voices) << "note " << e.note;
        EXPECT_EQ (section->nextVoiceIndex, c.nextVoice);
    }
}

TEST (SynthSection, NoteCopiesShareOneStampAndTheCounterCountsNotes)
{
    auto section = makeSection();
    SynthSettings s = resolvedSettings();
    s.unisonMode = 2;
    section->noteOn (60, 0.8f, s, 1);
    section->noteOn (64, 0.8f, s, 1);
    // The first note fills voices 0..3 and the second 4..7. A stamp per note, not per voice, makes
    // the four copies equally old, so the counter ends at 2 and not 8.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (section->voices[i].noteStamp, 1u);
        EXPECT_EQ (section->voices[4 + i].noteStamp, 2u);
    }
    EXPECT_EQ (section->noteCounter, 2u);
}

// The steal rule with every voice sounding. Levels are set directly on the
// envelopes to place a voice where the case needs it.
TEST (SynthSection, FullSectionStealsByScore)
{
    struct Level
    {
        int voice;
        float level;
    };
    struct Case
    {
        const char* name;
        std::vector<int> notes; // voice i takes notes[i]
        std::vector<int> released;
        float allLevels; // every envelope, before the overrides
        std::vector<Level> levels;
        int newNote;
        int expectedVoice;
    };
    // In rising order voice 0 has the lowest note and is also the oldest. In falling order the
    // lowest note, 75 - 15 = 60, is on voice 15, the newest. The two lists separate protection of
    // the bass from plain age.
    std::vector<int> rising, falling;
    for (int i = 0; i < 16; ++i)
    {
        rising.push_back (60 + i);
        falling.push_back (75 - i);
    }

    // Releasing voices go first, the quieter one before the louder. Among held voices the lowest
    // note is spared, a voice already on the new note is preferred, and a quiet voice goes before
    // loud ones; at equal levels the oldest goes. So 65 on the rising list takes voice 5 (60 + 5),
    // but 60 would hit the bass on voice 0 and takes voice 1 instead.
    const Case cases[] = {
        { "the bass survives, the oldest other goes", rising, {}, 0.0f, {}, 90, 1 },
        { "oldest held goes when the bass is newest", falling, {}, 0.0f, {}, 90, 0 },
        { "a quiet held voice goes before older loud ones", rising, {}, 0.9f, { { 3, 0.1f } }, 90, 3 },
        { "releasing beats every held voice even when loud", rising, { 69 }, 0.0f, { { 9, 1.0f } }, 90, 9 },
        { "quieter of two releasing voices", rising, { 63, 67 }, 0.5f, { { 3, 0.8f }, { 7, 0.2f } }, 90, 7 },
        { "same note preferred among held voices", rising, {}, 0.0f, {}, 65, 5 },
        { "same note on the bass voice still survives", rising, {}, 0.0f, {}, 60, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto section = makeSection();
        const SynthSettings s = resolvedSettings();
        for (int note : c.notes)
            section->noteOn (note, 0.8f, s, 1);
        for (int note : c.released)
            section->noteOff (note, s, 1);
        // Set after the note events and with no render before the allocation, so the envelopes
        // cannot move away from these values.
        for (auto& v : section->voices)
            v.filterEnv1.level = c.allLevels;
        for (const auto& l : c.levels)
            section->voices[l.voice].filterEnv1.level = l.level;

        // A level of 0 must not count as inactive here. If it did, the allocator would find a free
        // voice and the steal rule would go untested.
        ASSERT_TRUE (std::all_of (std::begin (section->voices), std::end (section->voices),
                                  [] (const SynthVoice& v) { return v.isActive(); }));
        // The allocator is asked on its own first, and noteOn below must then land on the same
        // voice. The query may not change anything that alters the next choice.
        EXPECT_EQ (section->allocateVoice (c.newNote), c.expectedVoice);

        const int stolenNote = c.notes[(size_t) c.expectedVoice];
        section->noteOn (c.newNote, 0.8f, s, 1);
        EXPECT_EQ (section->voices[c.expectedVoice].note, c.newNote);
        EXPECT_TRUE (section->voices[c.expectedVoice].gate);
        // When 65 replaces 65 on voice 5, the stolen note is the new one and is rightly still
        // held, so the check would fail.
        if (stolenNote != c.newNote)
        {
            EXPECT_EQ (voicesHolding (*section, stolenNote), 0u);
        }
        EXPECT_EQ (section->nextVoiceIndex, (c.expectedVoice + 1) % 16);
    }
}

TEST (SynthSection, FreeVoiceIsTakenBeforeAnySteal)
{
    auto section = makeSection();
    SynthSettings s = resolvedSettings();
    for (int i = 0; i < 16; ++i)
        section->noteOn (40 + i, 0.8f, s, 1);
    section->voices[11].reset(); // as the render does once a voice has died away
    // Sixteen single-voice notes bring the search back round to voice 0, so it has to pass eleven
    // sounding voices before it reaches the free one.
    EXPECT_EQ (section->allocateVoice (90), 11);
    section->noteOn (90, 0.8f, s, 1);
    EXPECT_EQ (voicesHolding (*section, 90), 1u << 11);
}

// The fifth note of a four-voice chord takes four distinct voices, each at
// gain 1/2, from the oldest non-bass note.
TEST (SynthSection, Poly4StealTakesFourDistinctVoices)
{
    auto section = makeSection();
    SynthSettings s = resolvedSettings();
    s.unisonMode = 2;
    // The chord fills the section in blocks of four: 48 on voices 0..3, 60 on 4..7, 64 on 8..11
    // and 67 on 12..15. The lowest note is also the oldest, so 60 is next in line.
    for (int note : { 48, 60, 64, 67 })
        section->noteOn (note, 0.8f, s, 1);
    section->noteOn (72, 0.8f, s, 1);

    // If two copies landed on the same voice, the mask would have fewer than four bits set.
    EXPECT_EQ (voicesHolding (*section, 72), voiceRange (4, 4));
    EXPECT_EQ (voicesHolding (*section, 60), 0u);
    EXPECT_EQ (voicesHolding (*section, 48), voiceRange (0, 4));
    for (int i = 4; i < 8; ++i)
        EXPECT_FLOAT_EQ (section->voices[i].unisonGain, 0.5f);
}

TEST (SynthSection, UnisonModesSetCountDetuneAndPan)
{
    struct Case
    {
        int mode;
        float detune;
        float spread;
        int count;
        bool mono;
    };
    // Modes 5 and -1 lie outside the known range and fall back to a single voice, like mode 0.
    const Case cases[] = { { 0, 10.0f, 10.0f, 1, false }, { 1, 10.0f, 10.0f, 2, false }, { 2, 5.0f, 3.0f, 4, false },
                           { 3, 2.5f, 6.0f, 4, true },    { 4, 10.0f, 10.0f, 8, true },  { 5, 10.0f, 10.0f, 1, false },
                           { -1, 10.0f, 10.0f, 1, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode));
        EXPECT_EQ (SynthSection::unisonVoiceCount (c.mode), c.count);
        EXPECT_EQ (SynthSection::isMonoMode (c.mode), c.mono);

        auto section = makeSection();
        SynthSettings s = resolvedSettings();
        s.unisonMode = c.mode;
        s.unisonDetune = c.detune;
        s.unisonSpread = c.spread;
        // Poly copies start here, mono groups at voice 0. Starting at 9 also keeps the largest
        // poly group, 9..12, clear of the wrap: from 13 it would run 13, 14, 15, 0, and collecting
        // by voice index below would put the copies out of order.
        section->nextVoiceIndex = 9; // mono modes ignore it
        section->noteOn (72, 0.8f, s, 1);

        const uint32_t taken = voicesHolding (*section, 72);
        EXPECT_EQ (__builtin_popcount (taken), c.count);
        if (c.mono)
        {
            EXPECT_EQ (taken, voiceRange (0, c.count));
        }

        // Copies in voice order carry the detune from -d to +d and the pan
        // from the left edge of the spread to the right.
        std::vector<const SynthVoice*> copies;
        for (int i = 0; i < 16; ++i)
            if ((taken & (1u << i)) != 0)
                copies.push_back (&section->voices[i]);
        // The detune setting runs from 0 to 10 and reaches 45 cents at the top, so 5 gives 22.5
        // and 2.5 gives 11.25.
        const float maxDetune = c.detune / 10.0f * 45.0f;
        for (size_t k = 0; k < copies.size(); ++k)
        {
            const SynthVoice& v = *copies[k];
            // With n copies at gain 1/sqrt(n), the squared gains add up to 1, so the total power
            // does not grow with the number of copies.
            EXPECT_FLOAT_EQ (v.unisonGain, 1.0f / std::sqrt ((float) c.count));
            // Also keeps the line below from dividing 0 by 0, since count - 1 is 0 for a single
            // copy.
            if (c.count == 1)
                continue; // a plain note places itself (voice tests)
            // Spaces the copies evenly over -1..1. Four copies get -1, -1/3, 1/3 and 1, which at
            // detune 5 means -22.5, -7.5, 7.5 and 22.5 cents.
            const float x = 2.0f * (float) k / (float) (c.count - 1) - 1.0f;
            EXPECT_NEAR (v.detuneCents, x * maxDetune, 1e-4f) << k;
            // Maps position to an angle between 0 (hard left) and 90 degrees (hard right), with 45
            // in the centre. At spread 3 the first copy has x = -1 and an angle of 0.7 * 45 = 31.5
            // degrees, so about 0.853 left and 0.522 right.
            const float angle = (x * c.spread / 10.0f + 1.0f) * (float) pi / 4.0f;
            EXPECT_NEAR (v.gainL, std::cos (angle), 1e-6f) << k;
            EXPECT_NEAR (v.gainR, std::sin (angle), 1e-6f) << k;
            EXPECT_NEAR (v.gainL * v.gainL + v.gainR * v.gainR, 1.0f, 1e-5f); // constant power
        }
    }

    // "POLY 2" at full detune and spread: -45 and +45 cents, hard left and hard right.
    SynthSettings s = resolvedSettings();
    s.unisonDetune = s.unisonSpread = 10.0f;
    const auto left = SynthSection::unisonCopy (0, 2, s);
    const auto right = SynthSection::unisonCopy (1, 2, s);
    EXPECT_FLOAT_EQ (left.detuneCents, -45.0f);
    EXPECT_FLOAT_EQ (right.detuneCents, 45.0f);
    EXPECT_NEAR (left.gainR, 0.0f, 1e-6f);
    // A tolerance is needed because the cosine of a quarter turn held in float does not come out
    // as exactly 0.
    EXPECT_NEAR (right.gainL, 0.0f, 1e-6f);
}

// Two copies at full spread and detune: the left plays the one 45 cents flat, the right the one 45 cents sharp.
TEST (SynthSection, Poly2DetuneIsHeard)
{
    auto section = makeSection();
    SynthSettings s = sineSection();
    s.unisonMode = 1;
    s.unisonDetune = 10.0f; // +-45 cents
    s.unisonSpread = 10.0f; // copy 0 hard left, copy 1 hard right
    section->noteOn (69, 0.8f, s, 1);
    // The first 4096 samples, about 93 ms, are dropped so the start of the note does not disturb
    // the crossings. Full spread leaves a single sine in each channel; with both copies in one
    // channel they would beat and give no clear frequency. The expected pitches are about 428.7
    // and 451.6 Hz.
    const auto out = render (*section, s, 4096 + 32768);
    const std::vector<float> left (out.left.begin() + 4096, out.left.end());
    const std::vector<float> right (out.right.begin() + 4096, out.right.end());
    EXPECT_NEAR (cents (crossingFrequency (left, rate), 440.0), -45.0, 3.0);
    EXPECT_NEAR (cents (crossingFrequency (right, rate), 440.0), 45.0, 3.0);
}

TEST (SynthSection, MonoNoteReleasesTheVoicesOutsideItsGroup)
{
    auto section = makeSection();
    SynthSettings s = resolvedSettings();
    // One voice per key puts these on voices 0..9, so an eight-voice group takes over 0..7 and
    // leaves 8 and 9 outside it.
    for (int i = 0; i < 10; ++i)
        section->noteOn (40 + i, 0.8f, s, 1);
    render (*section, s, 256);

    s.unisonMode = 4; // "MONO 8"
    s.legato = false;  // other keys are down: with legato the group would glide over
    section->noteOn (72, 0.8f, s, 1);
    EXPECT_EQ (voicesHolding (*section, 72), voiceRange (0, 8));
    for (int i = 8; i < 10; ++i)
    {
        EXPECT_FALSE (section->voices[i].gate) << i;
        EXPECT_TRUE (section->voices[i].isActive()) << i; // normal release, still ringing
        EXPECT_EQ (section->voices[i].filterEnv1.stage, Adsr::releaseStage);
        EXPECT_FALSE (section->voices[i].filterEnv1.quickRelease);
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (section->voices[i].unisonGain, 1.0f / std::sqrt (8.0f));
}

namespace
{
// Mono play on a clean sine with a short portamento; the envelope decays to
// a sustain below its peak, so a restart is a new attack.
SynthSettings monoSettings (bool legato)
{
    SynthSettings s = sineSection();
    s.unisonMode = 3; // "MONO 4"
    s.legato = legato;
    s.portamentoTime = 0.03f;
    s.egAttack = 0.002f;
    s.egDecay = 0.02f;
    s.egSustain = 0.5f;
    s.vcaEgMode = 0;
    // Called after the envelope edits so that whatever it derives comes from the new values.
    s.resolveInheritedVoiceSettings();
    return s;
}

struct MonoStep
{
    NoteEvent event;
    int expectedNote;     // what voices 0..3 play afterwards
    bool expectRestart;   // the filter envelopes started a new attack
};

// Plays one event per step on a single section and checks each result twice: in the voice state
// straight after the event, then in the rendered sound. The section lives through the whole
// sequence, so a step depends on the keys still held from the steps before it.
void runMonoSequence (const SynthSettings& s, const std::vector<MonoStep>& steps)
{
    auto section = makeSection();
    int previousNote = -1;
    for (size_t n = 0; n < steps.size(); ++n)
    {
        const MonoStep& step = steps[n];
        SCOPED_TRACE ("step " + std::to_string (n) + (step.event.on ? " on " : " off ")
                      + std::to_string (step.event.note));
        // Without this an envelope could still be in the attack of an earlier event, and the stage
        // check below could not tell that from a restart.
        render (*section, s, 4096); // every envelope settles on its sustain
        // No sample is rendered between this event and the checks on the voices, so a restarted
        // envelope is still seen in its attack stage.
        play (*section, s, { step.event });

        for (int k = 0; k < 4; ++k)
        {
            const SynthVoice& v = section->voices[k];
            EXPECT_EQ (v.note, step.expectedNote);
            EXPECT_TRUE (v.gate);
            EXPECT_EQ (v.filterEnv1.stage == Adsr::attackStage, step.expectRestart) << k;
        }

        // Heard: the glide starts at the old pitch and arrives at the new one.
        const auto out = render (*section, s, 22050);
        const auto m = mid (out);
        const double target = noteHz (step.expectedNote);
        // The second half of the render, a quarter of a second in, when the short portamento is
        // long over.
        const double settled = crossingFrequency (std::vector<float> (m.begin() + 11025, m.end()), rate);
        EXPECT_NEAR (cents (settled, target), 0.0, 4.0);
        // The first step has no old pitch to glide from, and an unchanged note would make the
        // distance 0 and the divisions below meaningless.
        if (previousNote >= 0 && previousNote != step.expectedNote)
        {
            const double distance = cents (noteHz (previousNote), target);
            // Measures the average pitch over the first 23 ms. From 60 to 64 the distance is -400
            // cents, so the reading has to lie between -80 and -380: nearer 0 means the pitch
            // jumped, nearer -400 means it hardly moved. Dividing by the distance cancels the
            // sign, so the same limits serve upward and downward moves.
            const double early = cents (crossingFrequency (std::vector<float> (m.begin(), m.begin() + 1024), rate), target);
            EXPECT_GT (early / distance, 0.2) << "no glide";
            EXPECT_LT (early / distance, 0.95) << "no glide";
        }
        previousNote = step.expectedNote;

        // And the level after the move: the sustain, or a new peak after a restart.
        const double start = rms (m, 0, 441);
        const double late = rms (m, 11025, 22050);
        if (step.expectRestart)
            EXPECT_GT (start, 1.3 * late);
        else
            EXPECT_NEAR (start / late, 1.0, 0.1);
    }
}
} // namespace

TEST (SynthSection, MonoLegatoGlidesWithoutRestartAndReturnsToTheHeldKey)
{
    // Before the last step 60 and 67 are held and 67 sounds. Releasing 60 takes it out from under
    // the sounding key and must not touch the voices.
    runMonoSequence (monoSettings (true), {
        { { true, 60 }, 60, true },   // first key: a normal start
        { { true, 64 }, 64, false },  // C held, E glides over
        { { false, 64 }, 60, false }, // back to C, no new attack
        { { true, 67 }, 67, false },
        { { false, 60 }, 67, false }, // C was not sounding: nothing changes
    });
}

TEST (SynthSection, MonoWithoutLegatoRestartsButReturnsWithoutRestart)
{
    // Compared with legato, only the second and fourth steps differ: a new key pressed over a held
    // one restarts the envelopes. Returning to a held key glides in both settings.
    runMonoSequence (monoSettings (false), {
        { { true, 60 }, 60, true },
        { { true, 64 }, 64, true },   // every new key is a new attack
        { { false, 64 }, 60, false }, // falling back to a held key is not
        { { true, 64 }, 64, true },
        { { false, 60 }, 64, false },
    });
}

// A group that has gone quiet while a key is still held (here a released
// poly voice, after a switch to mono) must not swallow the next key.
TEST (SynthSection, LegatoOntoASilentGroupStartsTheNote)
{
    auto section = makeSection();
    SynthSettings s = monoSettings (true);
    s.unisonMode = 0;
    // Puts the held key outside voices 0..3, so the mono group is silent although a key counts as
    // down. Deciding on legato from the held count alone would retune four silent voices.
    section->nextVoiceIndex = 12;
    section->noteOn (48, 0.8f, s, 1); // held on voice 12
    render (*section, s, 1024);

    s.unisonMode = 3;
    section->noteOn (60, 0.8f, s, 1);
    EXPECT_EQ (voicesHolding (*section, 60), voiceRange (0, 4));
    const auto out = render (*section, s, 8192);
    EXPECT_GT (rms (mid (out), 4096, 8192), 0.01);
}

// A struck key cannot glide: a legato move of a key-engine group strikes
// the new key, and a return to a held key strikes that one.
TEST (SynthSection, KeyEngineLegatoMovesStrikeTheNewKey)
{
    for (int model : { KeyModel::tine, KeyModel::grandPiano })
    {
        SCOPED_TRACE (model == KeyModel::tine ? "TINE EP" : "GRAND PIANO");
        auto section = makeSection();
        SynthSettings s = monoSettings (true);
        s.keyEngine = model;
        // All four copies then share one pitch, which leaves a single fundamental to find.
        s.unisonDetune = 0.0f;

        struct Step
        {
            NoteEvent event;
            int sounding;
        };
        for (const Step& step : { Step { { true, 57 }, 57 }, Step { { true, 64 }, 64 }, Step { { false, 64 }, 57 } })
        {
            play (*section, s, { step.event });
            const auto m = mid (render (*section, s, 16384));
            EXPECT_GT (rms (m, 0, 4096), 0.01) << "key " << step.sounding;
            // Pitch is read from the spectrum because a struck tone can have strong partials that
            // add zero crossings. The tolerance is wider than for the plain sine.
            EXPECT_NEAR (cents (spectralFundamental (m, rate, 16384), noteHz (step.sounding)), 0.0, 15.0)
                << "key " << step.sounding;
        }
    }
}

TEST (SynthSection, TempoSyncedVoiceLfosFollowTheHostTempo)
{
    for (double bpm : { 60.0, 90.0, 150.0 })
    {
        auto section = makeSection();
        SynthSettings s = sineSection();
        s.lfo1On = true;
        s.lfo1Sync = true;
        s.lfo1SyncRate = 8; // "1/4": one cycle per beat
        s.lfo1Target = 0;
        s.lfo1Depth = 5.0f;
        s.lfo1FadeTime = 0.0f;
        section->noteOn (60, 0.8f, s, 1);

        // Upward zero crossings of the voice's own LFO over four seconds.
        int crossings = 0;
        float previous = 0.0f;
        const int samples = (int) (4.0 * rate);
        for (int i = 0; i < samples; ++i)
        {
            // Voice updates run once per 512 samples, starting before the first one, so the
            // settings are applied before any sound is made.
            if (i % 512 == 0)
                section->updateVoices (s);
            float l, r;
            section->renderSample (s, 1.0f, 0.0f, &l, &r, bpm, 0.0, false);
            const float now = section->voices[0].lfo1.output;
            // Happens once per LFO cycle. Starting from previous = 0 keeps the first sample from
            // being counted as a crossing.
            if (previous < 0.0f && now >= 0.0f)
                ++crossings;
            previous = now;
        }
        // One cycle per beat over four seconds gives 4, 6 and 10 crossings at 60, 90 and 150 BPM.
        // The margin of one allows for where in its cycle the LFO starts.
        EXPECT_NEAR (crossings, 4.0 * bpm / 60.0, 1.0) << bpm << " BPM";
    }
}

TEST (SynthSection, MonoStackKeepsTheFirst32KeysReturnable)
{
    auto section = makeSection();
    SynthSettings s = resolvedSettings();
    s.unisonMode = 3;
    for (int i = 0; i < 34; ++i)
        section->noteOn (40 + i, 0.8f, s, 1); // 40 .. 73; 72 and 73 are not stacked
    EXPECT_EQ (section->heldCount, 34);
    EXPECT_EQ (section->stackCount, SynthSection::stackCapacity);
    EXPECT_EQ (section->voices[0].note, 73);

    // The sounding key 73 was never stacked, so the group falls back to the top of the stack, 71,
    // and not to 72, which is still down.
    section->noteOff (73, s, 1);
    EXPECT_EQ (voicesHolding (*section, 71), voiceRange (0, 4));
    section->noteOff (71, s, 1);
    EXPECT_EQ (voicesHolding (*section, 70), voiceRange (0, 4));

    // The rest released newest first walks all the way down, then stops.
    section->noteOff (72, s, 1);
    for (int note = 70; note > 40; --note)
    {
        section->noteOff (note, s, 1);
        ASSERT_EQ (voicesHolding (*section, note - 1), voiceRange (0, 4)) << note;
    }
    // Nothing is left beneath this key, so the group is released instead of moving to another
    // note.
    section->noteOff (40, s, 1);
    EXPECT_EQ (section->heldCount, 0);
    EXPECT_EQ (section->stackCount, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE (section->voices[k].gate);
}

TEST (SynthSection, SoloReleaseCutsAllButTheLastKey)
{
    struct Case
    {
        bool soloRelease;
        bool ringing[3]; // each key some 60 ms after its release
    };
    for (const auto& c : { Case { true, { false, false, true } }, Case { false, { true, true, true } } })
    {
        SCOPED_TRACE (c.soloRelease ? "solo release" : "normal");
        auto section = makeSection();
        SynthSettings s = resolvedSettings();
        // Long releases on all three envelopes make sure that a voice gone after 2646 samples, 60
        // ms, was cut and did not simply die away.
        s.egRelease = s.vco2EgRelease = s.vco3EgRelease = 3.0f;
        s.soloRelease = c.soloRelease;
        const int notes[3] = { 60, 64, 67 };
        for (int note : notes)
            section->noteOn (note, 0.8f, s, 1);
        render (*section, s, 2048);

        for (int k = 0; k < 3; ++k)
        {
            section->noteOff (notes[k], s, 1);
            render (*section, s, 2646);
            // With solo release, 60 and 64 are let go while other keys are down and get cut; 67 is
            // the last key and rings out.
            EXPECT_EQ (section->voices[k].isActive(), c.ringing[k]) << "key " << k;
        }
    }
}

TEST (SynthSection, NoteOffReleasesOnlyItsChannelUnlessAny)
{
    struct Case
    {
        int offChannel;
        bool released1, released2;
    };
    for (const auto& c : { Case { 1, true, false }, Case { 2, false, true }, Case { 3, false, false },
                           Case { -1, true, true } })
    {
        auto section = makeSection();
        const SynthSettings s = resolvedSettings();
        section->noteOn (60, 0.8f, s, 1);
        // The same key on a second channel takes voice 1, so the two gates show which channel a
        // release reached. Channel 3 matches neither note, and -1 matches both.
        section->noteOn (60, 0.8f, s, 2);
        section->noteOff (60, s, c.offChannel);
        EXPECT_EQ (! section->voices[0].gate, c.released1) << c.offChannel;
        EXPECT_EQ (! section->voices[1].gate, c.released2) << c.offChannel;
    }
}

TEST (SynthSection, SurplusNoteOffsAreHarmless)
{
    auto section = makeSection();
    const SynthSettings s = resolvedSettings();
    section->noteOff (60, s, -1);
    section->noteOff (61, s, 1);
    // The count stops at 0. If it went negative, later key presses would be counted too low.
    EXPECT_EQ (section->heldCount, 0);
    section->noteOn (62, 0.8f, s, 1);
    section->noteOff (99, s, 1);
    // The count follows note-off events, not particular keys: releasing 99 lowers it to 0 while 62
    // keeps its gate. A count of 0 therefore does not prove that every gate is closed.
    EXPECT_EQ (section->heldCount, 0);
    EXPECT_TRUE (section->voices[0].gate);
}

TEST (SynthSection, ResetSilencesButKeepsTheCounters)
{
    auto section = makeSection();
    SynthSettings s = resolvedSettings();
    s.unisonMode = 3;
    for (int note : { 60, 64, 67 })
        section->noteOn (note, 0.8f, s, 1);
    render (*section, s, 512);

    section->reset();
    EXPECT_FALSE (section->hasActiveVoice());
    EXPECT_EQ (section->heldCount, 0);
    EXPECT_EQ (section->stackCount, 0);
    // A plain reset clears voices, held keys and the mono stack but lets the note numbering run
    // on; resetAll starts that again from 0 as well.
    EXPECT_EQ (section->noteCounter, 3u);

    section->resetAll();
    EXPECT_EQ (section->noteCounter, 0u);

    // Nothing sounds, so the section renders nothing at all.
    const auto out = render (*section, s, 512);
    // Exact comparison is intended: an idle section has to give true zeros, not a very quiet tail.
    EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float x) { return x == 0.0f; }));
}

// A placed note sits left or right by its voice's position; the bass stays centred.
namespace
{
// TEST_F needs a class named after the suite. This one adds nothing and takes the processor and
// prepare() from its base; the unnamed namespace keeps the name from clashing with other test
// sources.
class SynthSectionInProcessor : public tyvtest::ProcessorFixture
{
};
} // namespace

TEST_F (SynthSectionInProcessor, PrepareAndResetReachTheSection)
{
    // Differs from the 44100 fallback, so the voices can show this value only if the rate was
    // really passed down.
    prepare (48000.0);
    SynthSection& section = processor->synthSection;
    for (int i = 0; i < SynthSection::numVoices; ++i)
    {
        EXPECT_EQ (section.voices[i].sampleRate, 48000.0);
        EXPECT_EQ (section.voices[i].panPosition, voiceTolerances[i].panPosition);
    }

    section.noteOn (60, 0.8f, processor->synthSettings, 1);
    section.noteOn (64, 0.8f, processor->synthSettings, 1);
    EXPECT_TRUE (section.hasActiveVoice());
    processor->resetAll();
    EXPECT_FALSE (section.hasActiveVoice());
    // Shows that the processor's reset goes as far as the section's resetAll, because its plain
    // reset would leave the counter at 2.
    EXPECT_EQ (section.noteCounter, 0u);
    EXPECT_EQ (section.heldCount, 0);

    section.noteOn (67, 0.8f, processor->synthSettings, 1);
    // Preparing again while a note sounds has to silence it, put the search back at voice 0 and
    // give the voices the new rate.
    prepare (44100.0);
    EXPECT_FALSE (section.hasActiveVoice());
    EXPECT_EQ (section.nextVoiceIndex, 0);
    EXPECT_EQ (section.voices[2].note, -1);
    EXPECT_EQ (section.voices[2].sampleRate, 44100.0);
}
