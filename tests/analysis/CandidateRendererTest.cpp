#include "analysis/CandidateRenderer.h"

#include "analysis/SampleFixtures.h"
#include "support/ProcessorFixture.h"
#include "support/SignalMeasure.h"

using TyvDSP::renderCandidate;
using TyvDSP::SampleAnalysisResult;

namespace
{
constexpr double k44 = 44100.0;

// A4 on the sawtooth with the filter open and a quick release.
SampleAnalysisResult plainCandidate()
{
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
    const std::vector<float> part (x.begin() + (long) from, x.begin() + (long) from + 8192);
    const auto mag = tyvtest::magnitudeSpectrum (part, 8192, tyvtest::Window::hann);
    double weighted = 0.0, sum = 0.0;
    for (size_t k = 1; k < mag.size(); ++k)
    {
        weighted += (double) k * mag[k];
        sum += mag[k];
    }
    return weighted / sum * rate / 8192.0;
}
} // namespace

TEST (CandidateRenderer, PlaysTheNoteNormalisedToItsPeak)
{
    const auto x = renderCandidate (plainCandidate(), 44100, 30000, k44);
    ASSERT_EQ (x.size(), 44100u);
    EXPECT_TRUE (tyvtest::allFinite (x));
    EXPECT_NEAR (tyvtest::peakAbs (x), 0.95f, 1.0e-5f);
    const auto held = renderCandidate (plainCandidate(), 70000, -1, k44);
    EXPECT_NEAR (tyvtest::measureFundamentalHz (held, 0, k44), 440.0, 1.0) << "the synth voice alone plays A4 at 8'";
}

TEST (CandidateRenderer, SameCandidateSameSamples)
{
    auto c = plainCandidate();
    c.brassOn = c.stringsOn = true;
    c.delayMix = 3.0f;
    EXPECT_EQ (renderCandidate (c, 20000, 12000, k44), renderCandidate (c, 20000, 12000, k44));
}

TEST (CandidateRenderer, ReleasesAtTheGivenSample)
{
    const auto c = plainCandidate();
    const int release = 15000;
    const auto released = renderCandidate (c, 40000, release, k44);
    const auto held = renderCandidate (c, 40000, -1, k44);

    // Up to the release point both renders are the same note.
    EXPECT_NEAR (tyvtest::rms (released, 10000, 14000), tyvtest::rms (held, 10000, 14000), 1.0e-3);
    // A release knob of 0.5 dies within a fraction of a second.
    EXPECT_LT (tyvtest::rms (released, 30000, 40000), 0.01 * tyvtest::rms (released, 10000, 14000));
    EXPECT_GT (tyvtest::rms (held, 30000, 40000), 0.5 * tyvtest::rms (held, 10000, 14000));
}

TEST (CandidateRenderer, OutOfRangeValuesPlayAsTheirLimits)
{
    struct Case
    {
        const char* what;
        void (*odd) (SampleAnalysisResult&);
        void (*limit) (SampleAnalysisResult&);
    };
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
        EXPECT_EQ (renderCandidate (odd, 8000, 6000, k44), renderCandidate (limit, 8000, 6000, k44)) << row.what;
    }
}

TEST (CandidateRenderer, DelayRepeatsTheNoteAfterItsTime)
{
    auto c = plainCandidate();
    c.egRelease = 0.0f;
    const int note = 4000;
    const int n = 30000;

    const auto dry = renderCandidate (c, n, note, k44);
    c.delayMix = 5.0f;
    c.delayTime = 0.35f; // 15435 samples
    c.delayFeedback = 3.0f;
    const auto wet = renderCandidate (c, n, note, k44);

    EXPECT_LT (tyvtest::rms (dry, 15435 + 500, 15435 + 3500), 1.0e-4) << "the dry note is over";
    EXPECT_GT (tyvtest::rms (wet, 15435 + 500, 15435 + 3500), 0.1) << "its echo arrives";
    EXPECT_LT (tyvtest::rms (wet, 8000, 15000), 1.0e-3) << "and not before";

    c.delayMix = 0.05f;
    EXPECT_EQ (renderCandidate (c, n, note, k44), dry) << "a mix of 0.05 adds no delay";
}

TEST (CandidateRenderer, BrassVoiceFollowsItsFilterAndFootage)
{
    auto c = plainCandidate();
    c.vcfCutoff = 1.5f; // a dark synth, so the brass shows
    c.brassOn = true;
    c.brassScale16 = true;
    c.brassScale8 = false;
    c.brassEgIntensity = 0.0f;
    c.brassVolume = 10.0f;

    c.brassCutoff = 2.0f;
    const auto dark = renderCandidate (c, 30000, -1, k44);
    c.brassCutoff = 9.0f;
    const auto bright = renderCandidate (c, 30000, -1, k44);
    EXPECT_GT (centroidHz (bright, 16000, k44), 1.5 * centroidHz (dark, 16000, k44))
        << "the brass cutoff reaches the voice, as the section sets it";

    c.brassOn = false;
    const auto synthAlone = renderCandidate (c, 30000, -1, k44);
    EXPECT_GT (tyvtest::toneAmplitude (bright, 16000, 30000, 220.0, k44),
               3.0 * tyvtest::toneAmplitude (synthAlone, 16000, 30000, 220.0, k44))
        << "the 16' brass sounds an octave below";
}

TEST (CandidateRenderer, StringsAddTheirFootages)
{
    auto c = plainCandidate();
    c.vcfCutoff = 1.5f;
    const auto synthAlone = renderCandidate (c, 30000, -1, k44);
    c.stringsOn = true;
    c.stringsScale16 = c.stringsScale8 = false;
    c.stringsScale4 = true;
    c.stringsAttack = 0.0f;
    c.stringsVolume = 10.0f;
    const auto withStrings = renderCandidate (c, 30000, -1, k44);
    EXPECT_GT (tyvtest::toneAmplitude (withStrings, 16000, 30000, 880.0, k44),
               3.0 * tyvtest::toneAmplitude (synthAlone, 16000, 30000, 880.0, k44))
        << "the 4' strings sound an octave above";
}

//==============================================================================
// The renderer's settings are what the live engine makes of the same knobs.

class RendererSettingsMatchTheEngine : public tyvtest::ProcessorFixture
{
};

TEST_F (RendererSettingsMatchTheEngine, EnvelopeTimesOfSynthAndBrass)
{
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
        processor->updateEngineSettings();

        const auto synth = TyvDSP::candidateSynthSettings (c);
        const auto& liveSynth = processor->synthSettings;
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
