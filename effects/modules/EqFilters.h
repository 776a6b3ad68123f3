#pragma once

#include "effects/FxDelayBuffer.h"
#include "effects/FxModule.h"
#include "effects/modules/ModuleDsp.h"

// Equaliser and filter modules of the FX rack. Cutoffs are in Hz against
// the module's own (oversampled) rate, so they stay put under oversampling;
// left and right share coefficients and keep separate memories.

// Three-band console equaliser: low shelf, mid peak, high shelf (type 9).
struct ConsoleEqModule
{
    double sampleRate = 44100.0;
    TyvFx::EqBandState lowShelf[2], midPeak[2], highShelf[2];

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;

private:
    TyvFx::KnobWatch watch;
    TyvFx::EqBandCoefficients lowCoeffs, midCoeffs, highCoeffs;
};

// Four-stage saturating ladder with four responses (type 2).
struct LadderFilterModule
{
    static constexpr unsigned switchKnobs = 1u << 2; // MODE
    double sampleRate = 44100.0;
    float stages[2][4] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;

private:
    TyvFx::KnobWatch watch;
    float stageGain = 0.0f;
};

// Four trapezoidal integrators with a saturator before each stage and a
// two- or four-pole output (type 17).
struct OtaFilterModule
{
    static constexpr unsigned switchKnobs = 1u << 2; // SLOPE
    double sampleRate = 44100.0;
    // Stage by stage, laid out as the lanes that step them: left and right
    // in the first two of four, the other two always zero.
    float integrators[4][4] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    TyvFx::KnobWatch watch;
    float g = 0.0f;
};

// Two state-variable stages in series, high-pass then low-pass, sharing
// one damping (type 18).
struct SallenKeyFilterModule
{
    double sampleRate = 44100.0;
    float memories[2][4] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;

private:
    TyvFx::KnobWatch watch;
    float gL = 0.0f, gH = 0.0f;
};

// Tuned stereo comb resonator with damped feedback (type 30).
struct ResonantCombModule
{
    double sampleRate = 44100.0;
    FxDelayBuffer lines[2];
    float damping[2] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;

private:
    TyvFx::KnobWatch watch;
    double delays[2] { 2.0, 2.0 };
    TyvFx::KnobDelay combDelays[2];
    float dampingCoeff = 0.0f;
};

template <> struct FxModuleOf<9> { using type = ConsoleEqModule; };
template <> struct FxModuleOf<2> { using type = LadderFilterModule; };
template <> struct FxModuleOf<17> { using type = OtaFilterModule; };
template <> struct FxModuleOf<18> { using type = SallenKeyFilterModule; };
template <> struct FxModuleOf<30> { using type = ResonantCombModule; };
