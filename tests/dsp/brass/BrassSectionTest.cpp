#include <gtest/gtest.h>

#include "dsp/SectionFixture.h"
#include "dsp/brass/BrassSection.h"
#include "dsp/ToneMeasure.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using tyvtest::cents;

namespace
{
constexpr double rate = 44100.0;

// Quick envelope: every voice is at its sustain level shortly after it starts.
BrassSettings quickSettings()
{
    BrassSettings s;
    s.egAttack = 0.002f;
    s.egDecay = 0.01f;
    s.egSustain = 0.8f;
    s.egRelease = 0.3f;
    s.circuitAge = 0;
    return s;
}

struct BrassFixture : tyvtest::SectionFixture<BrassSection, BrassSettings>
{
    BrassFixture() { settings = quickSettings(); }

    int voiceWithNote (int note) const
    {
        for (int i = 0; i < BrassSection::numVoices; ++i)
            if (section->voices[i].note == note && section->voices[i].isSounding())
                return i;
        return -1;
    }
};

double measuredPan (const BrassVoice& v)
{
    const double angle = std::atan2 ((double) v.gainR, (double) v.gainL);
    return angle * 4.0 / 3.141592653589793 - 1.0;
}
} // namespace

// The fundamental of a rendered note, from its spectrum: the 16' sounds an
// octave below the key, the 8' at the key; the section's pitch inputs move it.
TEST_F (BrassFixture, RenderedNoteHasTheExpectedFundamental)
{
    struct Case
    {
        const char* what;
        bool scale16, scale8;
        int note;
        float pitchFactor, semitoneOffset;
        double expectedHz;
    };
    const Case cases[] = {
        { "16' only", true, false, 57, 1.0f, 0.0f, 110.0 },
        { "8' only", false, true, 57, 1.0f, 0.0f, 220.0 },
        { "both", true, true, 57, 1.0f, 0.0f, 110.0 },
        { "8', pitch factor 1.5", false, true, 69, 1.5f, 0.0f, 660.0 },
        { "8', seven semitones down", false, true, 69, 1.0f, -7.0f, 293.66 },
        { "16', top key", true, false, 96, 1.0f, 0.0f, 1046.5 },
    };

    for (const auto& c : cases)
    {
        section->prepare (rate);
        settings.scale16 = c.scale16;
        settings.scale8 = c.scale8;
        settings.vcfCutoff = 7.0f;
        section->noteOn (c.note, 0.9f, settings, 1);
        std::vector<float> left;
        render (8192 + 65536, &left, nullptr, c.pitchFactor, c.semitoneOffset);
        const double hz = tyvtest::measureFundamentalHz (left, 8192, rate, 40.0);
        EXPECT_NEAR (cents (hz / c.expectedHz), 0.0, 1.0) << c.what << ": " << hz << " Hz";
    }
}

TEST_F (BrassFixture, SplitDecidesWhichKeysPlay)
{
    struct Case
    {
        int split, note;
        bool plays;
    };
    const Case cases[] = {
        { 0, 59, true }, { 0, 60, false }, { 2, 59, false }, { 2, 60, true },
        { 1, 0, true },  { 1, 127, true }, { 0, 0, true },   { 2, 127, true },
    };

    for (const auto& c : cases)
    {
        section->prepare (rate);
        settings.split = c.split;
        section->noteOn (c.note, 0.8f, settings, 1);
        EXPECT_EQ (soundingVoices(), c.plays ? 1 : 0) << "split " << c.split << " note " << c.note;
        EXPECT_EQ (section->heldCount, c.plays ? 1 : 0) << "split " << c.split << " note " << c.note;
    }
}

// With trigger select on, nothing sounds until the chosen number of keys is
// held; from then on every further key starts its own voice. Releasing keys
// below the count silences new keys again.
TEST_F (BrassFixture, TriggerSelectWaitsForTheHeldKeyCount)
{
    for (int threshold : { 2, 4, 6, 8 })
    {
        section->prepare (rate);
        settings.triggerSelect = true;
        settings.silenceNoteCount = threshold;

        for (int k = 0; k < threshold + 1; ++k)
        {
            const int note = 40 + k;
            section->noteOn (note, 0.8f, settings, 1);
            render (32);
            const int expected = k + 1 < threshold ? 0 : k + 2 - threshold;
            ASSERT_EQ (soundingVoices(), expected) << "threshold " << threshold << " key " << k;
            if (k + 1 == threshold)
            {
                EXPECT_GE (voiceWithNote (note), 0) << "threshold " << threshold;
            }
        }

        // Three keys up: one more key brings the count back to one below
        // the threshold, so it starts nothing.
        for (int note : { 40, 41, 42 })
            section->noteOff (note, settings, 1);
        render (32);
        const int before = soundingVoices();
        section->noteOn (80, 0.8f, settings, 1);
        EXPECT_EQ (section->heldCount, threshold - 1);
        EXPECT_EQ (voiceWithNote (80), -1) << "threshold " << threshold;
        EXPECT_EQ (soundingVoices(), before) << "threshold " << threshold;
    }
}

