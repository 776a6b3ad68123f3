/*
 * These tests drive a whole synth section through its public calls, noteOn, noteOff, updateVoices
 * and renderSample or renderBlock, and check the sound or the state it leaves behind. Several
 * build twin sections, give them the same notes and compare them exactly, which needs each twin to
 * see the same calls in the same order. Others measure level, pitch or stereo difference against a
 * value worked out in the test. Where the samples are rendered by hand, updateVoices runs once per
 * block, ahead of the renderSample calls it prepares. Many checks are paired with a second one
 * that the signal is present or moving, so silence can't pass as agreement.
 */
#include <gtest/gtest.h>

#include "dsp/synth/KeyEngine.h"
#include "dsp/core/OnePoleSmoother.h"
#include "dsp/SynthSectionTools.h"
#include "dsp/synth/SynthVoiceTolerance.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace tyvtest;

namespace
{
// Used to turn samples into hertz and seconds, so the pitch measurements and the knob ramp hold
// only while it equals the rate the sections run at.
constexpr double rate = 44100.0;
constexpr double pi = 3.141592653589793;
} // namespace

// Each row picks its voice by setting the next voice index before the note, then compares the
// measured left to right level ratio with the pan law computed from that voice's tolerance.
TEST (SynthSection, PlainNotesArePannedByTheirVoice)
{
    struct Case
    {
        int note;
        int voice;
        float spread;
    };
    // The rows cover both exceptions to the spread: note 48 lies below 53 and stays centred even
    // at full spread, and a spread of 0 centres a note that would otherwise be placed.
    const Case cases[] = { { 72, 0, 10.0f }, { 72, 1, 10.0f }, { 72, 10, 10.0f }, { 72, 11, 5.0f },
                           { 48, 10, 10.0f }, { 72, 2, 0.0f } };
    for (const auto& c : cases)
    {
        auto section = makeSection();
        SynthSettings s = sineSection();
        s.unisonSpread = c.spread;
        section->nextVoiceIndex = c.voice;
        section->noteOn (c.note, 0.8f, s, 1);
        // The bit mask must hold exactly the chosen voice, for example 1 << 10 for voice 10. If
        // the note landed elsewhere, the pan looked up below would belong to another voice.
        ASSERT_EQ (voicesHolding (*section, c.note), 1u << c.voice);

        const auto out = render (*section, s, 8192);
        // The first 2048 samples are left out so that the start of the note doesn't weigh on the
        // ratio.
        const double ratio = rms (out.left, 2048, 8192) / rms (out.right, 2048, 8192);

        const float pan = voiceTolerances[c.voice].panPosition;
        const bool placed = c.note >= 53 && c.spread > 0.001f;
        // Equal-power law: a position p gives the angle (p + 1) * pi / 4, with cosine on the left
        // and sine on the right. Position 0 gives 45 degrees and 0 dB; position 0.5 gives 67.5
        // degrees, a ratio of 0.414 or about -7.7 dB. The clamp holds p within 0.65 either way.
        const double angle = ((placed ? std::clamp (c.spread / 10.0f * 0.5f * pan, -0.65f, 0.65f) : 0.0f) + 1.0) * pi / 4.0;
        EXPECT_NEAR (toDb (ratio), toDb (std::cos (angle) / std::sin (angle)), 0.05)
            << "note " << c.note << " voice " << c.voice;
        if (placed)
        {
            // The level check would be loose for a tiny pan, so the direction is tested by itself:
            // a negative position must make the left louder.
            EXPECT_EQ (ratio > 1.0, pan < 0.0f);
        }
    }
}

