#pragma once

#include <vector>

// The family of 21 folding curves behind the "FOLD" warp, sampled on -2.5 .. 2.5
// together with their antiderivatives, so that the warp can run with
// first-order antiderivative anti-aliasing and crossfade between neighbours.
// One instance serves the whole process and is read without locks.
struct WarpTable
{
    static constexpr int numRows = 21;
    static constexpr int numPoints = 4097;
    static constexpr int centrePoint = 2048;
    static constexpr float range = 2.5f; // the rows span -range .. range

    std::vector<float> values;     // numRows x numPoints, row-major
    std::vector<double> integrals; // antiderivative of each row, 0 at the centre point
    float step = 0.0012207031f;    // 5 / 4096
    float inverseStep = 819.2f;

    // Builds every row; it allocates about 1 MB and takes a while, so only
    // instance() (and benchmarks) should construct one.
    WarpTable();

    // The shared table, built by the first call. Call it once off the audio
    // thread (the processor does so on construction) so that no block waits.
    static const WarpTable& instance();

    // Linear interpolation of a row; flat beyond the ends.
    float value (int row, float x) const noexcept;

    // The exact integral of that interpolation, continued linearly beyond the ends.
    double integral (int row, float x) const noexcept;
};

// What the warp keeps between samples: the previous input and, for "FOLD",
// that input's blended antiderivative, which the next sample needs again.
struct WarpState
{
    float input = 0.0f;
    int row = -1;           // row of the kept antiderivative; -1 when none is kept
    float blend = 0.0f;     // its blend towards the next row
    double integral = 0.0;
};

// One sample of the wave warp. amount is the raw warp amount 0..10, mode 0 "FOLD",
// 1 "P.DIST", 2 "ASYM". state.input is always left equal to x.
float waveWarp (WarpState& state, float x, float amount, int mode) noexcept;

// The same with only the previous input kept (left equal to x).
inline float waveWarp (float& previousInput, float x, float amount, int mode) noexcept
{
    WarpState state;
    state.input = previousInput;
    const float y = waveWarp (state, x, amount, mode);
    previousInput = state.input;
    return y;
}

// Rational-tanh soft clipper with first-order antiderivative anti-aliasing.
// The first sample after construction or reset() is the plain rational tanh.
struct AdaaTanh
{
    bool primed = false;
    float lastInput = 0.0f;
    float lastAntiderivative = 0.0f;

    float process (float x) noexcept;
    void reset() noexcept { primed = false; }

    // Antiderivative of rationalTanh, 0 at 0 and even. Its logarithm is
    // fastmath::log1pShort and its divisions products with the reciprocals:
    // within a few units of the last place of the exact value, and the very
    // arithmetic of the voice lanes' saturators, so that a voice plays the
    // same bits alone and in a group.
    static double antiderivative (double x) noexcept;
};
