#include "analysis/CandidateRenderer.h"

#include <JuceHeader.h>

#include "analysis/AnalysisMath.h"
#include "analysis/SectionTracks.h"
#include "dsp/BrassVoice.h"
#include "dsp/FilterJobs.h"
#include "dsp/SaturatorGroup.h"
#include "dsp/StringsSection.h"
#include "dsp/SynthVoiceLanes.h"
#include "dsp/SynthVoice.h"
#include "dsp/settings/SettingsConversions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace TyvDSP
{
namespace
{
    using analysis::clampValue;
    namespace conv = SettingsConversions;

    constexpr int cancelCheckInterval = 8192;

    float knob (float v) { return clampValue (v, 0.0f, 10.0f); }

    // A plain feedback delay over the render; returns the larger of the
    // peak it is given and the peak of the delayed signal.
    float applyDelay (std::vector<float>& x, const SampleAnalysisResult& c, double sampleRate, float peak)
    {
        const int n = (int) x.size();
        const int64_t m = analysis::nearestEven ((double) c.delayTime * sampleRate);
        const int64_t length = m > n - 1 ? (int64_t) n - 1 : std::max<int64_t> (m, 100);
        if (length < 1)
            return peak;

        const float mix = clampValue (c.delayMix / 10.0f, 0.0f, 0.7f);
        const float feedback = clampValue (c.delayFeedback / 10.0f, 0.0f, 0.75f);
        const float dry = 1.0f - 0.5f * mix;
        std::vector<float> line ((size_t) length, 0.0f);
        size_t j = 0;
        for (auto& sample : x)
        {
            const float d = line[j];
            line[j] = d * feedback + sample;
            sample = dry * sample + mix * d;
            j = j + 1 == line.size() ? 0 : j + 1;
            peak = std::max (peak, std::abs (sample));
        }
        return peak;
    }
} // namespace

SynthSettings candidateSynthSettings (const SampleAnalysisResult& c)
{
    SynthSettings s;
    s.vco1On = true;
    s.vco1Scale = c.vco1Scale;
    s.vco1Wave = c.vco1Wave;
    s.vco1PulseWidth = clampValue (c.vco1PulseWidth / 10.0f, 0.05f, 0.95f);
    s.vco1Detune = clampValue (c.vco1Detune / 5.0f, -1.0f, 1.0f);
    s.vco2On = c.vco2On;
    s.vco2Scale = c.vco2Scale;
    s.vco2Wave = c.vco2Wave;
    s.vco2Detune = c.vco2Detune / 5.0f;
    s.vco3On = false;
    s.subLevel = knob (c.subLevel);
    s.subOctave = clampValue (c.subOctave, 0, 1);
    s.subWave = clampValue (c.subWave, 0, 2);
    s.vcfCutoff = knob (c.vcfCutoff);
    s.vcfResonance = knob (c.vcfResonance);
    s.vcfDrive = knob (c.vcfDrive);
    s.vcfEgIntensity = clampValue (c.vcfEgIntensity, -5.0f, 5.0f);
    s.vcfMode = clampValue (c.vcfMode, 0, 3);
    s.vcfKbdTrack = clampValue (c.vcfKeyTrack, 0, 2);
    s.hpfCutoff = clampValue (c.hpfCutoff, 15.0f, 1500.0f);
    s.hammerStrike = knob (c.hammerStrike);
    s.tineBark = knob (c.tineBark);
    s.egAttack = conv::synthAttackSeconds (knob (c.egAttack));
    s.egDecay = conv::synthDecaySeconds (knob (c.egDecay));
    s.egSustain = clampValue (c.egSustain / 10.0f, 0.0f, 1.0f);
    s.egRelease = conv::synthReleaseSeconds (knob (c.egRelease));
    s.vcaEgMode = 0;
    s.unisonMode = 0;
    s.analogDrift = 0.0f;
    s.voiceOversampling = 0; // 1x: the whole render runs at the base rate
    return s;
}

BrassSettings candidateBrassSettings (const SampleAnalysisResult& c)
{
    // The envelope knobs take the brass section's own curves, as the live
    // section turns BRASS_EG_* into times; the synth's would play a
    // different envelope from the one the match later writes.
    BrassSettings b;
    b.scale16 = c.brassScale16;
    b.scale8 = c.brassScale8;
    b.vcfCutoff = knob (c.brassCutoff);
    b.vcfResonance = knob (c.brassResonance);
    b.vcfEgIntensity = knob (c.brassEgIntensity);
    b.egAttack = conv::brassAttackSeconds (knob (c.brassAttack));
    b.egDecay = conv::brassDecaySeconds (knob (c.brassDecay));
    b.egSustain = clampValue (c.brassSustain / 10.0f, 0.0f, 1.0f);
    b.egRelease = conv::brassReleaseSeconds (knob (c.brassRelease));
    b.volume = knob (c.brassVolume);
    b.multiTrigger = true;
    b.triggerSelect = false;
    b.silenceNoteCount = 2;
    b.split = 1;
    b.output = true;
    b.circuitAge = 1;
    b.atVcfCutoff = 3.5f;
    b.temperament = 0;
    b.sagCutoffFactor = 1.0f;
    b.crossMod = 0.0f;
    b.filterFm = 0.0f;
    b.chorusMode = 0;
    return b;
}

StringsSettings candidateStringsSettings (const SampleAnalysisResult& c)
{
    StringsSettings s;
    s.scale16 = c.stringsScale16;
    s.scale8 = c.stringsScale8;
    s.scale4 = c.stringsScale4;
    s.attack = knob (c.stringsAttack);
    s.decay = knob (c.stringsDecay);
    s.sustain = knob (c.stringsSustain);
    s.release = knob (c.stringsRelease);
    s.ensembleOff = ! c.stringsEnsemble;
    s.volume = knob (c.stringsVolume);
    s.eqHigh = s.eqLow = 0.0f;
    s.vibratoOff = true;
    s.vibratoDelay = 3.0f;
    s.vibratoSpeed = 5.0f;
    s.vibratoIntensity = 3.0f;
    s.kbdBalance = 5.0f;
    s.split = 1;
    s.output = true;
    s.circuitAge = 1;
    s.atBowing = 4.0f;
    s.atVibrato = 3.0f;
    s.temperament = 0;
    return s;
}

namespace
{
    // One candidate's private synth voice and the render it is making; its
    // brass and strings come as tracks, played once for every candidate
    // that has them alike.
    struct CandidatePlayer
    {
        SynthSettings synthSettings;
        // How the synth voice's analog path reads its settings: the same for
        // the whole render, so derived once rather than in every sample.
        std::optional<synthvoice::AnalogSettings> synthPaths;
        std::unique_ptr<SynthVoice> synth;
        const SectionTrack* brass = nullptr;
        const SectionTrack* strings = nullptr;
        int sectionsQuietFrom = 0; // brass and strings both silent from here on
        float brassLevel = 0.0f, stringsLevel = 0.0f;
        float peak = 0.0f;
        bool finished = false;
        bool synthWaiting = false;
        float synthReady = 0.0f;

        void start (const SampleAnalysisResult& c, double rate, int numSamples, int releaseAt, SectionTracks& tracks)
        {
            synthSettings = candidateSynthSettings (c);
            synthPaths.emplace (synthSettings);
            synth = std::make_unique<SynthVoice>();
            synth->prepare (rate);
            synth->ownerSaturatesOscillators = true;
            synth->startNote (c.midiNote, candidateVelocity, synthSettings, 1, 0.0f, 0.7071f, 0.7071f, 1.0f, 1);

            brassLevel = candidateBrassSettings (c).volume / 10.0f;
            stringsLevel = candidateStringsSettings (c).volume / 10.0f;
            sectionsQuietFrom = 0;
            if (c.brassOn)
            {
                brass = &tracks.brass (c, numSamples, releaseAt, rate);
                sectionsQuietFrom = std::max (sectionsQuietFrom, brass->silentFrom);
            }
            if (c.stringsOn)
            {
                strings = &tracks.strings (c, numSamples, releaseAt, rate);
                sectionsQuietFrom = std::max (sectionsQuietFrom, strings->silentFrom);
            }
        }

        // Sample i is the first after the key goes up.
        void release() { synth->stopNote (true); }

        // Once every voice has gone quiet the rest is silence; the voices
        // would only return zeros.
        bool silent (int i) const { return ! synth->active && i >= sectionsQuietFrom; }

        // The sample up to the oscillators' saturators (or, at another
        // rate than 1x, up to the filters).
        void begin() { synthWaiting = synth->beginSample (synthSettings, *synthPaths, 1.0f, 0.0f, synthReady); }

        // Once the oscillators' saturators ran: the sample up to the
        // filters, whose work joins `jobs`.
        template <size_t capacity>
        void beginFilters (FilterJob (&jobs)[capacity], int& count)
        {
            if (synthWaiting)
            {
                if (synth->pendingOscillators.waiting)
                    synth->finishOscillators();
                SynthVoice::PendingFilters& p = synth->pending;
                for (int n = 0; n < 3; ++n)
                    if (p.run[n])
                        jobs[count++] = { &synth->filter (n), p.input[n], p.output[n], p.samples, p.mode[n],
                                          p.thermal };
            }
        }

        // The rest of sample i once the voice's output saturator ran (or,
        // when the voice finished its sample early, without it).
        float finish (int i, const float (&saturated)[4])
        {
            float x = synthWaiting ? synth->finishSaturated (saturated) : synthReady;
            if (brass != nullptr)
                x += brass->at (i) * brassLevel;
            if (strings != nullptr)
                x += strings->at (i) * stringsLevel;
            peak = std::max (peak, std::abs (x));
            return x;
        }
    };

    // Saturators gathered from many voices, each with its input and the
    // place its output goes, run side by side (each with the bits it gives
    // alone).
    template <size_t capacity>
    struct SaturatorBatch
    {
        AdaaTanh* saturators[capacity];
        float* places[capacity];
        float in[capacity], out[capacity];
        int used = 0;

        void add (AdaaTanh& saturator, float x, float* place) noexcept
        {
            saturators[used] = &saturator;
            places[used] = place;
            in[used] = x;
            ++used;
        }

        void run (bool avx2) noexcept
        {
            if (used == 0)
                return;
            saturatorgroup::process (saturators, used, in, out, avx2);
            for (int j = 0; j < used; ++j)
                *places[j] = out[j];
        }
    };

    // The oscillators' saturators of every voice that waits for them.
    void saturateOscillatorsTogether (CandidatePlayer* players, int count, bool avx2) noexcept
    {
        SaturatorBatch<maxCandidatesTogether * 4> batch;
        for (int p = 0; p < count; ++p)
        {
            CandidatePlayer& player = players[p];
            if (player.finished || ! player.synthWaiting)
                continue;
            SynthVoice::PendingOscillators& o = player.synth->pendingOscillators;
            if (! o.waiting)
                continue;
            for (int n = 0; n < 4; ++n)
                if (o.rest[n] == Oscillator::Rest::saturate)
                    batch.add (player.synth->oscillator (n).saturator, o.value[n], &o.value[n]);
        }
        batch.run (avx2);
    }

    // The output saturators of every voice that waits for one. A voice with
    // more than one sub-sample in its sample (never in a render, which runs
    // at the base rate) takes its saturator alone.
    void saturateTogether (CandidatePlayer* players, int count, float (&saturated)[maxCandidatesTogether][4],
                           bool avx2) noexcept
    {
        SaturatorBatch<maxCandidatesTogether> batch;
        for (int p = 0; p < count; ++p)
        {
            CandidatePlayer& player = players[p];
            if (player.finished || ! player.synthWaiting)
                continue;
            float x[4];
            const int subSamples = player.synth->saturatorInput (x);
            if (subSamples != 1)
            {
                for (int k = 0; k < subSamples; ++k)
                    saturated[p][k] = player.synth->outputSaturator.process (x[k]);
                continue;
            }
            batch.add (player.synth->outputSaturator, x[0], &saturated[p][0]);
        }
        batch.run (avx2);
    }

    // Up to maxCandidatesTogether candidates; false when cancelled.
    bool renderTogether (const SampleAnalysisResult* const* candidates, std::vector<float>* const* outputs,
                         int count, int numSamples, int releaseAt, double sampleRate,
                         const std::atomic<bool>* cancel, SectionTracks& tracks)
    {
        const double rate = conv::usableRate (sampleRate);
        CandidatePlayer players[maxCandidatesTogether];
        tracks.beginGroup();
        for (int p = 0; p < count; ++p)
        {
            outputs[p]->assign ((size_t) numSamples, 0.0f);
            players[p].start (*candidates[p], rate, numSamples, releaseAt, tracks);
        }

        // Every voice runs up to its oscillators' saturators, which run side
        // by side, then up to its filters, the filters of all of them run
        // side by side, then their output saturators, and every voice
        // finishes its sample: bit for bit what each candidate gives alone.
        FilterJob jobs[maxCandidatesTogether * 4];
        float saturated[maxCandidatesTogether][4];
        // The AVX2 builds of the filters and saturators give the same bits
        // in fewer instructions.
        const bool avx2 = synthlanes::wideKernelsInUse();
        for (int i = 0; i < numSamples; ++i)
        {
            if (i % cancelCheckInterval == 0 && cancel != nullptr && cancel->load (std::memory_order_relaxed))
                return false;

            int jobCount = 0;
            bool sounding = false;
            for (int p = 0; p < count; ++p)
            {
                CandidatePlayer& player = players[p];
                if (player.finished)
                    continue;
                if (i == releaseAt)
                    player.release();
                if (player.silent (i))
                {
                    player.finished = true;
                    continue;
                }
                player.begin();
                sounding = true;
            }
            if (! sounding)
                break;

            saturateOscillatorsTogether (players, count, avx2);
            for (int p = 0; p < count; ++p)
                if (! players[p].finished)
                    players[p].beginFilters (jobs, jobCount);
            runFilterJobs (jobs, jobCount, avx2);
            saturateTogether (players, count, saturated, avx2);
            for (int p = 0; p < count; ++p)
                if (! players[p].finished)
                    (*outputs[p])[(size_t) i] = players[p].finish (i, saturated[p]);
        }

        for (int p = 0; p < count; ++p)
        {
            std::vector<float>& out = *outputs[p];
            float peak = players[p].peak;
            if (candidates[p]->delayMix > 0.05f)
                peak = applyDelay (out, *candidates[p], rate, peak);

            if (peak > 0.0001f)
            {
                const float gain = 0.95f / peak;
                for (auto& x : out)
                    x *= gain;
            }
        }
        return true;
    }
} // namespace

void renderCandidates (const SampleAnalysisResult* const* candidates, std::vector<float>* const* outputs, int count,
                       int numSamples, int releaseAt, double sampleRate, const std::atomic<bool>* cancel,
                       SectionTracks* kept)
{
    // As in the audio callback: filter tails must not crawl through denormals.
    const juce::ScopedNoDenormals noDenormals;
    std::optional<SectionTracks> ownTracks;
    SectionTracks& tracks = kept != nullptr ? *kept : ownTracks.emplace();
    const int length = std::max (0, numSamples);
    for (int first = 0; first < count; first += maxCandidatesTogether)
    {
        const int together = std::min (maxCandidatesTogether, count - first);
        if (length == 0)
        {
            for (int p = first; p < first + together; ++p)
                outputs[p]->clear();
            continue;
        }
        if (! renderTogether (candidates + first, outputs + first, together, length, releaseAt, sampleRate, cancel,
                             tracks))
            return;
    }
}

std::vector<float> renderCandidate (const SampleAnalysisResult& c, int numSamples, int releaseAt, double sampleRate,
                                    const std::atomic<bool>* cancel)
{
    std::vector<float> out;
    const SampleAnalysisResult* candidate = &c;
    std::vector<float>* output = &out;
    renderCandidates (&candidate, &output, 1, numSamples, releaseAt, sampleRate, cancel);
    out.resize ((size_t) std::max (0, numSamples), 0.0f);
    return out;
}
} // namespace TyvDSP