// The centred part is equal in both channels and cancels in l - r, which leaves twice the side
// signal. That difference is compared sample by sample with the side output of the one sounding
// voice.
TEST (SynthSection, KeyEngineSideGoesLeftPlusRightMinus)
{
    auto section = makeSection();
    SynthSettings s = resolvedSettings();
    s.keyEngine = KeyModel::grandPiano;
    s.volume = 10.0f;
    section->noteOn (45, 0.9f, s, 1); // below 53: centred, so left and right differ only by the side

    double sideEnergy = 0.0, differenceError = 0.0;
    for (int i = 0; i < 8192; ++i)
    {
        if (i % 512 == 0)
            section->updateVoices (s);
        float l, r;
        section->renderSample (s, 1.0f, 0.0f, &l, &r, 120.0, 0.0, false);
        // Left gets plus the side and right gets minus it, hence the 2. The rest is the section's
        // side gain of 0.7071 and its output gain, volume / 10 * 0.35, which is 0.35 at volume 10.
        // sideOut is read after renderSample because it has to belong to the same sample.
        const float expectedDifference = 2.0f * section->voices[0].sideOut * 0.7071f * 0.35f;
        sideEnergy += (double) expectedDifference * expectedDifference;
        differenceError += std::pow ((double) (l - r) - expectedDifference, 2.0);
    }
    EXPECT_GT (sideEnergy, 1e-6);
    // The limit is relative to the energy, so 1e-6 means an error of about 0.1 % in amplitude. The
    // check above keeps a silent side signal from passing.
    EXPECT_LT (differenceError, 1e-6 * sideEnergy);
}

// The pitch is measured twice, by zero crossings and by the spectrum, so an error in one method or
// a wrong harmonic in the other doesn't go unnoticed. Both must lie within 3 cents.
TEST (SynthSection, RenderedNoteHasItsPitch)
{
    struct Case
    {
        int note;
        float pitchFactor;
        float semitones;
        double expectedHz;
    };
    // The pitch factor multiplies the frequency and the semitones shift the note: 69 with a factor
    // of 2^(2/12) must sound as note 71, and 81 moved by -7 semitones as note 74.
    const Case cases[] = { { 69, 1.0f, 0.0f, 440.0 },
                           { 57, 1.0f, 0.0f, 220.0 },
                           { 69, 1.0f, 12.0f, 880.0 },
                           { 69, (float) std::pow (2.0, 2.0 / 12.0), 0.0f, noteHz (71) },
                           { 81, 1.0f, -7.0f, noteHz (74) } };
    for (const auto& c : cases)
    {
        auto section = makeSection();
        const SynthSettings s = sineSection();
        section->noteOn (c.note, 0.8f, s, 1);
        // The length is the 2048 samples skipped at the start plus the 16384 the spectral
        // measurement reads; shortening it would leave that window short.
        const auto out = render (*section, s, 2048 + 16384, c.pitchFactor, c.semitones);
        const auto m = mid (out, 2048);
        EXPECT_NEAR (cents (crossingFrequency (m, rate), c.expectedHz), 0.0, 3.0) << "note " << c.note;
        EXPECT_NEAR (cents (spectralFundamental (m, rate, 16384), c.expectedHz), 0.0, 3.0) << "note " << c.note;
    }
}

