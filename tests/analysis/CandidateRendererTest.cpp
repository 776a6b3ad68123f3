/*
 * Checks that renderCandidate turns an analysis result into the samples the synth, brass and
 * strings voices play, and that renderCandidates gives the same samples for many candidates at
 * once. The helpers build candidates; the tests then vary a few knobs and either compare whole
 * renders sample for sample or measure their level, pitch and spectrum. A reference that steps the
 * voices one sample at a time anchors the single render, which in turn is the reference for groups
 * and for renders that reuse kept section tracks. The last test compares the envelope settings
 * with those the live processor derives from the same knobs.
 */
#include "analysis/CandidateRenderer.h"
#include "analysis/SectionTracks.h"

#include "analysis/SampleFixtures.h"
#include "support/ProcessorFixture.h"
#include "support/SignalMeasure.h"

#include "dsp/brass/BrassVoice.h"
#include "dsp/strings/StringsSection.h"
#include "dsp/synth/SynthVoice.h"
#include "dsp/synth/SynthVoiceLanes.h"

#include <algorithm>
#include <memory>

using TyvDSP::renderCandidate;
using TyvDSP::SampleAnalysisResult;

namespace
{
constexpr double k44 = 44100.0;

// A4 on the sawtooth with the filter open and a quick release.
SampleAnalysisResult plainCandidate()
{
    // Fields not set here keep their defaults, which leave brass, strings and delay out; a test
    // that needs one of them switches it on itself.
    SampleAnalysisResult c;
    c.midiNote = 69;
    c.vco1Wave = 0;
    c.vcfCutoff = 8.0f;
    c.egAttack = 0.5f;
    c.egSustain = 8.0f;
    c.egRelease = 0.5f;
    return c;
}

// Centre of gravity of the spectrum of x[from .. from + 8192), in Hz.
double centroidHz (const std::vector<float>& x, size_t from, double rate)
{
    // x has to hold at least from + 8192 samples. The callers start at 16000 in renders of 30000,
    // so the part ends at 24192, well inside.
    const std::vector<float> part (x.begin() + (long) from, x.begin() + (long) from + 8192);
    const auto mag = tyvtest::magnitudeSpectrum (part, 8192, tyvtest::Window::hann);
    double weighted = 0.0, sum = 0.0;
    // Bin 0 is the constant offset and not a tone, so it stays out of both sums.
    for (size_t k = 1; k < mag.size(); ++k)
    {
        weighted += (double) k * mag[k];
        sum += mag[k];
    }
    // Turns the mean bin into Hz. One bin is rate / 8192 wide, about 5.4 Hz at 44.1 kHz, so a mean
    // bin of 100 lies near 538 Hz. The part must not be silent, or both sums are zero.
    return weighted / sum * rate / 8192.0;
}
} // namespace

TEST (CandidateRenderer, PlaysTheNoteNormalisedToItsPeak)
{
    // The render runs 14100 samples past the release, so the check for finite values covers the
    // dying tail as well as the held note.
    const auto x = renderCandidate (plainCandidate(), 44100, 30000, k44);
    ASSERT_EQ (x.size(), 44100u);
    EXPECT_TRUE (tyvtest::allFinite (x));
    EXPECT_NEAR (tyvtest::peakAbs (x), 0.95f, 1.0e-5f);
    // A release point of -1 matches no sample index: the note is held to the end, and the pitch is
    // measured without a release in the way.
    const auto held = renderCandidate (plainCandidate(), 70000, -1, k44);
    EXPECT_NEAR (tyvtest::measureFundamentalHz (held, 0, k44), 440.0, 1.0) << "the synth voice alone plays A4 at 8'";
}

TEST (CandidateRenderer, SameCandidateSameSamples)
{
    auto c = plainCandidate();
    // With all three voices and the delay in play, exact equality shows that no random start phase
    // and no state left from the first render reaches the second.
    c.brassOn = c.stringsOn = true;
    c.delayMix = 3.0f;
    EXPECT_EQ (renderCandidate (c, 20000, 12000, k44), renderCandidate (c, 20000, 12000, k44));
}

