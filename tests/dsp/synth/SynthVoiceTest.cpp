/*
 * Plays single synth voices through notes, from the start over retriggering and stealing to the
 * release, and checks both the samples they give and the state they leave. Most tests take the
 * same path: makeVoice builds a voice for a rate and an oversampling index, playNote starts it,
 * render or renderSample pulls samples, and pitch, level or the step between samples is measured.
 * The settings go in with each of these calls, so a test can change them in the middle of a note.
 * Tests that play a note build their own voices, and a test about reuse first plays another note
 * on the same voice.
 */
#include <gtest/gtest.h>

#include "dsp/synth/SynthVoice.h"
#include "dsp/synth/SynthVoiceTolerance.h"
#include "dsp/VoiceTestTools.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tyvtest;

namespace
{
constexpr double rate = 44100.0;
constexpr double pi = 3.141592653589793;

// The index is an exponent: 0, 1 and 2 mean 1, 2 and 4 times the rate, as in 1 << index. Whatever
// is neither 0 nor 1 reads as "4x".
std::string oversamplingName (int index)
{
    return index == 0 ? "1x" : (index == 1 ? "2x" : "4x");
}

// Plays a note until it has fully died away, leaving the voice idle but
// tuned to that note.
void playAndLetDie (SynthVoice& voice, int note, const SynthSettings& s)
{
    playNote (voice, note, 0.8f, s);
    // 2048 samples, about 46 ms, let the voice really run at this note, so that its oscillators
    // and filters carry something over to the next one.
    render (voice, s, 2048);
    voice.stopNote (false);
    // The loop ends as soon as the voice drops its active flag and gives up after one second, so a
    // voice that never ends fails the assertion instead of hanging the test.
    for (int i = 0; i < 44100 && voice.active; ++i)
        voice.renderSample (s, 1.0f, 0.0f);
    // A fatal assertion leaves only this helper. The calling test is marked as failed but carries
    // on.
    ASSERT_FALSE (voice.active);
}
} // namespace

// Curve 0 bends soft notes down and curve 2 lifts them: 0.5 becomes about 0.366 or 0.637. Curve 1
// is linear, and the unknown curve 7 must act like it. The last two cases lie outside 0 to 1 and
// must be clamped, giving exactly 1 and 0.
TEST (SynthVoice, VelocityCurves)
{
    struct Case
    {
        float velocity;
        int curve;
        float expected;
    };
    for (const auto& c : { Case { 0.5f, 0, std::pow (0.5f, 1.45f) }, Case { 0.5f, 1, 0.5f },
                           Case { 0.5f, 2, std::pow (0.5f, 0.65f) }, Case { 0.5f, 7, 0.5f },
                           Case { 1.7f, 0, 1.0f }, Case { -0.3f, 2, 0.0f } })
        EXPECT_FLOAT_EQ (velocityCurve (c.velocity, c.curve), c.expected) << c.velocity << " curve " << c.curve;
}

TEST (SynthVoice, PlainNotesPanByTheirSlotAboveTheBass)
{
    struct Case
    {
        int note;
        float spread;
        float panPosition;
        float unisonDetune;
        float unisonGain;
        float expectedLeft;
        float expectedRight;
    };
    const float centre = 0.70710677f;
    const float angle = 0.81f * (float) pi / 4.0f; // s = -0.19
    // A slot position of -2 would pass the limit, so s stops at -0.65. The gains are then about
    // 0.96 and 0.27, and the far side is still heard.
    const float edge = 0.35f * (float) pi / 4.0f;  // s clamped to -0.65
    const Case cases[] = {
        { 52, 10.0f, -0.38f, 0.0f, 1.0f, centre, centre },                       // bass stays centred
        { 53, 10.0f, -0.38f, 0.0f, 1.0f, std::cos (angle), std::sin (angle) },   // first placed note
        { 72, 0.0005f, -0.38f, 0.0f, 1.0f, centre, centre },                     // no spread
        { 72, 10.0f, -2.0f, 0.0f, 1.0f, std::cos (edge), std::sin (edge) },      // never beyond 0.65
        { 72, 10.0f, -0.38f, 12.0f, 0.5f, 0.9f, 0.1f },                          // unison copy: the caller's gains
    };
    for (const auto& c : cases)
    {
        auto voice = makeVoice (rate, 1);
        // Set after the voice is built and before the note starts, because startNote works the
        // gains out from it.
        voice->panPosition = c.panPosition;
        SynthSettings s = resolvedSettings();
        s.unisonSpread = c.spread;
        // The gains 0.9 and 0.1 go in for every case, but only the detuned unison row may use
        // them. The plain rows must come out with gains of their own.
        voice->startNote (c.note, 0.8f, s, 1, c.unisonDetune, 0.9f, 0.1f, c.unisonGain, 1);
        EXPECT_NEAR (voice->gainL, c.expectedLeft, 1e-6f) << "note " << c.note << " pan " << c.panPosition;
        EXPECT_NEAR (voice->gainR, c.expectedRight, 1e-6f) << "note " << c.note << " pan " << c.panPosition;
        EXPECT_EQ (voice->unisonGain, c.unisonGain);
    }
}

