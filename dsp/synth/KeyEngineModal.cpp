#include "dsp/synth/KeyEngine.h"

#include <algorithm>
#include <cmath>

// The two model recipes: which modes a key sounds, how loud, how fast they
// die while held and after the damper.

namespace
{
constexpr double pi = 3.141592653589793;

// ln 1000: a decay rate of this over a time falls by 60 dB in that time.
constexpr double sixtyDb = 6.9078;

//==============================================================================
// Tine electric piano: the tine's fundamental with a slightly detuned copy
// that beats against it, the tine's first overtone and a faint bell partial.
struct TineMode
{
    double ratio;          // of the note's frequency
    double beatPerUnison;  // extra ratio at full unison
    double amplitude;      // share of the note's gain ...
    double perStrike;      // ... plus this much times the strike
    double velocityPower;  // times velocity to this power
    double keyTilt;        // times (1 - keyTilt x key position)
    double dampedFactor;   // of the damper's rate
};

constexpr TineMode tineModes[] = {
    { 1.0, 0.0, 0.86, 0.0, 0.0, 0.0, 1.0 },       // fundamental
    { 1.0, 0.0022, 0.14, 0.0, 0.0, 0.0, 1.0 },    // beating copy
    { 6.267, 0.0, 0.02, 0.09, 0.9, 0.3, 2.0 },    // tine overtone
    { 17.55, 0.0, 0.004, 0.02, 1.0, 0.0, 2.0 },   // bell partial
};
constexpr int numTineModes = (int) (sizeof (tineModes) / sizeof (tineModes[0]));

//==============================================================================
// Grand piano: stretched, inharmonic partials; the lower ones split into two
// or three slightly detuned strings with their own decays.
constexpr int maxPartials = 48;
constexpr int stringPartials = 20;   // partials above this sound as one mode
constexpr int threeStringNote = 41;  // from this note up three strings per key
constexpr int highestDampedNote = 88;

struct PianoString
{
    double detune;       // share of the string spread, in cents
    double decayFactor;  // of the partial's decay, at low partials
    double amplitude;    // share of the partial
};

constexpr PianoString threeStrings[] = { { 0.0, 2.6, 0.55 }, { 0.35, 2.4, 0.35 }, { -0.2, 0.45, 0.1 } };
constexpr PianoString twoStrings[] = { { 0.0, 2.6, 0.88 }, { 0.35, 0.5, 0.12 } };

// A fixed pseudo-random value in -1..1 for an integer: each mode's place in
// the stereo image, the same every time the key is played.
double hashedUnit (uint32_t h) noexcept
{
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return (double) (h & 0xffffu) / 32767.5 - 1.0;
}
} // namespace

