#pragma once

#include "dsp/WaveWarp.h"

#include <cstdint>

// The analytic waveforms; shapes 6..47 read the wavetable bank and use type 5.
enum OscillatorType : int32_t
{
    oscSaw = 0,
    oscPulse = 1,
    oscPwm = 2,
    oscNoise = 3,
    oscTriangle = 4,
    oscSine = 5
};

// The tone generator of every voice: one sample per tick from one of the 48
// shapes, analytic shapes band-limited with polynomial step and corner
// residuals, wavetable shapes read at a level chosen by the frequency. Also
// hard sync with a band-limited reset, PWM, coloured noise and a slow drift.
// A plain value: owners write its settings fields directly.
struct Oscillator
{
    double sampleRate = 44100.0;
    double frequency = 440.0;
    double phase = 0.0;            // 0 <= phase < 1
    double phaseIncrement = 0.01;  // cycles per sample
    int32_t tableLevel = wavetableLevel (frequency, sampleRate); // kept by prepare and setFrequency
    int32_t type = oscSaw;         // OscillatorType
    int32_t shape = 0;             // 0..47; 6..47 select the wavetable
    float pulseWidth = 0.5f;       // fraction of the cycle at +1
    float currentPulseWidth = 0.5f;
    double pwmPhase = 0.0;
    float pwmRate = 2.0f;          // Hz
    float pwmDepth = 0.5f;         // 0..1
    uint32_t noiseSeed = 0xabcd1234u;
    float noiseValue = 0.0f;
    float noiseCoefficient = 1.0f; // one-pole coefficient of the noise, 1 = white
    float noiseColourCache = -1.0f;
    float output = 0.0f;
    float outputCoefficient = 0.85f;
    float blepCarry = 0.0f;        // residual owed to the next sample by a sync reset
    bool syncedLastSample = false;
    AdaaTanh saturator;
    uint32_t driftSeed = 0x54321abcu;
    float driftFilters[6] = {};
    float driftDepth = 1.0f;
    float driftValue = 0.0f;       // relative frequency offset
    int32_t driftCounter = 0;
    int32_t driftInterval = 8;     // ticks between drift noise updates; owners that oversample set it

    // The six one-pole stages of the drift noise (pole, gain), slow to fast,
    // summed into a pink-ish wander.
    static constexpr float driftPoles[6][2] = {
        { 0.997f, 0.029591f }, { 0.985f, 0.032534f }, { 0.95f, 0.048056f },
        { 0.85f, 0.079097f },  { 0.62f, 0.14122f },   { 0.25f, 0.21318f },
    };

    void prepare (double newSampleRate) noexcept;

    // Clamped to 1 .. 0.49 x sampleRate; changes below 0.0005 Hz are ignored.
    void setFrequency (double hz) noexcept;

    // One sample. A sync master is ticked first with its out-pointers given;
    // its slave then gets syncReset = wrapped and syncFraction = wrapFraction.
    // Both out-pointers may be null.
    float tick (bool syncReset, double syncFraction, bool* wrapped, double* wrapFraction) noexcept;

    // The naive (not band-limited) value of the current shape at a phase.
    float shapeValue (double atPhase) const noexcept;

    // Phase, PWM phase, sync carry and saturator back to their start.
    void clear() noexcept;

    // The wavetable level (0..7) whose partials stay below 0.95 of Nyquist.
    static int wavetableLevel (double frequency, double sampleRate) noexcept;

    static bool isWavetableShape (int shape) noexcept { return shape >= 6 && shape <= 47; }
};

// The naive value of a shape at a phase, for an oscillator's shape, type and
// current pulse width (Oscillator::shapeValue).
float oscillatorShapeValue (int shape, int type, float currentPulseWidth, double atPhase) noexcept;

// Step residual of a falling jump of 2 at phase 0 (a naive saw's reset), for a
// phase t and increment dt.
float blepResidual (double t, double dt) noexcept;

// Corner residual, for a slope change at phase 0.
float blampResidual (double t, double dt) noexcept;
