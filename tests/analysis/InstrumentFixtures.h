#pragma once

#include "analysis/SampleFixtures.h"

#include <cmath>
#include <functional>
#include <random>
#include <vector>

// Sounds made in the test that behave like the instruments a user drops:
// held and struck notes, weak fundamentals, vibrato, bow and breath noise,
// brass that brightens as it grows, silence before the note as a file or a
// decoder leaves it. Each is built from partials with its own amplitude and
// pitch over time, so a test knows the pitch, attack and kind of each.
namespace tyvtest::instruments
{
using samples::Envelope;
using samples::twoPi;

// Partial k's amplitude at time t (seconds) given the level e (0..1).
using Partials = std::function<double (int k, double t, double e)>;

struct Voice
{
    double hz = 220.0;
    double seconds = 1.5;
    Partials partials;
    int count = 30;
    Envelope level = samples::steady();
    std::function<double (double t)> cents = [] (double) { return 0.0; }; // pitch deviation over time
    double noise = 0.0; // low-passed noise following the level, against partial amplitudes of about 1
    unsigned seed = 1;
};

inline std::vector<float> play (const Voice& v, double rate, double lead = 0.0)
{
    const int n = (int) std::lround (v.seconds * rate);
    const int before = (int) std::lround (lead * rate);
    std::vector<float> x ((size_t) (before + n), 0.0f);
    std::mt19937 random (v.seed);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    double phase = 0.0, low = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double hz = v.hz * std::pow (2.0, v.cents (t) / 1200.0);
        phase += twoPi * hz / rate;
        const double e = v.level (t);
        double s = 0.0;
        for (int k = 1; k <= v.count && k * hz < 0.45 * rate; ++k)
            s += v.partials (k, t, e) * std::sin (k * phase);
        low += 0.3 * (uniform (random) - low);
        x[(size_t) (before + i)] = (float) (0.3 * e * (s + v.noise * low));
    }
    return x;
}

inline Partials sawPartials() { return [] (int k, double, double) { return 1.0 / k; }; }
inline Partials squarePartials() { return [] (int k, double, double) { return (k % 2) != 0 ? 1.0 / k : 0.0; }; }

// A level that starts at once and holds.
inline Envelope instant() { return [] (double t) { return std::min (1.0, t / 0.002); }; }

// Drawbar organ: strong 2nd to 4th partials over a weak fundamental, a
// slight tremolo, keyed at once.
inline Voice organ (double hz)
{
    Voice v;
    v.hz = hz;
    v.count = 8;
    v.partials = [] (int k, double, double) {
        static const double drawbars[8] = { 0.12, 1.0, 0.8, 0.75, 0.1, 0.45, 0.0, 0.35 };
        return drawbars[k - 1];
    };
    v.level = [] (double t) { return std::min (1.0, t / 0.004) * (1.0 + 0.08 * std::sin (twoPi * 6.5 * t)); };
    return v;
}

// Bowed strings: the second partial loudest above a faint fundamental, a
// slow bow, vibrato and bow noise.
inline Voice bowedStrings (double hz, double vibratoCents = 14.0)
{
    Voice v;
    v.hz = hz;
    v.seconds = 2.0;
    v.partials = [] (int k, double, double) { return k == 1 ? 0.13 : (k == 2 ? 1.0 : 0.5 / k); };
    v.level = samples::adsr (0.2, 0.1, 0.9);
    v.cents = [vibratoCents] (double t) { return vibratoCents * std::sin (twoPi * 5.5 * t) * std::min (1.0, t / 0.3); };
    v.noise = 0.08;
    return v;
}

// A played bass: rich partials, struck and ringing down towards a low hold.
inline Voice bass (double hz)
{
    Voice v;
    v.hz = hz;
    v.seconds = 2.0;
    v.count = 12;
    v.partials = [] (int k, double, double) {
        static const double amps[12] = { 0.5, 0.9, 0.6, 0.5, 0.35, 0.3, 0.2, 0.15, 0.1, 0.08, 0.05, 0.04 };
        return amps[k - 1];
    };
    v.level = [] (double t) { return std::min (1.0, t / 0.004) * (0.35 + 0.65 * std::exp (-t / 0.25)); };
    return v;
}

// Brass: each partial grows faster than the level, so the tone brightens as
// it rises; a quick attack with a small pitch scoop.
inline Voice brass (double hz)
{
    Voice v;
    v.hz = hz;
    v.seconds = 2.0;
    v.partials = [] (int k, double, double e) { return std::pow (e, 0.25 * (k - 1)) / k; };
    v.level = [] (double t) {
        return std::min (1.0, t / 0.07) * (0.85 + 0.15 * std::exp (-std::max (0.0, t - 0.07) / 0.15));
    };
    v.cents = [] (double t) { return -40.0 * std::exp (-t / 0.04); };
    return v;
}

// Flute: a nearly pure tone with breath noise and vibrato.
inline Voice flute (double hz)
{
    Voice v;
    v.hz = hz;
    v.count = 4;
    v.partials = [] (int k, double, double) {
        static const double amps[4] = { 1.0, 0.25, 0.08, 0.03 };
        return amps[k - 1];
    };
    v.level = samples::adsr (0.08, 0.05, 0.95);
    v.cents = [] (double t) { return 12.0 * std::sin (twoPi * 5.0 * t); };
    v.noise = 0.15;
    return v;
}

// A plain oscillator keyed at once: sawtooth or square.
inline Voice plain (double hz, bool square)
{
    Voice v;
    v.hz = hz;
    v.partials = square ? squarePartials() : sawPartials();
    v.level = instant();
    return v;
}

// A pad: slow rise, darker partials, held.
inline Voice pad (double hz, double attack)
{
    Voice v;
    v.hz = hz;
    v.seconds = 2.5;
    v.partials = [] (int k, double, double) { return std::exp (-k / 8.0) / k; };
    v.level = [attack] (double t) { return std::min (1.0, t / attack); };
    return v;
}

// A plucked string: the Karplus-Strong loop, bright at first and dying.
inline std::vector<float> pluck (double hz, double seconds, double rate)
{
    const int period = (int) std::lround (rate / hz);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> loop ((size_t) period);
    for (auto& s : loop)
        s = uniform (random);
    std::vector<float> x ((size_t) std::lround (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const size_t a = i % (size_t) period, b = (i + 1) % (size_t) period;
        x[i] = 0.3f * loop[a];
        loop[a] = 0.996f * 0.5f * (loop[a] + loop[b]);
    }
    return x;
}

inline std::vector<float> whiteNoise (double seconds, double rate)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> x ((size_t) std::lround (seconds * rate));
    for (auto& s : x)
        s = uniform (random);
    return x;
}

// The delay an MP3 decoder leaves before the first sound: its own 1105
// samples (of 44.1 kHz) and the encoder's padding, here 50 ms of silence.
inline double decoderLead (double rate) { return 1105.0 / rate + 0.05; }
} // namespace tyvtest::instruments
