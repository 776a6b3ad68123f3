#pragma once

// The side-by-side render of a group of analog voices, for the files that
// build it: SynthVoiceLanes.cpp for every processor, SynthVoiceLanesAvx2.cpp
// for those with AVX2. Each gets its own copy (the lane types differ).

#include "dsp/synth/SynthVoiceLanes.h"

#include "dsp/lanes/DecimatorLanes.h"
#include "dsp/core/Declick.h"
#include "dsp/core/Limit.h"
#include "dsp/synth/SynthVoiceModulation.h"
#include "dsp/lanes/EnvelopeLanes.h"
#include "dsp/lanes/Exp2Lanes.h"
#include "dsp/lanes/LfoLanes.h"
#include "dsp/lanes/WideLanes.h"
#include "dsp/lanes/OneLane.h"
#include "dsp/oscillators/OscillatorLanes.h"
#include "dsp/oscillators/SaturatorLanes.h"
#include "dsp/filters/VoiceFilterLaneKernels.h"
#include "dsp/filters/VoiceFilterSetLanes.h"
#include "dsp/oscillators/WaveWarpLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
using namespace voicelanes;
using synthvoice::AnalogControl;
using synthvoice::AnalogSettings;

constexpr int maxSpan = synthlanes::maxSpan;
constexpr int maxSub = maxSpan * 4;

// Taken for every lane as a span starts and ends: a member pointer, not a
// table of the voice's addresses built at each call.
constexpr Adsr SynthVoice::*envelopeMembers[6] = { &SynthVoice::filterEnv1, &SynthVoice::filterEnv2, &SynthVoice::filterEnv3,
                                                    &SynthVoice::ampEnv1,     &SynthVoice::ampEnv2,     &SynthVoice::ampEnv3 };

// Const for a const voice.
template <typename Voice>
auto* envelopeOf (Voice& v, int e) noexcept
{
    return &(v.*envelopeMembers[e]);
}

// HighPassBiquad, lane by lane.
template <int W>
struct HighPassLanes
{
    float z1[(std::size_t) W], z2[(std::size_t) W], b0[(std::size_t) W], b1[(std::size_t) W], b2[(std::size_t) W], a1[(std::size_t) W], a2[(std::size_t) W];

    template <typename Get>
    void load (Get&& at, int count) noexcept
    {
        for (int i = 0; i < W; ++i)
        {
            const HighPassBiquad& h = at (i < count ? i : 0);
            z1[i] = h.z1;
            z2[i] = h.z2;
            b0[i] = h.b0;
            b1[i] = h.b1;
            b2[i] = h.b2;
            a1[i] = h.a1;
            a2[i] = h.a2;
        }
    }

    // Only the lanes in `only`, when given.
    template <typename Get>
    void store (Get&& at, int count, const bool* only = nullptr) const noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            if (only != nullptr && ! only[i])
                continue;
            HighPassBiquad& h = at (i);
            h.z1 = z1[i];
            h.z2 = z2[i];
        }
    }

    void process (float* x) noexcept
    {
        using namespace lanes;
        using L = Wide<typename LanesOf<W>::V>;
        const auto in = L::load (x);
        const auto y = L::load (b0) * in + L::load (z1);
        const auto n1 = L::load (b1) * in - L::load (a1) * y + L::load (z2);
        const auto n2 = L::load (b2) * in - L::load (a2) * y;
        const auto finite = isFinite (y) & isFinite (n1) & isFinite (n2);
        const auto zero = L::splat (0.0f);
        L::store (select (finite, n1, zero), z1);
        L::store (select (finite, n2, zero), z2);
        L::store (select (finite, y, zero), x);
    }
};

// What the control stage leaves for the audio stages, per sample and lane.
template <int W>
struct Controls
{
    double hz[3][maxSpan][(std::size_t) W];
    float crossMod[3][(std::size_t) W];
    bool runs[3][maxSpan][(std::size_t) W];
    bool sync[maxSpan][(std::size_t) W];
    float gain[3][maxSpan][(std::size_t) W];
    bool refreshDue[3][maxSpan][(std::size_t) W];
    float octaves[3][maxSpan][(std::size_t) W];
    float resonance[3][maxSpan][(std::size_t) W];
    float driftOctaves[maxSpan][(std::size_t) W];
    int stopAt[(std::size_t) W]; // first sample the lane no longer plays
};

template <int W>
class Group
{
public:
    using V = typename lanes::LanesOf<W>::V;
    using L = lanes::Wide<V>;

    Group (SynthVoice* const* v, int voiceCount, const SynthSettings& s) noexcept
        : voices (v), count (voiceCount), settings (s), paths (v[0]->analogReading.of (s)), factor (1 << v[0]->oversamplingIndex),
          shared (sharingCount (v, voiceCount) == voiceCount),
          mixed (! shared && sharingCount (v, voiceCount) > 0)
    {
        for (int i = 0; i < W; ++i)
        {
            sharing[i] = voice (i).sharedFilter;
            voiceLanes[i] = i < count;
        }
        bool own[3];
        synthvoice::filterPathsThatRun (settings, paths.subOn, false, own);
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < W; ++i)
                filterLanes[p][i] = sharing[i] ? p == 0 : own[p];
    }

    void render (const float* pitchFactor, const float* semitones, int n, float* const* out, int* stoppedAt) noexcept
    {
        span = n;
        for (int i = 0; i < count; ++i)
            voices[i]->sideOut = 0.0f;

        runControls (pitchFactor, semitones);
        runOscillators();

        bool runs[3];
        filterPathsThatRun (runs);
        runFilters (runs);

        runOutput (runs, out);

        for (int i = 0; i < count; ++i)
        {
            stoppedAt[i] = c.stopAt[i];
            if (! voices[i]->active)
                voices[i]->reset(); // stopped during the span: the stored lanes go
        }
    }

    // The stages stay open to the lone-voice render, which runs some of them
    // across time instead.