TEST (CandidateRenderer, ReleasesAtTheGivenSample)
{
    const auto c = plainCandidate();
    const int release = 15000;
    const auto released = renderCandidate (c, 40000, release, k44);
    // Each render is scaled to its own peak. The two can be compared only because that peak falls
    // before the release, in the part they share.
    const auto held = renderCandidate (c, 40000, -1, k44);

    // Up to the release point both renders are the same note.
    EXPECT_NEAR (tyvtest::rms (released, 10000, 14000), tyvtest::rms (held, 10000, 14000), 1.0e-3);
    // A release knob of 0.5 dies within a fraction of a second.
    EXPECT_LT (tyvtest::rms (released, 30000, 40000), 0.01 * tyvtest::rms (released, 10000, 14000));
    // The held note must still sound in the same window, which shows that the silence above comes
    // from the release and not from the envelope's decay.
    EXPECT_GT (tyvtest::rms (held, 30000, 40000), 0.5 * tyvtest::rms (held, 10000, 14000));
}

TEST (CandidateRenderer, OutOfRangeValuesPlayAsTheirLimits)
{
    struct Case
    {
        const char* what;
        // Both changes are plain function pointers, so the lambdas in the table must not capture
        // anything.
        void (*odd) (SampleAnalysisResult&);
        void (*limit) (SampleAnalysisResult&);
    };
    // Rows about pulse width, brass volume or sub wave also select the pulse, the brass or a sub
    // level, and do so on both sides. Without that the value under test would not be heard, and
    // the two renders would agree whatever limit applied.
    const Case cases[] = {
        { "filter mode 7 plays as 3", [] (SampleAnalysisResult& c) { c.vcfMode = 7; },
          [] (SampleAnalysisResult& c) { c.vcfMode = 3; } },
        { "high-pass 5 Hz plays as 15 Hz", [] (SampleAnalysisResult& c) { c.hpfCutoff = 5.0f; },
          [] (SampleAnalysisResult& c) { c.hpfCutoff = 15.0f; } },
        { "pulse width 0 plays as 0.5", [] (SampleAnalysisResult& c) { c.vco1Wave = 1; c.vco1PulseWidth = 0.0f; },
          [] (SampleAnalysisResult& c) { c.vco1Wave = 1; c.vco1PulseWidth = 0.5f; } },
        { "brass volume 12 plays as 10", [] (SampleAnalysisResult& c) { c.brassOn = true; c.brassVolume = 12.0f; },
          [] (SampleAnalysisResult& c) { c.brassOn = true; c.brassVolume = 10.0f; } },
        { "sub wave -1 plays as the square", [] (SampleAnalysisResult& c) { c.subLevel = 5.0f; c.subWave = -1; },
          [] (SampleAnalysisResult& c) { c.subLevel = 5.0f; c.subWave = 0; } },
    };
    for (const auto& row : cases)
    {
        auto odd = plainCandidate(), limit = plainCandidate();
        row.odd (odd);
        row.limit (limit);
        // Exact equality means the limit is applied before the value reaches any sound: a value
        // merely close to its limit would already change some samples.
        EXPECT_EQ (renderCandidate (odd, 8000, 6000, k44), renderCandidate (limit, 8000, 6000, k44)) << row.what;
    }
}

TEST (CandidateRenderer, DelayRepeatsTheNoteAfterItsTime)
{
    auto c = plainCandidate();
    // The note has to be silent well before its echo starts at 15435, or the two could not be told
    // apart. A release of 0 after sample 4000 sees to that.
    c.egRelease = 0.0f;
    const int note = 4000;
    const int n = 30000;

    const auto dry = renderCandidate (c, n, note, k44);
    c.delayMix = 5.0f;
    c.delayTime = 0.35f; // 15435 samples
    c.delayFeedback = 3.0f;
    const auto wet = renderCandidate (c, n, note, k44);

    // The echo of a 4000 sample note spans 15435 to 19435. The window from 15935 to 18935 keeps
    // 500 samples clear of both ends, and the dry render has to be empty there.
    EXPECT_LT (tyvtest::rms (dry, 15435 + 500, 15435 + 3500), 1.0e-4) << "the dry note is over";
    EXPECT_GT (tyvtest::rms (wet, 15435 + 500, 15435 + 3500), 0.1) << "its echo arrives";
    // The window lies between the end of the note at 4000 and the first echo at 15435, so a delay
    // that came too early would show here.
    EXPECT_LT (tyvtest::rms (wet, 8000, 15000), 1.0e-3) << "and not before";

    // The delay runs only for a mix above 0.05, so this value is the last one without it. Time and
    // feedback are still set, yet the render has to equal the dry one exactly.
    c.delayMix = 0.05f;
    EXPECT_EQ (renderCandidate (c, n, note, k44), dry) << "a mix of 0.05 adds no delay";
}