TEST_F (BrassFixture, KeysOutsideTheSplitDoNotCountTowardsTriggerSelect)
{
    settings.triggerSelect = true;
    settings.silenceNoteCount = 2;
    settings.split = 0;
    section->noteOn (70, 0.8f, settings, 1);
    section->noteOn (40, 0.8f, settings, 1);
    EXPECT_EQ (section->heldCount, 1);
    EXPECT_EQ (soundingVoices(), 0);
    section->noteOn (41, 0.8f, settings, 1);
    EXPECT_EQ (soundingVoices(), 1);
}

// Which voice a ninth note takes, with all eight busy.
TEST_F (BrassFixture, StealingPrefersReleasingThenOlderVoicesAndProtectsTheLowestKey)
{
    struct Case
    {
        const char* what;
        std::vector<int> held;     // started in order, all at once
        std::vector<int> released; // keys let go 20 ms before the new note
        int newNote;
        int expectedVoice;
    };
    const Case cases[] = {
        { "oldest key that is not the lowest", { 60, 61, 62, 63, 64, 65, 66, 67 }, {}, 70, 1 },
        { "lowest key protected even when oldest", { 50, 61, 62, 63, 64, 65, 66, 67 }, {}, 70, 1 },
        { "releasing voice first, however new", { 60, 61, 62, 63, 64, 65, 66, 67 }, { 66 }, 70, 6 },
        { "quietest of two releasing voices", { 60, 61, 62, 63, 64, 65, 66, 67 }, { 63, 66 }, 70, 3 },
        { "the same key again takes its own voice", { 60, 61, 62, 63, 64, 65, 66, 67 }, {}, 64, 4 },
        { "all on the lowest key: the oldest", { 60, 60, 60, 60, 60, 60, 60, 60 }, {}, 72, 0 },
    };

    for (const auto& c : cases)
    {
        section->prepare (rate);
        for (int note : c.held)
            section->noteOn (note, 0.8f, settings, 1);
        render (4410);
        if (! c.released.empty())
        {
            section->noteOff (c.released[0], settings, 1);
            render (441); // the first released key has had longer to fade
            for (size_t k = 1; k < c.released.size(); ++k)
                section->noteOff (c.released[k], settings, 1);
            render (441);
        }
        ASSERT_EQ (soundingVoices(), 8) << c.what;

        EXPECT_EQ (section->allocateVoice (c.newNote), c.expectedVoice) << c.what;
        section->noteOn (c.newNote, 0.8f, settings, 1);
        EXPECT_EQ (section->voices[c.expectedVoice].note, c.newNote) << c.what;
        EXPECT_TRUE (section->voices[c.expectedVoice].gate) << c.what;
    }
}

// Single trigger: a key that takes over a sounding voice changes its pitch
// but not its envelope, even while it is releasing.
TEST_F (BrassFixture, SingleTriggerContinuesTheEnvelopeAtTheNewPitch)
{
    settings.multiTrigger = false;
    for (int note = 60; note < 68; ++note)
        section->noteOn (note, 0.8f, settings, 1);
    render (4410);
    section->noteOff (62, settings, 1);
    render (2205);
    const float levelBefore = section->voices[2].env.level;
    ASSERT_EQ (section->voices[2].env.stage, Adsr::releaseStage);

    section->noteOn (75, 0.8f, settings, 1);
    EXPECT_EQ (section->voices[2].note, 75);
    EXPECT_EQ (section->voices[2].env.stage, Adsr::releaseStage);
    render (441);
    EXPECT_LT (section->voices[2].env.level, levelBefore);

    // With multiple trigger the same take-over restarts the attack.
    section->prepare (rate);
    settings.multiTrigger = true;
    for (int note = 60; note < 68; ++note)
        section->noteOn (note, 0.8f, settings, 1);
    render (4410);
    section->noteOff (62, settings, 1);
    render (2205);
    section->noteOn (75, 0.8f, settings, 1);
    EXPECT_EQ (section->voices[2].env.stage, Adsr::attackStage);
}