//==============================================================================
void KeyEngine::startTine (double frequency, float strike, float bark, float tone, float decayKnob,
                           float unison) noexcept
{
    const double x = std::clamp (((double) note - 21.0) / 87.0, 0.0, 1.0);
    const double s = std::clamp ((double) strike / 10.0, 0.0, 1.0);
    const double e = std::pow (2.0, ((double) decayKnob - 5.0) / 2.5);
    const double v = velocity;
    const double b = std::clamp ((double) bark / 10.0, 0.0, 1.0);
    const double c = std::clamp ((double) tone / 10.0, 0.0, 1.0);
    const double u = std::clamp ((double) unison / 10.0, 0.0, 1.0);
    const double g = (1.1 * std::pow (v, 1.35) + 0.16) * (1.0 - 0.45 * x);
    const double held = sixtyDb / ((14.0 - 10.5 * std::pow (x, 0.7)) * e);
    const double damper = sixtyDb / (0.42 - 0.3 * x);

    // The fundamental rings longest, its beating copy a little shorter, the
    // overtone for under half a second and the bell partial for 70 ms.
    const double decays[numTineModes] = { held, 0.6 * held, sixtyDb / (0.45 * std::sqrt (e) * (1.0 - 0.6 * x)),
                                          sixtyDb / 0.07 };

    baseFrequency = frequency;
    for (int i = 0; i < numTineModes; ++i)
    {
        const TineMode& m = tineModes[i];
        const double amplitude = (m.amplitude + m.perStrike * s) * std::pow (v, m.velocityPower)
                                 * (1.0 - m.keyTilt * x) * g;
        bank.addMode ((m.ratio + m.beatPerUnison * u) * frequency, decays[i], m.dampedFactor * damper, amplitude,
                      0.0);
    }

    pickupOffset = 0.38f;
    pickupDrive = (float) ((2.4 * b + 0.35) * (1.0 - 0.3 * x));
    pickupLast = 0.38f / std::sqrt (1.0f + 0.38f * 0.38f); // the pickup's output at rest
    outputGain = (float) (0.65 * std::pow (1.1444, 1.5) / pickupDrive * (0.55 * v + 0.45));
    toneCoefficient = (float) (1.0 - std::exp (-2.0 * pi * (6500.0 * std::pow (c, 1.2) + 1800.0) / sampleRate));
    fadeCoefficient = (float) (1.0 - std::exp (-1.0 / (0.0006 * sampleRate)));
    pruneThreshold = 0.00002f;
    levelNorm = (float) (1.0 / std::max (g, 0.05));

    // The hammer's thump dies away in 18 ms however hard the strike; the
    // strike only sets how loud and how bright it is.
    noise.silence();
    noise.trigger ((float) (std::pow (v, 1.4) * 0.06 * (s + 0.3)), 0.018, (float) (120.0 * x + 160.0),
                   1.4f, 2400.0f, 0.9f, (float) (0.4 * s + 0.35), sampleRate);
}

