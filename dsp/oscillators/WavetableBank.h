#pragma once

// One band-limited single-cycle table per waveform shape and level, built once
// per process by additive synthesis. Level j holds partials 1 .. max(1, 128 >> j),
// so an oscillator can pick the richest level that stays below Nyquist.
struct WavetableBank
{
    static constexpr int numShapes = 48;
    static constexpr int numLevels = 8;
    static constexpr int tableSize = 2048;
    static constexpr int maxPartials = 128;
    static constexpr int totalSize = numShapes * numLevels * tableSize;
    static constexpr float peakLevel = 0.92f;

    // The bank, built completely by the first caller; later calls only read.
    // The processor calls it on construction so that the audio thread never
    // pays for the build.
    static const float* get();

    // Fills a zeroed bank of totalSize floats.
    static void build (float* tables);

    // Clears entries 1..maxPartial of both arrays (indexed by partial number)
    // and writes the shape's harmonic recipe into them. Unknown shapes get a sine.
    static void shapeRecipe (int shape, float* amplitudes, float* phases, int maxPartial);

    // Level 0 of a shape (clamped to 0..47), linearly interpolated at a phase in cycles.
    static float read (const float* bank, int shape, double phase) noexcept;

    // First sample of table (shape, level); both are clamped into range.
    static const float* table (const float* bank, int shape, int level) noexcept;

    // Number of partials in a level: 128, 64, ... 2, 1 for levels 0..7.
    static constexpr int partialsAtLevel (int level) noexcept
    {
        if (level <= 0)
            return maxPartials;
        if (level >= numLevels - 1)
            return 1;
        return maxPartials >> level;
    }

    // Interpolated read of one table at a phase in cycles (any real value).
    static float readTable (const float* table, double phase) noexcept;
};
