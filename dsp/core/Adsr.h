#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The voice envelope. Each stage is a one-pole curve aimed past its goal, so
// that it arrives in finite time; in gate mode the envelope is a plain 1.5 ms
// on/off smoother. Owners drive it through its fields and the helpers below.
struct Adsr
{
    static constexpr int32_t idle = 0;
    static constexpr int32_t attackStage = 1;
    static constexpr int32_t decayStage = 2;
    static constexpr int32_t sustainStage = 3;
    static constexpr int32_t releaseStage = 4;

    double sampleRate = 44100.0;
    float attack = 0.01f;   // seconds, at least 0.0002
    float decay = 0.3f;     // seconds, at least 0.002
    float sustain = 0.7f;   // 0..1
    float release = 0.4f;   // seconds, at least 0.002
    float attackCoefficient = 0.0f;
    float decayCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float gateCoefficient = 0.0f;
    float level = 0.0f;
    bool gateMode = false;
    bool quickRelease = false; // release at least as fast as a 3 ms one-pole
    int32_t stage = idle;

    // What the coefficients were last worked out for: a note start redoes
    // them only when one of these moved.
    struct Made
    {
        double sampleRate = 0.0;
        float attack = 0.0f, decay = 0.0f, release = 0.0f;
        bool quickRelease = false;
    } made;

    Adsr() noexcept { updateCoefficients(); }

    // Limits and stores the times; recomputes the coefficients only when a
    // value actually changed.
    void setParameters (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds) noexcept;

    void updateCoefficients() noexcept;

    // One sample; the level clamped to 0..1.
    float tick() noexcept;

    // Note start: the level is kept, so a retriggered note rises from where it is.
    void start() noexcept;

    // Note end: the release stage, unless idle.
    void noteOff() noexcept;

    // Note end without a tail: release at least as fast as 3 ms.
    void hardStop() noexcept;

    bool isIdle() const noexcept { return stage == idle; }
};

// Six envelopes tick in every sample of every voice: the body stays in sight
// of the callers so that each inlines it.
inline float Adsr::tick() noexcept
{
    if (gateMode)
    {
        if (stage == sustainStage)
        {
            level += (1.0f - level) * gateCoefficient;
        }
        else
        {
            level += (0.0f - level) * gateCoefficient;

            if (stage == attackStage || stage == decayStage)
            {
                stage = sustainStage;
            }
            else if (stage == releaseStage && level <= 0.0001f)
            {
                stage = idle;
                level = 0.0f;
            }
        }
    }
    else
    {
        switch (stage)
        {
            case attackStage:
            {
                // Aiming past 1 makes the attack arrive in finite time; short
                // attacks aim further for a sharper knee.
                const float target = attack < 0.025f ? 1.65f : 1.35f;
                level += (target - level) * attackCoefficient;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = decayStage;
                }
                break;
            }

            case decayStage:
            {
                // Runs faster far above the sustain level.
                const float d = level - sustain;
                const float m = decay < 0.35f ? 0.85f : 0.35f;
                const float previous = level;
                level -= d * decayCoefficient * (d * m + 1.0f);

                // Long decays close in by steps below the float resolution
                // near the sustain level; a step that no longer moves the
                // level has arrived.
                if (std::abs (level - sustain) < 0.0002f || level == previous)
                {
                    level = sustain;
                    stage = sustainStage;
                }
                break;
            }

            case sustainStage:
                level = sustain;
                break;

            case releaseStage:
            {
                const float l = std::min (level, 1.0f);
                level = l + (-0.015f - l) * releaseCoefficient;
                if (level <= 0.00004f)
                {
                    level = 0.0f;
                    stage = idle;
                }
                break;
            }

            default:
                level = 0.0f;
                break;
        }
    }

    if (! (level == level))
        level = 0.0f;

    return std::clamp (level, 0.0f, 1.0f);
}
