#include "engine/TyvAudioProcessor.h"

// Conversions of the flanger, delay and reverb settings from their
// parameters' units. Kept local for now; they move to the shared conversion
// helpers once those exist.
namespace
{
// The parameter's value, or fallback when it is missing or not a number.
float readValue (const ParameterCache& cache, const char* id, float fallback) noexcept
{
    const float v = cache.read (id, fallback);
    return std::isfinite (v) ? v : fallback;
}

float clampedTo (float v, float lo, float hi) noexcept { return juce::jlimit (lo, hi, v); }

float knobFraction (const ParameterCache& cache, const char* id, float fallbackKnob, float lo, float hi) noexcept
{
    return clampedTo (readValue (cache, id, fallbackKnob) / 10.0f, lo, hi);
}

bool flag (const ParameterCache& cache, const char* id, bool fallback) noexcept
{
    return readValue (cache, id, fallback ? 1.0f : 0.0f) > 0.5f;
}

// One-pole low-pass on the delay repeats: 4800 Hz at damping 0 down to
// 1380 Hz at 0.95.
float delayDampCoefficient (float damping, double rate) noexcept
{
    const double hz = (1.0 - damping) * 3600.0 + 1200.0;
    return clampedTo ((float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * hz / rate)), 0.01f, 1.0f);
}
} // namespace

void TyvAudioProcessor::refreshEffectSettings() noexcept
{
    const auto& cache = parameterCache;

    flanger.speed = clampedTo (readValue (cache, "FLANGER_SPEED", 2.0f), 0.02f, 15.0f);
    flanger.intensity = knobFraction (cache, "FLANGER_INTENSITY", 5.0f, 0.0f, 1.0f);
    flanger.feedback = knobFraction (cache, "FLANGER_FEEDBACK", 3.0f, 0.0f, 0.94f);
    flanger.manual = knobFraction (cache, "FLANGER_MANUAL", 5.0f, 0.0f, 1.0f);
    flanger.routeSynth = flag (cache, "FLANGER_ROUTE_SYNTHE", false);
    flanger.routeBrass = flag (cache, "FLANGER_ROUTE_BRASS", false);
    flanger.routeStrings = flag (cache, "FLANGER_ROUTE_STRINGS", false);

    stereoDelay.time = clampedTo (readValue (cache, "DELAY_TIME", 0.35f), 0.02f, 2.4f);
    stereoDelay.feedback = knobFraction (cache, "DELAY_FEEDBACK", 3.5f, 0.0f, 0.92f);
    stereoDelay.mix = knobFraction (cache, "DELAY_MIX", 0.0f, 0.0f, 1.0f);
    stereoDelay.pingPong = flag (cache, "DELAY_PINGPONG", true);

    // The three exponentials run only when the damping or the rate moved.
    const float damping = knobFraction (cache, "DELAY_DAMP", 3.0f, 0.0f, 0.95f);
    const double rate = stereoDelay.sampleRate > 0.0 ? stereoDelay.sampleRate : 44100.0;
    if (damping != delayDampCache || rate != delayRateCache)
    {
        delayDampCache = damping;
        delayRateCache = rate;
        stereoDelay.dampCoeff = delayDampCoefficient (damping, rate);
        stereoDelay.lowCutCoeff = (float) (1.0 - std::exp (-753.982239 / rate));
        stereoDelay.mixSmoothCoeff = (float) (1.0 - std::exp (-1.0 / (rate * 0.02)));
    }

    plateReverb.size = clampedTo (readValue (cache, "REVERB_SIZE", 5.0f) / 10.0f * 0.55f + 0.4f, 0.3f, 0.96f);
    plateReverb.damping = clampedTo ((1.0f - readValue (cache, "REVERB_DAMP", 2.5f) / 10.0f) * 0.48f + 0.06f, 0.05f, 0.65f);
    plateReverb.mix = knobFraction (cache, "REVERB_MIX", 0.0f, 0.0f, 1.0f);
}
