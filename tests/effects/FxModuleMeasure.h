#pragma once

#include "effects/FxModule.h"
#include "effects/FxTypes.h"
#include "effects/modules/AllModules.h"
#include "support/ForFxType.h"
#include "support/SignalMeasure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Renders any FX module type through FxModuleOf<type>, frame by frame as the
// rack drives it (with an optional knob change and reset along the way), and
// measures what a listener would notice: level, delay, pitch, harmonics,
// quantisation.
namespace fxmeasure
{
using tyvtest::peakAbs;
using tyvtest::peakIndex;
using tyvtest::rms;
using tyvtest::toDb;
using tyvtest::toneAmplitude;

constexpr double pi = 3.14159265358979323846;

using Knobs = std::array<float, 5>;

// Noise from the modules' own generator: uniform in 0 .. 1, and white in -1 .. 1.
inline float unitNoise (FxRandom& random) noexcept
{
    return (float) (random.next() >> 8) / 16777216.0f;
}

inline float bipolarNoise (FxRandom& random) noexcept
{
    return 2.0f * unitNoise (random) - 1.0f;
}

struct Signal
{
    enum Kind
    {
        silence,
        sine,       // sine at `frequency`; from `until` seconds on at `frequency2` when that is above 0
        dc,
        impulse,    // one sample of `amplitude` at frame 0
        markers,    // +amplitude over frames 0..7, -amplitude over frames gap..gap+7
        twoTones,   // sines at `frequency` and `frequency2`
        noise,      // white noise of peak `amplitude`
        noiseBurst, // white noise of `amplitude` until `until` seconds, then silence
        sineBurst   // silence until `until` seconds, then the sine
    };

    // Mono noise is one stream on both channels (each scaled); stereo noise
    // is an independent stream per channel.
    enum class Noise
    {
        mono,
        stereo
    };

    Kind kind = silence;
    double frequency = 0.0;
    float amplitude = 0.0f;
    float leftScale = 1.0f;
    float rightScale = 1.0f;
    double until = 0.0;
    double frequency2 = 0.0;
    int gap = 0;
    Noise noiseMode = Noise::mono;

    Signal scaled (float factor) const
    {
        auto s = *this;
        s.amplitude *= factor;
        return s;
    }

    Signal at (double newFrequency) const
    {
        auto s = *this;
        s.frequency = newFrequency;
        return s;
    }
};

inline Signal sineOf (double frequency, float amplitude, float left = 1.0f, float right = 1.0f)
{
    return { Signal::sine, frequency, amplitude, left, right };
}

// A sine that changes to `frequency2` at `seconds`.
inline Signal sineThenOf (double frequency, double frequency2, double seconds, float amplitude)
{
    return { Signal::sine, frequency, amplitude, 1.0f, 1.0f, seconds, frequency2 };
}

inline Signal twoTonesOf (double frequency, double frequency2, float amplitude)
{
    return { Signal::twoTones, frequency, amplitude, 1.0f, 1.0f, 0.0, frequency2 };
}

inline Signal dcOf (float level, float left = 1.0f, float right = 1.0f)
{
    return { Signal::dc, 0.0, level, left, right };
}

inline Signal impulseOf (float amplitude, float left = 1.0f, float right = 1.0f)
{
    return { Signal::impulse, 0.0, amplitude, left, right };
}

inline Signal markersOf (float amplitude, int gap)
{
    return { Signal::markers, 0.0, amplitude, 1.0f, 1.0f, 0.0, 0.0, gap };
}

inline Signal silenceOf() { return {}; }

inline Signal noiseBurstOf (float amplitude, double seconds) { return { Signal::noiseBurst, 0.0, amplitude, 1.0f, 1.0f, seconds }; }

inline Signal stereoNoiseOf (float amplitude)
{
    return { Signal::noise, 0.0, amplitude, 1.0f, 1.0f, 0.0, 0.0, 0, Signal::Noise::stereo };
}

inline Signal stereoNoiseBurstOf (float amplitude, double seconds)
{
    return { Signal::noiseBurst, 0.0, amplitude, 1.0f, 1.0f, seconds, 0.0, 0, Signal::Noise::stereo };
}

inline Signal sineBurstOf (double frequency, float amplitude, double silentSeconds)
{
    return { Signal::sineBurst, frequency, amplitude, 1.0f, 1.0f, silentSeconds };
}

struct Render
{
    double rate = 44100.0;
    std::vector<float> in[2];
    std::vector<float> out[2];
    float display = std::numeric_limits<float>::quiet_NaN();