TEST (CandidateRenderer, BrassVoiceFollowsItsFilterAndFootage)
{
    auto c = plainCandidate();
    c.vcfCutoff = 1.5f; // a dark synth, so the brass shows
    c.brassOn = true;
    // With the 8' rank off the brass sounds at 220 Hz only as its lowest partial, where a 440 Hz
    // synth has none, so the two can be told apart by frequency.
    c.brassScale16 = true;
    c.brassScale8 = false;
    // No envelope on the brass filter: the cutoff knob alone then decides how bright the brass is.
    c.brassEgIntensity = 0.0f;
    c.brassVolume = 10.0f;

    c.brassCutoff = 2.0f;
    const auto dark = renderCandidate (c, 30000, -1, k44);
    c.brassCutoff = 9.0f;
    const auto bright = renderCandidate (c, 30000, -1, k44);
    // Both centroids are taken from sample 16000 of held notes, after the attacks, so the
    // difference in brightness comes from the cutoff.
    EXPECT_GT (centroidHz (bright, 16000, k44), 1.5 * centroidHz (dark, 16000, k44))
        << "the brass cutoff reaches the voice, as the section sets it";

    // The same candidate without brass gives the level at 220 Hz that the synth alone leaves
    // there. It is scaled to its own peak, so the factor of 3 compares shares of the peak and not
    // absolute levels.
    c.brassOn = false;
    const auto synthAlone = renderCandidate (c, 30000, -1, k44);
    EXPECT_GT (tyvtest::toneAmplitude (bright, 16000, 30000, 220.0, k44),
               3.0 * tyvtest::toneAmplitude (synthAlone, 16000, 30000, 220.0, k44))
        << "the 16' brass sounds an octave below";
}

TEST (CandidateRenderer, StringsAddTheirFootages)
{
    auto c = plainCandidate();
    // The second partial of the 440 Hz sawtooth also lies at 880 Hz. A dark filter keeps it low,
    // so that the strings stand out there by the required factor of 3.
    c.vcfCutoff = 1.5f;
    const auto synthAlone = renderCandidate (c, 30000, -1, k44);
    c.stringsOn = true;
    c.stringsScale16 = c.stringsScale8 = false;
    c.stringsScale4 = true;
    // An immediate attack lets the strings reach their level before the measured window starts at
    // sample 16000.
    c.stringsAttack = 0.0f;
    c.stringsVolume = 10.0f;
    const auto withStrings = renderCandidate (c, 30000, -1, k44);
    EXPECT_GT (tyvtest::toneAmplitude (withStrings, 16000, 30000, 880.0, k44),
               3.0 * tyvtest::toneAmplitude (synthAlone, 16000, 30000, 880.0, k44))
        << "the 4' strings sound an octave above";
}

//==============================================================================
// Candidates rendered together: each one exactly as alone.

