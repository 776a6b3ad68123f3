#include "analysis/SampleAnalysis.h"

#include "analysis/AnalysisMath.h"
#include "analysis/EvolutionarySearch.h"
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
            result.vco1Scale = result.midiNote < 48 ? 0 : (result.midiNote > 72 ? 2 : 1);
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
    suggestSections (result);
    detectSpace (buffer, sampleRate, result);

    if (refine)
        refineByEvolution (mono, sampleRate, result, options);

    result.waveName = waveShapeInfo (result.vco1Wave >= 0 && result.vco1Wave < numWaveShapes ? result.vco1Wave : 0).name;
    result.success = true;
    return result;
}

namespace analysis
{
    void suggestSections (SampleAnalysisResult& r)
    {
        const bool inRange = r.midiNote >= 44 && r.pitchHz > 145.0f;
        const int w = r.vco1Wave;
        const bool waveOk = w == 0 || w == 1 || w == 6 || w == 7 || w == 9 || w == 29;

        if (inRange && r.midiNote <= 88 && r.attackSeconds >= 0.015f && r.attackSeconds <= 0.28f
            && r.sustainLevel >= 0.25f && waveOk)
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
            r.brassScale16 = r.midiNote < 60;
            r.brassScale8 = r.midiNote >= 48;
            r.brassChorus = r.stereoWidth > 0.18f ? 1 : 0;
        }
        else
        {
            r.brassOn = false;
        }

        if (inRange && r.attackSeconds >= 0.035f && r.sustainLevel >= 0.45f
            && (r.stereoWidth > 0.12f || r.chorusMode > 0) && waveOk)
        {
            r.stringsOn = true;
            r.stringsScale8 = true;
            r.stringsScale16 = r.midiNote < 65;
            r.stringsScale4 = r.midiNote >= 55;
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