    // The frame at `seconds`, at most the length.
    size_t frame (double seconds) const { return std::min (out[0].size(), (size_t) std::llround (seconds * rate)); }
};

template <typename M, typename = void>
struct HasGainReduction : std::false_type
{
};
template <typename M>
struct HasGainReduction<M, std::void_t<decltype (std::declval<M&>().gainReductionDisplay)>> : std::true_type
{
};
template <typename M, typename = void>
struct HasMeter : std::false_type
{
};
template <typename M>
struct HasMeter<M, std::void_t<decltype (std::declval<M&>().meterDisplay)>> : std::true_type
{
};

// The value a module shows on the rack editor, NaN when it shows none.
template <typename M>
float displayOf (const M& module)
{
    if constexpr (HasGainReduction<M>::value)
        return module.gainReductionDisplay;
    else if constexpr (HasMeter<M>::value)
        return module.meterDisplay;
    else
        return std::numeric_limits<float>::quiet_NaN();
}

inline void fillInput (const Signal& s, double rate, int frames, Render& r)
{
    FxRandom mono { 987654321u }, left { 12345u }, right { 67890u };
    const bool stereoNoise = s.noiseMode == Signal::Noise::stereo;
    for (auto& v : r.in)
        v.assign ((size_t) frames, 0.0f);

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        float x = 0.0f, xRight = 0.0f;
        bool separate = false;
        switch (s.kind)
        {
            case Signal::silence: break;
            case Signal::sine:
            {
                const double f = (s.frequency2 > 0.0 && t >= s.until) ? s.frequency2 : s.frequency;
                x = s.amplitude * (float) std::sin (2.0 * pi * f * t);
                break;
            }
            case Signal::dc: x = s.amplitude; break;
            case Signal::impulse: x = i == 0 ? s.amplitude : 0.0f; break;
            case Signal::markers:
                x = i < 8 ? s.amplitude : ((size_t) i - (size_t) s.gap < 8 ? -s.amplitude : 0.0f);
                break;
            case Signal::twoTones:
                x = s.amplitude * (float) (std::sin (2.0 * pi * s.frequency * t) + std::sin (2.0 * pi * s.frequency2 * t));
                break;
            case Signal::noise:
            case Signal::noiseBurst:
            {
                const bool on = s.kind == Signal::noise || t < s.until;
                if (stereoNoise)
                {
                    const float l = s.amplitude * bipolarNoise (left), rr = s.amplitude * bipolarNoise (right);
                    x = on ? l : 0.0f;
                    xRight = on ? rr : 0.0f;
                    separate = true;
                }
                else
                {
                    const float n = s.amplitude * bipolarNoise (mono);
                    x = on ? n : 0.0f;
                }
                break;
            }
            case Signal::sineBurst:
                x = t < s.until ? 0.0f : s.amplitude * (float) std::sin (2.0 * pi * s.frequency * (t - s.until));
                break;
        }
        r.in[0][(size_t) i] = x * s.leftScale;
        r.in[1][(size_t) i] = (separate ? xRight : x) * s.rightScale;
    }
}

// Runs `frames` of the signal through a prepared module; from frame
// `laterFrame` on with `later` knobs, and with a reset before `resetFrame`.
template <typename Module>
Render renderWith (Module& module, double rate, const Knobs& knobs, const Signal& s, int frames,
                   const Knobs& later = {}, size_t laterFrame = tyvtest::toEnd, size_t resetFrame = tyvtest::toEnd)
{
    Render r;
    r.rate = rate;
    fillInput (s, rate, frames, r);
    r.out[0] = r.in[0];
    r.out[1] = r.in[1];
    for (size_t i = 0; i < (size_t) frames; ++i)
    {
        if (i == resetFrame)
            module.reset();
        module.process (r.out[0][i], r.out[1][i], i >= laterFrame ? later.data() : knobs.data());
    }
    r.display = displayOf (module);
    return r;
}

// A module type at a rate fed a signal, with an optional knob change and reset.
struct Scenario
{
    int type = 0;
    Knobs knobs {};
    Signal input {};
    double rate = 44100.0;
    double seconds = 1.0;
    Knobs laterKnobs {};
    double laterAt = -1.0; // seconds; negative = the knobs never change
    double resetAt = -1.0; // seconds; negative = no reset
};

