/*
 * Exercises the key engine at three levels: its ModalBank and HammerStrike driven directly, an
 * engine started with startNote and stepped through process, and a complete SynthVoice whose
 * settings select a key model. Some tests read internal state such as the mode count and the noise
 * level; others measure the rendered sound by pitch, loudness or silence. The helpers start
 * engines with middling knobs and collect samples. Engines and voices keep running between calls,
 * so the order of starting, rendering and damping matters in each test.
 */
#include <gtest/gtest.h>

#include "dsp/synth/KeyEngine.h"
#include "dsp/synth/SynthVoice.h"
#include "dsp/VoiceTestTools.h"

#include <cmath>
#include <string>
#include <vector>

using namespace tyvtest;

namespace
{
// Sample counts below are chosen for this rate: 441 samples last 10 ms and 4410 last 100 ms.
constexpr double rate = 44100.0;

std::string modelName (int model)
{
    return model == KeyModel::tine ? "TINE EP" : "GRAND PIANO";
}

// Starts a note with all five knobs at 5, the middle of the 0 to 10 span tried in the extreme
// settings test. The pitch comes from the note number, which is also passed on its own because the
// engine's strings and damper depend on the key.
KeyEngine startEngine (int model, int note, float velocity = 0.8f, double sampleRate = rate)
{
    KeyEngine engine;
    engine.startNote (model, noteHz (note), 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, velocity, note, sampleRate);
    return engine;
}

// Advances the engine by n samples. A second call carries on where the first stopped, which the
// damper tests use to compare tails.
std::vector<float> run (KeyEngine& engine, size_t n, double ratio = 1.0)
{
    std::vector<float> out (n);
    for (auto& y : out)
        y = engine.process (ratio);
    return out;
}

SynthSettings keySettings (int model)
{
    SynthSettings s = resolvedSettings();
    s.keyEngine = model;
    return s;
}
} // namespace

TEST (KeyEngine, ModeCountsAtTheEndsOfTheKeyboard)
{
    struct Case
    {
        int model;
        int note;
        double sampleRate;
        int modes;
    };
    // The limit of 0.45 x 44100 is 19845 Hz. Key 108 sounds near 4186 Hz, so its fourth partial,
    // near 16.7 kHz, fits and a fifth, near 20.9 kHz, would not: 4 x 3 = 12 modes. At key 41 the
    // third string adds 20 modes to key 40's 68, giving 88.
    const Case cases[] = {
        { KeyModel::grandPiano, 108, 44100.0, 12 }, // four partials below 0.45 x rate, three strings each
        { KeyModel::grandPiano, 21, 44100.0, 68 },  // 20 partials x 2 strings + 28 single partials
        { KeyModel::grandPiano, 40, 44100.0, 68 },  // last key with two strings
        { KeyModel::grandPiano, 41, 44100.0, 88 },  // first key with three strings
        { KeyModel::tine, 21, 44100.0, 4 },
        { KeyModel::tine, 108, 44100.0, 4 },
    };
    for (const auto& c : cases)
    {
        const KeyEngine engine = startEngine (c.model, c.note, 0.8f, c.sampleRate);
        EXPECT_EQ (engine.bank.count, c.modes) << modelName (c.model) << " note " << c.note;
    }
}

TEST (KeyEngine, TopPianoKeyKeepsItsPartialsBelowTheLimit)
{
    const KeyEngine engine = startEngine (KeyModel::grandPiano, 108);
    for (int i = 0; i < engine.bank.count; ++i)
        EXPECT_LT (engine.bank.frequency[i], 0.45 * rate);
}

