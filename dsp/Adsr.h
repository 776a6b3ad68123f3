#pragma once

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
