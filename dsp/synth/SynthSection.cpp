#include "dsp/synth/SynthSection.h"

#include "dsp/filters/FilterJobs.h"
#include "dsp/synth/KeyEngine.h"
#include "dsp/synth/SynthVoiceLanes.h"
#include "dsp/synth/SynthVoicePaths.h"
#include "dsp/oscillators/WaveWarp.h"
#include "dsp/settings/SettingsConversions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Side signal of the key engine into the left/right pair.
constexpr float sideGain = 0.7071f;

// The display refresh runs every this many samples.
constexpr int32_t displayInterval = 32;

// renderCounter wraps here, a multiple of the display interval, so that it
// never overflows and the refresh keeps its cadence.
constexpr int32_t renderCounterWrap = 1 << 30;

float clampDisplay (float x) noexcept
{
    return std::isnan (x) ? 0.0f : std::clamp (x, -0.6f, 0.6f);
}

} // namespace

void SynthSection::prepare (double sampleRate)
{
    const double rate = SettingsConversions::usableRate (sampleRate);

    for (int i = 0; i < numVoices; ++i)
    {
        voices[i].prepare (rate);
        voices[i].applyVoiceSlot (i);
    }

    chorus.prepare (rate);
    lfo1.prepare (rate);
    lfo2.prepare (rate);

    // Built here so that the first warped note does not build it on the audio thread.
    WarpTable::instance();
}

void SynthSection::clear() noexcept
{
    for (SynthVoice& v : voices)
        v.clear();

    nextVoiceIndex = 0;
    noteCounter = 0;
    heldCount = 0;
    stackCount = 0;
    chorus.reset();

    for (Lfo* lfo : { &lfo1, &lfo2 })
    {
        lfo->reset();
        lfo->randomValue = 0.0f;
    }

    filterRouteDisplay = pitchRouteDisplay = 0.0f;
    renderCounter = 0;
}

void SynthSection::reset() noexcept
{
    for (SynthVoice& v : voices)
        v.reset();

    heldCount = 0;
    stackCount = 0;
    chorus.reset();
}

void SynthSection::resetAll() noexcept
{
    reset();
    noteCounter = 0;
}

void SynthSection::updateVoices (const SynthSettings& settings) noexcept
{
    for (SynthVoice& v : voices)
        if (v.active && v.isActive())
            v.updateParameters (settings);
}

void SynthSection::runVoiceFilters (const bool* waiting) noexcept
{
    FilterJob jobs[numVoices * 3];
    int count = 0;
    for (int i = 0; i < numVoices; ++i)
    {
        if (! waiting[i])
            continue;
        SynthVoice::PendingFilters& p = voices[i].pending;
        for (int n = 0; n < 3; ++n)
            if (p.run[n])
                jobs[count++] = { &voices[i].filter (n), p.input[n], p.output[n], p.samples, p.mode[n], p.thermal };
    }
    runFilterJobs (jobs, count);
}

void SynthSection::stopReleasedVoices() noexcept
{
    for (SynthVoice& v : voices)
        if (v.active && ! v.gate)
            v.reset();
}

bool SynthSection::hasActiveVoice() const noexcept
{
    for (const SynthVoice& v : voices)
        if (v.active && v.isActive())
            return true;
    return false;
}

void SynthSection::refreshDisplay (const SynthSettings& settings) noexcept
{
    struct Amounts
    {
        float filter = 0.0f, pitch = 0.0f;
    };

    auto amountsOf = [] (const Lfo& lfo, const LfoSettings& s) {
        Amounts a;
        if (s.on)
        {
            const float share = s.depth / 10.0f * lfo.output;
            if (s.target == 1) // "Filter"
                a.filter = share * 4.0f;
            else if (s.target == 0) // "Pitch"
                a.pitch = share * 2.0f;
        }
        return a;
    };

    float envelope = 0.0f;
    for (const SynthVoice& v : voices)
    {
        if (! (v.active && v.isActive()))
            continue;
        const float level = v.keyEngineModel != KeyModel::analog ? std::min (v.keyEngine.level, 1.0f)
                                                                 : v.filterEnv1.level;
        envelope = std::max (envelope, level);
    }

    Amounts route;
    switch (synthvoice::lfoRoute (settings.vco1LfoRoute, settings.vco1LfoOn))
    {
        case 1: route = amountsOf (lfo1, settings.lfo1()); break;
        case 2: route = amountsOf (lfo2, settings.lfo2()); break;
        default: break;
    }

    filterRouteDisplay = clampDisplay (settings.vcfEgIntensity / 10.0f * envelope * 0.5f + route.filter / 10.0f);
    pitchRouteDisplay = clampDisplay (route.pitch / 12.0f * 0.5f);
}