TEST (KeyEngine, FullBankIgnoresFurtherModes)
{
    ModalBank bank;
    // Mode i has frequency 100 + i, so the last slot shows which mode it holds. It must still be
    // number capacity - 1: the ten extra modes are dropped and overwrite nothing.
    for (int i = 0; i < ModalBank::capacity + 10; ++i)
        bank.addMode (100.0 + i, 1.0, 1.0, 0.1, 0.0);
    EXPECT_EQ (bank.count, ModalBank::capacity);
    EXPECT_EQ (bank.frequency[ModalBank::capacity - 1], 100.0f + ModalBank::capacity - 1);

    ModalBank quiet;
    // A mode with a tiny fourth argument and one with zero frequency are both refused, so neither
    // takes up a slot.
    quiet.addMode (100.0, 1.0, 1.0, 1e-8, 0.0);
    quiet.addMode (0.0, 1.0, 1.0, 0.5, 0.0);
    EXPECT_EQ (quiet.count, 0);
}

TEST (KeyEngine, EachModelPlaysItsNoteFromTheFirstBlock)
{
    struct Case
    {
        int model;
        int note;
    };
    const Case cases[] = { { KeyModel::tine, 45 },       { KeyModel::tine, 69 },       { KeyModel::tine, 84 },
                           { KeyModel::grandPiano, 33 }, { KeyModel::grandPiano, 60 }, { KeyModel::grandPiano, 88 } };
    for (const auto& c : cases)
    {
        const SynthSettings s = keySettings (c.model);
        auto voice = makeVoice (rate, 1);
        // The voice is reused while its first note is still fresh, so anything left of that note
        // would disturb the measurement. The spectrum covers the first 8192 samples of the second
        // note, and the 0.5% tolerance is far narrower than a semitone, which is about 6%.
        playNote (*voice, 69 + 12, 0.8f, s); // a different note first
        render (*voice, s, 1000);
        playNote (*voice, c.note, 0.8f, s);
        const auto y = render (*voice, s, 8192);
        const double expected = noteHz (c.note);
        EXPECT_NEAR (spectralFundamental (y, rate, 8192), expected, expected * 0.005)
            << modelName (c.model) << " note " << c.note;
    }
}

TEST (KeyEngine, PitchRatioBendsEveryMode)
{
    for (int model : { KeyModel::tine, KeyModel::grandPiano })
    {
        KeyEngine engine = startEngine (model, 57);
        const auto y = run (engine, 8192, 1.5);
        // Note 57 is 220 Hz, and 220 x 1.5 = 330.
        EXPECT_NEAR (spectralFundamental (y, rate, 8192), 330.0, 2.0) << modelName (model);
    }
}

TEST (KeyEngine, DamperStopsKeysUpTo88AndSparesTheTop)
{
    struct Case
    {
        int note;
        bool damped;
    };
    for (const auto& c : { Case { 60, true }, Case { 88, true }, Case { 89, false }, Case { 100, false } })
    {
        // Two identical engines share the same first 100 ms, so any later difference comes from
        // damp alone.
        KeyEngine held = startEngine (KeyModel::grandPiano, c.note);
        KeyEngine released = startEngine (KeyModel::grandPiano, c.note);
        run (held, 4410);
        run (released, 4410);
        // The noise level is read directly on either side of damp, with no process call between,
        // because processing changes it too.
        const float noiseBefore = released.noise.level;
        released.damp();
        const float noiseAfter = released.noise.level;

        const auto heldTail = run (held, 8820);
        const auto releasedTail = run (released, 8820);
        // Compares the last quarter of the tails, 150 to 200 ms after the damper, once it has had
        // time to act. -20 dB means the damped tail is below a tenth of the held one. For undamped
        // keys both the tail and the noise level must stay as they were.
        const double ratioDb = 20.0 * std::log10 (rms (releasedTail, 6615, 8820) / rms (heldTail, 6615, 8820));
        if (c.damped)
        {
            EXPECT_LT (ratioDb, -20.0) << "note " << c.note;
            EXPECT_GT (noiseAfter, noiseBefore) << "note " << c.note;
        }
        else
        {
            EXPECT_NEAR (ratioDb, 0.0, 0.01) << "note " << c.note;
            EXPECT_EQ (noiseAfter, noiseBefore) << "note " << c.note;
        }
    }
}