// Two sections share the same first 3000 samples. One is then rendered with the output off for
// 5000 samples, the other isn't rendered at all, so equal sound afterwards proves that nothing
// advanced in between.
TEST (SynthSection, OutputOffFreezesTheVoicesAndResumes)
{
    const SynthSettings on = resolvedSettings();
    SynthSettings off = on;
    off.output = false;

    auto frozen = makeSection();
    auto reference = makeSection();
    for (auto* section : { frozen.get(), reference.get() })
    {
        section->noteOn (60, 0.8f, on, 1);
        section->noteOn (67, 0.8f, on, 1);
        render (*section, on, 3000);
    }

    // Taken in the middle of the held notes and compared after the silent stretch: the envelope
    // must stand still, not merely be muted.
    const float level = frozen->voices[0].filterEnv1.level;
    const auto silent = render (*frozen, off, 5000);
    EXPECT_TRUE (std::all_of (silent.left.begin(), silent.left.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_TRUE (std::all_of (silent.right.begin(), silent.right.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_EQ (frozen->voices[0].filterEnv1.level, level);

    // Switched on again, it carries on exactly where it stood.
    const auto a = render (*frozen, on, 4000);
    const auto b = render (*reference, on, 4000);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    // Two silent renders would be equal too, so the resumed sound must also be heard.
    EXPECT_GT (rms (a.left, 0, 4000), 0.001);
}

TEST (SynthSection, DisplayShowsTheRoutedLfoAndEnvelope)
{
    struct Case
    {
        const char* name;
        bool lfo1On;
        int lfo1Target;
        bool lfo2On;
        int lfo2Target;
        int route;
        float egIntensity;
        bool noteHeld;
        float filter; // magnitude; the square LFO may be at either sign
        float pitch;
    };
    // At depth 10 the LFO gives 0.4 on the filter. The envelope gives sustain * intensity / 10 *
    // 0.5: 0.8 at intensity 5 makes 0.2, and at -10 it makes -0.4. In the last row 0.4 from each
    // adds up to 0.8, which the display limits to 0.6.
    const Case cases[] = {
        { "LFO 1 on the filter", true, 1, false, 0, 1, 0.0f, false, 0.4f, 0.0f },
        { "LFO 1 on the pitch", true, 0, false, 0, 1, 0.0f, false, 0.0f, 2.0f / 12.0f * 0.5f },
        { "LFO 1 on the VCA shows nothing", true, 2, false, 0, 1, 0.0f, false, 0.0f, 0.0f },
        { "route 2 picks LFO 2", true, 0, true, 1, 2, 0.0f, false, 0.4f, 0.0f },
        { "route 0 shows no LFO", true, 1, true, 1, 0, 0.0f, false, 0.0f, 0.0f },
        { "LFO off", false, 1, false, 1, 1, 0.0f, false, 0.0f, 0.0f },
        { "envelope at sustain 0.8", false, 1, false, 1, 1, 5.0f, true, 0.2f, 0.0f },
        { "negative envelope", false, 1, false, 1, 1, -10.0f, true, 0.4f, 0.0f },
        { "envelope and LFO clamp at 0.6", true, 1, false, 1, 1, 10.0f, true, 0.6f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto section = makeSection();
        SynthSettings s = resolvedSettings();
        s.lfo1On = c.lfo1On;
        s.lfo1Target = c.lfo1Target;
        s.lfo2On = c.lfo2On;
        s.lfo2Target = c.lfo2Target;
        s.lfo1Wave = s.lfo2Wave = 2; // square: the output is +-1 after the fade
        s.lfo1Depth = s.lfo2Depth = 10.0f;
        s.lfo1FadeTime = s.lfo2FadeTime = 0.0f;
        // At 3 Hz half a cycle of the square is 7350 samples, longer than the 4097 rendered, so
        // the LFO has one sign throughout. The clamp row relies on this, since opposite signs
        // would cancel.
        s.lfo1Speed = s.lfo2Speed = 3.0f;
        s.vco1LfoRoute = c.route;
        s.vcfEgIntensity = c.egIntensity;
        s.egAttack = 0.001f;
        s.egDecay = 0.005f;
        s.egSustain = 0.8f;
        if (c.noteHeld)
            section->noteOn (60, 0.8f, s, 1);
        // Refreshes fall on calls counted from 0 that are multiples of 32, and 4096 is 128 * 32.
        // By then about 93 ms have passed, well beyond the 1 ms attack and 5 ms decay, so the
        // envelope rests at its sustain.
        render (*section, s, 4097); // the last refresh is on the 4097th call

        EXPECT_NEAR (std::abs (section->filterRouteDisplay), c.filter, 1e-4f);
        EXPECT_NEAR (std::abs (section->pitchRouteDisplay), c.pitch, 1e-4f);
        if (c.egIntensity < 0.0f)
        {
            // The comparison above drops the sign, so the downward direction of a negative
            // intensity needs its own check.
            EXPECT_LT (section->filterRouteDisplay, 0.0f);
        }
    }
}

// Watches the display after each sample: it may move only on multiples of 32. 4096 samples hold
// 128 refreshes, and more than 100 of them must show a new value.
TEST (SynthSection, DisplayRefreshesEvery32Samples)
{
    auto section = makeSection();
    SynthSettings s = resolvedSettings();
    s.lfo1On = true;
    s.lfo1Target = 1;
    s.lfo1Depth = 10.0f;
    // One cycle is 2205 samples, so the ramp advances about 1.5 % of a cycle between refreshes,
    // enough for neighbouring readings to differ.
    s.lfo1Speed = 20.0f;
    s.lfo1Wave = 4; // ramp: a new value on every refresh

    int changes = 0;
    float last = section->filterRouteDisplay;
    for (int i = 0; i < 4096; ++i)
    {
        float l, r;
        section->renderSample (s, 1.0f, 0.0f, &l, &r, 120.0, 0.0, false);
        if (section->filterRouteDisplay != last)
        {
            EXPECT_EQ (i % 32, 0) << i;
            ++changes;
        }
        last = section->filterRouteDisplay;
    }
    EXPECT_GT (changes, 100);
}

// A block shows what as many single samples show: the refresh falls on the
// same samples and reads the LFOs where those samples leave them.
TEST (SynthSection, BlockRenderShowsWhatSampleRenderShows)
{
    struct Case
    {
        const char* name;
        int route, wave1, wave2;
        bool sync2;
    };
    for (const auto& c : { Case { "filter ramp", 1, 4, 0, false }, Case { "pitch sine", 2, 1, 0, false },
                           Case { "pitch random, synced", 2, 0, 3, true } })
    {
        SynthSettings s = resolvedSettings();
        s.vco1LfoOn = true;
        s.vco1LfoRoute = c.route;
        s.lfo1On = s.lfo2On = true;
        s.lfo1Target = 1;
        s.lfo1Depth = 10.0f;
        s.lfo1Speed = 17.0f;
        s.lfo1Wave = c.wave1;
        s.lfo2Target = 0;
        s.lfo2Depth = 7.0f;
        s.lfo2Speed = 3.0f;
        s.lfo2Wave = c.wave2;
        s.lfo2Sync = c.sync2;
        s.lfo2SyncRate = 16;

        auto bySample = makeSection(), byBlock = makeSection();
        // The lengths lie on both sides of the 32-sample refresh and add up to 621, which is 13
        // more than a multiple of 32. Each round through the list therefore starts at another
        // place in the refresh cycle.
        const int sizes[] = { 1, 2, 3, 7, 16, 17, 31, 33, 255, 256 };
        std::vector<float> pitch (256, 1.0f), semitones (256, 0.0f), left (256), right (256);
        int changes = 0;
        for (int b = 0; b < 60; ++b)
        {
            const int n = sizes[b % (int) std::size (sizes)];
            // Both renders must get the same position. It stays fixed within a block, because
            // renderBlock takes one value for all its samples, and so each renderSample call is
            // given that value too.
            const double ppq = 0.25 * b;
            for (int i = 0; i < n; ++i)
                bySample->renderSample (s, 1.0f, 0.0f, &left[0], &right[0], 120.0, ppq, true);
            const float before = byBlock->filterRouteDisplay + byBlock->pitchRouteDisplay;
            byBlock->renderBlock (s, pitch.data(), semitones.data(), nullptr, left.data(), right.data(), n, 120.0, ppq,
                                  true);
            // Counts the blocks in which the display moved, so that two displays standing still
            // can't pass as equal.
            changes += byBlock->filterRouteDisplay + byBlock->pitchRouteDisplay != before ? 1 : 0;
            ASSERT_EQ (byBlock->filterRouteDisplay, bySample->filterRouteDisplay) << c.name << ", block " << b;
            ASSERT_EQ (byBlock->pitchRouteDisplay, bySample->pitchRouteDisplay) << c.name << ", block " << b;
            ASSERT_EQ (byBlock->lfo1.output, bySample->lfo1.output) << c.name << ", block " << b;
            ASSERT_EQ (byBlock->lfo2.output, bySample->lfo2.output) << c.name << ", block " << b;
            // The counter has to agree as well, or the next refresh would fall on different
            // samples in the two sections.
            ASSERT_EQ (byBlock->renderCounter, bySample->renderCounter) << c.name << ", block " << b;
        }
        EXPECT_GT (changes, 3) << c.name;
    }
}

namespace
{
// Root mean square of left minus right over the samples from `from` up to but not including `to`.
// The range must not be empty, as its length is the divisor.
double stereoDifference (const Stereo& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += std::pow ((double) x.left[i] - x.right[i], 2.0);
    return std::sqrt (sum / (double) (to - from));
}
} // namespace

// A bass note sits in the centre, so whatever differs between left and right
// is the chorus.
TEST (SynthSection, ChorusWidensTheSectionInEveryMode)
{
    struct Case
    {
        int mode;
        bool on;
    };
    // Modes outside 0 to 3 are covered too: 5 has to act as a chorus that is on, and -1 as one
    // that is off.
    for (const auto& c : { Case { 0, false }, Case { 1, true }, Case { 2, true }, Case { 3, true },
                           Case { 5, true }, Case { -1, false } })
    {
        auto section = makeSection();
        SynthSettings s = sineSection();
        s.chorusMode = c.mode;
        section->noteOn (48, 0.8f, s, 1);
        const auto out = render (*section, s, 16384);
        const double level = rms (mid (out), 8192, 16384);
        const double difference = stereoDifference (out, 8192, 16384);
        ASSERT_GT (level, 0.01) << c.mode;
        if (c.on)
            EXPECT_GT (difference, 0.05 * level) << "mode " << c.mode;
        else
            EXPECT_EQ (difference, 0.0) << "mode " << c.mode;
    }
}

// The fade after switching off must be audible in its first 441 samples, 10 ms, and over by 4851
// samples, 110 ms: those 441 plus the 4410 skipped in the second render. After that left and right
// must match exactly.
TEST (SynthSection, ChorusSwitchedOffBypassesAfterItsFade)
{
    auto section = makeSection();
    SynthSettings s = sineSection();
    s.chorusMode = 1;
    section->noteOn (48, 0.8f, s, 1);
    const auto on = render (*section, s, 8192);
    EXPECT_GT (stereoDifference (on, 4096, 8192), 0.0);

    s.chorusMode = 0;
    const auto fading = render (*section, s, 441);
    EXPECT_GT (stereoDifference (fading, 0, 441), 0.0); // it glides out, no jump
    const auto off = render (*section, s, 8820);
    EXPECT_EQ (stereoDifference (off, 4410, 8820), 0.0);
}

TEST (SynthSection, ChorusStopsWithTheLastVoice)
{
    auto section = makeSection();
    SynthSettings s = resolvedSettings();
    s.chorusMode = 3;
    // All three releases are set because VCO2 and VCO3 hold their own values once the settings are
    // resolved; changing the main one alone could leave them sounding longer.
    s.egRelease = s.vco2EgRelease = s.vco3EgRelease = 0.01f;
    section->noteOn (60, 0.8f, s, 1);
    render (*section, s, 4096);
    section->noteOff (60, s, 1);
    // One sample at a time, so the loop ends right after the last voice stops and the following
    // render starts with none. The bound of 44100 samples, one second, keeps a voice that won't
    // stop from hanging the test.
    for (int i = 0; i < 44100 && section->hasActiveVoice(); ++i)
        render (*section, s, 1);
    ASSERT_FALSE (section->hasActiveVoice());

    // No tail: silence at once, and the lines keep what they held.
    const int writeIndex = section->chorus.writeIndex;
    const auto lineBefore = section->chorus.lineL;
    const auto out = render (*section, s, 4096);
    EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_TRUE (std::all_of (out.right.begin(), out.right.end(), [] (float x) { return x == 0.0f; }));
    // An unmoved write index and an unchanged line show that the chorus wasn't run at all, which
    // silent output by itself wouldn't prove.
    EXPECT_EQ (section->chorus.writeIndex, writeIndex);
    EXPECT_EQ (section->chorus.lineL, lineBefore);

    // An all-notes-off reset empties them.
    section->reset();
    EXPECT_TRUE (std::all_of (section->chorus.lineL.begin(), section->chorus.lineL.end(),
                              [] (float x) { return x == 0.0f; }));
    EXPECT_EQ (section->chorus.wet, 0.0f);
}

TEST (SynthSection, ChordIsFiniteAndAllocationFree)
{
    struct Case
    {
        const char* name;
        int unisonMode;
        int keyEngine;
    };
    for (const auto& c : { Case { "poly", 0, 0 }, Case { "POLY 4", 2, 0 }, Case { "MONO 8", 4, 0 },
                           Case { "grand piano", 0, KeyModel::grandPiano } })
    {
        SCOPED_TRACE (c.name);
        auto section = makeSection();
        SynthSettings s = resolvedSettings();
        s.unisonMode = c.unisonMode;
        s.keyEngine = c.keyEngine;
        s.vcfResonance = 9.0f;
        s.lfo1On = s.lfo2On = true;
        s.lfo2Target = 1;
        s.lfo1Depth = s.lfo2Depth = 6.0f;
        s.lfo1Wave = 3; // sample and hold draws from the generator
        s.soloRelease = true;
        s.chorusMode = 3;

        std::vector<float> left (2048), right (2048);
        // Created after the section and the buffers, whose allocations are meant to happen. What
        // it counts is the playing: note starts and ends, voice updates, rendering and the final
        // reset.
        tyvtest::AllocationCounter counter;
        double sum = 0.0;
        for (int round = 0; round < 3; ++round)
        {
            // Twenty keys, 36 to 93, are struck at once, and the unison modes ask for several
            // voices per key, so the section has to cope with more notes than it can hold.
            for (int i = 0; i < 20; ++i)
                section->noteOn (36 + 3 * i, 0.3f + 0.03f * (float) i, s, 1 + i % 3);
            for (int block = 0; block < 4; ++block)
            {
                section->updateVoices (s);
                for (size_t i = 0; i < left.size(); ++i)
                    section->renderSample (s, 1.003f, 0.5f, &left[i], &right[i], 128.0, 4.0 + i / 1000.0, true);
                // A single sum is enough to find a bad sample: once a NaN or an infinity is added,
                // the total can't become finite again.
                for (size_t i = 0; i < left.size(); ++i)
                    sum += std::abs (left[i]) + std::abs (right[i]);
            }
            for (int i = 0; i < 20; ++i)
                section->noteOff (36 + 3 * i, s, -1);
            section->updateVoices (s);
            for (size_t i = 0; i < left.size(); ++i)
                section->renderSample (s, 1.0f, 0.0f, &left[i], &right[i], 128.0, 4.0, true);
        }
        section->reset();
        EXPECT_EQ (counter.count(), 0u);
        EXPECT_TRUE (std::isfinite (sum));
        EXPECT_GT (sum, 1.0);
    }
}

TEST (SynthSection, BrokenSettingsStillGiveFiniteOutput)
{
    auto section = makeSection();
    SynthSettings s = resolvedSettings();
    section->noteOn (60, 0.8f, s, 1);
    render (*section, s, 256);

    // One section goes through every broken value in turn with its note held, so damage left in
    // its state by one value would show in the renders after it.
    for (float volume : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        s.volume = volume;
        const auto out = render (*section, s, 256);
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
    }

    // Nor do broken pitch inputs; the notes sound again once they are sane.
    s.volume = 8.0f;
    for (float factor : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f })
    {
        const auto out = render (*section, s, 256, factor, std::numeric_limits<float>::quiet_NaN());
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
    }
    // Finite output could also be plain silence. The held note must be audible again, which shows
    // that the broken inputs didn't stay in the voices.
    const auto out = render (*section, s, 4096);
    EXPECT_GT (rms (out.left, 2048, 4096), 0.001);
}

// The section runs the filters of all its voices side by side; that must give
// bit for bit the sum of the voices rendered one by one, whatever the filter
// modes, oversampling, resonance, filter FM and voice paths.
TEST (SynthSection, VoicesRenderedTogetherEqualTheVoicesRenderedAlone)
{
    struct Case
    {
        const char* what;
        void (*setUp) (SynthSettings&);
    };

    const Case cases[] = {
        { "default patch", [] (SynthSettings&) {} },
        { "three filters at 4x with FM and resonance",
          [] (SynthSettings& s) {
              s.voiceOversampling = 2;
              s.vco3On = true;
              s.vco3Wave = 4;
              s.vcfResonance = 6.0f;
              s.filterFm = 3.0f;
              s.vco2VcfMode = 1;
              s.vco2VcfResonance = 8.0f;
              s.vco3VcfMode = 3;
              s.vco3HpfCutoff = 150.0f;
              s.subLevel = 4.0f;
          } },
        { "notch at 1x, warm and in unison",
          [] (SynthSettings& s) {
              s.voiceOversampling = 0;
              s.vcfMode = 4;
              s.vcfResonance = 4.0f;
              s.vcfThermal = 8.0f;
              s.unisonMode = 2;
          } },
        { "18 dB with strike, bark and crossover",
          [] (SynthSettings& s) {
              s.vcfMode = 5;
              s.vcfResonance = 9.0f;
              s.hammerStrike = 6.0f;
              s.tineBark = 6.0f;
              s.vcaCrossover = 8.0f;
              s.driveMode = 0;
          } },
    };

    for (const auto& c : cases)
    {
        SynthSettings s = resolvedSettings();
        c.setUp (s);
        // Resolved again because setUp has just changed settings. It must come before the copy for
        // the piano note and before the notes, so that both sections start from the final values.
        s.resolveInheritedVoiceSettings();
        // The sum built by hand below has no chorus stage, so the section's own must be off for
        // the two to be equal.
        s.chorusMode = 0;

        auto together = makeSection();
        auto alone = makeSection();
        SynthSettings piano = s;
        piano.keyEngine = KeyModel::tine;

        // Key-engine voices among analog ones, notes that end and a chord
        // larger than the section.
        for (auto* section : { together.get(), alone.get() })
        {
            section->noteOn (40, 0.9f, piano, 1);
            for (int k = 0; k < 10; ++k)
                section->noteOn (45 + 3 * k, 0.5f + 0.04f * (float) k, s, 1);
        }

        // Written with the section's own steps and constants, since the results are compared bit
        // for bit and a differently rounded gain would fail.
        const float volume = s.volume / 10.0f * 0.35f;
        for (int i = 0; i < 6000; ++i)
        {
            // Eleven notes are already playing. One is released and eight more are struck, 70 to
            // 77, of which 72 is already held. Because 2000 isn't a multiple of 512, the new notes
            // run 48 samples before the next updateVoices at 2048.
            if (i == 2000)
                for (auto* section : { together.get(), alone.get() })
                {
                    section->noteOff (48, s, 1);
                    for (int k = 0; k < 8; ++k)
                        section->noteOn (70 + k, 0.7f, s, 1);
                }
            if (i % 512 == 0)
            {
                together->updateVoices (s);
                alone->updateVoices (s);
            }

            float l, r;
            together->renderSample (s, 1.0f, 0.0f, &l, &r, 120.0, 0.0, false);

            float left = 0.0f, right = 0.0f, side = 0.0f;
            // Order matters here: float addition depends on it, so the voices are added in array
            // order, with each product taken in the same order and the side kept in a sum of its
            // own. Regrouping the terms can change the last bit and fail the test.
            for (SynthVoice& v : alone->voices)
            {
                if (! v.isActive())
                    continue;
                const float y = v.renderSample (s, 1.0f, 0.0f);
                left += y * v.unisonGain * v.gainL;
                right += y * v.unisonGain * v.gainR;
                side += v.sideOut * v.unisonGain * 0.7071f;
            }

            ASSERT_EQ (l, (left + side) * volume) << c.what << " sample " << i;
            ASSERT_EQ (r, (right - side) * volume) << c.what << " sample " << i;
        }
    }
}

namespace
{
// The engine's smoothing of a knob: a 20 ms one-pole, one step per sample.
OnePoleSmoother knobRamp (float from, float to)
{
    OnePoleSmoother ramp;
    ramp.current = from;
    ramp.target = to;
    // The coefficient is 1 - exp(-1 / 882), about 0.00113 per sample. After 882 steps some 63 % of
    // the way is done: from 2 to 8 the ramp then stands near 5.8.
    ramp.coefficient = (float) (1.0 - std::exp (-1.0 / (0.02 * rate)));
    return ramp;
}

// The largest move between two consecutive values, in octaves.
double largestOctaveStep (const std::vector<float>& values)
{
    double largest = 0.0;
    // The ratio is measured in octaves so that moves at low and high cutoffs count alike, and abs
    // treats falling like rising. Values must be positive; fewer than two give 0.
    for (size_t i = 1; i < values.size(); ++i)
        largest = std::max (largest, std::abs (std::log2 ((double) values[i] / values[i - 1])));
    return largest;
}
} // namespace

// A knob jump that the engine smooths per sample reaches the filters as a
// ramp, not as one step per 512-sample block.
TEST (SynthSection, SmoothedCutoffsAndDriveReachTheVoiceWithoutSteps)
{
    struct Case
    {
        const char* name;
        float SynthSettings::*knob;
        float from, to;
        int filter; // 0..2, or -1 for the drive gain
    };
    const Case cases[] = {
        { "cutoff", &SynthSettings::vcfCutoff, 2.0f, 8.0f, 0 },
        { "fine cutoff", &SynthSettings::cutoffFine, -2.0f, 2.0f, 0 },
        { "VCO2 cutoff", &SynthSettings::vco2VcfCutoff, 2.0f, 8.0f, 1 },
        { "VCO3 cutoff", &SynthSettings::vco3VcfCutoff, 8.0f, 2.0f, 2 },
        { "drive", &SynthSettings::vcfDrive, 0.0f, 10.0f, -1 },
    };
    // The ramp's fastest move over 16 samples, with a little room.
    const double coefficient = 1.0 - std::exp (-1.0 / (0.02 * rate));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto section = makeSection();
        SynthSettings s = resolvedSettings();
        // Drift and age are turned off so that the knob is what moves the cutoffs, not the voice's
        // own variation.
        s.analogDrift = 0.0f;
        s.circuitAge = 0;
        s.vco3On = true;
        s.vco2VcfCutoff = 4.0f; // own filters on every path
        s.vco3VcfCutoff = 6.0f;
        s.*(c.knob) = c.from;
        section->noteOn (48, 0.8f, s, 1);
        // Lets the note settle at the old knob value first, so its start doesn't count as a step.
        render (*section, s, 2048);

        OnePoleSmoother ramp = knobRamp (c.from, c.to);
        std::vector<float> seen;
        for (int i = 0; i < 16384; ++i)
        {
            if (i % 512 == 0)
                section->updateVoices (s);
            // Written before each sample, as a smoothed setting would arrive, while updateVoices
            // still runs once per 512 samples. A voice that followed the knob only there would
            // show large steps.
            s.*(c.knob) = ramp.step();
            float l, r;
            section->renderSample (s, 1.0f, 0.0f, &l, &r, 120.0, 0.0, false);
            const SynthVoice& v = section->voices[0];
            seen.push_back (c.filter < 0 ? v.driveGain : (c.filter == 0 ? v.filter1 : (c.filter == 1 ? v.filter2 : v.filter3)).lastCutoff);
        }

        // Octaves per knob unit: 1 for a cutoff; the drive gain is linear in the knob.
        const double perUnit = c.filter < 0 ? std::log2 (1.0 + 0.185 / 0.65) : 0.9966;
        // For the cutoff from 2 to 8 this allows about 0.12 octaves. Following once per block
        // would jump by up to 44 % of the way, some 2.6 octaves. For the drive, the first knob
        // unit takes the gain from 0.65 to 0.835, which is 0.36 octaves.
        const double allowed = std::abs (c.to - c.from) * coefficient * 16.0 * perUnit * 1.1;
        EXPECT_LT (largestOctaveStep (seen), allowed);
        // A value that ignored the knob would pass the step limit, so it must also have moved.
        EXPECT_NE (seen.front(), seen.back());
    }
}
