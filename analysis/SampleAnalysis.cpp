#include "analysis/SampleAnalysis.h"

#include "analysis/AnalysisMath.h"
#include "analysis/EvolutionarySearch.h"
#include "analysis/LevelContour.h"
#include "dsp/oscillators/WaveShapes.h"

#include <cmath>
#include <vector>

namespace TyvDSP
{
namespace
{
    using namespace analysis;

    const char* const noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // Mid of the first two channels (or the only one); with two channels
    // also the stereo width. False when a sample is not a number.
    bool buildMono (const juce::AudioBuffer<float>& buffer, std::vector<float>& mono, float& peak,
                    SampleAnalysisResult& result)
    {
        const int n = buffer.getNumSamples();
        const float* left = buffer.getReadPointer (0);
        const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr;
        mono.resize ((size_t) n);
        peak = 0.0f;
        double midSum = 0.0, sideSum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const float l = left[i];
            const float r = right != nullptr ? right[i] : l;
            if (! std::isfinite (l) || ! std::isfinite (r))
                return false;
            const float mid = right != nullptr ? (float) (0.5 * ((double) l + r)) : l;
            mono[(size_t) i] = mid;
            peak = std::max (peak, std::abs (mid));
            if (right != nullptr)
            {
                const double side = 0.5 * ((double) l - r);
                midSum += (double) mid * mid;
                sideSum += side * side;
            }
        }

        if (right != nullptr && midSum + sideSum > 1.0e-5)
        {
            result.stereoWidth = (float) (sideSum / (midSum + sideSum));
            result.chorusMode = result.stereoWidth > 0.28f ? 2 : (result.stereoWidth > 0.12f ? 1 : 0);
        }
        return true;
    }

    void setPitch (float f0, float confidence, SampleAnalysisResult& result)
    {
        if (f0 > 25.0f && f0 < 4000.0f && confidence > 0.35f)
        {
            result.pitchHz = f0;
            result.confidence = confidence;
            const double m = 12.0 * std::log2 (f0 / 440.0) + 69.0;
            result.midiNote = nearestEvenInt (m);
            result.cents = (float) ((m - result.midiNote) * 100.0);
            result.vco1Detune = result.cents / 10.0f;
            result.noteName = juce::String (noteNames[result.midiNote % 12]) + juce::String (result.midiNote / 12 - 1);
            // The voices play `midiNote` at 8' at its own pitch; 16' or 4'
            // would sound the match an octave away from the sample.
            result.vco1Scale = 1;
        }
        else
        {
            result.pitchHz = 130.81f;
            result.midiNote = 48;
            result.cents = 0.0f;
            result.vco1Detune = 0.0f;
            result.noteName = "C3 (estimated)";
            result.confidence = 0.0f;
            result.vco1Scale = 1;
        }
    }

    void setEnvelopeKnobs (SampleAnalysisResult& r)
    {
        r.egAttack = 10.0f * std::pow (clamp01 ((r.attackSeconds - 0.001f) / 4.5f), 0.4f);
        r.egDecay = 10.0f * std::pow (clamp01 ((r.decaySeconds - 0.01f) / 6.0f), 0.4f);
        r.egSustain = 10.0f * clamp01 (r.sustainLevel);
        r.egRelease = 10.0f * std::pow (clamp01 ((r.releaseSeconds - 0.015f) / 6.0f), 0.4f);
    }
} // namespace

