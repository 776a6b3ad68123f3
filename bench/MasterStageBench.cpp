#include "Bench.h"

#include "effects/MasterOutput.h"

#include "dsp/lanes/KernelChoice.h"

#include <JuceHeader.h>

#include <cmath>
#include <string>
#include <vector>

// The master stage alone (gain, console saturator, mix, 5 Hz high-pass) at
// 48 kHz in 256-sample stereo blocks, as the processor runs it. The input is
// a bright synth tone: two detuned saws through a gentle low-pass, at a
// moderate level and at one that drives the saturator hard, and quiet noise;
// noise at -80 dB keeps coming near the saturator's silence threshold, where
// runs go sample by sample.

namespace
{
volatile float sink = 0.0f;

constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int seconds = 20;

enum class Material
{
    tone,
    loudTone,
    quietNoise,
    nearSilence
};

void makeInput (Material m, std::vector<float>& left, std::vector<float>& right)
{
    const size_t n = left.size();
    double p1 = 0.0, p2 = 0.0;
    float lowL = 0.0f, lowR = 0.0f;
    unsigned noise = 12345u;
    const float level = m == Material::loudTone ? 1.6f : 0.35f;
    for (size_t i = 0; i < n; ++i)
    {
        p1 += 110.0 / rate;
        p2 += 110.6 / rate;
        p1 -= std::floor (p1);
        p2 -= std::floor (p2);
        noise = noise * 1664525u + 1013904223u;
        const float white = (float) (noise >> 8) / 8388608.0f - 1.0f;
        if (m == Material::quietNoise || m == Material::nearSilence)
        {
            const float scale = m == Material::quietNoise ? 1.0f : 0.02f;
            left[i] = 0.01f * scale * white;
            right[i] = -0.007f * scale * white;
            continue;
        }
        const float a = (float) (2.0 * p1 - 1.0), b = (float) (2.0 * p2 - 1.0);
        lowL += (a + 0.5f * b - lowL) * 0.35f;
        lowR += (b + 0.5f * a - lowR) * 0.35f;
        left[i] = level * lowL;
        right[i] = level * lowR;
    }
}

void timeStage (const std::string& name, Material m, bool baselineKernels = false)
{
    // The stage's run on its baseline build, as a processor without AVX2
    // runs it; the widest build again afterwards.
    struct KernelLimit
    {
        bool limited;
        explicit KernelLimit (bool l) : limited (l)
        {
            if (limited)
                lanes::limitKernels (lanes::Kernels::baseline);
        }
        ~KernelLimit()
        {
            if (limited)
                lanes::limitKernels (lanes::Kernels::avx512);
        }
    } limit { baselineKernels };

    const juce::ScopedNoDenormals noDenormals;
    std::vector<float> inL ((size_t) (rate / 4)), inR (inL.size());
    makeInput (m, inL, inR);

    OnePoleSmoother gain;
    gain.current = gain.target = 1.0f;
    gain.coefficient = 0.001f;
    ConsoleSaturator console;
    console.prepare (rate);
    OutputHighPass highPass;
    highPass.prepare (rate);

    float left[block], right[block];
    const int blocks = (int) (seconds * rate / block);
    const size_t period = inL.size() / block;
    float acc = 0.0f;
    const unsigned long long startTicks = tyvbench::ticks();
    const double start = tyvbench::threadSeconds();
    for (int b = 0; b < blocks; ++b)
    {
        const size_t at = (size_t) b % period * block;
        std::copy (inL.begin() + (long) at, inL.begin() + (long) (at + block), left);
        std::copy (inR.begin() + (long) at, inR.begin() + (long) (at + block), right);
        processMasterStage (left, right, block, true, gain, console, highPass);
        acc += left[b & (block - 1)] + right[block - 1];
    }
    const double used = tyvbench::threadSeconds() - start;
    sink = acc;
    const double frames = (double) blocks * block;
    tyvbench::report (name, "ns per stereo sample", used / frames * 1.0e9, "ns");
    if (tyvbench::hasTicks)
        tyvbench::report (name, "TSC ticks per 256-sample block", (double) (tyvbench::ticks() - startTicks) / blocks, "ticks");
}
} // namespace

TYV_BENCH ("master-stage/48k-256/tone") { timeStage ("master-stage/48k-256/tone", Material::tone); }
TYV_BENCH ("master-stage/48k-256/loud-tone") { timeStage ("master-stage/48k-256/loud-tone", Material::loudTone); }
TYV_BENCH ("master-stage/48k-256/quiet-noise") { timeStage ("master-stage/48k-256/quiet-noise", Material::quietNoise); }
TYV_BENCH ("master-stage/48k-256/near-silence") { timeStage ("master-stage/48k-256/near-silence", Material::nearSilence); }
TYV_BENCH ("master-stage/48k-256/baseline-build/tone") { timeStage ("master-stage/48k-256/baseline-build/tone", Material::tone, true); }
TYV_BENCH ("master-stage/48k-256/baseline-build/quiet-noise")
{
    timeStage ("master-stage/48k-256/baseline-build/quiet-noise", Material::quietNoise, true);
}