// A freshly prepared module of `type` fed `frames` of the signal (the
// knob change and the reset as for renderWith).
inline Render renderFresh (int type, double rate, const Knobs& knobs, const Signal& s, int frames, const Knobs& later = {},
                           size_t laterFrame = tyvtest::toEnd, size_t resetFrame = tyvtest::toEnd)
{
    Render r;
    tyvtest::forFxType (type, [&] (auto t) {
        auto module = std::make_unique<typename FxModuleOf<decltype (t)::value>::type>();
        module->prepare (rate);
        r = renderWith (*module, rate, knobs, s, frames, later, laterFrame, resetFrame);
    });
    return r;
}

inline Render render (const Scenario& s)
{
    const auto frameAt = [&] (double seconds) {
        return seconds >= 0.0 ? (size_t) std::llround (seconds * s.rate) : tyvtest::toEnd;
    };
    return renderFresh (s.type, s.rate, s.knobs, s.input, (int) std::llround (s.seconds * s.rate), s.laterKnobs,
                        frameAt (s.laterAt), frameAt (s.resetAt));
}

// A freshly prepared module of `type` fed `seconds` of the signal.
inline Render render (int type, double rate, const Knobs& knobs, const Signal& s, double seconds)
{
    return renderFresh (type, rate, knobs, s, std::max (1, (int) std::lround (seconds * rate)));
}

//==============================================================================
// Output level against input level over the second half, in dB; for a sine
// input of `frequency` the window is trimmed to whole periods.
inline double gainDb (const Render& r, int ch, double frequency = 0.0)
{
    const size_t n = r.out[ch].size();
    size_t from = n / 2;
    if (frequency > 0.0)
    {
        const double periods = std::floor ((double) (n - from) * frequency / r.rate);
        if (periods >= 1.0)
            from = n - (size_t) std::lround (periods * r.rate / frequency);
    }
    return toDb (rms (r.out[ch], from, n) / rms (r.in[ch], from, n));
}

// Largest distance of output * steps from an integer.
inline double quantisationError (const std::vector<float>& v, double steps)
{
    double worst = 0.0;
    for (float x : v)
        worst = std::max (worst, std::abs ((double) x * steps - std::round ((double) x * steps)));
    return worst;
}

// Median length of runs of identical consecutive samples (second half).
inline double medianRun (const std::vector<float>& v)
{
    std::vector<int> runs;
    int run = 1;
    for (size_t i = v.size() / 2 + 1; i < v.size(); ++i)
    {
        if (v[i] == v[i - 1])
            ++run;
        else
        {
            runs.push_back (run);
            run = 1;
        }
    }
    if (runs.size() < 3)
        return 0.0;
    runs.erase (runs.begin()); // the first run started before the window
    std::nth_element (runs.begin(), runs.begin() + (long) runs.size() / 2, runs.end());
    return runs[runs.size() / 2];
}

// Short-time levels (10 ms windows) over the second half.
inline std::vector<double> windowLevels (const std::vector<float>& v, double rate)
{
    const size_t window = std::max<size_t> (1, (size_t) (0.01 * rate));
    std::vector<double> levels;
    for (size_t i = v.size() / 2; i + window <= v.size(); i += window)
        levels.push_back (rms (v, i, i + window));
    return levels;
}

inline double levelRangeDb (const std::vector<float>& v, double rate)
{
    const auto levels = windowLevels (v, rate);
    if (levels.empty())
        return 0.0;
    const auto [lo, hi] = std::minmax_element (levels.begin(), levels.end());
    return toDb (*hi / std::max (*lo, 1.0e-30));
}
// Power between lo and hi Hz over [from, to): the sum of squared amplitudes
// of every analysis bin in the band.
inline double bandPower (const std::vector<float>& x, size_t from, size_t to, double lo, double hi, double rate)
{
    const double step = rate / (double) (std::min (to, x.size()) - from);
    double sum = 0.0;
    for (double f = lo; f <= hi; f += step)
    {
        const double a = toneAmplitude (x, from, to, f, rate);
        sum += a * a;
    }
    return sum;
}

// Normalised correlation of x with itself `lag` frames earlier over [from, to).
inline double lagCorrelation (const std::vector<float>& x, size_t lag, size_t from, size_t to)
{
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (size_t i = std::max (from, lag); i < std::min (to, x.size()); ++i)
    {
        xy += (double) x[i] * x[i - lag];
        xx += (double) x[i] * x[i];
        yy += (double) x[i - lag] * x[i - lag];
    }
    return xx > 0.0 && yy > 0.0 ? xy / std::sqrt (xx * yy) : 0.0;
}
} // namespace fxmeasure
