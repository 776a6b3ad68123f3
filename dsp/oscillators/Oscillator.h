#pragma once

#include "dsp/core/FastMath.h"
#include "dsp/oscillators/WaveWarp.h"
#include "dsp/oscillators/WavetableBank.h"

#include <algorithm>
#include <cmath>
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
    const float* wavetables = nullptr; // the shared bank, fetched at the first wavetable tick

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
    // Both out-pointers may be null. Forced inline: it runs in every sample
    // of every voice, and a call costs more than its common path.
    [[gnu::always_inline]] inline float tick (bool syncReset, double syncFraction, bool* wrapped,
                                              double* wrapFraction) noexcept;

    // tick in two halves around the soft saturation, so that an owner of
    // many oscillators can run their saturators side by side (each with the
    // bits its own process() gives): beginTick does everything before it
    // and says what the sample still needs, with `value` the saturator's
    // input (saturate), the value before the output smoothing (smooth) or
    // the sample itself (done); finishTick takes the saturator's output (or
    // that value) and returns the sample, exactly as tick would.
    enum class Rest : uint8_t
    {
        done,
        smooth,
        saturate
    };
    [[gnu::always_inline]] inline Rest beginTick (bool syncReset, double syncFraction, bool* wrapped,
                                                  double* wrapFraction, float& value) noexcept;
    [[gnu::always_inline]] inline float finishTick (Rest rest, float value) noexcept;

    // The parts of tick that run seldom or only for some shapes, kept out of
    // line so that the rest inlines into the voices' sample loops.
    float tickNoise (bool* wrapped, double* wrapFraction) noexcept;
    void followPwm() noexcept;        // currentPulseWidth from the PWM LFO
    void stepDrift() noexcept;        // the drift noise's next value
    // Hard sync at the master's wrap fraction; v is the value so far, the
    // return value the value with this sample's share of the jump.
    float restartForSync (double syncFraction, float v) noexcept;
    float readWavetable (double atPhase) noexcept;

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
inline float blepResidual (double t, double dt) noexcept
{
    if (dt <= 0.0)
        return 0.0f;
    if (t < dt)
    {
        const double x = t / dt;
        const double y = 1.0 - x;
        return (float) (-(y * y * y) * (2.0 * x + 1.0));
    }
    if (t > 1.0 - dt)
    {
        const double a = (t - 1.0) / dt;
        const double b = 1.0 + a;
        return (float) ((1.0 - 2.0 * a) * b * b * b);
    }
    return 0.0f;
}

// Corner residual, for a slope change at phase 0.
inline float blampResidual (double t, double dt) noexcept
{
    if (dt <= 0.0)
        return 0.0f;
    double u;
    if (t < dt)
        u = 1.0 - t / dt;
    else if (t > 1.0 - dt)
        u = (t - 1.0) / dt + 1.0;
    else
        return 0.0f;
    const double u2 = u * u;
    return (float) (u2 * u2 * dt / 12.0);
}

// Called in every sample with a frequency that mostly has not moved.
inline void Oscillator::setFrequency (double hz) noexcept
{
    // A NaN would spread into the phase and from there into table indices.
    if (std::isnan (hz) || std::abs (hz - frequency) < 0.0005)
        return;

    const double top = 0.49 * sampleRate;
    if (hz > top)
        frequency = top;
    else if (hz < 1.0)
        frequency = 1.0;
    else
        frequency = hz;
    phaseIncrement = frequency / sampleRate;
    tableLevel = wavetableLevel (frequency, sampleRate);
}

// The body of every voice's inner loop: inlined there, with the seldom parts
// (noise, PWM, the drift noise, sync restarts) out of line.
inline float Oscillator::tick (bool syncReset, double syncFraction, bool* wrapped, double* wrapFraction) noexcept
{
    float v = 0.0f;
    const Rest rest = beginTick (syncReset, syncFraction, wrapped, wrapFraction, v);
    if (rest == Rest::saturate)
        v = saturator.process (v);
    return finishTick (rest, v);
}

