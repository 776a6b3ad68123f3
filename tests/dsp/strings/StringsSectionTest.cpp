#include <gtest/gtest.h>

#include "dsp/SectionFixture.h"
#include "dsp/strings/StringsSection.h"
#include "dsp/ToneMeasure.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using tyvtest::amplitudeAt;
using tyvtest::cents;

namespace
{
constexpr double rate = 44100.0;

double noteHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

double toDb (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

// One 8' saw, fast envelope at full sustain, no vibrato, no ensemble, no
// circuit tolerances: the plainest voice, for measuring.
StringsSettings plainSettings()
{
    StringsSettings s;
    s.scale16 = false;
    s.scale8 = true;
    s.scale4 = false;
    s.attack = 0.0f;
    s.decay = 0.0f;
    s.sustain = 10.0f;
    s.release = 0.0f;
    s.vibratoOff = true;
    s.ensembleOff = true;
    s.circuitAge = 0;
    return s;
}

struct StringsFixture : tyvtest::SectionFixture<StringsSection, StringsSettings>
{
    StringsFixture() { settings = plainSettings(); }

    // A fresh section playing one note; the left channel.
    std::vector<float> playOne (int note, size_t samples)
    {
        section->prepare (rate);
        section->noteOn (note, 1.0f, settings, 1);
        std::vector<float> left;
        render (samples, &left);
        return left;
    }

    int soundingVoices() const
    {
        int n = 0;
        for (const auto& v : section->voices)
            n += v.isSounding() ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F (StringsFixture, RenderedNoteHasTheExpectedFundamental)
{
    struct Case
    {
        const char* what;
        bool s16, s8, s4;
        int note;
        float pitchFactor, semitoneOffset;
        double expectedHz;
    };
    const Case cases[] = {
        { "8' only", false, true, false, 69, 1.0f, 0.0f, 440.0 },
        { "16' only", true, false, false, 69, 1.0f, 0.0f, 220.0 },
        { "4' only plays an octave up", false, false, true, 57, 1.0f, 0.0f, 440.0 },
        { "all three: the 16' is the fundamental", true, true, true, 60, 1.0f, 0.0f, noteHz (48) },
        { "8', pitch factor 0.75", false, true, false, 69, 0.75f, 0.0f, 330.0 },
        { "8', a fifth up", false, true, false, 60, 1.0f, 7.0f, noteHz (67) },
    };

    for (const auto& c : cases)
    {
        settings.scale16 = c.s16;
        settings.scale8 = c.s8;
        settings.scale4 = c.s4;
        section->prepare (rate);
        section->noteOn (c.note, 1.0f, settings, 1);
        std::vector<float> left;
        render (4096 + 65536, &left, nullptr, c.pitchFactor, c.semitoneOffset);
        const double hz = tyvtest::measureFundamentalHz (left, 4096, rate, 40.0);
        EXPECT_NEAR (cents (hz / c.expectedHz), 0.0, 0.5) << c.what << ": " << hz << " Hz";
    }
}

TEST_F (StringsFixture, SplitDecidesWhichKeysPlay)
{
    struct Case
    {
        int split, note;
        bool plays;
    };
    const Case cases[] = {
        { 0, 59, true }, { 0, 60, false }, { 2, 59, false }, { 2, 60, true }, { 1, 0, true }, { 1, 127, true },
    };
    for (const auto& c : cases)
    {
        section->prepare (rate);
        settings.split = c.split;
        section->noteOn (c.note, 0.8f, settings, 1);
        EXPECT_EQ (soundingVoices(), c.plays ? 1 : 0) << "split " << c.split << " note " << c.note;
    }
}

// A 17th note takes the first released voice, or voice 0 while every key is
// held; once a voice has fallen silent it is the first choice.
TEST_F (StringsFixture, SeventeenthNoteTakesAReleasedVoiceElseVoiceZero)
{
    for (int k = 0; k < 16; ++k)
        section->noteOn (40 + k, 0.8f, settings, 1);
    render (441);
    ASSERT_EQ (soundingVoices(), 16);

    section->noteOn (70, 0.8f, settings, 1);
    EXPECT_EQ (section->voices[0].note, 70);

    section->releaseNote (45, -1);
    section->releaseNote (49, -1);
    EXPECT_EQ (section->voices[5].envelope.stage, Adsr::releaseStage);
    section->noteOn (71, 0.8f, settings, 1);
    EXPECT_EQ (section->voices[5].note, 71);
    EXPECT_TRUE (section->voices[5].gate);

    // Voice 9 rings out, after which it is idle and taken first.
    render (44100);
    EXPECT_FALSE (section->voices[9].isSounding());
    section->noteOn (72, 0.8f, settings, 1);
    EXPECT_EQ (section->voices[9].note, 72);
}

TEST_F (StringsFixture, ReleaseMatchesTheChannel)
{
    section->noteOn (60, 0.8f, settings, 2);
    section->noteOn (60, 0.8f, settings, 3);
    section->releaseNote (60, 3);
    EXPECT_TRUE (section->voices[0].gate);
    EXPECT_FALSE (section->voices[1].gate);
    EXPECT_EQ (section->voices[1].envelope.stage, Adsr::releaseStage);
    section->releaseNote (60, -1);
    EXPECT_FALSE (section->voices[0].gate);
}

// Keyboard balance, measured as the level of one partial of the note against
// the same partial at the neutral setting. The partial is chosen clear of the
// balance filter's corner, so the level factor alone shows.
TEST_F (StringsFixture, KeyboardBalanceLevels)
{
    struct Case
    {
        float balance;
        int note;
        int harmonic;
        double expectedDb, toleranceDb;
    };
    const Case cases[] = {
        { 5.0f, 72, 1, 0.0, 0.01 },
        { 4.96f, 40, 1, 0.0, 0.01 },   // inside the neutral band
        { 0.0f, 48, 1, 1.214, 0.02 },  // low keys favoured: +15 %
        { 0.0f, 50, 1, 1.214, 0.02 },  // ten keys below middle C: no filter yet
        { 0.0f, 72, 1, -10.8, 0.25 },  // an octave up: -10.8 dB, low-pass near 3 kHz
        { 2.5f, 84, 1, -10.8, 0.25 },  // half the slope, twice the distance
        { 10.0f, 72, 1, 1.214, 0.02 }, // high keys favoured: +15 %, no high-pass from key 70 up
        // Below middle C at balance 10 a one-pole high-pass still takes a few
        // tenths of a dB from partials several octaves above its corner.
        { 10.0f, 48, 20, -10.95, 0.2 }, // an octave down: -10.8 dB, high-pass near 310 Hz
        { 10.0f, 30, 40, -27.4, 0.45 }, // the -27 dB level; high-pass at 500 Hz
    };

    const size_t start = 8820, count = 32768;
    for (const auto& c : cases)
    {
        settings.kbdBalance = 5.0f;
        const auto neutral = playOne (c.note, start + count);
        settings.kbdBalance = c.balance;
        const auto balanced = playOne (c.note, start + count);
        const double hz = noteHz (c.note) * c.harmonic;
        const double db = toDb (amplitudeAt (balanced, start, count, hz, rate) / amplitudeAt (neutral, start, count, hz, rate));
        EXPECT_NEAR (db, c.expectedDb, c.toleranceDb) << "balance " << c.balance << " note " << c.note;
    }
}

// The balance filters: favouring low keys darkens high ones, favouring high
// keys thins low ones.
TEST_F (StringsFixture, KeyboardBalanceFiltersTiltTheSpectrum)
{
    const size_t start = 8820, count = 32768;
    const auto tilt = [&] (float balance, int note, int harmonic) {
        settings.kbdBalance = balance;
        const auto out = playOne (note, start + count);
        const double f0 = noteHz (note);
        return toDb (amplitudeAt (out, start, count, harmonic * f0, rate) / amplitudeAt (out, start, count, f0, rate));
    };

    // Key 72 at balance 0: a low-pass near 3 kHz takes the 10th harmonic down.
    EXPECT_LT (tilt (0.0f, 72, 10) - tilt (5.0f, 72, 10), -4.0);
    // Key 59 at balance 10: a high-pass near 170 Hz takes the fundamental down.
    EXPECT_GT (tilt (10.0f, 59, 10) - tilt (5.0f, 59, 10), 1.0);
}

// Vibrato onset, measured from the pitch of each rendered cycle: none until
// the delay has passed, then a fade to the full 70 cents.
TEST_F (StringsFixture, VibratoStartsAfterItsDelayAndFadesIn)
{
    struct Case
    {
        float delayKnob;
        double delaySeconds;
    };
    const Case cases[] = { { 0.0f, 0.0 }, { 5.0f, 0.9 }, { 10.0f, 1.8 } };

    for (const auto& c : cases)
    {
        settings.vibratoOff = false;
        settings.vibratoIntensity = 10.0f; // 70 cents
        settings.vibratoSpeed = 10.0f;     // 12 Hz
        settings.vibratoDelay = c.delayKnob;
        const auto out = playOne (69, (size_t) ((c.delaySeconds + 1.0) * rate));

        const auto crossings = tyvtest::upwardCrossings (out);
        double onset = -1.0, before = 0.0, full = 0.0;
        for (size_t k = 1; k + 1 < crossings.size(); ++k)
        {
            const double t = crossings[k] / rate;
            const double deviation = std::abs (cents (rate / (crossings[k + 1] - crossings[k]) / 440.0));
            if (t > 0.02 && t < c.delaySeconds - 0.02)
                before = std::max (before, deviation);
            if (onset < 0.0 && t > 0.01 && deviation > 15.0)
                onset = t;
            if (t > c.delaySeconds + 0.5)
                full = std::max (full, deviation);
        }

        EXPECT_LT (before, 1.0) << "delay " << c.delayKnob;
        EXPECT_GE (onset, c.delaySeconds) << "delay " << c.delayKnob;
        EXPECT_LT (onset, c.delaySeconds + 0.17) << "delay " << c.delayKnob;
        EXPECT_NEAR (full, 70.0, 3.0) << "delay " << c.delayKnob;
    }
}

TEST_F (StringsFixture, VibratoSwitchedOffLeavesThePitchAlone)
{
    settings.vibratoOff = true;
    settings.vibratoIntensity = 10.0f;
    settings.vibratoDelay = 0.0f;
    const auto out = playOne (69, 22050);
    const auto crossings = tyvtest::upwardCrossings (out);
    double worst = 0.0;
    for (size_t k = 10; k + 1 < crossings.size(); ++k)
        worst = std::max (worst, std::abs (cents (rate / (crossings[k + 1] - crossings[k]) / 440.0)));
    EXPECT_LT (worst, 1.0);
}

// The ensemble turns the mono voice sum into a stereo pair; switched off, both
// channels carry the same mono signal.
TEST_F (StringsFixture, EnsembleMakesStereoAndOffIsMono)
{
    settings.scale16 = true;
    const auto play = [&] (bool ensemble, std::vector<float>& left, std::vector<float>& right) {
        settings.ensembleOff = ! ensemble;
        section->prepare (rate);
        for (int note : { 48, 55, 64 })
            section->noteOn (note, 0.9f, settings, 1);
        render (44100, &left, &right);
    };

    std::vector<float> offL, offR, onL, onR;
    play (false, offL, offR);
    play (true, onL, onR);
    EXPECT_EQ (offL, offR);

    double ll = 0.0, rr = 0.0, lr = 0.0, mono = 0.0;
    for (size_t i = 22050; i < onL.size(); ++i)
    {
        ll += (double) onL[i] * onL[i];
        rr += (double) onR[i] * onR[i];
        lr += (double) onL[i] * onR[i];
        mono += (double) offL[i] * offL[i];
    }
    EXPECT_LT (lr / std::sqrt (ll * rr), 0.9);
    // The ensemble keeps roughly the dry loudness in each channel.
    EXPECT_NEAR (toDb (std::sqrt (ll / mono)), 0.0, 6.0);
    EXPECT_NEAR (toDb (std::sqrt (rr / mono)), 0.0, 6.0);
}

// Each shelf is split off by a one-pole, so a full cut is gentler than a
// full boost: about -8 dB against +12 dB at the ends of the range.
TEST_F (StringsFixture, ToneControlShelves)
{
    struct Case
    {
        float eqLow, eqHigh;
        int harmonic; // of key 36 (65.4 Hz); 153 is near 10 kHz
        double minDb, maxDb;
    };
    const Case cases[] = {
        { 5.0f, 0.0f, 1, 10.0, 12.6 },   { 5.0f, 0.0f, 153, -0.5, 0.5 },
        { -5.0f, 0.0f, 1, -9.0, -6.5 },  { 2.0f, 0.0f, 1, 3.5, 5.0 },
        { 0.0f, 5.0f, 153, 9.0, 12.6 },  { 0.0f, 5.0f, 1, -0.3, 0.3 },
        { 0.0f, -5.0f, 153, -7.5, -4.5 },
    };

    const size_t start = 8820, count = 32768;
    const double f0 = noteHz (36);
    for (const auto& c : cases)
    {
        settings.eqLow = settings.eqHigh = 0.0f;
        const auto flat = playOne (36, start + count);
        settings.eqLow = c.eqLow;
        settings.eqHigh = c.eqHigh;
        const auto shaped = playOne (36, start + count);
        const double hz = c.harmonic * f0;
        const double db = toDb (amplitudeAt (shaped, start, count, hz, rate) / amplitudeAt (flat, start, count, hz, rate));
        EXPECT_GE (db, c.minDb) << "low " << c.eqLow << " high " << c.eqHigh << " harmonic " << c.harmonic;
        EXPECT_LE (db, c.maxDb) << "low " << c.eqLow << " high " << c.eqHigh << " harmonic " << c.harmonic;
    }
}

// Each voice's fixed tuning offset, measured on a copy of the voice playing
// alone: nothing at "Pristine", -5.4 to +5.4 cents across the voices at
// "Dusty Relic".
TEST_F (StringsFixture, CircuitAgeDetunesEachVoice)
{
    struct Case
    {
        int age, voice;
        double expectedCents;
    };
    const Case cases[] = { { 0, 0, 0.0 }, { 0, 15, 0.0 }, { 3, 0, -5.4 }, { 3, 15, 5.4 }, { 1, 5, -0.45 }, { 2, 10, 0.99 } };

    for (const auto& c : cases)
    {
        StringsVoice voice = section->voices[c.voice];
        settings.circuitAge = c.age;
        voice.startNote (69, 1.0f, settings, 1);
        std::vector<float> out;
        for (int i = 0; i < 4096 + 65536; ++i)
            out.push_back (voice.renderSample (settings, 1.0f, 0.0f, 0.0));
        const double hz = tyvtest::measureFundamentalHz (out, 4096, rate, 100.0);
        EXPECT_NEAR (cents (hz / 440.0), c.expectedCents, 0.2) << "age " << c.age << " voice " << c.voice;
    }
}

TEST_F (StringsFixture, OutputStaysFiniteAtExtremeSettings)
{
    struct Case
    {
        const char* what;
        void (*apply) (StringsSettings&);
        float pitchFactor, semitoneOffset;
        float peakLimit; // out-of-range gains are allowed to be loud, never non-finite
    };
    const Case cases[] = {
        { "everything up", [] (StringsSettings& s) { s.scale16 = s.scale4 = true; s.volume = 10.0f; s.eqLow = s.eqHigh = 5.0f; s.ensembleOff = false; s.vibratoOff = false; s.vibratoIntensity = 10.0f; s.vibratoSpeed = 10.0f; s.vibratoDelay = 0.0f; s.atVibrato = 10.0f; }, 1.0f, 0.0f, 20.0f },
        { "out-of-range knobs", [] (StringsSettings& s) { s.volume = 50.0f; s.eqLow = 40.0f; s.eqHigh = -40.0f; s.kbdBalance = -20.0f; s.sustain = 99.0f; s.attack = -5.0f; s.ensembleOff = false; }, 1.0f, 0.0f, 1.0e30f },
        { "balance far the other way", [] (StringsSettings& s) { s.kbdBalance = 30.0f; s.circuitAge = 3; s.temperament = 5; s.ensembleOff = false; }, 1.0f, 0.0f, 20.0f },
        { "extreme pitch", [] (StringsSettings& s) { s.scale4 = true; s.ensembleOff = false; }, 16.0f, 60.0f, 20.0f },
        { "lowest pitch", [] (StringsSettings& s) { s.scale16 = true; s.ensembleOff = false; }, 0.001f, -60.0f, 20.0f },
    };

    for (const auto& c : cases)
    {
        settings = plainSettings();
        c.apply (settings);
        section->prepare (rate);
        for (int note = 0; note < 128; note += 8)
            section->noteOn (note, 1.0f, settings, 1);
        for (auto& v : section->voices)
            v.pressure = 1.0f;
        std::vector<float> left, right;
        render (22050, &left, &right, c.pitchFactor, c.semitoneOffset);
        float peak = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << c.what << " at " << i;
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
        }
        EXPECT_LT (peak, c.peakLimit) << c.what;
    }
}

// A non-finite value reaching the ensemble gives silence for that sample and
// does not stay in its lines.
TEST_F (StringsFixture, EnsembleRecoversFromNonFiniteInput)
{
    StringsEnsemble clean, hit;
    clean.prepare (rate);
    hit.prepare (rate);
    for (int i = 0; i < 22050; ++i)
    {
        const float x = 0.3f * (float) std::sin (0.05 * i);
        float cl = 0.0f, cr = 0.0f, hl = 0.0f, hr = 0.0f;
        clean.process (x, x, &cl, &cr);
        const float bad = i == 500 ? std::numeric_limits<float>::quiet_NaN() : (i == 900 ? 1.0e38f : x);
        hit.process (bad, bad, &hl, &hr);
        ASSERT_TRUE (std::isfinite (hl) && std::isfinite (hr)) << i;
        if (i > 11025)
        {
            ASSERT_NEAR (hl, cl, 1.0e-3f) << i;
            ASSERT_NEAR (hr, cr, 1.0e-3f) << i;
        }
    }
}

TEST_F (StringsFixture, RateOfZeroPlaysAt44100)
{
    section->prepare (0.0);
    EXPECT_EQ (section->ensemble.length, 2678);
    section->noteOn (69, 1.0f, settings, 1);
    std::vector<float> left;
    render (4096 + 65536, &left);
    EXPECT_NEAR (cents (tyvtest::measureFundamentalHz (left, 4096, rate, 100.0) / 440.0), 0.0, 0.5);

    // With vibrato and ensemble running as well.
    settings.ensembleOff = false;
    settings.vibratoOff = false;
    settings.vibratoDelay = 1.0f;
    left.clear();
    render (44100, &left);
    float peak = 0.0f;
    for (float x : left)
    {
        ASSERT_TRUE (std::isfinite (x));
        peak = std::max (peak, std::abs (x));
    }
    EXPECT_GT (peak, 0.05f);
}

TEST_F (StringsFixture, ResetSilencesButKeepsTheVibratoPhase)
{
    settings.vibratoOff = false;
    section->noteOn (60, 1.0f, settings, 1);
    render (1000);
    const double phase = section->vibratoPhase;
    ASSERT_GT (phase, 0.0);
    section->reset();
    EXPECT_FALSE (section->hasSoundingVoice());
    EXPECT_EQ (section->vibratoPhase, phase);
    std::vector<float> left;
    render (64, &left);
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return x == 0.0f; }));

    section->clear();
    EXPECT_EQ (section->vibratoPhase, 0.0);
}

TEST_F (StringsFixture, PlayingAllocatesNothing)
{
    settings.ensembleOff = false;
    settings.vibratoOff = false;
    settings.kbdBalance = 2.0f;
    tyvtest::AllocationCounter counter;
    for (int k = 0; k < 20; ++k)
    {
        section->noteOn (36 + 2 * k, 0.8f, settings, 1);
        render (1000);
        if (k >= 6)
            section->releaseNote (36 + 2 * (k - 6), -1);
    }
    section->reset();
    render (100);
    EXPECT_EQ (counter.count(), 0u);
}