TEST_F (BrassFixture, NoteOffReleasesOnlyTheMatchingChannel)
{
    section->noteOn (60, 0.8f, settings, 2);
    section->noteOn (60, 0.8f, settings, 3);
    render (441);
    section->noteOff (60, settings, 2);
    EXPECT_FALSE (section->voices[0].gate);
    EXPECT_EQ (section->voices[0].env.stage, Adsr::releaseStage);
    EXPECT_TRUE (section->voices[1].gate);
    section->noteOff (60, settings, -1);
    EXPECT_FALSE (section->voices[1].gate);
    EXPECT_EQ (section->heldCount, 0);
    section->noteOff (60, settings, -1); // never below zero
    EXPECT_EQ (section->heldCount, 0);
}

// Low keys sit in the middle; from key 53 up each voice takes its place in
// the spread. The pan is read back from a rendered note's channel levels.
TEST_F (BrassFixture, PanFollowsTheVoiceSpreadFromKey53)
{
    struct Case
    {
        std::vector<int> notes; // the last one is measured
        int voice;
        double expectedPan;
    };
    const Case cases[] = {
        { { 52 }, 0, 0.0 },
        { { 53 }, 0, -0.098 },
        { { 40, 41, 53 }, 2, -0.182 },
        { { 40, 41, 42, 80 }, 3, 0.182 },
        { { 40, 41, 42, 43, 44, 45, 46, 90 }, 7, 0.147 },
    };
    for (const auto& c : cases)
    {
        section->prepare (rate);
        for (int note : c.notes)
            section->noteOn (note, 0.8f, settings, 1);
        EXPECT_NEAR (measuredPan (section->voices[c.voice]), c.expectedPan, 0.0005) << c.notes.back();
    }

    // Rendered alone with the chorus off, the channels keep that balance.
    section->prepare (rate);
    section->noteOn (60, 0.8f, settings, 1);
    std::vector<float> left, right;
    render (22050, &left, &right);
    double sumL = 0.0, sumR = 0.0;
    for (size_t i = 4410; i < left.size(); ++i)
    {
        sumL += (double) left[i] * left[i];
        sumR += (double) right[i] * right[i];
    }
    const double angle = std::atan (std::sqrt (sumR / sumL));
    EXPECT_NEAR (angle * 4.0 / 3.141592653589793 - 1.0, -0.098, 0.001);
}

// Switching the section off holds every voice where it is; switching it on
// again continues from there.
TEST_F (BrassFixture, OutputSwitchFreezesAndResumesTheVoices)
{
    section->noteOn (60, 0.8f, settings, 1);
    render (2000);
    const float level = section->voices[0].env.level;
    const double phase = section->voices[0].osc16.phase;

    settings.output = false;
    std::vector<float> left;
    render (5000, &left);
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_EQ (section->voices[0].env.level, level);
    EXPECT_EQ (section->voices[0].osc16.phase, phase);

    settings.output = true;
    left.clear();
    render (64, &left);
    EXPECT_GT (std::abs (left[10]) + std::abs (left[20]) + std::abs (left[30]), 0.0f);
}

// A cutoff or resonance jump, smoothed per sample by the engine, reaches the
// filters as a ramp even when the voices take their settings only once per
// 512-sample block.
TEST_F (BrassFixture, SmoothedCutoffAndResonanceReachTheFiltersWithoutSteps)
{
    const double coefficient = 1.0 - std::exp (-1.0 / (0.02 * rate));
    for (bool cutoff : { true, false })
    {
        SCOPED_TRACE (cutoff ? "cutoff" : "resonance");
        section->prepare (rate);
        float BrassSettings::*knob = cutoff ? &BrassSettings::vcfCutoff : &BrassSettings::vcfResonance;
        settings.*knob = 2.0f;
        section->noteOn (48, 0.8f, settings, 1);
        render (2048);

        float value = 2.0f;
        std::vector<float> seen;
        for (int i = 0; i < 16384; ++i)
        {
            if (i % 512 == 0)
                section->updateVoices (settings);
            value += (8.0f - value) * (float) coefficient;
            settings.*knob = value;
            float l, r;
            section->renderSample (settings, 1.0f, 0.0f, &l, &r);
            const VoiceFilter& f = section->voices[0].filter;
            seen.push_back (cutoff ? f.lastCutoff : f.lastResonance);
        }

        // The fastest move of the ramp over 16 samples, in octaves of cutoff
        // (8.97 per ten knob units) or in resonance (0.1 per knob unit).
        double largest = 0.0;
        for (size_t i = 1; i < seen.size(); ++i)
            largest = std::max (largest, cutoff ? std::abs (std::log2 ((double) seen[i] / seen[i - 1]))
                                                : std::abs ((double) seen[i] - seen[i - 1]));
        const double allowed = 6.0 * coefficient * 16.0 * (cutoff ? 0.8966 : 0.1) * 1.1;
        EXPECT_LT (largest, allowed);
        EXPECT_NE (seen.front(), seen.back());
    }
}