void KeyEngine::startGrandPiano (double frequency, float strike, float tone, float decayKnob, float unison) noexcept
{
    const double key = (double) note;
    const double x = std::clamp ((key - 21.0) / 87.0, 0.0, 1.0);
    const double s = std::clamp ((double) strike / 10.0, 0.0, 1.0);
    const double e = std::pow (2.0, ((double) decayKnob - 5.0) / 2.5);
    const double v = velocity;
    const double c = std::clamp ((double) tone / 10.0, 0.0, 1.0);
    const double d = std::clamp ((double) unison / 5.0, 0.0, 2.0);
    const double sv = (0.5 * s + 0.5) * v;

    // Stretched tuning: flat in the bass, sharp in the treble.
    const double y = (key - 64.0) / 44.0;
    const double f0 = frequency * std::pow (2.0, 10.0 * y * y * y / 1200.0);
    baseFrequency = f0;

    const double inharmonicity = std::min (0.0001 * std::exp (-0.12 * (key - 21.0))
                                               + 0.000113 * std::exp (0.0896 * (key - 48.0)),
                                           0.02);

    double partialHz[maxPartials];
    double partialAmplitude[maxPartials];
    int numPartials = 0;
    const double strikePoint = 0.125 - 0.05 * x;
    const double brightness = std::pow (2.0, (c - 0.5) * 1.6) * (3200.0 * std::pow (sv, 1.3) + 900.0) * (0.4 * x + 0.8);
    const double trebleDamping = std::pow (2.0, (0.5 - c) * 0.8) * 16.0 * std::clamp ((key - 45.0) / 27.0, 0.0, 1.4)
                                 * (1.0 - 0.3 * sv);
    const double upperGain = std::pow (10.0, -trebleDamping / 20.0);
    const double firstSine = std::abs (std::sin (pi * strikePoint)) + 0.04;
    double energy = 0.0;

    for (int n = 1; n <= maxPartials; ++n)
    {
        const double fn = n * f0 * std::sqrt (1.0 + inharmonicity * n * n) / std::sqrt (1.0 + inharmonicity);
        if (fn > 0.45 * sampleRate)
            break;

        // Strike position comb, hammer-felt low-pass, soundboard low cut and body resonance.
        const double position = std::pow ((std::abs (std::sin (n * pi * strikePoint)) + 0.04) / firstSine, 0.35);
        const double felt = std::sqrt (std::pow (fn / brightness, 6.0) + 1.0);
        const double q = (fn / 85.0) * (fn / 85.0);
        const double lowCut = q / (q + 1.0);
        const double l = std::log2 (fn / 240.0);
        const double body = std::exp (-l * l / 0.35);
        const double rolloff = n == 1 ? 1.0 : 0.5 * std::pow (2.0, 0.6) * std::pow ((double) n, -0.6) * upperGain;

        const double a = position * lowCut * (1.0 + 0.3 * body) * rolloff / felt;
        partialHz[numPartials] = fn;
        partialAmplitude[numPartials] = a;
        ++numPartials;
        energy += a * a;
    }

    const double w = 0.94 * std::pow (v, 1.7) + 0.06;
    const double scale = energy > 1.0e-12 ? 0.44 / std::sqrt (energy) * w : 0.0;
    const bool hasDamper = note <= highestDampedNote;
    const double damperRate = sixtyDb / (0.4 - 0.28 * x);
    const double centre = (x - 0.5) * 0.25;
    const double spread = (0.8 * x + 0.6) * d; // cents
    const bool threeStringKey = note >= threeStringNote;
    const PianoString* strings = threeStringKey ? threeStrings : twoStrings;
    const int numStrings = threeStringKey ? 3 : 2;

    for (int i = 0; i < numPartials; ++i)
    {
        const int n = i + 1;
        const double fn = partialHz[i];
        const double bn = scale * partialAmplitude[i];
        const double held = (0.000000025 * (2.0 - s) / e) * fn * fn + (0.000025 / e) * fn
                            + (2.4 * std::pow (x, 1.4) + 0.3) / e;
        const double r = (fn / 1800.0) * (fn / 1800.0);
        const double m = (n - 1) / 8.0;
        const double weight = 1.0 / ((r + 1.0) * (m * m + 1.0));
        const double width = n == 1 ? 0.22 : 0.55;
        const uint32_t hashBase = (uint32_t) ((n - 1) * 131) + (uint32_t) note * 7919u;

        if (n <= stringPartials)
        {
            for (int j = 0; j < numStrings; ++j)
            {
                const PianoString& string = strings[j];
                const double hz = fn * std::pow (2.0, spread * string.detune / (std::sqrt ((double) n) * 1200.0));
                const double rate = held * ((string.decayFactor - 1.0) * weight + 1.0);
                const double pan = centre + width * hashedUnit (hashBase + 17u * (uint32_t) j);
                bank.addMode (hz, rate, hasDamper ? std::max (rate, damperRate) : rate, string.amplitude * bn, pan);
            }
        }
        else
        {
            const double rate = held * (1.0 + 1.7 * weight);
            bank.addMode (fn, rate, hasDamper ? std::max (rate, damperRate) : rate, bn,
                          centre + width * hashedUnit (hashBase));
        }
    }

    fadeCoefficient = (float) (1.0 - std::exp (-1.0 / ((2.2 - 1.6 * sv) * 0.001 * sampleRate)));
    pruneThreshold = 0.000025f;
    levelNorm = scale > 0.0 ? (float) (2.0 / std::max (0.44 * w, 0.05)) : 1.0f;

    // The hammer's thump, lower and longer in the bass.
    noise.silence();
    noise.trigger ((float) (0.014 * std::pow (v, 1.4) * (s + 0.5) * (0.9 * x + 0.6)), 0.03 - 0.012 * x,
                   (float) (90.0 * x + 95.0), 1.6f, (float) (1300.0 * x + 900.0), 1.0f, (float) (0.2 * s + 0.12),
                   sampleRate);
}
