#include "dsp/synth/SynthSection.h"

#include "dsp/filters/FilterJobs.h"
#include "dsp/synth/KeyEngine.h"
#include "dsp/synth/SynthVoiceLanes.h"
#include "dsp/synth/SynthVoicePaths.h"
#include "dsp/oscillators/WaveWarp.h"
#include "dsp/settings/SettingsConversions.h"

#include <algorithm>
#include <cmath>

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
        if (v.isActive())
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
        if (v.isActive())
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
        if (! v.isActive())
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

void SynthSection::advanceDisplay (const SynthSettings& settings, double bpm, double ppqPosition,
                                   bool hostPlaying) noexcept
{
    lfo1.tick (settings.lfo1(), bpm, ppqPosition, hostPlaying);
    lfo2.tick (settings.lfo2(), bpm, ppqPosition, hostPlaying);

    if (renderCounter % displayInterval == 0)
        refreshDisplay (settings);
    if (++renderCounter >= renderCounterWrap)
        renderCounter -= renderCounterWrap;
}

void SynthSection::renderSample (const SynthSettings& settings, float pitchFactor, float semitoneOffset,
                                 float* outL, float* outR, double bpm, double ppqPosition,
                                 bool hostPlaying) noexcept
{
    *outL = *outR = 0.0f;
    advanceDisplay (settings, bpm, ppqPosition, hostPlaying);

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
    for (int i = 0; i < n; ++i)
    {
        outL[i] = outR[i] = 0.0f;
        advanceDisplay (settings, bpm, ppqPosition, hostPlaying);
    }

    // Output off freezes the voices where they stand.
    if (! settings.output)
        return;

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
    float pitch[synthlanes::maxSpan], semitones[synthlanes::maxSpan];
    for (int j = 0; j < n; ++j)
    {
        pitch[j] = pitchFactor[j] > 0.0f && std::isfinite (pitchFactor[j]) ? pitchFactor[j] : 1.0f;
        semitones[j] = std::isfinite (semitoneOffset[j]) ? semitoneOffset[j] : 0.0f;
    }

    // Who sounds, and who can run side by side with whom.
    bool sounding[numVoices], together[numVoices];
    for (int i = 0; i < numVoices; ++i)
    {
        SynthVoice& v = voices[i];
        sounding[i] = v.isActive();
        together[i] = false;
        if (! sounding[i])
            continue;
        v.followSmoothedSettings (settings);
        v.followOversampling (settings);
        together[i] = synthlanes::canRender (v, settings);
    }

    float rendered[numVoices][synthlanes::maxSpan];
    int lastPlayed[numVoices]; // the last sample a voice sounded at (it renders that one)
    bool grouped[numVoices] {};
    for (int first = 0; first < numVoices; ++first)
    {
        if (! together[first] || grouped[first])
            continue;
        SynthVoice* group[synthlanes::maxVoices];
        float* out[synthlanes::maxVoices];
        int* stops[synthlanes::maxVoices];
        int count = 0;
        for (int i = first; i < numVoices && count < synthlanes::maxVoices; ++i)
        {
            if (together[i] && ! grouped[i] && synthlanes::canShareGroup (voices[first], voices[i]))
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
    for (int i = 0; i < numVoices; ++i)
    {
        SynthVoice& v = voices[i];
        if (together[i] || ! sounding[i])
        {
            if (! together[i])
                lastPlayed[i] = -1;
            for (int j = 0; j < n; ++j)
                side[i][j] = 0.0f;
            continue;
        }
        lastPlayed[i] = -1;
        for (int j = 0; j < n; ++j)
        {
            if (! v.isActive())
                break;
            rendered[i][j] = v.renderSample (settings, pitch[j], semitones[j]);
            side[i][j] = v.sideOut;
            lastPlayed[i] = j;
        }
    }

    // The stereo sum in voice order and the volume, per sample; the chorus
    // takes each run of samples that some voice sounds in. Only the voices
    // that sounded in the span take part, usually a few of the pool.
    int played[numVoices], playedCount = 0;
    for (int i = 0; i < numVoices; ++i)
        if (lastPlayed[i] >= 0)
            played[playedCount++] = i;

    int chorusFrom = 0;
    for (int j = 0; j < n; ++j)
    {
        float left = 0.0f, right = 0.0f, sideSum = 0.0f;
        bool any = false;
        for (int k = 0; k < playedCount; ++k)
        {
            const int i = played[k];
            if (j > lastPlayed[i])
                continue;
            const SynthVoice& v = voices[i];
            const float s = rendered[i][j];
            any = true;
            left += s * v.unisonGain * v.gainL;
            right += s * v.unisonGain * v.gainR;
            sideSum += side[i][j] * v.unisonGain * sideGain;
        }

        // Without a voice the chorus stands still and keeps its lines.
        if (! any)
        {
            chorus.processBlock (outL + chorusFrom, outR + chorusFrom, j - chorusFrom, settings.chorusMode);
            chorusFrom = j + 1;
            continue;
        }

        const float level = (volume != nullptr ? volume[j] : settings.volume) / 10.0f * 0.35f;
        outL[j] = (left + sideSum) * level;
        outR[j] = (right - sideSum) * level;
    }
    chorus.processBlock (outL + chorusFrom, outR + chorusFrom, n - chorusFrom, settings.chorusMode);
}