// "Pristine" removes the fixed detune, so every voice plays the same pitch;
// "Dusty Relic" spreads them by four times the tolerance row.
TEST_F (BrassFixture, CircuitAgeSetsTheDetuneSpread)
{
    const auto voicePitchCents = [&] (int voiceIndex, int age) {
        BrassVoice v = section->voices[voiceIndex]; // carries its tolerance row
        BrassSettings s = settings;
        s.scale16 = false;
        s.scale8 = true;
        s.circuitAge = age;
        s.vcfCutoff = 7.0f;
        v.startNote (69, 0.9f, s, true, 1, 1);
        std::vector<float> out;
        for (int i = 0; i < 65536 + 4096; ++i)
            out.push_back (v.renderSample (s, 1.0f, 0.0f));
        return cents (tyvtest::measureFundamentalHz (out, 4096, rate, 100.0) / 440.0);
    };

    // The slow drift adds up to 0.35 cents at "Pristine", 1.75 at "Dusty Relic".
    for (int voice = 0; voice < BrassSection::numVoices; ++voice)
        EXPECT_NEAR (voicePitchCents (voice, 0), 0.0, 0.5) << "voice " << voice;

    EXPECT_NEAR (voicePitchCents (1, 3), 4.0 * 1.4, 2.0);
    EXPECT_NEAR (voicePitchCents (2, 3), 4.0 * -1.8, 2.0);
}

TEST_F (BrassFixture, OutputStaysFiniteAtExtremeSettings)
{
    struct Case
    {
        const char* what;
        void (*apply) (BrassSettings&);
        float pitchFactor;
        float semitoneOffset;
    };
    const Case cases[] = {
        { "full cross mod and filter FM", [] (BrassSettings& s) { s.crossMod = 10.0f; s.filterFm = 10.0f; s.scale8 = true; }, 1.0f, 0.0f },
        { "cross mod, 8' only", [] (BrassSettings& s) { s.crossMod = 10.0f; s.scale16 = false; s.scale8 = true; }, 1.0f, 0.0f },
        { "top cutoff and resonance, full envelope", [] (BrassSettings& s) { s.vcfCutoff = 10.0f; s.vcfResonance = 10.0f; s.vcfEgIntensity = 10.0f; }, 1.0f, 0.0f },
        { "out-of-range knobs", [] (BrassSettings& s) { s.vcfCutoff = 50.0f; s.vcfResonance = -3.0f; s.crossMod = 99.0f; s.filterFm = -5.0f; s.volume = 10.0f; }, 1.0f, 0.0f },
        { "oldest circuit, chorus I+II", [] (BrassSettings& s) { s.circuitAge = 3; s.chorusMode = 3; s.temperament = 5; }, 1.0f, 0.0f },
        { "huge sag and pitch", [] (BrassSettings& s) { s.sagCutoffFactor = 1000.0f; s.atVcfCutoff = 10.0f; }, 16.0f, 48.0f },
        { "zero sag and lowest pitch", [] (BrassSettings& s) { s.sagCutoffFactor = 0.0f; }, 0.01f, -48.0f },
    };

    for (const auto& c : cases)
    {
        section->prepare (rate);
        settings = quickSettings();
        c.apply (settings);
        for (int note : { 0, 24, 60, 96, 120, 127, -5, 140 })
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
        EXPECT_LT (peak, 8.0f) << c.what;
    }
}

