#pragma once

#include <cstdint>

// The spread of parts between the synth section's 16 voices, like the
// component tolerances of an analog polysynth: each voice slot is a little
// off in tuning, filter, envelope timing and pulse width, sits at its own
// place in the stereo field and drifts at its own speed. The circuit age
// scales the deviations.
struct VoiceTolerance
{
    float pitchOffsetCents;
    float cutoff;
    float resonance;
    float attack;
    float decay;
    float pulseWidthOffset;
    float panPosition;
    float driftRate;
};

constexpr int numVoiceSlots = 16;

constexpr VoiceTolerance voiceTolerances[numVoiceSlots] = {
    { -1.2f, 1.018f, 0.98f, 1.02f, 0.97f, -0.015f, -0.38f, 0.041f },
    { 1.6f, 0.982f, 1.03f, 0.98f, 1.04f, 0.02f, 0.38f, 0.057f },
    { -2.1f, 1.028f, 0.97f, 1.04f, 0.96f, -0.01f, -0.68f, 0.038f },
    { 0.9f, 0.991f, 1.01f, 1.00f, 1.02f, 0.008f, 0.68f, 0.052f },
    { -0.6f, 1.012f, 0.99f, 0.97f, 1.01f, -0.022f, -0.22f, 0.046f },
    { 1.9f, 0.974f, 1.04f, 1.05f, 0.98f, 0.025f, 0.22f, 0.063f },
    { -1.4f, 1.030f, 0.96f, 1.02f, 1.03f, -0.005f, -0.52f, 0.036f },
    { 1.1f, 0.993f, 1.02f, 0.99f, 0.95f, 0.018f, 0.52f, 0.049f },
    { -1.8f, 1.022f, 0.98f, 1.01f, 1.02f, -0.016f, -0.30f, 0.044f },
    { 1.3f, 0.985f, 1.02f, 1.02f, 0.99f, 0.012f, 0.30f, 0.059f },
    { -1.0f, 1.015f, 0.99f, 0.98f, 1.04f, -0.028f, -0.74f, 0.037f },
    { 1.7f, 0.979f, 1.02f, 1.03f, 0.97f, 0.021f, 0.74f, 0.053f },
    { -1.9f, 1.025f, 0.96f, 1.01f, 1.01f, -0.012f, -0.16f, 0.042f },
    { 0.8f, 0.992f, 1.03f, 0.97f, 1.03f, 0.014f, 0.16f, 0.061f },
    { -0.9f, 1.011f, 1.00f, 1.02f, 0.96f, -0.019f, -0.45f, 0.039f },
    { 1.4f, 0.984f, 0.97f, 1.03f, 1.02f, 0.017f, 0.45f, 0.048f },
};

// Seeds of a slot's two LFO generators and of its pitch-drift noise, so that
// no two voices wander or sample-and-hold alike.
constexpr uint32_t voiceLfo1Seed (int slot) noexcept
{
    return 0xdead0000u + 4919u * (uint32_t) slot;
}

constexpr uint32_t voiceLfo2Seed (int slot) noexcept
{
    const uint32_t s = voiceLfo1Seed (slot) ^ 0x5a5a5a5au;
    return s != 0u ? s : 0x98765432u;
}

constexpr uint32_t voiceDriftSeed (int slot) noexcept
{
    // A zero state would stop the xorshift generator for good.
    const uint32_t s = 0x1b870000u - 0x61c88647u * (uint32_t) slot;
    return s != 0u ? s : 0x12345678u;
}