SampleAnalysisResult& analyzeSample (SampleAnalysisResult& result, const juce::AudioBuffer<float>& buffer,
                                     double sampleRate, bool refine, const MatchOptions& options)
{
    result = SampleAnalysisResult();

    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 1 || n < minimumMatchSamples || ! (sampleRate >= minimumMatchRate)
        || sampleRate > maximumMatchRate)
    {
        result.errorMessage = matchMessages::tooShort;
        return result;
    }

    std::vector<float> mono;
    float peak = 0.0f;
    if (! buildMono (buffer, mono, peak, result))
    {
        result.errorMessage = matchMessages::damaged;
        return result;
    }
    if (peak < 1.0e-4f)
    {
        result.errorMessage = matchMessages::silent;
        return result;
    }
    const float gain = 0.95f / peak;
    for (auto& x : mono)
        x *= gain;

    float confidence = 0.0f;
    const float f0 = detectPitchYin (mono.data(), n, sampleRate, confidence);
    setPitch (f0, confidence, result);

    measureEnvelope (mono.data(), n, sampleRate, result.attackSeconds, result.decaySeconds, result.sustainLevel,
                     result.releaseSeconds);
    setEnvelopeKnobs (result);

    analyzeHarmonics (mono.data(), n, sampleRate, result.pitchHz, result);
    result.vco2Scale = result.vco1Scale;
    result.vco2Wave = result.vco1Wave;

    // A struck, dying sound plays best with the hammer and full key tracking.
    if (result.sustainLevel < 0.28f && result.decaySeconds > 0.3f)
    {
        result.vcfKeyTrack = 2;
        result.egSustain = 0.0f;
        result.hammerStrike = 6.5f;
    }

    estimateSubLevel (mono.data(), n, sampleRate, result.pitchHz, result);
    suggestSections (result, measureSectionCues (mono.data(), n, sampleRate, result.pitchHz));
    detectSpace (buffer, sampleRate, result);

    if (refine)
    {
        // The renders start with the note, and so does what they are compared
        // with: silence before the sound (a file's lead-in, a decoder's delay)
        // would otherwise count against every candidate.
        const int start = levelContour (mono.data(), n, sampleRate).soundStart();
        refineByEvolution (start > 0 ? std::vector<float> (mono.begin() + start, mono.end()) : mono, sampleRate, result,
                           options);
    }

    result.waveName = waveShapeInfo (result.vco1Wave >= 0 && result.vco1Wave < numWaveShapes ? result.vco1Wave : 0).name;
    result.success = true;
    return result;
}

namespace analysis
{
    void setSectionFootages (SampleAnalysisResult& r)
    {
        r.brassScale16 = false;
        r.brassScale8 = true;
        r.stringsScale16 = false;
        r.stringsScale8 = true;
        r.stringsScale4 = r.midiNote >= 55;
    }

    void suggestSections (SampleAnalysisResult& r, const SectionCues& cues)
    {
        const bool inRange = r.midiNote >= 44 && r.pitchHz > 145.0f;
        const int w = r.vco1Wave;
        const bool waveOk = w == 0 || w == 1 || w == 6 || w == 7 || w == 9 || w == 29;

        // Both sections play held, harmonically rich notes: not a struck or
        // plucked sound that dies away, not a nearly pure tone (a flute), not
        // an untouched buzzing oscillator.
        const bool heldAndRich = inRange && waveOk && cues.held >= 0.6f && cues.richness >= 3.5f
                                 && cues.richness <= 12.0f;

        // Strings: a bow's soft attack and a player's vibrato or an
        // ensemble's width.
        const bool bowed = heldAndRich && r.attackSeconds >= 0.06f
                           && (cues.vibratoCents >= 3.0f || r.stereoWidth > 0.12f || r.chorusMode > 0);

        // Brass: a quick but not instant attack, no darkening after it (a
        // pluck or an organ's key click start brighter than they go on) and
        // none of the bowed cues.
        const bool blown = heldAndRich && ! bowed && r.midiNote <= 88 && r.attackSeconds >= 0.015f
                           && r.attackSeconds <= 0.28f && cues.richness >= 4.0f && cues.brightening >= 0.9f
                           && cues.vibratoCents < 8.0f;

        if (blown)
        {
            r.brassOn = true;
            r.brassCutoff = clampValue (r.vcfCutoff, 2.5f, 7.5f);
            r.brassResonance = clampValue (0.7f * r.vcfResonance, 1.0f, 4.0f);
            r.brassEgIntensity = clampValue (1.3f * r.vcfEgIntensity, 5.0f, 8.5f);
            r.brassAttack = r.egAttack;
            r.brassDecay = r.egDecay;
            r.brassSustain = r.egSustain;
            r.brassRelease = r.egRelease;
            r.brassVolume = 7.5f;
            setSectionFootages (r);
            r.brassChorus = r.stereoWidth > 0.18f ? 1 : 0;
        }
        else
        {
            r.brassOn = false;
        }

        if (bowed)
        {
            r.stringsOn = true;
            setSectionFootages (r);
            r.stringsEnsemble = true;
            r.stringsAttack = r.egAttack;
            r.stringsDecay = r.egDecay;
            r.stringsSustain = r.egSustain;
            r.stringsRelease = r.egRelease;
            r.stringsEqHigh = r.vcfCutoff > 6.0f ? 1.5f : -0.5f;
            r.stringsVolume = 8.0f;
        }
        else
        {
            r.stringsOn = false;
        }
    }
} // namespace analysis
} // namespace TyvDSP