namespace
{
// Candidates that differ in everything a render looks at: filter modes,
// oscillator shapes and sub-oscillators, brass and strings, a delay, notes
// that fall silent early, envelope and key tracking of the cutoff, the
// output stage's high-pass, strike and bark.
std::vector<SampleAnalysisResult> assortedCandidates()
{
    std::vector<SampleAnalysisResult> all;
    for (int i = 0; i < 20; ++i)
    {
        // The divisors differ from setting to setting so that features fall together in varied
        // ways: candidate 7, for instance, has both brass and strings. Notes run from 45 to 102
        // and cutoffs from 2.0 to 8.65.
        auto c = plainCandidate();
        c.midiNote = 45 + 3 * i;
        // 5 and 48 share no factor, so the twenty candidates get twenty different shapes: 0, 5, 10
        // and on to 45, then 2, 7 and so forth.
        c.vco1Wave = (i * 5) % 48;
        c.vcfMode = i % 4;
        c.vcfCutoff = 2.0f + 0.35f * (float) i;
        c.vcfResonance = (float) (i % 5) * 1.8f;
        c.vcfDrive = i % 3 == 0 ? 3.8f : 0.0f;
        c.subLevel = i % 2 == 0 ? 4.5f : 0.0f;
        c.subWave = i % 3;
        c.vco2On = i % 4 == 1;
        c.vco2Detune = 0.8f;
        c.brassOn = i % 3 == 1;
        c.brassScale16 = i % 2 == 0;
        c.brassVolume = 7.5f;
        c.brassCutoff = 4.0f;
        c.stringsOn = i % 3 == 2 || i % 7 == 0;
        c.stringsVolume = 7.5f;
        c.stringsEnsemble = true;
        // Candidates 3, 8, 13 and 18 get the delay; the comparison with the bare voices has to
        // leave these out.
        c.delayMix = i % 5 == 3 ? 4.0f : 0.0f;
        c.delayTime = 0.05f;
        c.delayFeedback = 3.0f;
        if (i % 6 == 5) // a plucked note that ends long before the render does
        {
            c.egSustain = 0.0f;
            c.egDecay = 1.0f;
            c.egRelease = 0.0f;
        }
        all.push_back (c);
    }

    // Oscillators whose saturators run (pulse, PWM, triangle, the square and
    // 25 % sub) beside ones whose do not (saw, sine, wavetable), one to
    // three at a time; low notes whose flat tops barely move a saturator
    // and high ones that move it in every sample.
    struct Shaped
    {
        int note, wave1;
        bool vco2;
        int wave2;
        float sub;
        int subWave, subOctave;
    };
    const Shaped shaped[] = {
        { 24, 1, true, 4, 6.0f, 0, 1 },  { 28, 2, true, 1, 8.0f, 2, 0 }, { 84, 4, true, 2, 3.0f, 0, 0 },
        { 96, 1, false, 0, 0.0f, 0, 0 }, { 60, 4, true, 4, 5.0f, 1, 0 }, { 52, 0, true, 1, 0.0f, 0, 0 },
        { 40, 17, true, 2, 7.0f, 2, 1 }, { 33, 5, false, 0, 9.0f, 0, 1 },
    };
    for (const Shaped& row : shaped)
    {
        auto c = plainCandidate();
        c.midiNote = row.note;
        c.vco1Wave = row.wave1;
        c.vco1PulseWidth = 3.0f;
        c.vco2On = row.vco2;
        c.vco2Wave = row.wave2;
        c.vco2Detune = -0.6f;
        c.subLevel = row.sub;
        c.subWave = row.subWave;
        c.subOctave = row.subOctave;
        c.vcfCutoff = 6.0f;
        // The notes 24, 28, 33 and 40 go through a driven filter, the higher ones through a plain
        // one.
        c.vcfDrive = row.note < 50 ? 6.0f : 0.0f;
        all.push_back (c);
    }

    // What the control reads besides: the cutoff's envelope and key
    // tracking, the high-pass, the strike and bark of the output stage, and
    // envelopes quick enough to change stage (and end) between two filter
    // refreshes.
    struct Shaping
    {
        float egIntensity;
        int keyTrack;
        float highPass, strike, bark;
        float attack, decay, sustain, release;
    };
    const Shaping shaping[] = {
        { 3.5f, 2, 15.0f, 0.0f, 0.0f, 1.0f, 4.0f, 7.0f, 3.0f },
        { -2.5f, 0, 240.0f, 0.0f, 0.0f, 0.0f, 0.6f, 3.0f, 0.3f },
        { 1.5f, 1, 60.0f, 6.0f, 7.0f, 0.2f, 1.2f, 5.0f, 0.1f },
        { 4.5f, 2, 15.0f, 3.0f, 0.0f, 0.0f, 0.2f, 0.0f, 0.0f },
    };
    for (const Shaping& row : shaping)
    {
        auto c = plainCandidate();
        // The list already holds 28 candidates here, so the four rows get the notes 58 to 61 and
        // the waves 3, 4, 0 and 1. Candidates added above shift both.
        c.midiNote = 50 + (int) all.size() % 20;
        c.vco1Wave = (int) all.size() % 5;
        c.vcfResonance = 4.0f;
        c.vcfEgIntensity = row.egIntensity;
        c.vcfKeyTrack = row.keyTrack;
        c.hpfCutoff = row.highPass;
        c.hammerStrike = row.strike;
        c.tineBark = row.bark;
        c.egAttack = row.attack;
        c.egDecay = row.decay;
        c.egSustain = row.sustain;
        c.egRelease = row.release;
        all.push_back (c);
    }
    return all;
}

// The three voices played one sample at a time, with nothing shared: what a
// candidate sounds like without effects.
std::vector<float> voicesOneByOne (const SampleAnalysisResult& c, int n, int releaseAt, double rate)
{
    const auto synthSettings = TyvDSP::candidateSynthSettings (c);
    const auto brassSettings = TyvDSP::candidateBrassSettings (c);
    const auto stringsSettings = TyvDSP::candidateStringsSettings (c);
    auto synth = std::make_unique<SynthVoice>();
    auto brass = std::make_unique<BrassVoice>();
    auto strings = std::make_unique<StringsVoice>();
    synth->prepare (rate);
    // Notes have to start with the values the renderer starts them with. The results are compared
    // exactly, so a different velocity or gain here would fail the test even with the renderer
    // unchanged.
    synth->startNote (c.midiNote, 0.85f, synthSettings, 1, 0.0f, 0.7071f, 0.7071f, 1.0f, 1);
    brass->prepare (rate);
    brass->startNote (c.midiNote, 0.85f, brassSettings, true, 1, 1);
    brass->updateParameters (brassSettings);
    strings->prepare (rate, 0);
    strings->startNote (c.midiNote, 0.85f, stringsSettings, 1);

    // Flushes denormals during the loop, since decaying tails worked out with them could differ in
    // their last bits.
    const juce::ScopedNoDenormals noDenormals;
    std::vector<float> x ((size_t) n, 0.0f);
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // The release comes before sample i is made, so that sample is the first of the release.
        // With releaseAt at -1 the branch is never taken.
        if (i == releaseAt)
        {
            synth->stopNote (true);
            brass->release();
            strings->release();
        }
        // All three voices advance in every sample, also when brass or strings are off; the
        // switches decide only what is mixed in. Volume knobs run to 10, so 7.5 adds a voice at
        // 0.75.
        float y = synth->renderSample (synthSettings, 1.0f, 0.0f);
        const float b = brass->renderSample (brassSettings, 1.0f, 0.0f);
        const float s = strings->renderSample (stringsSettings, 1.0f, 0.0f, 0.0);
        if (c.brassOn)
            y += b * (brassSettings.volume / 10.0f);
        if (c.stringsOn)
            y += s * (stringsSettings.volume / 10.0f);
        x[(size_t) i] = y;
        peak = std::max (peak, std::abs (y));
    }
    // A render that stays below 0.0001 is left as it is: scaling it would divide by almost nothing
    // and blow up a residue. A peak of 0.5 gives a gain of 1.9.
    if (peak > 0.0001f)
        for (auto& y : x)
            y *= 0.95f / peak;
    return x;
}
} // namespace