// Neighbouring slots must differ in drift seed and LFO generator, or their random movement would
// run in step and the voices would sound like one.
TEST (SynthVoice, VoiceSlotsTakeTheirToleranceRowAndSeeds)
{
    SynthVoice a, b;
    a.applyVoiceSlot (0);
    b.applyVoiceSlot (1);
    EXPECT_EQ (a.panPosition, voiceTolerances[0].panPosition);
    EXPECT_EQ (b.pitchOffsetCents, voiceTolerances[1].pitchOffsetCents);
    EXPECT_NE (a.driftSeed, b.driftSeed);
    // Slot 0 is the case to watch here: a seed taken straight from the slot number would be zero.
    EXPECT_NE (a.driftSeed, 0u);
    EXPECT_NE (a.lfo1.generator(), b.lfo1.generator());

    // Each slot is its own part: no two rows are alike.
    for (int i = 0; i < numVoiceSlots; ++i)
        for (int j = i + 1; j < numVoiceSlots; ++j)
            EXPECT_NE (voiceTolerances[i].pitchOffsetCents * 7.0f + voiceTolerances[i].panPosition,
                       voiceTolerances[j].pitchOffsetCents * 7.0f + voiceTolerances[j].panPosition);
}

// A note must sound at its own pitch from its first sample, also on a voice
// whose last note was far away.
TEST (SynthVoice, AnalogNoteHasItsPitchFromTheFirstBlock)
{
    struct Case
    {
        int oversampling;
        // The note that leaves the voice tuned elsewhere; -1 means a fresh voice with no earlier
        // note.
        int previousNote;
        int note;
    };
    const Case cases[] = { { 0, 45, 81 }, { 1, 45, 81 }, { 2, 45, 81 }, { 1, 81, 45 },
                           { 2, 93, 33 }, { 0, 33, 93 }, { 1, -1, 69 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (oversamplingName (c.oversampling) + " note " + std::to_string (c.note) + " after "
                      + std::to_string (c.previousNote));
        const SynthSettings s = sineSettings (c.oversampling);
        auto voice = makeVoice (rate, c.oversampling);
        if (c.previousNote >= 0)
            playAndLetDie (*voice, c.previousNote, s);

        playNote (*voice, c.note, 0.8f, s);
        const auto y = render (*voice, s, 2048);
        const double expected = noteHz (c.note);
        // In samples at the output rate: note 81 is 880 Hz and has a period of about 50.1 samples,
        // note 33 is 55 Hz with about 802.
        const double period = rate / expected;

        // 0.3 percent is about 5 cents. The window holds the start of the note, so a pitch that
        // slid in from the previous note would pull the measured frequency away.
        EXPECT_NEAR (crossingFrequency (y, rate), expected, expected * 0.003);

        // VCO1 restarts at phase 0, so its second cycle starts one period in
        // (plus a few samples of filter and decimator delay).
        const auto t = risingCrossings (y);
        // Crossings in the first half period belong to the start of the first cycle, so the search
        // skips them and takes the start of the second.
        const auto second = std::find_if (t.begin(), t.end(), [period] (double x) { return x > 0.5 * period; });
        ASSERT_NE (second, t.end());
        // The average over the block could hide a wrong first cycle, so its length is checked by
        // itself. For note 81 the second cycle must start between about 48 and 58 samples.
        EXPECT_GT (*second, period - 2.0);
        EXPECT_LT (*second, period + 8.0);
    }
}

TEST (SynthVoice, NoteStartTakesTheCurrentSemitoneOffset)
{
    // The step sequencer's offset moves while this voice is idle; its next
    // note must not spend its first samples at the old offset.
    const SynthSettings s = sineSettings (1);
    auto voice = makeVoice (rate, 1);
    playAndLetDie (*voice, 57, s);
    playNote (*voice, 57, 0.8f, s);
    // The offset of 12 semitones first appears here, after the note has started, and lifts note 57
    // from 220 to 440 Hz.
    const auto y = render (*voice, s, 2048, 1.0f, 12.0f);
    const double expected = noteHz (69);
    EXPECT_NEAR (crossingFrequency (y, rate), expected, expected * 0.003);
    const auto t = risingCrossings (y);
    const double period = rate / expected;
    const auto second = std::find_if (t.begin(), t.end(), [period] (double x) { return x > 0.5 * period; });
    ASSERT_NE (second, t.end());
    // The same window as two samples early to eight late. At 440 Hz the period is about 100
    // samples; a first cycle at the old offset would last about 200 and miss it.
    EXPECT_LT (std::abs (*second - period - 3.0), 5.0);
}

TEST (SynthVoice, EachOversamplingFactorPlaysTheSawAtItsPitch)
{
    for (int oversampling = 0; oversampling <= 2; ++oversampling)
    {
        SynthSettings s = resolvedSettings();
        s.voiceOversampling = oversampling;
        // Without drift the pitch stands still during the measurement, so 1.5 Hz, about 12 cents
        // at 220 Hz, is enough room.
        s.analogDrift = 0.0f;
        auto voice = makeVoice (rate, oversampling);
        playNote (*voice, 57, 0.9f, s);
        const auto y = render (*voice, s, 8192);
        EXPECT_NEAR (spectralFundamental (y, rate, 8192), 220.0, 1.5) << oversamplingName (oversampling);
        EXPECT_GT (rms (y, 0, y.size()), 0.02) << oversamplingName (oversampling);
    }
}

// The replacement rate has to reach everything derived from it, so the test checks the stored
// rate, the declick coefficient and the pitch heard. The crossings are counted at 44100, not at
// the rate passed in.
TEST (SynthVoice, ARateOfZeroOrBelowCountsAs44100)
{
    for (double badRate : { 0.0, -48000.0 })
    {
        const SynthSettings s = sineSettings (1);
        auto voice = makeVoice (badRate, 1);
        EXPECT_EQ (voice->sampleRate, 44100.0);
        EXPECT_NEAR (voice->declickCoeff, 0.99247f, 1e-5f);
        playNote (*voice, 69, 0.8f, s);
        const auto y = render (*voice, s, 4096);
        EXPECT_NEAR (crossingFrequency (y, 44100.0), 440.0, 1.5) << badRate;
    }
}

// A voice that last played note 36 must strike note 84 just as a fresh voice does. The notes are
// four octaves apart, a factor of 16 in frequency, so a strike left at the old tuning would be far
// outside the tolerance.
TEST (SynthVoice, HammerStrikeIsTunedToTheNewNote)
{
    SynthSettings s = sineSettings (1);
    s.hammerStrike = 6.0f;

    auto fresh = makeVoice (rate, 1);
    playNote (*fresh, 84, 0.9f, s);

    auto reused = makeVoice (rate, 1);
    playAndLetDie (*reused, 36, s);
    playNote (*reused, 84, 0.9f, s);

    EXPECT_FLOAT_EQ (reused->strike.bodyCoefficient, fresh->strike.bodyCoefficient);
    EXPECT_NEAR (reused->strike.clickIncrement, fresh->strike.clickIncrement, fresh->strike.clickIncrement * 1e-5);
}

// The sub oscillator takes its pitch from VCO1 even while VCO1 is silent: for note 69 at 440 Hz,
// octave setting 0 gives 220 Hz and setting 1 gives 110 Hz.
TEST (SynthVoice, SubOscillatorSoundsBelowVco1EvenWithVco1Off)
{
    struct Case
    {
        int subOctave;
        double divisor;
    };
    for (const auto& c : { Case { 0, 2.0 }, Case { 1, 4.0 } })
    {
        SynthSettings s = sineSettings (1);
        s.vco1On = false;
        s.subLevel = 5.0f;
        s.subWave = 1; // "SIN"
        s.subOctave = c.subOctave;
        auto voice = makeVoice (rate, 1);
        playNote (*voice, 69, 0.9f, s);
        const auto y = render (*voice, s, 16384);
        EXPECT_NEAR (spectralFundamental (y, rate, 16384), 440.0 / c.divisor, 1.0) << c.subOctave;
        // The level is taken from sample 4096 on, which keeps the start of the note out of the
        // average.
        EXPECT_GT (rms (y, 4096, 16384), 0.05);
    }
}

TEST (SynthVoice, RetriggerMovesThePitchWithoutRestartingTheEnvelopes)
{
    SynthSettings s = sineSettings (1);
    s.vcaEgMode = 0; // amplitude follows the filter envelope
    s.egSustain = 0.6f;
    s.egDecay = 0.01f;
    auto voice = makeVoice (rate, 1);
    playNote (*voice, 60, 0.5f, s);
    // 20000 samples are about 0.45 s against a decay of 0.01 s, so the envelope rests at its
    // sustain level and a restart would show in both stage and level.
    render (*voice, s, 20000);
    ASSERT_EQ (voice->filterEnv1.stage, Adsr::sustainStage);
    const float levelBefore = voice->filterEnv1.level;
    const float velocityBefore = voice->velocity;

    // A velocity of 0 means "keep the old one", while the second retrigger below passes 1 and
    // replaces it.
    voice->retrigger (67, s, 0.0f);
    const auto y = render (*voice, s, 2048);
    EXPECT_EQ (voice->filterEnv1.stage, Adsr::sustainStage);
    EXPECT_FLOAT_EQ (voice->filterEnv1.level, levelBefore);
    EXPECT_EQ (voice->velocity, velocityBefore);
    EXPECT_NEAR (crossingFrequency (y, rate), noteHz (67), noteHz (67) * 0.003);

    voice->retrigger (64, s, 1.0f);
    EXPECT_EQ (voice->velocity, 1.0f);
}

TEST (SynthVoice, PortamentoGlidesAsAOnePoleInHertz)
{
    SynthSettings s = sineSettings (1);
    s.portamentoTime = 0.1f;
    auto voice = makeVoice (rate, 1);
    playNote (*voice, 57, 0.8f, s);
    // The glide has to start from a settled 220 Hz, since the figures below are worked out from
    // that.
    render (*voice, s, 8192);
    playNote (*voice, 69, 0.8f, s);

    // After one time constant times ln 2 the glide from 220 Hz to 440 Hz
    // passes 330 Hz (a glide in pitch would pass 311 Hz).
    const int half = (int) std::lround (0.1 * std::log (2.0) * rate);
    auto y = render (*voice, s, (size_t) half);
    EXPECT_NEAR (voice->glideFrequency, 330.0, 1.0);
    const auto after = render (*voice, s, 400);
    y.insert (y.end(), after.begin(), after.end());
    // The window spans 400 samples on either side of the halfway point. The pitch climbs from
    // about 320 to 340 Hz in it, so the deviations nearly cancel and the average lies close to
    // 330.
    const std::vector<float> window (y.begin() + half - 400, y.end());
    EXPECT_NEAR (crossingFrequency (window, rate), 330.0, 3.0);

    // Another second is ten time constants, after which far less than the allowed 0.5 Hz is left
    // of the glide.
    render (*voice, s, 44100);
    EXPECT_NEAR (voice->glideFrequency, 440.0, 0.5);
}

// With vcaEgMode 0 the level follows the filter envelope, so the 10 s release decides how long the
// note lasts. A cut must end it within 20 ms all the same, while a normal stop must still sound a
// second later.
TEST (SynthVoice, StopNoteWithoutTailOffEndsALongReleaseWithinMilliseconds)
{
    struct Case
    {
        bool allowTailOff;
        bool soundingAfter1s;
    };
    for (const auto& c : { Case { false, false }, Case { true, true } })
    {
        SynthSettings s = resolvedSettings();
        s.egRelease = 10.0f;
        s.vcaEgMode = 0;
        auto voice = makeVoice (rate, 1);
        playNote (*voice, 60, 0.8f, s);
        render (*voice, s, 4410);
        voice->stopNote (c.allowTailOff);

        const auto tail = render (*voice, s, 882); // 20 ms
        EXPECT_EQ (voice->isActive(), c.allowTailOff) << c.allowTailOff;
        render (*voice, s, 44100);
        EXPECT_EQ (voice->isActive(), c.soundingAfter1s) << c.allowTailOff;
        if (! c.allowTailOff)
        {
            // Ending is not enough: the cut must also have brought the output down to near zero by
            // the end of the block.
            EXPECT_LT (std::abs (tail.back()), 1e-4f);
        }
    }
}

// Runs in both VCA modes, because the level takes its envelope from a different source in each and
// both have to keep the quick release.
TEST (SynthVoice, ACutNoteStaysQuickWhenItsReleaseSettingChanges)
{
    // A voice cut without a tail must not fall back to the long release when
    // the next block brings a changed envelope value.
    for (int vcaMode : { 0, 1 })
    {
        SynthSettings s = resolvedSettings();
        s.egRelease = 10.0f;
        s.vcaEgMode = vcaMode;
        auto voice = makeVoice (rate, 1);
        playNote (*voice, 60, 0.8f, s);
        render (*voice, s, 4410);
        voice->stopNote (false);

        s.egRelease = 8.0f;
        // The changed settings are resolved before the voice reads them, as the voice is given
        // resolved settings throughout this test.
        s.resolveInheritedVoiceSettings();
        voice->updateParameters (s);
        const auto tail = render (*voice, s, 882); // 20 ms
        EXPECT_FALSE (voice->isActive()) << vcaMode;
        EXPECT_LT (std::abs (tail.back()), 1e-4f) << vcaMode;
    }
}

// isActive() and the active flag are two things: the first goes false once the envelopes are idle,
// the second is cleared by rendering. So the test renders until isActive() is false and then one
// sample more before it looks at the flag.
TEST (SynthVoice, ReleasedVoiceGoesIdleAndClearsItself)
{
    for (int oversampling = 0; oversampling <= 2; ++oversampling)
    {
        SynthSettings s = resolvedSettings();
        s.voiceOversampling = oversampling;
        auto voice = makeVoice (rate, oversampling);
        playNote (*voice, 48, 1.0f, s);
        render (*voice, s, 8820);
        voice->stopNote (true);

        int samples = 0;
        // Five seconds is the limit, so a release that never finishes fails the check below rather
        // than looping for ever.
        while (voice->isActive() && samples < 5 * 44100)
        {
            voice->renderSample (s, 1.0f, 0.0f);
            ++samples;
        }
        EXPECT_FALSE (voice->isActive()) << oversamplingName (oversampling);
        voice->renderSample (s, 1.0f, 0.0f);
        EXPECT_FALSE (voice->active) << oversamplingName (oversampling);
        // An ended voice must give exact zeros and not a small remainder, and lastOut must be zero
        // too, so the next note has no old level to join.
        for (float y : render (*voice, s, 64))
            EXPECT_EQ (y, 0.0f);
        EXPECT_EQ (voice->lastOut, 0.0f);
    }
}

// The second note starts on a voice that is still sounding, with no stop in between. The new note
// changes pitch at full velocity, yet its first sample may differ from the last old one by no more
// than 0.0001.
TEST (SynthVoice, StolenVoiceJoinsWithoutAClick)
{
    SynthSettings s = resolvedSettings();
    s.vcfCutoff = 8.0f;
    auto voice = makeVoice (rate, 1);
    playNote (*voice, 60, 1.0f, s);
    const auto before = render (*voice, s, 3000);
    playNote (*voice, 73, 1.0f, s);
    const auto after = render (*voice, s, 8);
    // The first sample of the new note continues from the last of the old one.
    EXPECT_NEAR (after[0], before.back(), 1e-4f);
}

TEST (SynthVoice, OversamplingChangesTakeEffectMidNote)
{
    SynthSettings s = resolvedSettings();
    auto voice = makeVoice (rate, 1);
    playNote (*voice, 64, 0.9f, s);
    render (*voice, s, 2000);
    // This order steps up from 1 to 2, drops two steps to 0 and goes back up to 1, so the voice
    // switches in both directions without a new note.
    for (int index : { 2, 0, 1 })
    {
        s.voiceOversampling = index;
        const auto y = render (*voice, s, 8192);
        EXPECT_EQ (voice->oversamplingIndex, index);
        // The oscillator has to run at the raised rate: 176400, 44100 and 88200 Hz in turn. If it
        // kept the old rate, the pitch would be off by the ratio of the two.
        EXPECT_EQ (voice->vco1.sampleRate, rate * (1 << index));
        EXPECT_NEAR (spectralFundamental (y, rate, 8192), noteHz (64), 1.5) << oversamplingName (index);
    }
}

TEST (SynthVoice, OversamplingChangeMidNoteJoinsWithoutAClick)
{
    // A low sine moves little from one sample to the next, so a step at the
    // switch stands out against the steepest slope of the wave itself: a
    // signal path restarting from silence jumps by several times that slope.
    struct Case
    {
        int from, to;
    };
    for (const auto& c : { Case { 1, 2 }, Case { 2, 0 }, Case { 0, 1 }, Case { 1, 0 }, Case { 0, 2 } })
    {
        SynthSettings s = sineSettings (c.from);
        auto voice = makeVoice (rate, c.from);
        playNote (*voice, 45, 0.9f, s);
        const auto before = render (*voice, s, 8192);
        s.voiceOversampling = c.to;
        const auto after = render (*voice, s, 256);
        // Must be fatal: if the switch had not happened, the wave would simply run on and the
        // slope check below would pass without testing anything.
        ASSERT_EQ (voice->oversamplingIndex, c.to);

        // Returns the largest step between neighbouring samples. `previous` is the sample before
        // the range, so a jump at the very edge counts as well.
        auto steepest = [] (const std::vector<float>& y, size_t from, size_t to, float previous) {
            double most = 0.0;
            for (size_t i = from; i < to; ++i)
            {
                most = std::max (most, (double) std::abs (y[i] - previous));
                previous = y[i];
            }
            return most;
        };
        // Only the second half of the first block is used, which leaves the attack out of the
        // reference slope.
        const double slope = steepest (before, 4096, before.size(), before[4095]);
        // Starting from the last sample of the old block puts the join itself into the
        // measurement.
        const double atSwitch = steepest (after, 0, after.size(), before.back());
        // Makes sure there is a real tone to compare with: a 110 Hz sine steps by at most about
        // 0.0157 times its amplitude, so 0.005 asks for an amplitude of about 0.32.
        EXPECT_GT (slope, 0.005) << c.from << " -> " << c.to;
        EXPECT_LT (atSwitch, 1.2 * slope) << c.from << " -> " << c.to;
    }
}

TEST (SynthVoice, IdleVoiceRendersSilenceAndChangesNothing)
{
    const SynthSettings s = resolvedSettings();
    auto voice = makeVoice (rate, 1);
    const double phase = voice->vco1.phase;
    for (float y : render (*voice, s, 256))
        EXPECT_EQ (y, 0.0f);
    EXPECT_EQ (voice->vco1.phase, phase);
    EXPECT_FALSE (voice->isActive());
    EXPECT_EQ (voice->note, -1);
}

// clear() leaves the two flags to its caller but puts the envelopes, the phase and the note back.
// The voice can therefore have active set while isActive() is already false.
TEST (SynthVoice, ClearKeepsActiveAndGateButForgetsTheNote)
{
    const SynthSettings s = resolvedSettings();
    auto voice = makeVoice (rate, 1);
    playNote (*voice, 60, 0.8f, s);
    render (*voice, s, 100);
    voice->clear();
    EXPECT_TRUE (voice->active);
    EXPECT_TRUE (voice->gate);
    EXPECT_EQ (voice->note, -1);
    EXPECT_EQ (voice->glideFrequency, -1.0);
    EXPECT_EQ (voice->vco1.phase, 0.0);
    EXPECT_FALSE (voice->isActive()); // every envelope idle
}

namespace
{
// Every knob of the analog path at one end of its range, with the three
// paths set apart so that each has its own filter.
SynthSettings extremeSettings (int wave, bool high, int oversampling)
{
    SynthSettings s = resolvedSettings();
    const float knob = high ? 10.0f : 0.0f;
    s.vco1On = s.vco2On = s.vco3On = true;
    s.vco1Wave = wave;
    // The shifts give the three paths different waves and wrap at 48: wave 40 puts 9 on VCO2 and
    // 23 on VCO3. As wave runs from 0 to 47, every path meets every waveform.
    s.vco2Wave = (wave + 17) % 48;
    s.vco3Wave = (wave + 31) % 48;
    s.vco1Scale = s.vco3Scale = high ? 2 : 0;
    s.vco2Scale = high ? 0 : 2;
    s.vco1PulseWidth = s.vco2PulseWidth = s.vco3PulseWidth = high ? 1.0f : 0.0f;
    s.vco1PwmSpeed = s.vco2PwmSpeed = s.vco3PwmSpeed = high ? 20.0f : 0.05f;
    s.vco1Detune = s.vco2Detune = high ? 1.0f : -1.0f;
    s.vco3Detune = high ? -1.0f : 1.0f;
    s.warpAmount = 10.0f;
    // The choices with few values are taken from the wave number by remainder, so they all come up
    // during the loop over the waves without loops of their own.
    s.warpMode = wave % 3;
    s.noiseColor = high ? 1.0f : 0.0f;
    s.hardSync = true;
    s.subLevel = 10.0f;
    s.subOctave = wave % 2;
    s.subWave = wave % 3;
    s.analogDrift = 10.0f;
    s.circuitAge = 3;
    s.vcfCutoff = high ? 12.0f : 0.0f;
    s.cutoffFine = high ? 5.0f : -5.0f;
    s.vcfResonance = 10.0f;
    s.vcfDrive = 10.0f;
    s.vcfMode = wave % 6;
    s.vcfKbdTrack = 2;
    s.vcfEgIntensity = high ? 5.0f : -5.0f;
    s.velocityToFilter = knob;
    s.hpfCutoff = high ? 2000.0f : 15.0f;
    s.vcaEgMode = wave % 2;
    s.egAttack = 0.0002f;
    s.egDecay = 0.002f;
    s.egSustain = 1.0f;
    // 2 ms is about 88 samples, well within the 1000 samples that the test using these settings
    // renders after its stop.
    s.egRelease = 0.002f;
    // Runs against VCO3's cutoff: when one path's filter is fully open at 10, the other's is
    // closed at 0.
    s.vco2VcfCutoff = 10.0f - knob;
    s.vco2VcfMode = (wave + 1) % 6;
    s.vco2VcfResonance = 10.0f;
    s.vco2HpfCutoff = 800.0f;
    s.vco3VcfCutoff = knob;
    s.vco3VcfMode = (wave + 2) % 6;
    s.vco3VcfEgIntensity = high ? -5.0f : 5.0f;
    s.vco3VcaEgMode = (wave + 1) % 2;
    s.crossMod = s.filterFm = s.vco2CrossMod = s.vco2FilterFm = s.vco3CrossMod = s.vco3FilterFm = 10.0f;
    s.driveMode = high ? 1 : 0;
    s.atVcfCutoff = s.atVibrato = s.atCrossMod = s.mpeTimbreCutoff = 10.0f;
    s.lfo1On = s.lfo2On = true;
    s.lfo1Wave = wave % 6;
    s.lfo2Wave = (wave + 3) % 6;
    s.lfo1Target = 1;
    s.lfo2Target = 2;
    s.lfo1Speed = s.lfo2Speed = high ? 50.0f : 0.01f;
    s.lfo1Depth = s.lfo2Depth = 10.0f;
    s.lfo1FadeTime = s.lfo2FadeTime = 0.0f;
    s.vco1LfoRoute = 1;
    s.vco2LfoRoute = 2;
    s.vco3LfoRoute = 7; // unknown: follows the enable switch
    s.vcaCrossover = 10.0f;
    s.vcfThermal = 10.0f;
    s.hammerStrike = 10.0f;
    s.tineBark = 10.0f;
    s.temperament = 5;
    s.portamentoTime = high ? 5.0f : 0.0f;
    s.sagCutoffFactor = high ? 1.5f : 0.5f;
    s.voiceOversampling = oversampling;
    return s;
}
} // namespace

TEST (SynthVoice, EveryWaveformStaysFiniteAtExtremeSettings)
{
    for (int oversampling : { 0, 2 })
    {
        for (int wave = 0; wave < 48; ++wave)
        {
            for (bool high : { false, true })
            {
                const SynthSettings s = extremeSettings (wave, high, oversampling);
                auto voice = makeVoice (rate, oversampling);
                playNote (*voice, high ? 127 : 0, 1.0f, s);
                voice->pressure = 1.0f;
                voice->timbre = 1.0f;
                voice->pitchOffset = high ? 48.0f : -48.0f;
                // A factor of 16 is four octaves and the 24 semitones below add two more, which
                // takes note 127 from about 12.5 kHz to 800 kHz, far above even the oversampled
                // rate. The low side takes note 0 from about 8.2 Hz to 0.13 Hz.
                const float pitchFactor = high ? 16.0f : 1.0f / 16.0f;
                float peak = 0.0f;
                bool finite = true;
                for (int i = 0; i < 3000; ++i)
                {
                    if (i == 2000)
                        voice->stopNote (true);
                    const float y = voice->renderSample (s, pitchFactor, high ? 24.0f : -24.0f);
                    // Tracked apart from the peak, because std::max (peak, NaN) keeps the old peak
                    // and a NaN would go unnoticed there.
                    finite = finite && std::isfinite (y);
                    peak = std::max (peak, std::abs (y));
                }
                EXPECT_TRUE (finite) << "wave " << wave << (high ? " high " : " low ") << oversamplingName (oversampling);
                EXPECT_LT (peak, 4.0f) << "wave " << wave << (high ? " high " : " low ") << oversamplingName (oversampling);
            }
        }
    }
}

// One voice takes all the broken inputs in a row, 300 samples each. A NaN that got into a phase or
// a filter would stay there, so the later cases and the pitch check at the end also show whether
// the state was kept finite.
TEST (SynthVoice, BrokenPitchInputsKeepTheOutputFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float pitchFactor;
        float semitones;
    };
    for (int model : { KeyModel::analog, KeyModel::tine, KeyModel::grandPiano })
    {
        SynthSettings s = sineSettings (1);
        s.keyEngine = model;
        auto voice = makeVoice (rate, 1);
        playNote (*voice, 69, 0.8f, s);
        for (const auto& c : { Case { nan, 0.0f }, Case { inf, 0.0f }, Case { 0.0f, 0.0f }, Case { -2.0f, 0.0f },
                               Case { 1.0f, nan }, Case { 1.0f, inf }, Case { 1.0f, -inf } })
            for (int i = 0; i < 300; ++i)
                ASSERT_TRUE (std::isfinite (voice->renderSample (s, c.pitchFactor, c.semitones))) << model;

        // Good inputs bring the note back to its pitch.
        render (*voice, s, 4096);
        const auto y = render (*voice, s, 8192);
        EXPECT_NEAR (spectralFundamental (y, rate, 8192), 440.0, 3.0) << model;
    }
}