void SynthSection::advanceDisplay (const SynthSettings& settings, double bpm, double ppqPosition, bool hostPlaying,
                                   int samples) noexcept
{
    const LfoSettings settings1 = settings.lfo1(), settings2 = settings.lfo2();

    // Two LFOs that are off only output 0, and a refresh then reads nothing
    // that the samples move: within an interval (at most one refresh) the
    // refresh may as well come first.
    if (! settings1.on && ! settings2.on && samples > 0 && samples <= displayInterval)
    {
        lfo1.output = lfo2.output = 0.0f;
        const int32_t phase = renderCounter % displayInterval;
        const int32_t beforeRefresh = phase == 0 ? 0 : (phase > 0 ? displayInterval - phase : -phase);
        if (beforeRefresh < samples)
            refreshDisplay (settings);
        renderCounter += samples;
        if (renderCounter >= renderCounterWrap)
            renderCounter -= renderCounterWrap;
        return;
    }

    // Only a refresh looks at the LFOs' output, so they step to each refresh
    // (the sample it falls on included) in one go, and then to the end.
    while (samples > 0)
    {
        const int32_t phase = renderCounter % displayInterval;
        const int32_t beforeRefresh = phase == 0 ? 0 : (phase > 0 ? displayInterval - phase : -phase);
        const bool refreshes = beforeRefresh < samples;
        const int steps = refreshes ? beforeRefresh + 1 : samples;

        lfo1.advance (settings1, bpm, ppqPosition, hostPlaying, steps);
        lfo2.advance (settings2, bpm, ppqPosition, hostPlaying, steps);
        if (refreshes)
            refreshDisplay (settings);

        // At most one wrap in a step of at most the interval.
        renderCounter += steps;
        if (renderCounter >= renderCounterWrap)
            renderCounter -= renderCounterWrap;
        samples -= steps;
    }
}

void SynthSection::renderSample (const SynthSettings& settings, float pitchFactor, float semitoneOffset,
                                 float* outL, float* outR, double bpm, double ppqPosition,
                                 bool hostPlaying) noexcept
{
    *outL = *outR = 0.0f;
    advanceDisplay (settings, bpm, ppqPosition, hostPlaying, 1);

    // Output off freezes the voices where they stand.
    if (! settings.output)
        return;

    // Every sounding voice runs up to its filters, the filters of all voices
    // run side by side, and each voice finishes its sample: the same samples
    // as rendering the voices one by one, in a fraction of the time.
    bool sounding[numVoices];
    bool waiting[numVoices];
    float ready[numVoices];
    for (int i = 0; i < numVoices; ++i)
    {
        voices[i].tempo = bpm;
        sounding[i] = voices[i].isActive();
        if (sounding[i])
            voices[i].followSmoothedSettings (settings);
        waiting[i] = sounding[i] && voices[i].beginSample (settings, pitchFactor, semitoneOffset, ready[i]);
    }
    runVoiceFilters (waiting);

    float left = 0.0f, right = 0.0f, side = 0.0f;
    bool rendered = false;

    for (int i = 0; i < numVoices; ++i)
    {
        if (! sounding[i])
            continue;

        SynthVoice& v = voices[i];
        const float s = waiting[i] ? v.finishSample() : ready[i];
        rendered = true;
        left += s * v.unisonGain * v.gainL;
        right += s * v.unisonGain * v.gainR;
        side += v.sideOut * v.unisonGain * sideGain;
    }

    // Without a voice the chorus stands still and keeps its lines.
    if (! rendered)
        return;

    const float volume = settings.volume / 10.0f * 0.35f;
    *outL = (left + side) * volume;
    *outR = (right - side) * volume;

    // The chorus takes a non-finite sample (a broken volume) as silence and
    // always gives a finite one.
    chorus.process (*outL, *outR, settings.chorusMode);
}

void SynthSection::renderBlock (const SynthSettings& settings, const float* pitchFactor, const float* semitoneOffset,
                                const float* volume, float* outL, float* outR, int n, double bpm,
                                double ppqPosition, bool hostPlaying) noexcept
{
    advanceDisplay (settings, bpm, ppqPosition, hostPlaying, n);

    // Output off freezes the voices where they stand. Otherwise each span
    // clears what its voices leave silent.
    if (! settings.output)
    {
        std::fill (outL, outL + n, 0.0f);
        std::fill (outR, outR + n, 0.0f);
        return;
    }

    for (SynthVoice& v : voices)
        v.tempo = bpm;

    for (int done = 0; done < n; done += synthlanes::maxSpan)
    {
        const int span = std::min (n - done, synthlanes::maxSpan);
        renderSpan (settings, pitchFactor + done, semitoneOffset + done, volume != nullptr ? volume + done : nullptr,
                    outL + done, outR + done, span);
    }
}

