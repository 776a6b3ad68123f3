#pragma once

#include "effects/FxTypes.h"
#include "effects/modules/AllModules.h"

#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

// Renders a stereo signal through any FX module type offline, frame by frame
// as the rack does, with optional knob changes and a reset along the way; and
// the few measurements the module tests make on the result.
namespace fxtest
{
using Knobs = std::array<float, 5>;

enum class Source
{
    impulse,      // `amp` at frame 0 on both channels
    impulseLeft,  // `amp` at frame 0 on the left channel only
    markers,      // +amp over frames 0..7, -amp over frames gap..gap+7
    sine,         // sine at `freq` (switching to `freq2` at `until` seconds when freq2 > 0)
    twoTones,     // sines at `freq` and `freq2`
    noise,        // white noise of peak `amp`
    noiseBurst,   // noise until `until` seconds, then silence
};

struct Input
{
    Source source = Source::impulse;
    float amp = 0.5f;
    double freq = 0.0, freq2 = 0.0;
    int gap = 0;
    double until = 0.0;
};

inline Input impulse (float amp) { return { Source::impulse, amp }; }
inline Input impulseLeft (float amp) { return { Source::impulseLeft, amp }; }
inline Input markers (float amp, int gap) { return { Source::markers, amp, 0.0, 0.0, gap }; }
inline Input sine (double freq, float amp) { return { Source::sine, amp, freq }; }
inline Input sineThen (double freq, double freq2, double at, float amp) { return { Source::sine, amp, freq, freq2, 0, at }; }
inline Input twoTones (double f1, double f2, float amp) { return { Source::twoTones, amp, f1, f2 }; }
inline Input noise (float amp) { return { Source::noise, amp }; }
inline Input noiseBurst (float amp, double until) { return { Source::noiseBurst, amp, 0.0, 0.0, 0, until }; }

struct Scenario
{
    int type = 0;
    Knobs knobs {};
    Input input {};
    double rate = 44100.0;
    double seconds = 1.0;
    Knobs laterKnobs {};
    double laterAt = -1.0; // seconds; negative = the knobs never change
    double resetAt = -1.0; // seconds; negative = no reset
};

struct Render
{
    double rate = 44100.0;
    std::vector<float> inL, inR, outL, outR;

    const std::vector<float>& out (int channel) const { return channel == 0 ? outL : outR; }
    size_t frame (double seconds) const { return std::min (outL.size(), (size_t) std::llround (seconds * rate)); }
};

inline float inputSample (const Input& in, size_t frame, double rate, uint32_t& noiseState, int channel)
{
    const double t = (double) frame / rate;
    const auto white = [&noiseState] {
        noiseState = 1664525u * noiseState + 1013904223u;
        return (float) (noiseState >> 8) / 8388608.0f - 1.0f;
    };
    switch (in.source)
    {
        case Source::impulse: return frame == 0 ? in.amp : 0.0f;
        case Source::impulseLeft: return frame == 0 && channel == 0 ? in.amp : 0.0f;
        case Source::markers: return frame < 8 ? in.amp : (frame - (size_t) in.gap < 8 ? -in.amp : 0.0f);
        case Source::sine:
        {
            const double f = (in.freq2 > 0.0 && t >= in.until) ? in.freq2 : in.freq;
            return in.amp * (float) std::sin (2.0 * M_PI * f * t);
        }
        case Source::twoTones:
            return in.amp * (float) (std::sin (2.0 * M_PI * in.freq * t) + std::sin (2.0 * M_PI * in.freq2 * t));
        case Source::noise: return in.amp * white();
        case Source::noiseBurst:
        {
            const float n = in.amp * white();
            return t < in.until ? n : 0.0f;
        }
    }
    return 0.0f;
}

template <int Type>
Render renderType (const Scenario& s)
{
    auto module = std::make_unique<typename FxModuleOf<Type>::type>();
    module->prepare (s.rate);

    Render result;
    result.rate = s.rate;
    const auto frames = (size_t) std::llround (s.seconds * s.rate);
    for (auto* v : { &result.inL, &result.inR, &result.outL, &result.outR })
        v->resize (frames);

    const auto laterFrame = s.laterAt >= 0.0 ? (size_t) std::llround (s.laterAt * s.rate) : frames + 1;
    const auto resetFrame = s.resetAt >= 0.0 ? (size_t) std::llround (s.resetAt * s.rate) : frames + 1;
    uint32_t noiseL = 12345u, noiseR = 67890u;

    for (size_t i = 0; i < frames; ++i)
    {
        if (i == resetFrame)
            module->reset();
        const Knobs& knobs = i >= laterFrame ? s.laterKnobs : s.knobs;
        float l = inputSample (s.input, i, s.rate, noiseL, 0);
        float r = inputSample (s.input, i, s.rate, noiseR, 1);
        if (s.input.source != Source::noise && s.input.source != Source::noiseBurst && s.input.source != Source::impulseLeft)
            r = l;
        result.inL[i] = l;
        result.inR[i] = r;
        module->process (l, r, knobs.data());
        result.outL[i] = l;
        result.outR[i] = r;
    }
    return result;
}

template <int... Types>
constexpr std::array<Render (*) (const Scenario&), sizeof...(Types)> makeRenderTable (std::integer_sequence<int, Types...>)
{
    return { &renderType<Types>... };
}

inline Render render (const Scenario& s)
{
    static const auto table = makeRenderTable (std::make_integer_sequence<int, numFxTypes>());
    return table[(size_t) s.type](s);
}

//==============================================================================
// Measurements.

inline size_t argMaxAbs (const std::vector<float>& x)
{
    size_t best = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}

inline float maxAbs (const std::vector<float>& x, size_t from, size_t to)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    to = std::min (to, x.size());
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

// Amplitude of the component at `freq` over [from, to), Hann-windowed
// unless `hann` is false (for responses that start at `from`).
inline double toneAmplitude (const std::vector<float>& x, size_t from, size_t to, double freq, double rate, bool hann = true)
{
    to = std::min (to, x.size());
    const size_t n = to - from;
    double re = 0.0, im = 0.0, weights = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = hann ? 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) (n - 1)) : 1.0;
        const double phase = 2.0 * M_PI * freq * (double) (from + i) / rate;
        re += w * x[from + i] * std::cos (phase);
        im -= w * x[from + i] * std::sin (phase);
        weights += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / weights;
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
} // namespace fxtest