inline Oscillator::Rest Oscillator::beginTick (bool syncReset, double syncFraction, bool* wrapped,
                                               double* wrapFraction, float& value) noexcept
{
    if (type == oscNoise)
    {
        value = tickNoise (wrapped, wrapFraction);
        return Rest::done;
    }

    // 1. Pulse width for this sample.
    if (type == oscPwm)
        followPwm();
    else
        currentPulseWidth = pulseWidth;

    // 2. A sync reset in the previous sample already covered this cycle's start.
    const bool synced = syncedLastSample;
    syncedLastSample = false;

    // 3. Band-limited value at the current phase.
    const double p = phase;
    const double dt = phaseIncrement;
    const double s = 2.0 * p - 1.0;
    const bool wavetable = isWavetableShape (shape);
    float v = 0.0f;

    if (wavetable)
    {
        v = readWavetable (p);
    }
    else
    {
        switch (type)
        {
            case oscSaw:
            {
                const double curve = (s * s - 0.3333) * 0.08;
                if (synced)
                    v = (float) (s - curve);
                else
                    v = (float) (s - blepResidual (p, dt) - curve + 0.64 * blampResidual (p, dt));
                break;
            }
            case oscPulse:
            case oscPwm:
            {
                const double width = currentPulseWidth;
                v = p < width ? 1.0f : -1.0f;
                if (! synced)
                    v += blepResidual (p, dt);
                double q = p - width;
                if (q < 0.0)
                    q += 1.0;
                else if (q >= 1.0)
                    q -= 1.0;
                if (! (q >= 0.0 && q < 1.0)) // a width outside 0..1 that one turn cannot fix
                    q = std::isfinite (q) ? q - std::floor (q) : 0.0;
                v -= blepResidual (q, dt);
                break;
            }
            case oscTriangle:
                v = (float) (std::abs (s) * 2.0 - 1.0) - 8.0f * blampResidual (p, dt)
                    + 8.0f * blampResidual (p >= 0.5 ? p - 0.5 : p + 0.5, dt);
                break;
            case oscSine: v = (float) fastmath::sinTwoPi (p); break;
            default: v = 0.0f; break;
        }
    }

    // 4. What the last sync reset owes this sample.
    v += blepCarry;
    blepCarry = 0.0f;
    const double p0 = phase;
    bool didWrap = false;

    if (syncReset && phaseIncrement > 0.0)
    {
        v = restartForSync (syncFraction, v);
        didWrap = true;
    }
    else
    {
        // 6. Free run with the slow drift.
        if (driftDepth > 0.001f)
        {
            // Only the count modulo the interval matters; keeping it small
            // lets it run forever.
            driftCounter = driftCounter >= driftInterval - 1 ? 0 : driftCounter + 1;
            if (driftCounter == 0)
                stepDrift();
        }

        phase = p0 + (1.0 + (double) driftValue) * phaseIncrement;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            if (phase >= 1.0)
                phase = std::fmod (phase, 1.0);
            didWrap = true;
        }
        else if (phase < 0.0)
        {
            phase += 1.0;
            if (phase < 0.0)
                phase = std::fmod (phase, 1.0) + 1.0;
            if (phase >= 1.0) // a tiny negative phase rounds up to a whole cycle
                phase = 0.0;
            didWrap = true;
        }
    }

    // 7. Report the wrap to a sync slave.
    if (wrapped != nullptr)
        *wrapped = didWrap;
    if (wrapFraction != nullptr)
        *wrapFraction = (didWrap && phaseIncrement > 0.0) ? std::clamp (phase / phaseIncrement, 0.0, 1.0) : 0.0;

    // 8. Soft saturation of the square and triangle (its make-up gain in
    //    finishTick).
    if (! wavetable)
    {
        if (type == oscPulse || type == oscPwm)
        {
            // A small band-limited saw tilts the flat tops like a real square core.
            float g = (float) ((2.0 * p0 - 1.0) * 0.025);
            if (! synced)
                g -= blepResidual (p0, dt) * 0.025f;
            value = (v - g) * 1.12f;
            return Rest::saturate;
        }
        if (type == oscTriangle)
        {
            value = v * 1.32f;
            return Rest::saturate;
        }
    }
    saturator.reset();
    value = v;
    return Rest::smooth;
}

inline float Oscillator::finishTick (Rest rest, float value) noexcept
{
    if (rest == Rest::done)
        return value;
    float v = value;
    if (rest == Rest::saturate)
        v *= type == oscTriangle ? 1.12f : 1.02f;

    // 9. Output one-pole.
    output += (v - output) * outputCoefficient;
    return output;
}
