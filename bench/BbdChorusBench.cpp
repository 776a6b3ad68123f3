#include "Bench.h"

#include "dsp/core/BbdChorus.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The stereo chorus alone at 48 kHz on a bright stereo tone, settled in its
// mode before the clock starts, in the runs the synth section hands it: 16
// samples (a span between voice updates), a whole 256-sample block, and runs
// of 3, where what each call costs on its own shows most.

namespace
{
volatile float sink = 0.0f;

constexpr double rate = 48000.0;
constexpr int seconds = 20;

// Two detuned saws with a little noise, one per side, at a moderate level.
std::vector<float> tone (int channel)
{
    std::vector<float> x (48000);
    uint32_t noise = 12345u + (uint32_t) channel;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        const double a = std::fmod (220.0 * t, 1.0), b = std::fmod ((221.3 + channel) * t, 1.0);
        noise = noise * 1664525u + 1013904223u;
        x[i] = (float) (0.25 * (2.0 * a - 1.0) + 0.2 * (2.0 * b - 1.0)) + 0.01f * ((float) (noise >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

void timeChorus (const std::string& name, int mode, int runLength)
{
    const juce::ScopedNoDenormals noDenormals;
    const std::vector<float> inL = tone (0), inR = tone (1);
    const int length = (int) inL.size();
    std::vector<float> l ((size_t) runLength), r ((size_t) runLength);

    BbdChorus chorus;
    chorus.prepare (rate);
    float acc = 0.0f;
    const auto render = [&] (int samples) {
        for (int i = 0; i < samples; i += runLength)
        {
            const int at = i % length;
            const int n = std::min (runLength, length - at);
            std::copy (inL.begin() + at, inL.begin() + at + n, l.begin());
            std::copy (inR.begin() + at, inR.begin() + at + n, r.begin());
            chorus.processBlock (l.data(), r.data(), n, mode);
            acc += l[0] + r[(size_t) n - 1];
        }
    };

    render ((int) rate); // one second, so that the glides have settled
    const int samples = seconds * (int) rate;
    const double start = tyvbench::threadSeconds();
    render (samples);
    const double elapsed = tyvbench::threadSeconds() - start;
    sink = acc;
    tyvbench::report (name, "ns per stereo sample", elapsed / samples * 1.0e9, "ns");
}
} // namespace

TYV_BENCH ("chorus/mode-I-runs-of-16")
{
    timeChorus ("chorus/mode-I-runs-of-16", 1, 16);
}

TYV_BENCH ("chorus/mode-I-runs-of-256")
{
    timeChorus ("chorus/mode-I-runs-of-256", 1, 256);
}

TYV_BENCH ("chorus/mode-I+II-runs-of-16")
{
    timeChorus ("chorus/mode-I+II-runs-of-16", 3, 16);
}

TYV_BENCH ("chorus/mode-II-runs-of-3")
{
    timeChorus ("chorus/mode-II-runs-of-3", 2, 3);
}
