#pragma once

#include "effects/FxTypes.h"
#include "effects/modules/AllModules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Renders any FX module type through FxModuleOf<type> and measures what a
// listener would notice: level, delay, pitch, harmonics, quantisation.
namespace fxmeasure
{
constexpr double pi = 3.14159265358979323846;

using Knobs = std::array<float, 5>;

struct Signal
{
    enum Kind
    {
        silence,
        sine,
        dc,
        impulse,    // one sample of `amplitude` at frame 0
        noiseBurst, // white noise of `amplitude` for `burstSeconds`, then silence
        sineBurst   // silence for `burstSeconds`, then the sine
    };

    Kind kind = silence;
    double frequency = 0.0;
    float amplitude = 0.0f;
    float leftScale = 1.0f;
    float rightScale = 1.0f;
    double burstSeconds = 0.0;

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
    return { Signal::sine, frequency, amplitude, left, right, 0.0 };
}

inline Signal dcOf (float level, float left = 1.0f, float right = 1.0f)
{
    return { Signal::dc, 0.0, level, left, right, 0.0 };
}

inline Signal impulseOf (float amplitude, float left = 1.0f, float right = 1.0f)
{
    return { Signal::impulse, 0.0, amplitude, left, right, 0.0 };
}

inline Signal silenceOf() { return {}; }

inline Signal noiseBurstOf (float amplitude, double seconds) { return { Signal::noiseBurst, 0.0, amplitude, 1.0f, 1.0f, seconds }; }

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
    uint32_t noise = 987654321u;
    for (auto& v : r.in)
        v.assign ((size_t) frames, 0.0f);

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        float x = 0.0f;
        switch (s.kind)
        {
            case Signal::silence: break;
            case Signal::sine: x = s.amplitude * (float) std::sin (2.0 * pi * s.frequency * t); break;
            case Signal::dc: x = s.amplitude; break;
            case Signal::impulse: x = i == 0 ? s.amplitude : 0.0f; break;
            case Signal::noiseBurst:
                noise = 1664525u * noise + 1013904223u;
                x = t < s.burstSeconds ? s.amplitude * ((float) (noise >> 8) / 8388608.0f - 1.0f) : 0.0f;
                break;
            case Signal::sineBurst:
                x = t < s.burstSeconds ? 0.0f
                                       : s.amplitude * (float) std::sin (2.0 * pi * s.frequency * (t - s.burstSeconds));
                break;
        }
        r.in[0][(size_t) i] = x * s.leftScale;
        r.in[1][(size_t) i] = x * s.rightScale;
    }
}

template <typename Module>
Render renderWith (Module& module, double rate, const Knobs& knobs, const Signal& s, int frames)
{
    Render r;
    r.rate = rate;
    fillInput (s, rate, frames, r);
    r.out[0] = r.in[0];
    r.out[1] = r.in[1];
    for (int i = 0; i < frames; ++i)
        module.process (r.out[0][(size_t) i], r.out[1][(size_t) i], knobs.data());
    r.display = displayOf (module);
    return r;
}

template <int Type>
Render renderType (double rate, const Knobs& knobs, const Signal& s, int frames)
{
    auto module = std::make_unique<typename FxModuleOf<Type>::type>();
    module->prepare (rate);
    return renderWith (*module, rate, knobs, s, frames);
}

using RenderFn = Render (*) (double, const Knobs&, const Signal&, int);

template <int... Types>
constexpr std::array<RenderFn, sizeof...(Types)> makeRenderTable (std::integer_sequence<int, Types...>)
{
    return { &renderType<Types>... };
}

// A freshly prepared module of `type` fed `seconds` of the signal.
inline Render render (int type, double rate, const Knobs& knobs, const Signal& s, double seconds)
{
    static const auto table = makeRenderTable (std::make_integer_sequence<int, numFxTypes>());
    return table[(size_t) type](rate, knobs, s, std::max (1, (int) std::lround (seconds * rate)));
}

//==============================================================================
inline double rms (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

inline double toDb (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-30)); }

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

// Amplitude of the component at `frequency` over the second half (Hann window).
inline double toneAmplitude (const std::vector<float>& v, double rate, double frequency)
{
    const size_t n = v.size();
    const size_t from = n / 2;
    const size_t length = n - from;
    double c = 0.0, s = 0.0, weight = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) (length - 1));
        const double phase = 2.0 * pi * frequency * (double) (from + i) / rate;
        c += w * v[from + i] * std::cos (phase);
        s += w * v[from + i] * std::sin (phase);
        weight += w;
    }
    return weight > 0.0 ? 2.0 * std::sqrt (c * c + s * s) / weight : 0.0;
}

// Frequency from rising zero crossings over the second half.
inline double zeroCrossingHz (const std::vector<float>& v, double rate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = v.size() / 2 + 1; i < v.size(); ++i)
        if (v[i - 1] < 0.0f && v[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) v[i - 1] / ((double) v[i - 1] - (double) v[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

inline double peakFrame (const std::vector<float>& v, size_t from)
{
    size_t best = from;
    for (size_t i = from; i < v.size(); ++i)
        if (std::abs (v[i]) > std::abs (v[best]))
            best = i;
    return (double) best;
}

inline double peakAbs (const std::vector<float>& v)
{
    float p = 0.0f;
    for (float x : v)
        p = std::max (p, std::abs (x));
    return p;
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
} // namespace fxmeasure