// On the baseline build of the filters and on the widest this processor has.
TEST (CandidateRenderer, AloneItPlaysExactlyWhatItsVoicesPlay)
{
    using lanes::Kernels;
    for (const Kernels kernels : { Kernels::baseline, Kernels::avx512 })
    {
        // The limit outlives this call and holds for the renders that follow, the reference voices
        // included, so both sides of the comparison use the same kernels.
        lanes::limitKernels (kernels);
        for (const auto& c : assortedCandidates())
        {
            // voicesOneByOne has no delay line, so only candidates whose delay stays off can match
            // it.
            if (c.delayMix > 0.05f)
                continue;
            // The render goes on for 5000 samples after the release, so envelopes that end and
            // voices that fall silent are compared too.
            const int n = 12000, release = 7000;
            EXPECT_EQ (renderCandidate (c, n, release, k44), voicesOneByOne (c, n, release, k44))
                << "note " << c.midiNote << ", waves " << c.vco1Wave << "/" << (c.vco2On ? c.vco2Wave : -1)
                << ", sub " << c.subLevel << ", filter mode " << c.vcfMode << ", brass " << c.brassOn
                << ", strings " << c.stringsOn << ", wide kernels " << lanes::wideKernelsInUse();
        }
    }
    // Lifts the limit again for the tests that run after this one. The checks above are EXPECTs,
    // which do not leave the function on a failure, so this line is still reached.
    lanes::limitKernels (Kernels::avx512);
}