TEST (KeyEngine, DamperActsOncePerNote)
{
    KeyEngine engine = startEngine (KeyModel::tine, 60);
    run (engine, 2000);
    engine.damp();
    const float level = engine.noise.level;
    run (engine, 10);
    const float afterTen = engine.noise.level;
    engine.damp();
    // A second damp that acted would raise the noise again. The check after it shows that the
    // level had really fallen in those ten samples, so equality here is not just a level that
    // never moves.
    EXPECT_EQ (engine.noise.level, afterTen);
    EXPECT_LT (afterTen, level);
}

TEST (KeyEngine, OnlyThePianoHasASideSignal)
{
    for (int model : { KeyModel::tine, KeyModel::grandPiano })
    {
        const SynthSettings s = keySettings (model);
        auto voice = makeVoice (rate, 1);
        playNote (*voice, 60, 0.9f, s);
        double sideEnergy = 0.0;
        for (int i = 0; i < 8192; ++i)
        {
            // The returned sample is ignored; the call is needed because it refreshes sideOut. The
            // tine must give exactly zero, not merely a small value.
            voice->renderSample (s, 1.0f, 0.0f);
            sideEnergy += (double) voice->sideOut * voice->sideOut;
        }
        if (model == KeyModel::tine)
            EXPECT_EQ (sideEnergy, 0.0);
        else
            EXPECT_GT (sideEnergy, 1e-4);
    }
}

TEST (KeyEngine, ReleasedKeyEngineVoiceGoesIdle)
{
    struct Case
    {
        int model;
        int note;
    };
    for (const auto& c : { Case { KeyModel::tine, 60 }, Case { KeyModel::grandPiano, 40 },
                           Case { KeyModel::grandPiano, 84 } })
    {
        const SynthSettings s = keySettings (c.model);
        auto voice = makeVoice (rate, 1);
        playNote (*voice, c.note, 0.9f, s);
        render (*voice, s, 4410);
        const int modesBefore = voice->keyEngine.bank.count;
        voice->stopNote (true);
        render (*voice, s, 22050);
        // Modes that have died away are dropped, so a fading note gets cheaper.
        EXPECT_LT (voice->keyEngine.bank.count, modesBefore) << modelName (c.model);

        int samples = 0;
        // The cap of ten seconds turns a voice that never ends into a failed check instead of an
        // endless loop. Once idle, the voice must return exact zeros.
        while (voice->isActive() && samples < 10 * 44100)
        {
            voice->renderSample (s, 1.0f, 0.0f);
            ++samples;
        }
        EXPECT_FALSE (voice->isActive()) << modelName (c.model) << " note " << c.note;
        EXPECT_FALSE (voice->active);
        for (float y : render (*voice, s, 64))
            EXPECT_EQ (y, 0.0f);
    }
}

TEST (KeyEngine, AnAnalogNoteClearsTheKeyEngine)
{
    auto voice = makeVoice (rate, 1);
    playNote (*voice, 60, 0.9f, keySettings (KeyModel::grandPiano));
    render (*voice, keySettings (KeyModel::grandPiano), 100);
    // The same voice goes from piano to analog while the piano is still sounding, so the new note
    // itself has to empty the bank and switch the engine off.
    playNote (*voice, 60, 0.9f, keySettings (KeyModel::analog));
    EXPECT_FALSE (voice->keyEngine.active);
    EXPECT_EQ (voice->keyEngine.bank.count, 0);
    EXPECT_EQ (voice->keyEngineModel, KeyModel::analog);
}

