#pragma once

#include <JuceHeader.h>

#include <array>
#include <functional>
#include <vector>


namespace TyvUI
{
// A small two-dimensional fluid carrying coloured dye, for the cover page:
// 160 x 90 cells (row 0 at the top, v pointing down), stepped with
// vorticity confinement, semi-Lagrangian advection and a Jacobi pressure
// projection, and rendered into a fixed 640 x 360 image (or any other)
// through a tone curve and a cubic B-spline upsampling. The grids are sized
// once and a step allocates nothing; a render allocates only for a target
// larger than any before.
//
// A field whose dye has faded below what the tone curve can show renders
// black, and so do the steps after it until colour arrives: such a field
// rests. Its steps are only counted, and the next splat first lets velocity
// and dye fade by the counted steps at once, so that what follows looks as
// if the field had kept running.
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

    // One simulation step of dt seconds (only counted while the field rests).
    void step (float dt) noexcept;

    // True while every dye cell lies below what the renderer shows: its
    // image is black and stays black until the next splat.
    bool isResting() const noexcept { return resting; }

    // Changes whenever the field's picture may have changed (a step that
    // ran, a splat), so that a renderer knows when its image is current.
    juce::uint32 getVersion() const noexcept { return version; }

    // The edges take their inner neighbours' values, negated for the
    // component the flag names (the walls reflect the flow).
    static void setBoundary (Grid& grid, bool negateX, bool negateY) noexcept;

    // The field drawn into its image, which is returned.
    const juce::Image& render();

    // Called with each output line, as planes of red, green and blue values
    // (0..255, unclamped), before it is stored, to lay more over the picture.
    using LineFinish = std::function<void (int y, float* red, float* green, float* blue, int width)>;

    // The field drawn into any RGB or ARGB image, stretched over all of it
    // by the same cubic B-spline (at four times the cells, exactly the image
    // of render()), so that a view can draw it at its own pixel size.
    // Buffers grow only when the target is wider than before.
    void renderInto (juce::Image& target, const LineFinish& finish);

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
    void advectVelocity (float dt) noexcept;
    void advectDye (float dt) noexcept;
    void project() noexcept;
    void wake() noexcept;

    // Where each output sample of a stretch takes its four taps from.
    struct Stretch
    {
        struct Tap
        {
            int index[4] {};
            std::array<float, 4> weights {};
        };
        int source = 0;
        std::vector<Tap> taps;

        void measure (int from, int to);
    };

    Grid u0, v0, r0, g0, b0, curl, divergence, pressure, pressure0;
    Stretch across, down;
    std::vector<float> cellRgb, rowRgb, lineRgb;
    std::vector<juce::uint8> lineBytes;
    juce::Image image;
    bool resting = true;
    int restedSteps = 0;
    juce::uint32 version = 0;
};
} // namespace TyvUI