protected:
    SynthVoice* const* voices;
    const int count;
    const SynthSettings& settings;
    // The first voice's reading, which stays as it is for the whole span:
    // the settings do not change within one.
    const AnalogSettings& paths;
    const int factor;
    // Every lane takes all its oscillators through filter 1 (shared), or
    // some do and the others run their own VCO2 and VCO3 filters (mixed);
    // sharing tells which, lane by lane.
    const bool shared;
    const bool mixed;
    bool sharing[(std::size_t) W];
    bool voiceLanes[(std::size_t) W]; // the lanes that hold a voice
    // The lanes that run each path's filter and high-pass; in a mixed group
    // the others' stay as they were.
    bool filterLanes[3][(std::size_t) W];
    const bool lfosOn = paths.lfo1.on || paths.lfo2.on;
    // Some path takes an LFO's pitch.
    const bool lfoPitchOn = pitchRouted (paths);
    int span = 0;

    static int sharingCount (SynthVoice* const* v, int count) noexcept
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
            n += v[i]->sharedFilter ? 1 : 0;
        return n;
    }

    static bool pitchRouted (const AnalogSettings& a) noexcept
    {
        const LfoSettings* const byRoute[3] = { nullptr, &a.lfo1, &a.lfo2 };
        for (const auto& path : a.paths)
            if (const LfoSettings* lfo = byRoute[path.route])
                if (lfo->on && lfo->target == 0)
                    return true;
        return false;
    }

    Controls<W> c;
    LfoLanes<W> lfos[2]; // loaded while some LFO runs
    float modulator[3][maxSpan][(std::size_t) W]; // each path's filter-FM source before each sample
    float input[3][maxSub][(std::size_t) W];      // filter inputs
    float filtered[3][maxSub][(std::size_t) W];   // filter outputs

    SynthVoice& voice (int i) const noexcept { return *voices[i < count ? i : 0]; }

    bool alive (int i, int j) const noexcept { return j < c.stopAt[i]; }

    void filterPathsThatRun (bool runs[3]) const noexcept
    {
        synthvoice::filterPathsThatRun (settings, paths.subOn, shared, runs);
        if (mixed)
            runs[0] = true;
    }

    void runControls (const float* pitchFactor, const float* semitones) noexcept
    {
        // Six envelopes a voice, padded to whole groups: of sixteen or eight
        // where a register holds them and an envelope's lanes fill whole
        // groups.
#if defined(TYVESSA_LANES_AVX512)
        using EnvelopeGroup = std::conditional_t<W % 16 == 0, lanes::F16, std::conditional_t<W % 8 == 0, lanes::F8, lanes::F4>>;
#elif defined(TYVESSA_LANES_AVX2)
        using EnvelopeGroup = std::conditional_t<W % 8 == 0, lanes::F8, lanes::F4>;
#else
        using EnvelopeGroup = lanes::F4;
#endif
        constexpr int group = lanes::Wide<EnvelopeGroup>::width;
        constexpr int envelopeLanes = (6 * W + group - 1) / group * group;
        EnvelopeLanes<envelopeLanes, EnvelopeGroup> envelopes;
        // Every envelope's address, found once: loading, comparing and
        // storing the lanes ask for each several times.
        Adsr* envelopeAddress[6][(std::size_t) W];
        for (int e = 0; e < 6; ++e)
            for (int i = 0; i < W; ++i)
                envelopeAddress[e][i] = i < count ? envelopeOf (*voices[i], e) : nullptr;
        const auto envelopeAt = [&envelopeAddress] (int e, int lane) -> Adsr* { return envelopeAddress[e][lane]; };
        envelopes.load (6, W, envelopeAt);
        // The first lane of each envelope's levels and stages: an envelope
        // whose lanes all tick as another's does reads that one's.
        int row[6];
        for (int e = 0; e < 6; ++e)
        {
            row[e] = e * W;
            for (int from = 0; from < e && W % group == 0; ++from)
            {
                if (row[from] == from * W && envelopes.readFrom (e * W / group, from * W / group, W / group))
                {
                    row[e] = from * W;
                    break;
                }
            }
        }

        for (int i = 0; i < W; ++i)
        {
            c.stopAt[i] = i < count ? span : 0;
            for (int p = 0; p < 3; ++p)
                c.crossMod[p][i] = 0.0f;
        }

        // The common samples run side by side and only the rest (pitch
        // refreshes, note starts, aftertouch vibrato, the end of a note) take
        // the voice's own control.
        loadFastControl();
        loadSpanSettings();
        const SpanLanes spanLanes { ! L::mask (fast.gate), L::mask (fast.vibrato), L::mask (voiceLanes) };
        if (lfosOn)
        {
            const auto tempoOf = [this] (int i) { return voices[i]->tempo; };
            lfos[0].load (paths.lfo1, [this] (int i) -> Lfo& { return voices[i]->lfo1; }, tempoOf, count);
            lfos[1].load (paths.lfo2, [this] (int i) -> Lfo& { return voices[i]->lfo2; }, tempoOf, count);
        }

        // The envelopes go first, across the span: the control reads them
        // and nothing it does moves them.
        float levels[maxSpan][(std::size_t) envelopeLanes];
        int32_t stages[maxSpan][(std::size_t) envelopeLanes];
        envelopes.run (span, &levels[0][0], &stages[0][0]);

        // The first sample some lane no longer plays at (padded lanes never do).
        int firstStop = span;
        for (int i = 0; i < W; ++i)
            firstStop = std::min (firstStop, c.stopAt[i]);
        // The fast control's cross-modulation depths stand for the span;
        // a voice's own control gives the same.
        for (int i = 0; i < (span > 0 ? W : 0); ++i)
        {
            c.crossMod[0][i] = fast.crossMod[i];
            c.crossMod[1][i] = paths.crossMod2;
            c.crossMod[2][i] = paths.crossMod3;
        }
        // What the envelopes alone decide goes across the span; only the
        // chains that the voices' own controls break into go sample by
        // sample.
        typename L::M stopping[maxSpan];
        spanFastControl (&levels[0][0], envelopeLanes, &stages[0][0], row, spanLanes, stopping);
        for (int j = 0; j < span; ++j)
        {
            bool own[(std::size_t) W];
            const bool anyOwn = fastControl (j, pitchFactor[j], semitones[j], stopping[j], spanLanes, own);

            for (int i = 0; i < (anyOwn ? count : 0); ++i)
            {
                if (! alive (i, j) || ! own[i])
                    continue;

                SynthVoice& v = *voices[i];
                v.sampleCounter = fast.counter[i];
                v.glideFrequency = fast.glide[i];

                const float* const level = levels[j] + i;
                const float f[3] = { level[row[0]], level[row[1]], level[row[2]] };
                float a[3] = { level[row[3]], level[row[4]], level[row[5]] };
                bool idle = true;
                for (int e = 0; e < 6; ++e)
                    idle = idle && stages[j][row[e] + i] == Adsr::idle;

                if (lfosOn)
                {
                    lfos[0].storeLane (v.lfo1, i);
                    lfos[1].storeLane (v.lfo2, i);
                }
                AnalogControl s;
                const bool plays = v.analogControl (settings, paths, pitchFactor[j], semitones[j], f, a, idle, s, false);
                if (lfosOn)
                {
                    lfos[0].reloadLane (v.lfo1, i);
                    lfos[1].reloadLane (v.lfo2, i);
                }
                if (! plays)
                {
                    c.stopAt[i] = j;
                    firstStop = std::min (firstStop, j);
                    continue;
                }
                for (int p = 0; p < 3; ++p)
                {
                    c.hz[p][j][i] = s.hz[p];
                    c.crossMod[p][i] = s.crossMod[p];
                    c.runs[p][j][i] = s.runs[p];
                    c.gain[p][j][i] = s.gain[p];
                    c.refreshDue[p][j][i] = s.refreshDue[p];
                    c.octaves[p][j][i] = s.octaves[p];
                    c.resonance[p][j][i] = s.resonance[p];
                }
                c.sync[j][i] = s.sync;
                c.driftOctaves[j][i] = s.driftOctaves;

                reloadFastLane (i);
            }
            // Lanes that do not play this sample keep quiet defaults.
            for (int i = 0; i < (j < firstStop ? 0 : W); ++i)
            {
                if (alive (i, j))
                    continue;
                for (int p = 0; p < 3; ++p)
                {
                    c.hz[p][j][i] = voice (i).vco1.frequency;
                    c.runs[p][j][i] = false;
                    c.gain[p][j][i] = 0.0f;
                    c.refreshDue[p][j][i] = false;
                }
                c.sync[j][i] = false;
            }
        }

        if (lfosOn)
        {
            lfos[0].store ([this] (int i) -> Lfo& { return voices[i]->lfo1; });
            lfos[1].store ([this] (int i) -> Lfo& { return voices[i]->lfo2; });
        }
        for (int i = 0; i < count; ++i)
        {
            SynthVoice& v = *voices[i];
            if (! v.active)
                continue;
            v.sampleCounter = fast.counter[i];
            v.glideFrequency = fast.glide[i];
            // What a tick of a switched-off LFO leaves.
            if (! lfosOn)
                v.lfo1.output = v.lfo2.output = 0.0f;
        }

        envelopes.store (6, W, envelopeAt);
    }

    // The lane copies of what the side-by-side control reads and moves.
    struct FastControl
    {
        int32_t counter[(std::size_t) W];
        double glide[(std::size_t) W], target[(std::size_t) W], glideCoeff[(std::size_t) W];
        double bend[(std::size_t) W];      // the per-note bend as a frequency ratio (exactly 1 without one)
        float pitchOffset[(std::size_t) W]; // the per-note bend in semitones
        double ratio[3][(std::size_t) W];  // footage and detune of each VCO
        bool gate[(std::size_t) W], pending[(std::size_t) W], vibrato[(std::size_t) W];
        bool runs[3][(std::size_t) W], sync[(std::size_t) W];
        float crossMod[(std::size_t) W];
        float keyOctaves[(std::size_t) W], velocity[(std::size_t) W], pressure[(std::size_t) W], timbre[(std::size_t) W];
        float resonance[3][(std::size_t) W];
        float driftOctaves[(std::size_t) W];
        // The settings each sample reads, worked out once for the span.
        bool glides;
        struct Cutoff
        {
            float egIntensity, velocity; // the velocity's share, once scaled
            int kbdTrack;
            bool velocityOn, gateGain;
        } path[3];
        float pressureShare, timbreShare; // filter 1's aftertouch and timbre, once scaled
        bool pressureOn, timbreOn;
    };
    FastControl fast;

    // The settings the side-by-side control reads at every sample.
    void loadSpanSettings() noexcept
    {
        fast.glides = settings.portamentoTime > 0.002f;
        for (int p = 0; p < 3; ++p)
        {
            const synthvoice::VcoPath& path = paths.paths[p];
            fast.path[p] = { path.egIntensity, path.velocityToFilter / 10.0f * 3.3f, path.kbdTrack,
                             path.velocityToFilter > 0.001f, path.vcaEgMode == 1 };
        }
        fast.pressureOn = settings.atVcfCutoff > 0.001f;
        fast.pressureShare = settings.atVcfCutoff / 10.0f * 4.0f;
        fast.timbreOn = settings.mpeTimbreCutoff > 0.001f;
        fast.timbreShare = settings.mpeTimbreCutoff / 10.0f * 3.5f;
    }

    void loadFastControl() noexcept
    {
        // Alike for every lane but for x1.
        const bool runs2 = settings.vco3On || paths.crossMod2 > 0.001f || paths.fmOn[1];
        const bool runs0 = settings.vco1On || paths.subOn || paths.crossMod3 > 0.001f || paths.fmOn[2];
        float resonance[3];
        for (int p = 0; p < 3; ++p)
            resonance[p] = paths.paths[p].resonance / 10.0f;
        const bool vibrato = settings.atVibrato > 0.001f;

        for (int i = 0; i < W; ++i)
        {
            const SynthVoice& v = voice (i);
            fast.gate[i] = v.gate;
            const float x1 = dspmath::limit (v.pressure * settings.atCrossMod + settings.crossMod, 0.0f, 10.0f);
            fast.crossMod[i] = x1;
            fast.runs[1][i] = settings.vco2On || x1 > 0.001f || paths.fmOn[0];
            fast.runs[2][i] = runs2;
            fast.sync[i] = settings.hardSync && fast.runs[1][i];
            fast.runs[0][i] = runs0 || fast.sync[i];
            fast.ratio[0][i] = v.scaleRatio1 * v.detuneRatio1;
            fast.ratio[1][i] = v.scaleRatio2 * v.detuneRatio2;
            fast.ratio[2][i] = v.scaleRatio3 * v.detuneRatio3;
            const float bend = v.pitchOffset;
            fast.pitchOffset[i] = bend;
            fast.bend[i] = std::abs (bend) <= 0.00001f ? 1.0 : std::exp2 ((double) bend / 12.0);
            fast.vibrato[i] = v.pressure > 0.001f && vibrato;
            fast.keyOctaves[i] = ((float) v.note - 60.0f) / 12.0f;
            fast.velocity[i] = v.velocity;
            fast.pressure[i] = v.pressure;
            fast.timbre[i] = v.timbre;
            fast.glideCoeff[i] = (double) v.glideCoeff;
            for (int p = 0; p < 3; ++p)
                fast.resonance[p][i] = dspmath::limit (resonance[p] * v.resonanceScale, 0.0f, 1.0f);
            reloadFastLane (i);
        }
    }

    // After the voice's own control ran on lane i.
    void reloadFastLane (int i) noexcept
    {
        const SynthVoice& v = voice (i);
        fast.counter[i] = v.sampleCounter;
        fast.glide[i] = v.glideFrequency;
        fast.target[i] = v.targetFrequency;
        fast.pending[i] = v.noteRefreshPending;
        fast.driftOctaves[i] = driftOctavesOf (v);
    }

    // The lanes by what stays as it is over the span.
    struct SpanLanes
    {
        typename L::M released, vibrato, voices;
    };

    // The analog control's values for every lane and sample of the span that
    // follow from the envelopes and the span's settings alone, as the
    // voice's own control gives them when no LFO runs (fastControl adds the
    // LFOs' share): the paths' gains, and the cutoffs where a filter
    // refreshes. A voice's sample counter moves on by one each sample
    // whoever runs it, which tells the refreshes ahead. stopping[j] gets
    // the lanes whose envelopes end the note at sample j. levels and stages
    // hold a row of `stride` lanes a sample; row[e] is where envelope e's
    // lanes start in it (the filter envelopes, then the amplifier's).
    void spanFastControl (const float* levels, int stride, const int32_t* stages, const int* row,
                          const SpanLanes& spanLanes, typename L::M* stopping) noexcept
    {
        using namespace lanes;
        using U = typename L::U;
        using M = typename L::M;

        const U counter = L::loadI (fast.counter);
        const V key = L::load (fast.keyOctaves), velocity = L::load (fast.velocity);
        const V pressure = L::load (fast.pressure), timbre = L::load (fast.timbre);
        // Kept in registers and stored from them at every sample: read back
        // from the bytes loadFastControl wrote lane by lane, they would
        // wait on those stores at every sample.
        M runs[3];
        for (int p = 0; p < 3; ++p)
            runs[p] = L::mask (fast.runs[p]);
        const M sync = L::mask (fast.sync);

        // Usually the three filter envelopes tick alike and so do the three
        // amplifier ones (each reads one row): one row of each kind then
        // stands for all three, and the peak and the idle test need two.
        // The peak only meets a threshold, so which alike row it takes
        // changes nothing.
        const bool twoRows = row[1] == row[0] && row[2] == row[0] && row[4] == row[3] && row[5] == row[3];
        const auto samples = [&] (auto paired) {
            for (int j = 0; j < span; ++j)
            {
                const float* const level = levels + stride * j;
                const int32_t* const stage = stages + stride * j;
                V f[3], a[3];
                V peak;
                U idle;
                if constexpr (decltype (paired)::value)
                {
                    f[0] = f[1] = f[2] = L::load (level + row[0]);
                    a[0] = a[1] = a[2] = L::load (level + row[3]);
                    peak = maxOf (f[0], a[0]);
                    idle = L::loadI (stage + row[0]) | L::loadI (stage + row[3]);
                }
                else
                {
                    for (int n = 0; n < 3; ++n)
                    {
                        f[n] = L::load (level + row[n]);
                        a[n] = L::load (level + row[3 + n]);
                    }
                    peak = maxOf (maxOf (maxOf (f[0], f[1]), maxOf (f[2], a[0])), maxOf (a[1], a[2]));
                    idle = L::splatU (0u);
                    for (int e = 0; e < 6; ++e)
                        idle = idle | L::loadI (stage + row[e]);
                }
                stopping[j] = (spanLanes.released & (peak < L::splat (0.00003f))) | equal (idle, L::splatU (0u));

                // Filter refreshes by the cadence; the cutoff in octaves.
                const U next = (counter + L::splatU ((uint32_t) j + 1u)) & L::splatU (0x3fffffffu);
                const M due = equal (next & L::splatU (7u), L::splatU (1u));
                for (int p = 0; p < (shared ? 1 : 3); ++p)
                {
                    const M refreshDue = p == 0 ? due : due & runs[p];
                    L::storeMask (refreshDue, c.refreshDue[p][j]);
                    if (! (paths.fmOn[p] || any (refreshDue)))
                        continue;

                    const auto& path = fast.path[p];
                    V e = L::splat (path.egIntensity) * f[p];
                    if (path.kbdTrack == 1)
                        e = e + key * L::splat (0.5f);
                    else if (path.kbdTrack > 0)
                        e = e + key;
                    if (path.velocityOn)
                        e = e + L::splat (path.velocity) * velocity;
                    if (p == 0)
                    {
                        if (fast.pressureOn)
                            e = select (pressure > L::splat (0.001f), e + L::splat (fast.pressureShare) * pressure, e);
                        if (fast.timbreOn)
                            e = select (timbre > L::splat (0.001f), e + L::splat (fast.timbreShare) * timbre, e);
                    }
                    L::store (e, c.octaves[p][j]);
                    L::store (L::load (fast.resonance[p]), c.resonance[p][j]);
                }

                // "Envelope" amplitude follows a shaped copy of the filter envelope.
                for (int p = 0; p < 3; ++p)
                {
                    const V shaped = (L::splat (0.72f) * f[p] + L::splat (0.28f)) * f[p];
                    L::store (fast.path[p].gateGain ? a[p] : shaped, c.gain[p][j]);
                    L::storeMask (runs[p], c.runs[p][j]);
                }
                L::storeMask (sync, c.sync[j]);
            }
        };
        if (twoRows)
            samples (std::true_type {});
        else
            samples (std::false_type {});
    }

    // The rest of one sample of the analog control for every lane, as the
    // voice's own control would give it; own[i] tells the lanes whose sample
    // needs the voice's own control instead (stopping: the lanes whose
    // envelopes end the note here). Gives whether some lane needs its own
    // control.
    bool fastControl (int j, float pitchFactor, float semitones, typename L::M stopping, const SpanLanes& spanLanes,
                      bool* own) noexcept
    {
        using namespace lanes;
        using D = typename L::D;
        using U = typename L::U;
        using M = typename L::M;

        const U counter = L::loadI (fast.counter);
        // Lanes the voice's own control takes keep their values for it.
        const M ownLanes = stopping | L::mask (fast.pending) | spanLanes.vibrato;
        L::storeMask (ownLanes, own);
        const bool anyOwn = any (ownLanes & spanLanes.voices);

        // The pitch refresh every 32 samples is the voice's own step; the
        // rest of the sample goes on side by side with what it leaves.
        const M playing = lessSigned (L::splatU ((uint32_t) j), L::loadI (c.stopAt));
        const M refresh = equal (counter & L::splatU (31u), L::splatU (0u)) & playing & ! ownLanes;
        D target = L::loadD (fast.target);
        if (any (refresh))
        {
            V driftOctaves = L::load (fast.driftOctaves);
            refreshPitches (refresh, semitones, target, driftOctaves);
            L::storeD (target, fast.target);
            L::store (driftOctaves, fast.driftOctaves);
        }

        const U next = (counter + L::splatU (1u)) & L::splatU (0x3fffffffu);
        L::storeI (select (ownLanes, counter, next), fast.counter);

        // Portamento, a one-pole in Hz.
        const D before = L::loadD (fast.glide);
        D glide = select (before > L::splatD (0.0), before, target);
        glide = fast.glides ? glide + (target - glide) * L::loadD (fast.glideCoeff) : target;
        L::storeD (select (ownLanes, before, glide), fast.glide);

        // The voice LFOs of the lanes this control takes, and what they do
        // to each path.
        float lfoPitch[3][(std::size_t) W], lfoFilter[3][(std::size_t) W], lfoGain[3][(std::size_t) W];
        if (lfosOn)
        {
            runLfos (j, own, lfoPitch, lfoFilter, lfoGain);
            for (int p = 0; p < 3; ++p)
            {
                L::store (L::load (c.gain[p][j]) * L::load (lfoGain[p]), c.gain[p][j]);
                // Where spanFastControl left a cutoff.
                if (p < (shared ? 1 : 3) && (paths.fmOn[p] || any (L::mask (c.refreshDue[p][j]))))
                {
                    const V e = L::load (c.octaves[p][j]), filter = L::load (lfoFilter[p]);
                    L::store (select (filter == L::splat (0.0f), e, e + filter), c.octaves[p][j]);
                }
            }
        }

        if (lfoPitchOn)
        {
            for (int i = 0; i < W; ++i)
            {
                const float pitch[3] = { lfoPitch[0][i], lfoPitch[1][i], lfoPitch[2][i] };
                const double ratio[3] = { fast.ratio[0][i], fast.ratio[1][i], fast.ratio[2][i] };
                double hz[3];
                synthvoice::pathFrequencies ((double) pitchFactor * fast.glide[i], fast.pitchOffset[i], pitch, ratio, hz);
                for (int p = 0; p < 3; ++p)
                    c.hz[p][j][i] = hz[p];
            }
        }
        else
        {
            const D base = L::splatD ((double) pitchFactor) * glide * L::loadD (fast.bend);
            for (int p = 0; p < 3; ++p)
                L::storeD (base * L::loadD (fast.ratio[p]), c.hz[p][j]);
        }
        L::store (L::load (fast.driftOctaves), c.driftOctaves[j]);
        return anyOwn;
    }

    // SynthVoice::refreshPitch on the lanes in `due` (playing voices), and
    // what it moves into their lanes of target and driftOctaves. Blended in
    // registers: written lane by lane to memory, the wide reads that follow
    // would wait on those writes.
    void refreshPitches (typename L::M due, float semitones, typename L::D& target, V& driftOctaves) noexcept
    {
        static_assert (W <= 16, "a lane index for every lane");
        alignas (64) static constexpr int32_t laneIndex[16] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
        const auto index = L::loadI (laneIndex);
        bool refreshes[(std::size_t) W];
        L::storeMask (due, refreshes);
        for (int i = 0; i < count; ++i)
        {
            if (! refreshes[i])
                continue;
            SynthVoice& v = *voices[i];
            v.refreshPitch (settings, semitones);
            const auto lane = lanes::equal (index, L::splatU ((uint32_t) i));
            target = lanes::select (lane, L::splatD (v.targetFrequency), target);
            driftOctaves = lanes::select (lane, L::splat (driftOctavesOf (v)), driftOctaves);
        }
    }

    float driftOctavesOf (const SynthVoice& v) const noexcept
    {
        return synthvoice::driftOctaves (paths.drift, v.driftNoise2);
    }

    // One tick of both voice LFOs on the lanes the side-by-side control
    // takes this sample (as the voice's own control ticks them), and each
    // path's share of them by its route; other lanes get no modulation.
    void runLfos (int j, const bool* own, float (*pitch)[(std::size_t) W], float (*filter)[(std::size_t) W],
                  float (*gain)[(std::size_t) W]) noexcept
    {
        bool ticks[(std::size_t) W];
        for (int i = 0; i < W; ++i)
            ticks[i] = i < count && alive (i, j) && ! own[i];
        float byRoute[3][3][(std::size_t) W]; // route, then pitch, filter, gain
        for (int i = 0; i < W; ++i)
        {
            byRoute[0][0][i] = byRoute[0][1][i] = 0.0f;
            byRoute[0][2][i] = 1.0f;
        }
        for (int n = 0; n < 2; ++n)
        {
            lfos[n].tick (ticks);
            lfos[n].amounts (ticks, byRoute[n + 1][0], byRoute[n + 1][1], byRoute[n + 1][2]);
        }
        for (int p = 0; p < 3; ++p)
        {
            const int route = paths.paths[p].route;
            std::copy (byRoute[route][0], byRoute[route][0] + W, pitch[p]);
            std::copy (byRoute[route][1], byRoute[route][1] + W, filter[p]);
            std::copy (byRoute[route][2], byRoute[route][2] + W, gain[p]);
        }
    }

    // The oscillator state of all lanes, to put back the lanes that did not
    // play.
    struct OscillatorState
    {
        OscillatorLanes<W> vco[3], sub;
        float last[3][(std::size_t) W];
        int32_t subCycle[(std::size_t) W];
        bool moves[4]; // VCO1 .. VCO3 and the sub are loaded (some lane may move them)
    };

    void runOscillators() noexcept
    {
        OscillatorState now;
        OscillatorLanes<W>* const vco = now.vco;
        // VCO2 and VCO3 where no lane runs them in the span (and no
        // cross-modulation moves them), and the sub while it is off, keep
        // their state as it is: they are neither loaded nor stored.
        bool crossModulated[3] = { false, false, false };
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < W; ++i)
                crossModulated[p] = crossModulated[p] || c.crossMod[p][i] > 0.001f;
        now.moves[0] = true;
        for (int p = 1; p < 3; ++p)
        {
            now.moves[p] = crossModulated[p];
            for (int j = 0; j < span && ! now.moves[p]; ++j)
                for (int i = 0; i < W; ++i)
                    now.moves[p] = now.moves[p] || c.runs[p][j][i];
        }
        now.moves[3] = paths.subOn;
        const auto oscillatorOf = [this] (int p) {
            return [this, p] (int i) -> Oscillator& {
                SynthVoice& v = voice (i);
                return p == 0 ? v.vco1 : (p == 1 ? v.vco2 : (p == 2 ? v.vco3 : v.subOsc));
            };
        };
        for (int p = 0; p < 3; ++p)
            if (now.moves[p])
                vco[p].load (oscillatorOf (p), count);
        if (now.moves[3])
            now.sub.load (oscillatorOf (3), count);
        WarpLanes<W> warp;
        if (paths.warp)
            warp.load ([this] (int i) -> WarpState& { return voice (i).warpState; }, count);
        for (int i = 0; i < W; ++i)
        {
            now.last[0][i] = voice (i).lastVco1;
            now.last[1][i] = voice (i).lastVco2;
            now.last[2][i] = voice (i).lastVco3;
            const int32_t cycle = voice (i).subCycle;
            now.subCycle[i] = paths.subOn && cycle >= paths.subDivision ? cycle % paths.subDivision : cycle;
        }

        float subLevel[(std::size_t) W], pulseWidth[3][(std::size_t) W];
        for (int i = 0; i < W; ++i)
        {
            subLevel[i] = voice (i).subLevel;
            pulseWidth[0][i] = voice (i).pulseWidth1;
            pulseWidth[1][i] = voice (i).pulseWidth2;
            pulseWidth[2][i] = voice (i).pulseWidth3;
        }
        const bool pulseShape[3] = { isPulse (paths.paths[0].wave), isPulse (paths.paths[1].wave),
                                     isPulse (paths.paths[2].wave) };
        int crossed[3], crossedCount = 0; // the cross-modulated paths
        for (int p = 0; p < 3; ++p)
            if (crossModulated[p])
                crossed[crossedCount++] = p;
        CrossModulation crossing[3];
        for (int n = 0; n < crossedCount; ++n)
            crossing[n].load (c.crossMod[crossed[n]]);
        int firstStop = span; // the first sample some voice no longer plays
        for (int i = 0; i < count; ++i)
            firstStop = std::min (firstStop, c.stopAt[i]);
        now.sub.ownerSetsPhase = true;
        const int subDivision = paths.subDivision;
        // The lanes whose frequencies follow the control as it stands.
        typename L::M uncrossed[3];
        for (int p = 0; p < 3; ++p)
            uncrossed[p] = L::load (c.crossMod[p]) <= L::splat (0.001f);
        const auto sharingLanes = L::mask (sharing);

        // Where every lane plays and nothing stands between the oscillators,
        // each runs all its ticks up to the first stop at once.
        const int plain = plainUpTo (now, firstStop, crossedCount > 0) ? firstStop : 0;
        if (plain > 0)
            runPlain (now, plain, pulseWidth, uncrossed, sharingLanes);

        for (int j = plain; j < span; ++j)
        {
            // Only filter FM reads the sources.
            for (int p = 0; p < 3; ++p)
                if (paths.fmOn[p])
                    for (int i = 0; i < W; ++i)
                        modulator[p][j][i] = now.last[(p + 1) % 3][i];

            // Padded lanes end at 0, so they never play.
            bool playing[(std::size_t) W];
            const auto playingNow = lanes::lessSigned (L::splatU ((uint32_t) j), L::loadI (c.stopAt));
            L::storeMask (playingNow, playing);
            const bool allAlive = j < firstStop;
            OscillatorState before;
            if (! allAlive)
                before = now;
            // Which lanes each oscillator ticks on this sample's sub-samples.
            Coverage cover[3];
            for (int p = 0; p < 3; ++p)
                cover[p] = coverage (L::mask (c.runs[p][j]), playingNow);

            // Widths and frequencies for this sample.
            std::copy (pulseWidth[0], pulseWidth[0] + W, vco[0].pulseWidth);
            for (int p = 1; p < 3; ++p)
                if (now.moves[p])
                    L::store (lanes::select (L::mask (c.runs[p][j]), L::load (pulseWidth[p]), L::load (vco[p].pulseWidth)),
                              vco[p].pulseWidth);
            for (int p = 0; p < 3; ++p)
                if (now.moves[p])
                    vco[p].setFrequency (c.hz[p][j], p == 0 ? uncrossed[0] : uncrossed[p] & L::mask (c.runs[p][j]));

            for (int k = 0; k < factor; ++k)
            {
                // Cross-modulation: VCO2 -> VCO1, VCO3 -> VCO2, VCO1 -> VCO3.
                for (int n = 0; n < crossedCount; ++n)
                {
                    const int p = crossed[n];
                    crossModulate (vco[p], crossing[n], L::load (now.last[(p + 1) % 3]), c.hz[p][j],
                                   pulseShape[p] ? pulseWidth[p] : nullptr);
                }

                // The sub follows VCO1 as it stood before this tick.
                double phaseBefore[(std::size_t) W], incrementBefore[(std::size_t) W];
                if (paths.subOn)
                {
                    L::storeD (L::loadD (vco[0].phase), phaseBefore);
                    L::storeD (L::loadD (vco[0].phaseIncrement), incrementBefore);
                }

                // Each tick leaves its output where the next sub-sample's
                // cross-modulation and filter FM read it.
                float* const h = now.last[0];
                float* const l = now.last[1];
                float* const m = now.last[2];
                bool wrapped[(std::size_t) W];
                double wrapFraction[(std::size_t) W];
                // Only the sync and the sub read where VCO1 wrapped.
                tickWhereRunning (vco[0], cover[0], c.runs[0][j], playing, nullptr, nullptr, h,
                                  settings.hardSync || paths.subOn ? wrapped : nullptr,
                                  settings.hardSync ? wrapFraction : nullptr);

                // VCO1's warped output moves VCO3's pitch where it cross-modulates it.
                if (paths.warp)
                    warp.process (h, settings.warpAmount, paths.warpMode, playing, crossModulated[2]);

                bool syncReset[(std::size_t) W];
                double syncFraction[(std::size_t) W];
                bool anySync = false;
                if (settings.hardSync)
                {
                    for (int i = 0; i < W; ++i)
                    {
                        syncReset[i] = c.sync[j][i] && wrapped[i];
                        syncFraction[i] = c.sync[j][i] ? wrapFraction[i] : 0.0;
                        anySync = anySync || syncReset[i];
                    }
                }
                tickWhereRunning (vco[1], cover[1], c.runs[1][j], playing, anySync ? syncReset : nullptr, syncFraction, l, nullptr,
                                  nullptr);
                tickWhereRunning (vco[2], cover[2], c.runs[2][j], playing, nullptr, nullptr, m, nullptr, nullptr);

                // The sub-oscillator is phase-locked one or two octaves below
                // VCO1, so it follows VCO1's sync and cross-modulation.
                float o[(std::size_t) W];
                if (paths.subOn)
                    tickSub (now, subDivision, phaseBefore, incrementBefore, wrapped, subLevel, o);
                else
                {
                    for (int i = 0; i < W; ++i)
                        o[i] = 0.0f;
                }

                mixInputs (j * factor + k, o, h, l, m, sharingLanes, mixChoice());
            }

            if (! allAlive)
                for (int i = 0; i < W; ++i)
                    if (! alive (i, j))
                        restoreLane (now, before, i);
        }

        for (int p = 0; p < 3; ++p)
            if (now.moves[p])
                vco[p].store (oscillatorOf (p), count);
        if (now.moves[3])
            now.sub.store (oscillatorOf (3), count);
        if (paths.warp)
            warp.store ([this] (int i) -> WarpState& { return voice (i).warpState; }, count);
        for (int i = 0; i < count; ++i)
        {
            voices[i]->lastVco1 = now.last[0][i];
            voices[i]->lastVco2 = now.last[1][i];
            voices[i]->lastVco3 = now.last[2][i];
            voices[i]->subCycle = now.subCycle[i];
        }
    }

    // Which oscillators filter 1 takes, read once for a span's sub-samples.
    struct MixChoice
    {
        bool on[3];
    };

    MixChoice mixChoice() const noexcept { return { { settings.vco1On, settings.vco2On, settings.vco3On } }; }

    // Filter 1's own share: the sub's output o and VCO1's h.
    static V firstInput (const float* o, const float* h, MixChoice take) noexcept
    {
        return L::load (o) + (take.on[0] ? L::load (h) : L::splat (0.0f));
    }

    // Filter 1's input where it takes all the oscillators: first and the
    // shares of l and m.
    static V sharedInput (V first, const float* l, const float* m, MixChoice take) noexcept
    {
        const V zero = L::splat (0.0f), share = L::splat (0.95f);
        return first + (take.on[1] ? share * L::load (l) : zero) + (take.on[2] ? share * L::load (m) : zero);
    }

    // What each running filter takes in sub-sample s, from the sub's output
    // o and the three oscillators' h, l and m.
    void mixInputs (int s, const float* o, const float* h, const float* l, const float* m, typename L::M sharingLanes,
                    MixChoice take) noexcept
    {
        using namespace lanes;
        const V share = L::splat (0.95f);
        const V first = firstInput (o, h, take);
        if (shared)
        {
            L::store (sharedInput (first, l, m, take), input[0][s]);
        }
        else if (mixed)
        {
            const V all = sharedInput (first, l, m, take);
            L::store (select (sharingLanes, all, first), input[0][s]);
            L::store (share * L::load (l), input[1][s]);
            L::store (share * L::load (m), input[2][s]);
        }
        else
        {
            L::store (first, input[0][s]);
            L::store (share * L::load (l), input[1][s]);
            L::store (share * L::load (m), input[2][s]);
        }
    }

    // Whether the samples before `until` are plain: every lane plays them,
    // nothing stands between the oscillators (sync, the sub, warp,
    // cross-modulation), and each oscillator runs free on every lane
    // throughout or is not loaded (so rests throughout).
    bool plainUpTo (const OscillatorState& now, int until, bool crossed) const noexcept
    {
        if (count == 0 || until <= 0 || crossed || settings.hardSync || paths.subOn || paths.warp)
            return false;
        const auto idle = ! L::mask (voiceLanes);
        for (int p = 0; p < 3; ++p)
        {
            if (! now.moves[p])
                continue;
            if (! now.vco[p].runsFree())
                return false;
            for (int j = 0; j < until; ++j)
                if (! lanes::all (L::mask (c.runs[p][j]) | idle))
                    return false;
        }
        return true;
    }

    // The first `samples` samples when they are plain (plainUpTo): each
    // oscillator through all their ticks, then the filter FM sources and the
    // filter inputs from the outputs, as the sample-by-sample loop leaves them.
    void runPlain (OscillatorState& now, int samples, const float (*pulseWidth)[(std::size_t) W],
                   const typename L::M* uncrossed, typename L::M sharingLanes) noexcept
    {
        using namespace lanes;
        float outs[3][maxSub][(std::size_t) W];
        float zeros[(std::size_t) W];
        for (int i = 0; i < W; ++i)
            zeros[i] = 0.0f;
        for (int p = 0; p < 3; ++p)
        {
            if (! now.moves[p])
                continue;
            OscillatorLanes<W>& osc = now.vco[p];
            if (p == 0)
            {
                osc.runFree (samples, factor, outs[0], [&] (int j) __attribute__ ((always_inline)) {
                    L::store (L::load (pulseWidth[0]), osc.pulseWidth);
                    return osc.setFrequency (c.hz[0][j], uncrossed[0]);
                });
            }
            else
            {
                osc.runFree (samples, factor, outs[p], [&] (int j) __attribute__ ((always_inline)) {
                    const auto runs = L::mask (c.runs[p][j]);
                    L::store (select (runs, L::load (pulseWidth[p]), L::load (osc.pulseWidth)), osc.pulseWidth);
                    return osc.setFrequency (c.hz[p][j], uncrossed[p] & runs);
                });
            }
        }
        // A resting oscillator gives 0 at every tick.
        const auto row = [&] (int p, int s) -> const float* { return now.moves[p] ? outs[p][s] : zeros; };

        for (int p = 0; p < 3; ++p)
        {
            if (! paths.fmOn[p])
                continue;
            const int q = (p + 1) % 3;
            L::store (L::load (now.last[q]), modulator[p][0]);
            for (int j = 1; j < samples; ++j)
                L::store (L::load (row (q, j * factor - 1)), modulator[p][j]);
        }
        // The choices made once for all sub-samples: a resting oscillator's
        // row stands still at zeros.
        const float* rows[3];
        int stride[3];
        for (int p = 0; p < 3; ++p)
        {
            rows[p] = row (p, 0);
            stride[p] = now.moves[p] ? W : 0;
        }
        const MixChoice take = mixChoice();
        const auto at = [&] (int p, int s) { return rows[p] + s * stride[p]; };
        if (shared)
        {
            for (int s = 0; s < samples * factor; ++s)
                L::store (sharedInput (firstInput (zeros, at (0, s), take), at (1, s), at (2, s), take), input[0][s]);
        }
        else
        {
            for (int s = 0; s < samples * factor; ++s)
                mixInputs (s, zeros, at (0, s), at (1, s), at (2, s), sharingLanes, take);
        }
        for (int p = 0; p < 3; ++p)
            L::store (L::load (row (p, samples * factor - 1)), now.last[p]);
    }

    static bool isPulse (int wave) noexcept { return wave == oscPulse || wave == oscPwm; }

    // std::exp2 of every lane (or of n values), to the bit; a group of a
    // voice or two calls it straight.
    static void exp2OfLanes (const float* x, float* out, int n = W) noexcept
    {
        if constexpr (W < 4)
        {
            for (int i = 0; i < n; ++i)
                out[i] = std::exp2 (x[i]);
        }
        else
        {
            lanes::exp2Floats (x, out, n);
        }
    }

    // A path's cross-modulation depths as they stand for the span, each
    // already scaled as its frequency and pulse-width terms take it.
    struct CrossModulation
    {
        float pitch[(std::size_t) W], width[(std::size_t) W];
        bool apply[(std::size_t) W];
        bool all = true;

        void load (const float* depth) noexcept
        {
            for (int i = 0; i < W; ++i)
            {
                apply[i] = depth[i] > 0.001f;
                all = all && apply[i];
                pitch[i] = depth[i] / 10.0f * 3.5f;
                width[i] = depth[i] / 10.0f * 0.35f;
            }
        }
    };

    // The frequency (and, for a pulse, the width: baseWidth not null) of one
    // oscillator under the cross-modulation of source.
    static void crossModulate (OscillatorLanes<W>& osc, const CrossModulation& x, V source, const double* baseHz,
                               const float* baseWidth) noexcept
    {
        using namespace lanes;
        float exponent[(std::size_t) W], ratio[(std::size_t) W];
        L::store (L::load (x.pitch) * source, exponent);
        exp2OfLanes (exponent, ratio);
        const auto applies = L::mask (x.apply);
        if (! x.all)
            L::store (select (applies, L::load (ratio), L::splat (0.0f)), ratio);
        double hz[(std::size_t) W];
        L::storeD (L::loadD (baseHz) * toDouble (L::load (ratio)), hz);
        if (baseWidth != nullptr)
        {
            // The scalar render's pulseWidthUnderCrossMod, lane by lane.
            const V w = L::load (x.width) * source + L::load (baseWidth);
            const V inner = select (w >= L::splat (0.04f), select (w > L::splat (0.96f), L::splat (0.96f), w), L::splat (0.04f));
            const V outer = select (inner >= L::splat (0.02f), select (inner > L::splat (0.98f), L::splat (0.98f), inner),
                                    L::splat (0.02f));
            L::store (select (applies, outer, L::load (osc.pulseWidth)), osc.pulseWidth);
        }
        osc.setFrequency (hz, applies);
    }

    // The sub-oscillator's tick, at its place in VCO1's cycle before VCO1's
    // tick (the sub cycles are already within 0 .. subDivision - 1).
    static void tickSub (OscillatorState& now, int subDivision, const double* phaseBefore, const double* incrementBefore,
                         const bool* wrapped, const float* subLevel, float* o) noexcept
    {
        using namespace lanes;
        using D = typename L::D;
        OscillatorLanes<W>& sub = now.sub;
        const D division = L::splatD ((double) subDivision), zero = L::splatD (0.0), one = L::splatD (1.0);
        const auto cycle = L::loadI (now.subCycle);
        const D p = (signedToDouble (cycle) + L::loadD (phaseBefore)) / division;
        L::storeD (p, sub.phase);
        if (any (! ((p >= zero) & (p < one))))
            for (int i = 0; i < W; ++i)
                sub.phase[i] = sub.phase[i] - std::floor (sub.phase[i]);
        const D inc = L::loadD (incrementBefore) / division;
        L::storeD (select (zero < inc, inc, zero), sub.phaseIncrement);

        sub.tick (nullptr, nullptr, o, nullptr, nullptr);

        L::store (L::load (o) * L::load (subLevel) * L::splat (1.35f), o);
        const auto next = cycle + L::splatU (1u);
        const auto wrappedNext = select (equal (next, L::splatU ((uint32_t) subDivision)), L::splatU (0u), next);
        L::storeI (select (L::mask (wrapped), wrappedNext, cycle), now.subCycle);
    }

    static void restoreLane (OscillatorState& now, const OscillatorState& before, int i) noexcept
    {
        for (int p = 0; p < 3; ++p)
        {
            if (now.moves[p])
                now.vco[p].copyLane (before.vco[p], i);
            now.last[p][i] = before.last[p][i];
        }
        if (now.moves[3])
            now.sub.copyLane (before.sub, i);
        now.subCycle[i] = before.subCycle[i];
    }

    // One tick on the lanes whose oscillator runs; the others give 0 and keep
    // their state. Lanes that do not play this sample (playing false) do not
    // matter: they are put back afterwards.
    struct Coverage
    {
        bool any = false, all = true; // some playing lane runs; every playing lane does
    };

    template <typename M>
    static Coverage coverage (M runs, M playing) noexcept
    {
        return { lanes::any (runs & playing), lanes::all (runs | ! playing) };
    }

    static void tickWhereRunning (OscillatorLanes<W>& osc, Coverage cover, const bool* runs, const bool* playing,
                                  const bool* syncReset, const double* syncFraction, float* out, bool* wrapped,
                                  double* wrapFraction) noexcept
    {
        const bool any = cover.any, all = cover.all;
        if (! any)
        {
            for (int i = 0; i < W; ++i)
            {
                out[i] = 0.0f;
                if (wrapped != nullptr)
                    wrapped[i] = false;
                if (wrapFraction != nullptr)
                    wrapFraction[i] = 0.0;
            }
            return;
        }

        if (all)
        {
            osc.tick (syncReset, syncFraction, out, wrapped, wrapFraction);
            return;
        }

        const OscillatorLanes<W> before = osc;
        osc.tick (syncReset, syncFraction, out, wrapped, wrapFraction);
        for (int i = 0; i < W; ++i)
        {
            if (runs[i] || ! playing[i])
                continue;
            osc.copyLane (before, i);
            out[i] = 0.0f;
            if (wrapped != nullptr)
                wrapped[i] = false;
            if (wrapFraction != nullptr)
                wrapFraction[i] = 0.0;
        }
    }

    // The paths' filters are independent of each other, and each is a chain
    // of dependent steps: the paths that run step side by side, sample by
    // sample, so that their chains overlap.
    void runFilters (const bool* runs) noexcept
    {
        int order[3], n = 0;
        for (int p = 0; p < 3; ++p)
            if (runs[p])
                order[n++] = p;
        if (n == 0)
            return;

        VoiceFilter* filters[3][(std::size_t) W];
        for (int q = 0; q < n; ++q)
            for (int i = 0; i < W; ++i)
                filters[q][i] = &voice (i).filter (order[q]);
        if (! mixed)
            return runFiltersOn (order, n, filters);

        // A lane that does not run a path steps a copy of its filter, which
        // goes when the span ends.
        VoiceFilter spare[3][(std::size_t) W];
        for (int q = 0; q < n; ++q)
            for (int i = 0; i < count; ++i)
                if (! filterLanes[order[q]][i])
                    filters[q][i] = &(spare[q][i] = *filters[q][i]);
        runFiltersOn (order, n, filters);
    }

    void runFiltersOn (const int* order, int n, VoiceFilter* const (&filters)[3][(std::size_t) W]) noexcept
    {
        const filterlanes::Group<V> groups[3] { { filters[0], count }, { filters[1], count }, { filters[2], count } };
        const auto with = [&] (int q, auto&& body) {
            filterlanes::withPath (groups[q], modeOf (order[q]), paths.thermal, [&] (auto& path, auto) { body (path); });
        };
        with (0, [&] (auto& first) {
            if (n == 1)
                return runPathsSideBySide (order, groups, first);
            with (1, [&] (auto& second) {
                if (n == 2)
                    return runPathsSideBySide (order, groups, first, second);
                with (2, [&] (auto& third) { runPathsSideBySide (order, groups, first, second, third); });
            });
        });
    }

    int modeOf (int p) const noexcept { return p == 0 ? settings.vcfMode : paths.paths[p].vcfMode; }

    // Path order[q]'s filter in `path`, for q from 0: at each span sample
    // every path's refresh, then every path's sub-samples. Everything it
    // calls goes in line (flatten): out of line, each filter step would
    // take its state through memory, and the units that build these groups
    // are big enough for the compiler's own budget to leave it out.
    template <typename... Paths>
    [[gnu::flatten]] void runPathsSideBySide (const int* order, const filterlanes::Group<V>* groups, Paths&... path) noexcept
    {
        constexpr int n = (int) sizeof...(Paths);
        // What set() reads and writes stays in lanes over the span.
        filterlanes::SetLanes<V> setters[(std::size_t) n];
        int modes[(std::size_t) n];
        CutoffBases bases[(std::size_t) n];
        Sweeps sweeps[(std::size_t) n];
        for (int q = 0; q < n; ++q)
        {
            setters[q].load (groups[q]);
            modes[q] = modeOf (order[q]);
            bases[q] = cutoffBases (order[q]);
            sweepsOf (order[q], sweeps[q]);
        }
        for (int j = 0; j < span; ++j)
        {
            int q = 0;
            ((refreshPath (order[q], j, path, setters[q], bases[q], sweeps[q]), ++q), ...);
            for (int k = 0; k < factor; ++k)
            {
                const int s = j * factor + k;
                q = 0;
                ((stepPath (order[q], s, path, modes[q]), ++q), ...);
            }
        }
        int q = 0;
        ((path.store (groups[q]), setters[q].store (groups[q]), ++q), ...);
    }

    template <typename Path>
    [[gnu::always_inline]] void stepPath (int p, int s, Path& path, int mode) noexcept
    {
        const V in = filterlanes::inputStage (lanes::Pack<V>::make (input[p][s]));
        lanes::Pack<V>::store (filterlanes::softLimit (path.step (in, mode)), filtered[p][s]);
    }

    // What path p's cutoffs are swept from, lane by lane; none of it moves
    // while the filters run.
    struct CutoffBases
    {
        V base, scale;
    };

    CutoffBases cutoffBases (int p) const noexcept
    {
        float base[(std::size_t) W], scale[(std::size_t) W];
        for (int i = 0; i < W; ++i)
        {
            const SynthVoice& v = voice (i);
            base[i] = p == 0 ? v.baseCutoff1 : (p == 1 ? v.baseCutoff2 : v.baseCutoff3);
            scale[i] = v.cutoffScale;
        }
        return { L::load (base), L::load (scale) };
    }

    // A path's refreshes over the span: at each sample, the lanes that
    // refresh (by the cadence, at a note start, and under live filter FM)
    // and their cutoffs' sweeps in octaves with the sweeps' powers of two.
    // Nothing the filters do moves them, so they are found before the
    // filters run. The voices refresh on staggered cadences, so nearly
    // every sample has a lane or two that refreshes: gathering only those
    // lanes for exp2 takes it over a few packs a span instead of a whole
    // group's lanes at every sample.
    struct Sweeps
    {
        bool due[maxSpan];
        typename L::M wants[maxSpan];
        V sweep[maxSpan];
        float power[maxSpan][(std::size_t) W];
    };

    void sweepsOf (int p, Sweeps& s) const noexcept
    {
        using M = typename L::M;
        const bool fmOn = paths.fmOn[p];
        const V zero = L::splat (0.0f);
        float packed[(std::size_t) (maxSpan * W)];
        int at[(std::size_t) (maxSpan * W)];
        int packedCount = 0;
        for (int j = 0; j < span; ++j)
        {
            s.due[j] = false;
            bool anyDue = fmOn;
            for (int i = 0; i < W; ++i)
                anyDue = anyDue || c.refreshDue[p][j][i];
            if (! anyDue)
                continue;

            // Padded lanes stop at 0, so they are never alive.
            M runs = lanes::lessSigned (L::splatU ((uint32_t) j), L::loadI (c.stopAt));
            if (mixed)
                runs = runs & L::mask (filterLanes[p]);
            const V source = fmOn ? L::load (modulator[p][j]) : zero;
            const M fmLive = fmOn ? ! (source == zero) : (zero < zero); // no lane without FM
            const M wants = runs & (fmLive | L::mask (c.refreshDue[p][j]));
            if (! lanes::any (wants))
                continue;

            // synthvoice::cutoffOctaves, lane by lane.
            V sweep = select (wants, L::load (c.octaves[p][j]), zero);
            sweep = select (fmLive, sweep + L::splat (synthvoice::filterFmOctaves (p, settings)) * source, sweep);
            if (synthvoice::driftMovesCutoff (settings))
                sweep = sweep + select (wants, L::load (c.driftOctaves[j]), zero);

            s.due[j] = true;
            s.wants[j] = wants;
            s.sweep[j] = sweep;
            // The lanes that do not refresh take a harmless power.
            L::store (L::splat (1.0f), s.power[j]);
            float row[(std::size_t) W];
            bool wanted[(std::size_t) W];
            L::store (sweep, row);
            L::storeMask (wants, wanted);
            for (int i = 0; i < W; ++i)
            {
                packed[packedCount] = row[i];
                at[packedCount] = j * W + i;
                packedCount += wanted[i] ? 1 : 0;
            }
        }
        float found[(std::size_t) (maxSpan * W)];
        exp2OfLanes (packed, found, packedCount);
        for (int k = 0; k < packedCount; ++k)
            (&s.power[0][0])[at[k]] = found[k];
    }

    // Path p's refresh at sample j, if it has one: each refreshing lane's
    // SynthVoice::filterCutoff side by side, then set() side by side.
    template <typename Path>
    void refreshPath (int p, int j, Path& path, filterlanes::SetLanes<V>& setter, const CutoffBases& from,
                      const Sweeps& s) noexcept
    {
        if (! s.due[j])
            return;
        const auto wants = s.wants[j];
        const V sweep = s.sweep[j], zero = L::splat (0.0f);
        // synthvoice::sweepMovesCutoff and sweptCutoff, lane by lane.
        const V swept = select (abs (sweep) > L::splat (0.0001f), L::load (s.power[j]), L::splat (1.0f));
        const V cutoff = select (wants, from.base * swept * from.scale * L::splat (settings.sagCutoffFactor), zero);
        const V resonance = select (wants, L::load (c.resonance[p][j]), zero);
        if (setter.set (wants, cutoff, resonance, setter.heatOf (path), paths.thermal))
            setter.into (path);
    }

    void runOutput (const bool* runs, float* const* out) noexcept
    {
        HighPassLanes<W> highPass[3];
        bool highPassOn[3];
        for (int p = 0; p < 3; ++p)
            highPassOn[p] = paths.paths[p].hpfCutoff > 16.0f && (p == 0 || ! shared) && runs[p];
        const auto highPassOf = [this] (int p) {
            return [this, p] (int i) -> HighPassBiquad& {
                SynthVoice& v = voice (i);
                return p == 0 ? v.highPass1 : (p == 1 ? v.highPass2 : v.highPass3);
            };
        };
        for (int p = 0; p < 3; ++p)
            if (highPassOn[p])
                highPass[p].load (highPassOf (p), count);

        AdaaLanes<W, true> saturator;
        saturator.load ([this] (int i) -> AdaaTanh& { return voice (i).outputSaturator; }, count);
        DecimatorLanes<W> first, second;
        const auto decimatorOf = [this] (int which) {
            return [this, which] (int i) -> HalfbandDecimator& {
                SynthVoice& v = voice (i);
                return which == 0 ? (factor == 2 ? v.decimator2x : v.decimator4xFirst) : v.decimator4xSecond;
            };
        };
        if (factor > 1)
            first.load (decimatorOf (0), count);
        if (factor > 2)
            second.load (decimatorOf (1), count);

        float level[(std::size_t) W], driveGain[(std::size_t) W], driveMakeup[(std::size_t) W], squareAmount[(std::size_t) W], crossover[(std::size_t) W];
        float barkAmount[(std::size_t) W], barkGain[(std::size_t) W], barkNorm[(std::size_t) W], lastOut[(std::size_t) W], declickOffset[(std::size_t) W], declickCoeff[(std::size_t) W];
        bool bark[(std::size_t) W], declickPending[(std::size_t) W];
        for (int i = 0; i < W; ++i)
        {
            const SynthVoice& v = voice (i);
            level[i] = v.oscNorm * v.velocity;
            driveGain[i] = v.driveGain;
            driveMakeup[i] = v.driveMakeup;
            squareAmount[i] = v.squareAmount;
            crossover[i] = v.crossoverAmount;
            bark[i] = v.bark;
            barkAmount[i] = v.barkAmount;
            barkGain[i] = v.barkGain;
            barkNorm[i] = v.barkNorm;
            lastOut[i] = v.lastOut;
            declickOffset[i] = v.declickOffset;
            declickCoeff[i] = v.declickCoeff;
            declickPending[i] = v.declickPending;
        }
        // In a mixed group: the lanes that take all of filter 1, and those that run it at all.
        const auto sharingLanes = L::mask (sharing);
        const auto firstLanes = L::mask (filterLanes[0]);
        bool anyCrossover = false;
        for (int i = 0; i < W; ++i)
            anyCrossover = anyCrossover || crossover[i] > 0.0001f;
        const auto barkMask = L::mask (bark);
        const bool anyBark = lanes::any (barkMask);
        const bool strike = settings.hammerStrike > 0.001f;
        // Each lane plays up to the first of its end and a broken output.
        // (playsUntil as floats, which hold such counts exactly and compare
        // with the samples' own lanes.)
        int32_t brokenAt[(std::size_t) W];
        float playsUntil[(std::size_t) W];
        for (int i = 0; i < W; ++i)
        {
            brokenAt[i] = span;
            playsUntil[i] = (float) c.stopAt[i];
        }

        // Nothing from the high-passes to the saturator feeds back, so each
        // stage runs over the whole span before the next: the high-passes
        // and the saturator as tight recursions of their own, the shaping
        // between them tick by tick with its options settled once.
        const int ticks = span * factor;
        for (int p = 0; p < 3; ++p)
            if (highPassOn[p])
                for (int s = 0; s < ticks; ++s)
                    highPass[p].process (filtered[p][s]);

        float shaped[maxSub][(std::size_t) W];
        // Plain: filter 1 alone, no strike, no bark (the Default case);
        // then the crossover as asked.
        const auto shapeSpan = [&] (auto plainCase, auto crossoverCase) {
            using namespace lanes;
            constexpr bool plain = decltype (plainCase)::value;
            constexpr bool notched = ! plain || decltype (crossoverCase)::value;
            const V levelOf = L::load (level), drive = L::load (driveGain), square = L::load (squareAmount);
            const V amount = L::load (crossover);
            const auto notchLanes = amount > L::splat (0.0001f);
            for (int j = 0; j < span; ++j)
                for (int k = 0; k < factor; ++k)
                {
                    const int s = j * factor + k;
                    V sum;
                    if (plain || shared)
                    {
                        sum = L::load (filtered[0][s]) * L::load (c.gain[0][j]);
                    }
                    else
                    {
                        V path[3];
                        for (int p = 0; p < 3; ++p)
                            path[p] = runs[p] ? L::load (filtered[p][s]) : L::splat (0.0f);
                        if (mixed)
                            path[0] = select (firstLanes, path[0], L::splat (0.0f));
                        const V alone = path[0] * L::load (c.gain[0][j]);
                        sum = alone + path[1] * L::load (c.gain[1][j]) + path[2] * L::load (c.gain[2][j]);
                        if (mixed)
                            sum = select (sharingLanes, alone, sum);
                    }
                    V v = sum * levelOf;

                    if constexpr (! plain)
                    {
                        // The strike's levels already carry the velocity.
                        if (strike)
                        {
                            float w[(std::size_t) W];
                            L::store (v, w);
                            for (int i = 0; i < count; ++i)
                                if (alive (i, j))
                                    w[i] += voices[i]->strike.tick();
                            v = L::load (w);
                        }
                        if (anyBark)
                        {
                            const V b = L::load (barkGain) * v;
                            const V bent = abs (b) * (L::splat (0.2f) * L::load (barkAmount) * b) + b;
                            v = select (barkMask, rationalTanh (bent) * L::load (barkNorm), v);
                        }
                    }
                    v = v * drive;
                    if constexpr (notched)
                    {
                        if (anyCrossover)
                        {
                            // Beyond the notch (an exponent below -40) the factor
                            // rounds to exactly 1.
                            const V z = L::splat (-280.0f) * v * v;
                            if (any (z > L::splat (-40.0f)))
                            {
                                const V notch = L::splat (1.0f) - amount * expNegative (z);
                                v = select (notchLanes, v * notch, v);
                            }
                        }
                    }
                    L::store (v + square * v * abs (v), shaped[s]);
                }
        };
        if (! shared || strike || anyBark)
            shapeSpan (std::false_type {}, std::true_type {});
        else if (anyCrossover)
            shapeSpan (std::true_type {}, std::true_type {});
        else
            shapeSpan (std::true_type {}, std::false_type {});

        const V makeup = L::load (driveMakeup);
        saturator.processSpan (shaped[0], ticks, [&] (int s, V y) { L::store (y * L::splat (1.15f) * makeup, shaped[s]); });

        // Back to the base rate, in place: each pair's result lands on a row
        // already read.
        if (factor > 1)
            first.processPairs (shaped[0], ticks / 2, shaped[0]);
        if (factor > 2)
            second.processPairs (shaped[0], span, shaped[0]);

        // De-click the join to whatever the voice played before (a join is
        // only pending as the span starts), then hand each voice its sample
        // while it plays.
        {
            using namespace lanes;
            V offset = L::load (declickOffset), last = L::load (lastOut);
            const V coeff = L::load (declickCoeff);
            V until = L::load (playsUntil);
            // Lanes without a voice write to scratch, so that every lane is
            // written alike.
            float scratch[maxSpan];
            float* to[(std::size_t) W];
            for (int i = 0; i < W; ++i)
                to[i] = i < count ? out[i] : scratch;
            for (int j = 0; j < span; ++j)
            {
                V y = L::load (shaped[j]);
                if (j == 0)
                    offset = select (L::mask (declickPending), last - y, offset);
                const auto matters = abs (offset) > L::splat (declick::floor);
                y = select (matters, y + offset, y);
                offset = select (matters, offset * coeff, L::splat (0.0f));

                float r[(std::size_t) W];
                if (! all (isFinite (y)))
                {
                    L::store (y, r);
                    for (int i = 0; i < count; ++i)
                        if (! std::isfinite (r[i]) && brokenAt[i] == span)
                        {
                            brokenAt[i] = j;
                            playsUntil[i] = std::min (playsUntil[i], (float) j);
                        }
                    until = L::load (playsUntil);
                }
                const auto plays = L::splat ((float) j) < until;
                last = select (plays, y, last);
                L::store (select (plays, y, L::splat (0.0f)), r);
                for (int i = 0; i < W; ++i)
                    to[i][j] = r[i];
            }
            L::store (offset, declickOffset);
            L::store (last, lastOut);
        }
        if (span > 0)
            for (int i = 0; i < W; ++i)
                declickPending[i] = false;

        for (int p = 0; p < 3; ++p)
            if (highPassOn[p])
                highPass[p].store (highPassOf (p), count, mixed ? filterLanes[p] : nullptr);
        saturator.store ([this] (int i) -> AdaaTanh& { return voice (i).outputSaturator; }, count);
        if (factor > 1)
            first.store (decimatorOf (0), count);
        if (factor > 2)
            second.store (decimatorOf (1), count);
        for (int i = 0; i < count; ++i)
        {
            SynthVoice& v = *voices[i];
            v.lastOut = lastOut[i];
            v.declickOffset = declickOffset[i];
            v.declickPending = declickPending[i];
            // A state broken beyond the filters' own repair starts again from silence.
            if (brokenAt[i] < span)
            {
                v.recoverFromBrokenOutput();
                v.lastOut = 0.0f;
            }
        }
    }
};

// Groups by voice count: one voice in a scalar lane, up to four in one
// group of four, up to eight in a group of eight, more in a group of
// sixteen. Sixteen lanes beat two groups of eight one after the other on
// every build: the halves' chains of divisions overlap.
inline void renderGroup (SynthVoice* const* voices, int count, const SynthSettings& settings, const float* pitchFactor,
                         const float* semitones, int n, float* const* out, int* stoppedAt) noexcept
{
    if (count == 1)
        Group<1> (voices, count, settings).render (pitchFactor, semitones, n, out, stoppedAt);
    else if (count <= 4)
        Group<4> (voices, count, settings).render (pitchFactor, semitones, n, out, stoppedAt);
    else if (count <= 8)
        Group<8> (voices, count, settings).render (pitchFactor, semitones, n, out, stoppedAt);
    else
        Group<16> (voices, std::min (count, synthlanes::maxVoices), settings).render (pitchFactor, semitones, n, out, stoppedAt);
}
} // namespace