TEST (HammerStrike, TooSoftAStrikeIsSilent)
{
    struct Case
    {
        float velocity;
        float strike;
        bool sounds;
    };
    // A very low velocity or a very low strike is enough on its own to silence the hit. The levels
    // preset below would sound if trigger returned early without clearing them.
    for (const auto& c : { Case { 0.9f, 0.005f, false }, Case { 0.005f, 8.0f, false }, Case { 0.9f, 8.0f, true } })
    {
        HammerStrike strike;
        strike.bodyLevel = strike.clickLevel = 0.3f; // left over from an earlier note
        strike.trigger (c.velocity, 440.0f, c.strike, false, rate);
        double energy = 0.0;
        for (int i = 0; i < 2000; ++i)
        {
            const float y = strike.tick();
            energy += (double) y * y;
        }
        EXPECT_EQ (energy > 1e-6, c.sounds) << c.velocity << " " << c.strike;
    }
}

TEST (HammerStrike, DiesAwayWithinItsDecay)
{
    for (bool bright : { false, true })
    {
        HammerStrike strike;
        strike.trigger (1.0f, 220.0f, 10.0f, bright, rate);
        std::vector<float> y (15435); // 350 ms
        for (auto& s : y)
            s = strike.tick();
        // The first 10 ms must be audible and the stretch from 300 to 350 ms practically silent,
        // for both values of bright.
        EXPECT_GT (rms (y, 0, 441), 0.01);
        EXPECT_LT (rms (y, 13230, 15435), 1e-5);
    }
}

TEST (KeyEngine, TineHammerNoiseFadesOverEighteenMillisecondsAtAnyStrike)
{
    // The thump's level falls to 1/e in 18 ms; the strike knob only sets its
    // loudness and colour, not its length.
    for (float strike : { 1.0f, 5.0f, 10.0f })
    {
        KeyEngine engine;
        engine.startNote (KeyModel::tine, noteHz (60), strike, 5.0f, 5.0f, 5.0f, 5.0f, 0.9f, 60, rate);
        const float start = engine.noise.level;
        // With a start level of zero the loop below would end at once and measure nothing, so the
        // test stops here.
        ASSERT_GT (start, 0.0f) << "strike " << strike;

        int samples = 0;
        while (engine.noise.level > start / (float) std::exp (1.0) && samples < 44100)
        {
            engine.process (1.0);
            ++samples;
        }
        // 18 ms at 44100 Hz is about 794 samples, and the tolerance of 0.5 ms allows about 22
        // either way.
        EXPECT_NEAR (samples / rate, 0.018, 0.0005) << "strike " << strike;
    }
}

// Tries 288 combinations, among them a sample rate of zero, keys beyond the piano's 21 to 108 and
// pitch ratios four octaves down and up. Damping halfway covers both the held and the damped note.
TEST (KeyEngine, StaysFiniteAtExtremeSettings)
{
    for (int model : { KeyModel::tine, KeyModel::grandPiano })
        for (double sampleRate : { 0.0, 22050.0, 192000.0 })
            for (int note : { 0, 21, 108, 127 })
                for (float knob : { 0.0f, 10.0f })
                    for (float velocity : { 0.0f, 1.0f })
                        for (double ratio : { 1.0 / 16.0, 1.0, 16.0 })
                        {
                            KeyEngine engine;
                            engine.startNote (model, noteHz (note), knob, knob, knob, knob, knob, velocity, note,
                                              sampleRate);
                            float peak = 0.0f;
                            bool finite = true;
                            for (int i = 0; i < 3000; ++i)
                            {
                                if (i == 1500)
                                    engine.damp();
                                const float y = engine.process (ratio);
                                // Tracked apart from the peak because std::max (peak, NaN) keeps
                                // the old peak, so a NaN would slip past the level check.
                                // Gathering both over the run gives one report per combination,
                                // not one per sample.
                                finite = finite && std::isfinite (y) && std::isfinite (engine.side);
                                peak = std::max (peak, std::abs (y));
                            }
                            const std::string where = modelName (model) + " rate " + std::to_string (sampleRate)
                                                      + " note " + std::to_string (note) + " knob "
                                                      + std::to_string (knob) + " ratio " + std::to_string (ratio);
                            EXPECT_TRUE (finite) << where;
                            EXPECT_LT (peak, 4.0f) << where;
                        }
}