void SynthSection::renderSpan (const SynthSettings& settings, const float* pitchFactor, const float* semitoneOffset,
                               const float* volume, float* outL, float* outR, int n) noexcept
{
    // Broken modulation inputs must not reach the oscillators' phases.
    // (Positive and finite is above 0 and below infinity, which a NaN is
    // not; finite is below infinity in magnitude.)
    constexpr float infinity = std::numeric_limits<float>::infinity();
    float pitch[synthlanes::maxSpan], semitones[synthlanes::maxSpan];
    for (int j = 0; j < n; ++j)
    {
        const float p = pitchFactor[j], s = semitoneOffset[j];
        pitch[j] = ((p > 0.0f) & (p < infinity)) ? p : 1.0f;
        semitones[j] = std::abs (s) < infinity ? s : 0.0f;
    }

    // Who sounds, in voice order (most of the pool is idle), and who can run
    // side by side with whom. Only the sounding voices' entries are kept.
    int sounding[numVoices], soundingCount = 0;
    bool together[numVoices];
    bool grouped[numVoices];
    int lastPlayed[numVoices]; // the last sample a voice sounded at (it renders that one)
    for (int i = 0; i < numVoices; ++i)
    {
        SynthVoice& v = voices[i];
        if (! (v.active && v.isActive()))
            continue;
        sounding[soundingCount++] = i;
        lastPlayed[i] = -1;
        grouped[i] = false;
        v.followSmoothedSettings (settings);
        v.followOversampling (settings);
        together[i] = synthlanes::canRender (v, settings);
    }

    float rendered[numVoices][synthlanes::maxSpan];
    for (int from = 0; from < soundingCount; ++from)
    {
        const int first = sounding[from];
        if (! together[first] || grouped[first])
            continue;
        SynthVoice* group[synthlanes::maxVoices];
        float* out[synthlanes::maxVoices];
        int* stops[synthlanes::maxVoices];
        int count = 0;
        for (int k = from; k < soundingCount && count < synthlanes::maxVoices; ++k)
        {
            const int i = sounding[k];
            // A voice always shares a group with itself.
            if (together[i] && ! grouped[i] && (i == first || synthlanes::canShareGroup (voices[first], voices[i])))
            {
                grouped[i] = true;
                group[count] = &voices[i];
                stops[count] = &lastPlayed[i];
                out[count++] = rendered[i];
            }
        }
        int stoppedAt[synthlanes::maxVoices];
        synthlanes::render (group, count, settings, pitch, semitones, n, out, stoppedAt);
        for (int k = 0; k < count; ++k)
            *stops[k] = std::min (stoppedAt[k], n - 1);
    }

    // Everything else (the key engines, and voices in an unusual state)
    // renders one sample at a time.
    float side[numVoices][synthlanes::maxSpan];
    for (int k = 0; k < soundingCount; ++k)
    {
        const int i = sounding[k];
        SynthVoice& v = voices[i];
        for (int j = 0; ! together[i] && j < n; ++j)
        {
            if (! v.isActive())
                break;
            rendered[i][j] = v.renderSample (settings, pitch[j], semitones[j]);
            side[i][j] = v.sideOut;
            lastPlayed[i] = j;
        }
    }

    // The stereo sum, voice by voice: each sample still adds up its voices
    // in voice order. Only the voices that sounded take part, each up to
    // its last sample.
    float left[synthlanes::maxSpan] {}, right[synthlanes::maxSpan] {}, sideSum[synthlanes::maxSpan] {};
    int sounded = 0; // the samples some voice sounded in, from the span's start
    bool sided = false; // some voice added a side signal
    for (int k = 0; k < soundingCount; ++k)
    {
        const int i = sounding[k];
        const int m = lastPlayed[i] + 1;
        if (m <= 0)
            continue;
        sounded = std::max (sounded, m);
        const SynthVoice& v = voices[i];
        const float* s = rendered[i];
        const float unison = v.unisonGain, gainL = v.gainL, gainR = v.gainR;
        for (int j = 0; j < m; ++j)
        {
            left[j] += s[j] * unison * gainL;
            right[j] += s[j] * unison * gainR;
        }

        // The analog voices have no side signal: their zeros (the unison
        // gain is finite) would leave every sum as it is.
        if (! together[i])
        {
            sided = true;
            for (int j = 0; j < m; ++j)
                sideSum[j] += side[i][j] * unison * sideGain;
        }
    }

    // Without a side signal its sum is +0 throughout: x + 0 (which turns -0
    // into +0) and x - 0 (which is x) stand for the sum and the difference.
    const auto output = [&] (auto&& levelAt) {
        if (sided)
        {
            for (int j = 0; j < sounded; ++j)
            {
                const float level = levelAt (j);
                outL[j] = (left[j] + sideSum[j]) * level;
                outR[j] = (right[j] - sideSum[j]) * level;
            }
        }
        else
        {
            for (int j = 0; j < sounded; ++j)
            {
                const float level = levelAt (j);
                outL[j] = (left[j] + 0.0f) * level;
                outR[j] = right[j] * level;
            }
        }
    };
    if (volume != nullptr)
        output ([volume] (int j) { return volume[j] / 10.0f * 0.35f; });
    else
        output ([level = settings.volume / 10.0f * 0.35f] (int) { return level; });

    // What no voice sounded in is silence.
    std::fill (outL + sounded, outL + n, 0.0f);
    std::fill (outR + sounded, outR + n, 0.0f);

    // The chorus takes the samples some voice sounded in; after them it
    // stands still and keeps its lines.
    chorus.processBlock (outL, outR, sounded, settings.chorusMode);
}