// A non-finite velocity gives silence for that note and leaves the voice
// able to play the next one.
TEST_F (BrassFixture, NonFiniteVelocityDoesNotBreakTheVoice)
{
    section->noteOn (60, std::numeric_limits<float>::quiet_NaN(), settings, 1);
    std::vector<float> left, right;
    render (2205, &left, &right);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;

    section->noteOff (60, settings, 1);
    render (88200);
    ASSERT_FALSE (section->hasSoundingVoice());
    section->noteOn (60, 0.8f, settings, 1);
    left.clear();
    render (4410, &left);
    float peak = 0.0f;
    for (float x : left)
    {
        ASSERT_TRUE (std::isfinite (x));
        peak = std::max (peak, std::abs (x));
    }
    EXPECT_GT (peak, 0.01f);
}

TEST_F (BrassFixture, RateOfZeroPlaysAt44100)
{
    section->prepare (0.0);
    settings.scale16 = false;
    settings.scale8 = true;
    settings.vcfCutoff = 7.0f;
    section->noteOn (69, 0.9f, settings, 1);
    std::vector<float> left;
    render (4096 + 65536, &left);
    for (float x : left)
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_NEAR (cents (tyvtest::measureFundamentalHz (left, 4096, rate, 100.0) / 440.0), 0.0, 1.0);
}

TEST_F (BrassFixture, ResetSilencesAndForgetsHeldKeys)
{
    settings.chorusMode = 1;
    for (int note : { 50, 55, 60 })
        section->noteOn (note, 0.8f, settings, 1);
    render (2205);
    section->reset();
    EXPECT_FALSE (section->hasSoundingVoice());
    EXPECT_EQ (section->heldCount, 0);
    EXPECT_EQ (section->noteCounter, 3u); // the counter runs on
    std::vector<float> left;
    render (64, &left);
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return x == 0.0f; }));
}

TEST_F (BrassFixture, PlayingAllocatesNothing)
{
    settings.chorusMode = 3;
    settings.crossMod = 3.0f;
    settings.filterFm = 2.0f;
    tyvtest::AllocationCounter counter;
    for (int k = 0; k < 12; ++k)
    {
        section->noteOn (48 + 3 * k, 0.8f, settings, 1);
        render (1000);
        if (k >= 4)
            section->noteOff (48 + 3 * (k - 4), settings, 1);
    }
    section->reset();
    render (100);
    EXPECT_EQ (counter.count(), 0u);
}

// The section runs its voices' filters side by side; the stereo sum must be
// bit for bit that of the voices rendered one by one, with and without
// resonance, cross modulation and filter FM (where the filter moves between
// the two sub-samples), through note starts, releases and steals.
TEST (BrassSection, VoicesRenderedTogetherEqualTheVoicesRenderedAlone)
{
    for (int variant = 0; variant < 3; ++variant)
    {
        BrassSettings s = quickSettings();
        s.circuitAge = 2;
        s.scale8 = true;
        s.vcfResonance = variant == 0 ? 0.0f : 9.0f;
        s.crossMod = variant == 2 ? 3.0f : 0.0f;
        s.filterFm = variant == 2 ? 4.0f : 0.0f;

        auto together = std::make_unique<BrassSection>();
        auto alone = std::make_unique<BrassSection>();
        for (auto* section : { together.get(), alone.get() })
        {
            section->prepare (rate);
            for (int k = 0; k < 6; ++k)
                section->noteOn (40 + 5 * k, 0.6f + 0.05f * (float) k, s, 1);
        }

        const float level = s.volume / 10.0f * 0.35f;
        for (int i = 0; i < 8000; ++i)
        {
            if (i == 3000)
                for (auto* section : { together.get(), alone.get() })
                {
                    section->noteOff (45, s, 1);
                    for (int k = 0; k < 4; ++k)
                        section->noteOn (70 + k, 0.9f, s, 1);
                }
            if (i % 64 == 0)
            {
                together->updateVoices (s);
                alone->updateVoices (s);
            }

            float l, r;
            together->renderSample (s, 1.0f, 0.0f, &l, &r);

            float left = 0.0f, right = 0.0f;
            for (auto& v : alone->voices)
            {
                if (! v.isSounding())
                    continue;
                const float y = v.renderSample (s, 1.0f, 0.0f);
                left += y * v.gainL;
                right += y * v.gainR;
            }

            ASSERT_EQ (l, left * level) << "variant " << variant << " sample " << i;
            ASSERT_EQ (r, right * level) << "variant " << variant << " sample " << i;
        }
    }
}
