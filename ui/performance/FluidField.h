#pragma once

#include <JuceHeader.h>

#include <array>
#include <vector>


namespace TyvUI
{
// A small two-dimensional fluid carrying coloured dye, for the cover page:
// 160 x 90 cells (row 0 at the top, v pointing down), stepped with
// vorticity confinement, semi-Lagrangian advection and a Jacobi pressure
// projection, and rendered into a fixed 640 x 360 image through a tone
// curve and a cubic B-spline upsampling. Everything is sized once; a step
// and a render allocate nothing.
class FluidField
{
public:
    static constexpr int columns = 160, rows = 90, cells = columns * rows;
    static constexpr int upsampling = 4, imageWidth = columns * upsampling, imageHeight = rows * upsampling;
    static constexpr float maxDye = 8.0f;

    using Grid = std::vector<float>;

    // One output phase of the upsampling: the first of four source taps,
    // relative to the source index, and their weights.
    struct Phase
    {
        int offset = 0;
        std::array<float, 4> weights {};
    };

    FluidField();

    // Stirs in velocity (cells per second) and dye around (x, y), both in
    // 0..1 of the field's width and height; radius in the same units of the
    // width. Non-finite arguments change nothing.
    void splat (float x, float y, float velocityX, float velocityY, juce::Colour colour, float radius) noexcept;

    // One simulation step of dt seconds.
    void step (float dt) noexcept;

    // The edges take their inner neighbours' values, negated for the
    // component the flag names (the walls reflect the flow).
    static void setBoundary (Grid& grid, bool negateX, bool negateY) noexcept;

    // The field drawn into its image, which is returned.
    const juce::Image& render() noexcept;

    static Phase upsamplingPhase (int phase) noexcept;
    // Cubic B-spline weights of the taps f - 1 .. f + 2 for a position s
    // past tap f.
    static std::array<float, 4> bsplineWeights (float s) noexcept;
    // Display gain for a luma, from the shared tone-curve table.
    static float toneGain (float luma) noexcept;

    static int index (int column, int row) noexcept { return row * columns + column; }

    Grid u, v, r, g, b;

private:
    void vorticity (float dt) noexcept;
    void advect (Grid& out, const Grid& in, float dissipation, float dt) noexcept;
    void project() noexcept;
    static float sample (const Grid& grid, float x, float y) noexcept;

    Grid u0, v0, r0, g0, b0, curl, divergence, pressure, pressure0;
    std::vector<float> cellRgb, rowRgb;
    juce::Image image;
};
} // namespace TyvUI