TEST (CandidateRenderer, TogetherEachPlaysExactlyAsAlone)
{
    const auto candidates = assortedCandidates();
    // The list holds 32 candidates. If the group limit grew to that size or beyond, the call below
    // would no longer have to split them, and this test would need more.
    ASSERT_GT ((int) candidates.size(), TyvDSP::maxCandidatesTogether) << "more than one group at a time";
    for (const double rate : { 44100.0, 96000.0 })
    {
        // The same times at both rates: 13230 samples released at 8820 for 44.1 kHz, and 28800
        // released at 19200 for 96 kHz.
        const int n = (int) (0.3 * rate), release = (int) (0.2 * rate);
        // Arrays that held something else before are reused as they come.
        std::vector<std::vector<float>> renders (candidates.size(), std::vector<float> (5, 1.0f));
        std::vector<const SampleAnalysisResult*> in;
        std::vector<std::vector<float>*> out;
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            // in and out run in parallel: the candidate at an index is written to the array at the
            // same index. Both hold pointers into vectors, which therefore must not grow until the
            // call is done.
            in.push_back (&candidates[i]);
            out.push_back (&renders[i]);
        }
        TyvDSP::renderCandidates (in.data(), out.data(), (int) in.size(), n, release, rate);

        for (size_t i = 0; i < candidates.size(); ++i)
            EXPECT_EQ (renders[i], renderCandidate (candidates[i], n, release, rate))
                << "candidate " << i << " at " << rate << " Hz";
    }
}

namespace
{
// Synths that all differ over brass and strings that repeat: two brass
// sounds (one plucked, quiet long before the render ends) and two strings
// sounds, each at several volumes.
std::vector<SampleAnalysisResult> candidatesSharingSections()
{
    std::vector<SampleAnalysisResult> all;
    for (int i = 0; i < 24; ++i)
    {
        auto c = plainCandidate();
        // One note for all, because a section's sound can be shared only between candidates that
        // play the same note.
        c.midiNote = 57;
        c.vco1Wave = i % 12;
        c.vcfCutoff = 2.0f + 0.3f * (float) i;
        // Even candidates have the 16' brass, 1, 5, 9 and so on the plucked one, and 3, 7, 11 and
        // so on none: twelve, six and six of the 24.
        c.brassOn = i % 4 != 3;
        c.brassScale16 = i % 2 == 0;
        // The volume changes from candidate to candidate while the brass stays the same, so a kept
        // track has to be stored free of the volume and scaled for each use.
        c.brassVolume = 4.0f + (float) (i % 5);
        if (! c.brassScale16)
        {
            c.brassAttack = 0.0f;
            c.brassDecay = 0.5f;
            c.brassSustain = 0.0f;
            c.brassRelease = 0.0f;
        }
        // Strings are off for every third candidate, and the others alternate between the two
        // sounds with and without the 4' rank.
        c.stringsOn = i % 3 != 0;
        c.stringsScale4 = i % 3 == 1;
        c.stringsVolume = 3.0f + (float) (i % 7);
        all.push_back (c);
    }
    return all;
}
} // namespace