TEST (SynthVoice, NothingAllocatesWhilePlaying)
{
    SynthSettings analog = resolvedSettings();
    SynthSettings worst = extremeSettings (6, true, 2);
    SynthSettings tine = resolvedSettings();
    tine.keyEngine = KeyModel::tine;
    SynthSettings piano = resolvedSettings();
    piano.keyEngine = KeyModel::grandPiano;

    for (const SynthSettings* s : { &analog, &worst, &tine, &piano })
    {
        auto voice = makeVoice (rate, s->voiceOversampling);
        // Created after the voice, so building it is not counted. Everything from the note start
        // to the reset is, including the changes in the middle of the note.
        tyvtest::AllocationCounter counter;
        float sum = 0.0f;
        playNote (*voice, 40, 0.9f, *s);
        for (int i = 0; i < 4096; ++i)
            sum += voice->renderSample (*s, 1.0f, 0.0f);
        voice->updateParameters (*s);
        voice->retrigger (52, *s, 0.7f);
        voice->stopNote (true);
        for (int i = 0; i < 4096; ++i)
            sum += voice->renderSample (*s, 1.01f, 0.5f);
        voice->reset();
        EXPECT_EQ (counter.count(), 0u) << s->keyEngine;
        // A NaN or an infinity in any sample would carry through to the sum, so one check covers
        // them all.
        EXPECT_TRUE (std::isfinite (sum));
    }
}

