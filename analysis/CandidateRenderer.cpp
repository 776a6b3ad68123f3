#include "analysis/CandidateRenderer.h"

#include <JuceHeader.h>

#include "analysis/AnalysisMath.h"
#include "analysis/SectionTracks.h"
#include "dsp/brass/BrassVoice.h"
#include "dsp/filters/FilterJobs.h"
#include "dsp/synth/LoneVoiceControl.h"
#include "dsp/oscillators/SaturatorGroup.h"
#include "dsp/strings/StringsSection.h"
#include "dsp/synth/SynthVoiceLanes.h"
#include "dsp/synth/SynthVoice.h"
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
    // A candidate voice's control a span at a time, as the engine's lone
    // voice runs it: the same values the voice's own sample gives, without
    // going through the envelopes and the pitch once per sample.
    class SpanControl : public LoneControl
    {
    public:
        SpanControl (SynthVoice* const* voice, const SynthSettings& s) noexcept : LoneControl (voice, s) {}

        // The control of the next n (1..maxSpan) samples at the renderer's
        // constant pitch; false, having changed nothing, where the voice
        // must take them one by one.
        bool run (int n) noexcept
        {
            static constexpr float ones[maxSpan] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                                     1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
            static constexpr float zeros[maxSpan] {};
            static_assert (maxSpan == 16, "one pitch factor a sample");
            span = n;
            return runControlsAlone (ones, zeros);
        }

        // The first sample the voice no longer plays (n: none).
        int stopAt() const noexcept { return c.stopAt[0]; }

        // Sample j's control, as the voice's own control gives it.
        void sample (int j, synthvoice::AnalogControl& s) const noexcept
        {
            oscillatorSample (j, s);
            for (int p = 0; p < 3; ++p)
            {
                s.refreshDue[p] = c.refreshDue[p][j][0];
                s.octaves[p] = c.octaves[p][j][0];
                s.resonance[p] = c.resonance[p][j][0];
            }
            s.driftOctaves = c.driftOctaves[j][0];
        }

        // What sample j's oscillators and gains read of its control, for a
        // sample that takes its filters' settings from the one before.
        void oscillatorSample (int j, synthvoice::AnalogControl& s) const noexcept
        {
            for (int p = 0; p < 3; ++p)
            {
                s.hz[p] = c.hz[p][j][0];
                s.crossMod[p] = c.crossMod[p][0];
                s.runs[p] = c.runs[p][j][0];
                s.gain[p] = c.gain[p][j][0];
            }
            s.sync = c.sync[j][0];
        }

        // Sample j refreshes a filter.
        bool refreshes (int j) const noexcept
        {
            for (int p = 0; p < (shared ? 1 : 3); ++p)
                if (c.refreshDue[p][j][0])
                    return true;
            return false;
        }

        using LoneControl::refreshAllAt;
    };

    // A few consecutive samples of every candidate whose filters run
    // together, each filter through all of them at once: what their
    // oscillators give the filters, the filters' outputs, and the gains the
    // output stage reads of each sample.
    struct Stretch
    {
        static constexpr int most = FilterJob::maxSamples;
        float in[maxCandidatesTogether][3][most];
        float out[maxCandidatesTogether][3][most];
        float gain[maxCandidatesTogether][most][3];
    };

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
        SynthVoice* voice = nullptr; // synth, where the span control finds it
        // Made at the first span the voice can take; it keeps the voice's
        // reading of the settings from then on.
        std::optional<SpanControl> spanControl;
        bool inSpan = false;   // this span's control ran ahead
        int spanStop = 0;      // where it found the voice's end
        // At the base rate and without filter FM, the filters change only
        // at the control's refreshes: between them they can take several
        // samples at once.
        bool stretches = false;
        bool refreshedAhead = false; // the last finish asked the next sample to refresh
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
            stretches = ! (synthPaths->fmOn[0] || synthPaths->fmOn[1] || synthPaths->fmOn[2]);
            synth = std::make_unique<SynthVoice>();
            voice = synth.get();
            spanControl.reset();
            inSpan = false;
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
        // would only return zeros. Sample j of the span: a voice whose
        // control ran ahead still plays up to where it ended.
        bool silent (int i, int j) const
        {
            const bool synthDone = inSpan ? j > spanStop && ! synth->active : ! synth->active;
            return synthDone && i >= sectionsQuietFrom;
        }

        // A span of n samples starts: its control runs ahead where the
        // voice can take it so (sounding, on the analog path at its own
        // rate, not about to fall quiet under a held key).
        void beginSpan (int n)
        {
            inSpan = false;
            if (! synthlanes::canRender (*synth, synthSettings))
                return;
            if (! spanControl)
                spanControl.emplace (&voice, synthSettings);
            synth->sideOut = 0.0f;
            inSpan = spanControl->run (n);
            spanStop = inSpan ? spanControl->stopAt() : 0;
        }

        // The span is over: a voice that ended in it goes back to idle, as
        // its own control would have left it.
        void endSpan()
        {
            if (inSpan && ! synth->active)
                synth->reset();
            inSpan = false;
        }

        // Sample j of the span up to the oscillators' saturators (or, at
        // another rate than 1x, up to the filters).
        void begin (int j)
        {
            if (! inSpan)
            {
                synthWaiting = synth->beginSample (synthSettings, *synthPaths, 1.0f, 0.0f, synthReady);
                return;
            }
            synthReady = 0.0f;
            synthWaiting = j < spanStop;
            if (synthWaiting)
            {
                spanControl->sample (j, synth->control);
                synth->analogSampleAfterControl (synthSettings, *synthPaths, synth->control);
            }
        }

        // Sample j of a stretch after its first, up to the oscillators'
        // saturators: it refreshes no filter and plays (stretchFrom saw to
        // both), so its filters stay set as the sample before left them.
        void beginLikeLast (int j)
        {
            synthReady = 0.0f;
            synthWaiting = true;
            spanControl->oscillatorSample (j, synth->control);
            synth->analogSampleLikeLast (synthSettings, *synthPaths, synth->control);
        }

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

        // How many samples from j on (up to `most`) the voice's filters can
        // take at once: none of them ends the voice or refreshes a filter
        // but the first. 1 where it must go sample by sample.
        int stretchFrom (int j, int most) const
        {
            if (! (inSpan && stretches && synth->oversamplingIndex == 0))
                return 1;
            const int end = std::min (j + most, spanStop);
            int k = j + 1;
            while (k < end && ! spanControl->refreshes (k))
                ++k;
            return std::max (1, k - j);
        }

        // Sample k of a stretch, once the oscillators' saturators ran: what
        // the filters take and the gains the output stage will read.
        void keepFilterInput (Stretch& s, int p, int k)
        {
            if (synth->pendingOscillators.waiting)
                synth->finishOscillators();
            const SynthVoice::PendingFilters& f = synth->pending;
            for (int n = 0; n < 3; ++n)
            {
                s.in[p][n][k] = f.input[n][0];
                s.gain[p][k][n] = f.gain[n];
            }
        }

        template <size_t capacity>
        void stretchJobs (Stretch& s, int p, int samples, FilterJob (&jobs)[capacity], int& count)
        {
            const SynthVoice::PendingFilters& f = synth->pending;
            for (int n = 0; n < 3; ++n)
                if (f.run[n])
                    jobs[count++] = { &synth->filter (n), s.in[p][n], s.out[p][n], samples, f.mode[n], f.thermal };
        }

        // Sample k of a stretch, before the output saturators.
        void takeFilterOutput (const Stretch& s, int p, int k)
        {
            SynthVoice::PendingFilters& f = synth->pending;
            for (int n = 0; n < 3; ++n)
            {
                f.output[n][0] = s.out[p][n][k];
                f.gain[n] = s.gain[p][k][n];
            }
        }

        // A broken output at the stretch's sample k - 1 started the filters
        // again: sample k (at j in the span) refreshes them, and they take
        // the rest of the stretch once more from there.
        void filterAgain (Stretch& s, int p, int j, int k, int samples)
        {
            spanControl->sample (j, synth->control);
            synth->refreshFilters (synthSettings, *synthPaths, synth->control);
            const SynthVoice::PendingFilters& f = synth->pending;
            for (int n = 0; n < 3; ++n)
                if (f.run[n])
                    for (int t = k; t < samples; ++t)
                        s.out[p][n][t] = synth->filter (n).process (s.in[p][n][t], f.mode[n], f.thermal);
        }

        // The rest of sample i once the voice's output saturator ran (or,
        // when the voice finished its sample early, without it).
        float finish (int i, int j, const float (&saturated)[4])
        {
            float x = synthWaiting ? synth->finishSaturated (saturated) : synthReady;
            // A broken output starts the filters again, and the voice's
            // next sample refreshes them all: the control that ran ahead
            // takes that refresh in.
            refreshedAhead = inSpan && synth->noteRefreshPending && j + 1 < spanStop;
            if (refreshedAhead)
            {
                spanControl->refreshAllAt (j + 1);
                synth->noteRefreshPending = false;
            }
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

    // How many samples from j of a span of n all the candidates still
    // playing take as a stretch (1: sample by sample).
    int stretchAt (const CandidatePlayer* players, int count, int j, int n)
    {
        int samples = std::min (Stretch::most, n - j);
        bool any = false;
        for (int p = 0; p < count && samples > 1; ++p)
        {
            if (players[p].finished)
                continue;
            any = true;
            samples = std::min (samples, players[p].stretchFrom (j, samples));
        }
        return any ? samples : 1;
    }

    // Samples start + j .. start + j + samples - 1 of a stretch: every
    // candidate still playing sounds throughout (stretchAt saw to it).
    void playStretch (CandidatePlayer* players, int count, int start, int j, int samples,
                      std::vector<float>* const* outputs, Stretch& stretch, bool avx2)
    {
        for (int k = 0; k < samples; ++k)
        {
            for (int p = 0; p < count; ++p)
            {
                if (players[p].finished)
                    continue;
                if (k == 0)
                    players[p].begin (j);
                else
                    players[p].beginLikeLast (j + k);
            }
            saturateOscillatorsTogether (players, count, avx2);
            for (int p = 0; p < count; ++p)
                if (! players[p].finished)
                    players[p].keepFilterInput (stretch, p, k);
        }

        FilterJob jobs[maxCandidatesTogether * 4];
        int jobCount = 0;
        for (int p = 0; p < count; ++p)
            if (! players[p].finished)
                players[p].stretchJobs (stretch, p, samples, jobs, jobCount);
        runFilterJobs (jobs, jobCount, avx2);

        float saturated[maxCandidatesTogether][4];
        for (int k = 0; k < samples; ++k)
        {
            for (int p = 0; p < count; ++p)
                if (! players[p].finished)
                    players[p].takeFilterOutput (stretch, p, k);
            saturateTogether (players, count, saturated, avx2);
            const int i = start + j + k;
            for (int p = 0; p < count; ++p)
            {
                CandidatePlayer& player = players[p];
                if (player.finished)
                    continue;
                (*outputs[p])[(size_t) i] = player.finish (i, j + k, saturated[p]);
                if (player.refreshedAhead && k + 1 < samples)
                    player.filterAgain (stretch, p, j + k + 1, k + 1, samples);
            }
        }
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
        Stretch stretched;
        // The AVX2 builds of the filters and saturators give the same bits
        // in fewer instructions.
        const bool avx2 = lanes::wideKernelsInUse();
        // Spans end at the release and where the cancel flag is looked at.
        bool sounding = true;
        for (int start = 0; start < numSamples && sounding;)
        {
            if (start % cancelCheckInterval == 0 && cancel != nullptr && cancel->load (std::memory_order_relaxed))
                return false;
            int end = std::min ({ numSamples, start + maxSpan, (start / cancelCheckInterval + 1) * cancelCheckInterval });
            if (releaseAt > start && releaseAt < end)
                end = releaseAt;

            for (int p = 0; p < count; ++p)
            {
                CandidatePlayer& player = players[p];
                if (player.finished)
                    continue;
                if (start == releaseAt)
                    player.release();
                if (! player.silent (start, 0))
                    player.beginSpan (end - start);
            }

            for (int i = start; i < end; ++i)
            {
                const int j = i - start;
                const int stretch = stretchAt (players, count, j, end - start);
                if (stretch > 1)
                {
                    playStretch (players, count, start, j, stretch, outputs, stretched, avx2);
                    i += stretch - 1;
                    continue;
                }
                int jobCount = 0;
                sounding = false;
                for (int p = 0; p < count; ++p)
                {
                    CandidatePlayer& player = players[p];
                    if (player.finished)
                        continue;
                    if (player.silent (i, j))
                    {
                        player.finished = true;
                        continue;
                    }
                    player.begin (j);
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
                        (*outputs[p])[(size_t) i] = players[p].finish (i, j, saturated[p]);
            }

            for (int p = 0; p < count; ++p)
                players[p].endSpan();
            start = end;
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