TEST (CandidateRenderer, KeptBrassAndStringsServeLaterRendersExactly)
{
    const auto candidates = candidatesSharingSections();
    TyvDSP::SectionTracks kept;
    struct Call
    {
        int numSamples, releaseAt, together;
    };
    // Shorter after longer, longer after shorter, another release point,
    // none at all, and groups of several sizes.
    const Call calls[] = { { 6000, 4000, 16 }, { 12000, 4000, 5 }, { 6000, 4000, 16 },
                           { 9000, -1, 16 },   { 12000, 7000, 3 }, { 3000, 7000, 16 } };
    for (const Call& call : calls)
    {
        // The last group may be smaller: 16 together gives groups of 16 and 8, and 5 together
        // gives four groups of 5 and one of 4.
        for (size_t first = 0; first < candidates.size(); first += (size_t) call.together)
        {
            const size_t count = std::min (candidates.size() - first, (size_t) call.together);
            std::vector<std::vector<float>> renders (count);
            std::vector<const SampleAnalysisResult*> in;
            std::vector<std::vector<float>*> out;
            for (size_t i = 0; i < count; ++i)
            {
                in.push_back (&candidates[first + i]);
                out.push_back (&renders[i]);
            }
            // All calls share one store of kept tracks, while the reference renders below use
            // none. A track cut short, released elsewhere or scaled wrongly therefore shows as a
            // difference.
            TyvDSP::renderCandidates (in.data(), out.data(), (int) count, call.numSamples, call.releaseAt, k44,
                                      nullptr, &kept);
            for (size_t i = 0; i < count; ++i)
                EXPECT_EQ (renders[i], renderCandidate (candidates[first + i], call.numSamples, call.releaseAt, k44))
                    << "candidate " << first + i << ", " << call.numSamples << " samples released at "
                    << call.releaseAt;
        }
    }

    // Each sound was played once per release point, and once more where a
    // longer render than the first was asked of a note still sounding.
    const int played = kept.played();
    // Two brass and two strings sounds at the release points 4000, -1 and 7000 make twelve. Only
    // the second call asks for more samples at a release point already played, and the plucked
    // brass is silent by then, which adds at most three.
    EXPECT_LE (played, 4 * 3 + 3) << "brass and strings are played once for every candidate that has them alike";
    std::vector<float> again;
    const SampleAnalysisResult* first = &candidates.front();
    std::vector<float>* out = &again;
    // The fifth call already rendered this candidate with 12000 samples released at 7000, so
    // nothing needs to be played again.
    TyvDSP::renderCandidates (&first, &out, 1, 12000, 7000, k44, nullptr, &kept);
    EXPECT_EQ (kept.played(), played) << "a kept track serves the same render again";

    // More sounds than are kept: the oldest make way, and a group of many
    // sounds keeps each of its own until the group is done.
    const auto assorted = assortedCandidates();
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<std::vector<float>> renders (assorted.size());
        std::vector<const SampleAnalysisResult*> in;
        std::vector<std::vector<float>*> outs;
        for (size_t i = 0; i < assorted.size(); ++i)
        {
            in.push_back (&assorted[i]);
            outs.push_back (&renders[i]);
        }
        // The first pass renders one candidate per call, so tracks are replaced between calls; the
        // second hands over all 32 at once, so many tracks are needed at the same time.
        const int together = pass == 0 ? 1 : (int) assorted.size();
        for (int i = 0; i < (int) assorted.size(); i += together)
            TyvDSP::renderCandidates (in.data() + i, outs.data() + i, std::min (together, (int) assorted.size() - i),
                                      5000, 3000, k44, nullptr, &kept);
        for (size_t i = 0; i < assorted.size(); ++i)
            EXPECT_EQ (renders[i], renderCandidate (assorted[i], 5000, 3000, k44)) << "pass " << pass << ", candidate " << i;
    }
}

//==============================================================================
// The renderer's settings are what the live engine makes of the same knobs.

class RendererSettingsMatchTheEngine : public tyvtest::ProcessorFixture
{
};

TEST_F (RendererSettingsMatchTheEngine, EnvelopeTimesOfSynthAndBrass)
{
    // Both ends of the knob and points between them, since the way from knob to time need not be a
    // straight line.
    for (const float knob : { 0.0f, 1.5f, 4.0f, 7.5f, 10.0f })
    {
        SampleAnalysisResult c;
        c.egAttack = c.egDecay = c.egRelease = knob;
        c.egSustain = knob;
        c.brassAttack = c.brassDecay = c.brassRelease = knob;
        c.brassSustain = knob;
        for (const char* id : { "SYNTH_EG_ATTACK", "SYNTH_EG_DECAY", "SYNTH_EG_SUSTAIN", "SYNTH_EG_RELEASE",
                                "BRASS_EG_ATTACK", "BRASS_EG_DECAY", "BRASS_EG_SUSTAIN", "BRASS_EG_RELEASE" })
            setParameter (id, knob);
        // The parameters reach synthSettings and brassSettings through this call, so it has to
        // come after they are set and before the settings are read.
        processor->updateEngineSettings();

        const auto synth = TyvDSP::candidateSynthSettings (c);
        const auto& liveSynth = processor->synthSettings;
        // Compared to within a few units in the last place, as the two sides may round differently
        // on the way from the knob.
        EXPECT_FLOAT_EQ (synth.egAttack, liveSynth.egAttack) << knob;
        EXPECT_FLOAT_EQ (synth.egDecay, liveSynth.egDecay) << knob;
        EXPECT_FLOAT_EQ (synth.egSustain, liveSynth.egSustain) << knob;
        EXPECT_FLOAT_EQ (synth.egRelease, liveSynth.egRelease) << knob;

        const auto brass = TyvDSP::candidateBrassSettings (c);
        const auto& liveBrass = processor->brassSettings;
        EXPECT_FLOAT_EQ (brass.egAttack, liveBrass.egAttack) << knob;
        EXPECT_FLOAT_EQ (brass.egDecay, liveBrass.egDecay) << knob;
        EXPECT_FLOAT_EQ (brass.egSustain, liveBrass.egSustain) << knob;
        EXPECT_FLOAT_EQ (brass.egRelease, liveBrass.egRelease) << knob;
    }
}