// A single filter may serve all paths only if it would do the same for each. A path that is off
// does not count, two high-passes that are both out count as equal even at different settings, and
// a value left at its marker counts as alike. Filter FM, a solo release or a separate LFO route
// forces separate filters.
TEST (SynthVoice, PathsShareOneFilterOnlyWhenSetAlike)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since none of the lambdas captures anything.
        void (*change) (SynthSettings&);
        bool shared;
    };
    const Case cases[] = {
        { "defaults", [] (SynthSettings&) {}, true },
        { "open markers", [] (SynthSettings& s) { s = SynthSettings {}; }, true },
        { "VCO2 cutoff differs", [] (SynthSettings& s) { s.vco2VcfCutoff = 3.0f; }, false },
        { "VCO2 off and different", [] (SynthSettings& s) { s.vco2On = false; s.vco2VcfCutoff = 3.0f; }, true },
        { "VCO3 on and different", [] (SynthSettings& s) { s.vco3On = true; s.vco3VcfMode = 2; }, false },
        { "filter FM", [] (SynthSettings& s) { s.filterFm = 0.5f; }, false },
        { "both high-passes out", [] (SynthSettings& s) { s.hpfCutoff = 15.0f; s.vco2HpfCutoff = 10.0f; }, true },
        { "VCO2 high-pass in", [] (SynthSettings& s) { s.hpfCutoff = 15.0f; s.vco2HpfCutoff = 200.0f; }, false },
        { "VCO2 solo release", [] (SynthSettings& s) { s.vco2SoloRelease = true; }, false },
        { "VCO2 own LFO route", [] (SynthSettings& s) { s.vco2LfoRoute = 2; }, false },
        { "EG intensity marker", [] (SynthSettings& s) { s.vco2VcfEgIntensity = -999.0f; }, true },
    };
    for (const auto& c : cases)
    {
        SynthSettings s = resolvedSettings();
        c.change (s);
        auto voice = makeVoice (rate, 1);
        playNote (*voice, 60, 0.8f, s);
        EXPECT_EQ (voice->sharedFilter, c.shared) << c.name;
    }
}

TEST (SynthVoice, Vco1RestartsOnlyWhereItsPhaseMatters)
{
    struct Case
    {
        int assignMode;
        int note;
        float subLevel;
        bool restarts;
    };
    for (const auto& c : { Case { 1, 72, 0.0f, true }, Case { 0, 52, 0.0f, true }, Case { 0, 72, 5.0f, true },
                           Case { 0, 53, 0.0f, false }, Case { 0, 84, 0.005f, false } })
    {
        SynthSettings s = resolvedSettings();
        s.assignMode = c.assignMode;
        s.subLevel = c.subLevel;
        auto voice = makeVoice (rate, 1);
        playNote (*voice, 60, 0.8f, s);
        render (*voice, s, 1001);
        const double running = voice->vco1.phase;
        // If the phase happened to be 0 here, a restart could not be told from a running
        // oscillator.
        ASSERT_NE (running, 0.0);
        playNote (*voice, c.note, 0.8f, s);
        // Compared exactly: starting a note must not move a running phase at all.
        EXPECT_EQ (voice->vco1.phase, c.restarts ? 0.0 : running)
            << "mode " << c.assignMode << " note " << c.note << " sub " << c.subLevel;
    }
}

// The same note is played with the bark at 0 and at 10, and any difference between the two outputs
// is the bark. This relies on two fresh voices playing alike. A velocity of 0.22 must still give
// none.
TEST (SynthVoice, SoftNotesGetNoPickupBark)
{
    struct Case
    {
        float velocity;
        bool barks;
    };
    for (const auto& c : { Case { 0.2f, false }, Case { 0.22f, false }, Case { 0.9f, true } })
    {
        std::vector<float> out[2];
        for (int i = 0; i < 2; ++i)
        {
            SynthSettings s = resolvedSettings();
            // With the linear curve the velocity arrives unchanged; curve 0 would turn 0.22 into
            // about 0.11 and the case would no longer sit at the limit.
            s.velocityCurve = 1; // linear
            s.tineBark = i == 0 ? 0.0f : 10.0f;
            auto voice = makeVoice (rate, 1);
            playNote (*voice, 60, c.velocity, s);
            out[i] = render (*voice, s, 4096);
        }
        double difference = 0.0;
        for (size_t k = 0; k < out[0].size(); ++k)
            difference = std::max (difference, (double) std::abs (out[0][k] - out[1][k]));
        EXPECT_EQ (difference > 1e-4, c.barks) << c.velocity;
    }
}
