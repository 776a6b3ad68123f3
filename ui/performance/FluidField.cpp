/*
 * Simulates coloured dye carried by a flow on a fixed grid and turns it into pixels. Splats add
 * velocity and dye to the front grids; a step then takes the velocity through vorticity, advection
 * and projection before the dye follows it, writing advected and relaxed values into a twin grid
 * and swapping the two. Rendering only reads the dye, tones it per cell and stretches it across,
 * then down. The resting flag, the count of rested steps and the version link these parts: they
 * decide whether a step does work and tell a caller when a new picture is due.
 */
#include "ui/performance/FluidField.h"

#include <algorithm>
#include <cmath>

namespace TyvUI
{
namespace
{
constexpr int lastColumn = FluidField::columns - 1, lastRow = FluidField::rows - 1;
// The two dissipation factors apply once per step whatever dt is: velocity halves in about 138
// steps, dye in about 31. Stepping at another rate therefore changes how long the colour lasts.
constexpr float vorticityStrength = 32.0f, velocityDissipation = 0.995f, dyeDissipation = 0.978f;
// A fixed number of sweeps bounds the cost of a step; some divergence is left over.
constexpr int pressureIterations = 8;

// Below this in every channel, saturation (x 1.35 at most) keeps a cell's
// luma under the tone curve's first step, whose gain is 0: the cell is black.
constexpr float restingDye = 1.0f / (127.875f * 1.35f);

// Entry i holds the gain, not the colour, for a luma of 8 i / 1023, so the table ends at maxDye.
// toneGain() has to scale by the matching 1023 / 8 = 127.875.
const std::array<float, 1024>& toneCurve()
{
    static const auto table = [] {
        std::array<float, 1024> t {};
        // Starts at 1 because a would be 0 and is divided by; entry 0 keeps the gain of 0 on which
        // the resting test relies.
        for (int i = 1; i < 1024; ++i)
        {
            const double a = 8.0 * i / 1023.0;
            t[(size_t) i] = (float) (std::pow (a / (a + 0.85), 0.88) / a * 255.0);
        }
        return t;
    }();
    return table;
}
} // namespace

FluidField::FluidField()
    : u (cells), v (cells), r (cells), g (cells), b (cells), u0 (cells), v0 (cells), r0 (cells), g0 (cells), b0 (cells),
      curl (cells), divergence (cells), pressure (cells), pressure0 (cells), cellRgb ((size_t) cells * 3),
      rowRgb ((size_t) imageWidth * rows * 3), lineRgb ((size_t) imageWidth * 3), image (juce::Image::ARGB, imageWidth, imageHeight, true, juce::SoftwareImageType())
{
    // The table is built on first use; asking for it here moves that work out of the first render.
    toneCurve();
}

void FluidField::splat (float x, float y, float velocityX, float velocityY, juce::Colour colour, float radius) noexcept
{
    // One NaN would spread to other cells through advection and pressure, and casting it to int is
    // undefined.
    if (! std::isfinite (x) || ! std::isfinite (y) || ! std::isfinite (velocityX) || ! std::isfinite (velocityY) || ! std::isfinite (radius))
        return;

    // Far outside the field nothing lands; the limits only keep the cell
    // arithmetic in range.
    const int cx = (int) (juce::jlimit (-4.0f, 5.0f, x) * (float) columns);
    const int cy = (int) (juce::jlimit (-4.0f, 5.0f, y) * (float) rows);
    // A radius of 0.05 becomes 8 cells. The minimum of 2 keeps r2 above 0 for the division below.
    const int radiusCells = juce::jmax ((int) (juce::jlimit (0.0f, 1.0f, radius) * (float) columns), 2);
    const float r2 = (float) (radiusCells * radiusCells);
    const float channels[3] = { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue() };
    Grid* dye[3] = { &r, &g, &b };
    // Has to come before the new dye is added, or the catch-up fade for the rested steps would dim
    // that as well.
    wake();
    resting = false;
    ++version;

    // Twice the radius is box enough, since the cut-off below lies at sqrt (3.5) = 1.87 radii.
    // Wall cells are left to setBoundary().
    for (int row = juce::jmax (cy - 2 * radiusCells, 1); row <= juce::jmin (cy + 2 * radiusCells, lastRow - 1); ++row)
        for (int column = juce::jmax (cx - 2 * radiusCells, 1); column <= juce::jmin (cx + 2 * radiusCells, lastColumn - 1); ++column)
        {
            const float d2 = (float) ((column - cx) * (column - cx) + (row - cy) * (row - cy));
            if (d2 > 3.5f * r2)
                continue;
            // The weight is 1 at the centre and about 0.016 at the cut-off, so little is lost by
            // stopping there.
            const float w = std::exp (-d2 / (0.85f * r2));
            const int i = index (column, row);
            u[(size_t) i] += w * velocityX;
            v[(size_t) i] += w * velocityY;
            for (int c = 0; c < 3; ++c)
            {
                auto& cell = (*dye[c])[(size_t) i];
                // White adds 2.2 per channel at the centre, so splats with no step between them
                // give 2.2, 4.4, 6.6 and then 8. Velocity has no such cap.
                cell = juce::jmin (cell + w * 2.2f * channels[c], maxDye);
            }
        }
}

void FluidField::setBoundary (Grid& grid, bool negateX, bool negateY) noexcept
{
    const float ySign = negateY ? -1.0f : 1.0f, xSign = negateX ? -1.0f : 1.0f;
    for (int column = 0; column < columns; ++column)
    {
        // With a negative sign the wall cell and its neighbour average to 0, so no flow crosses
        // between them.
        grid[(size_t) index (column, 0)] = ySign * grid[(size_t) index (column, 1)];
        grid[(size_t) index (column, lastRow)] = ySign * grid[(size_t) index (column, lastRow - 1)];
    }
    for (int row = 0; row < rows; ++row)
    {
        // Runs after the rows, so the corners build on edge cells just set: corner (0, 0) ends as
        // xSign * ySign * cell (1, 1).
        grid[(size_t) index (0, row)] = xSign * grid[(size_t) index (1, row)];
        grid[(size_t) index (lastColumn, row)] = xSign * grid[(size_t) index (lastColumn - 1, row)];
    }
}

namespace
{
// Where the flow at a cell came from dt seconds ago, clamped inside the
// outermost cells so that the four samples around it exist; a non-finite
// velocity would slip through the clamp and stays put instead.
struct Trace
{
    int x0, y0;
    float sx, sy;
};

// At column 10 with u = 30 and dt = 1/60 the trace lands on x = 9.5, giving x0 = 9 and sx = 0.5.
// The upper limits of 158.5 and 88.5 keep x0 + 1 and y0 + 1 on the grid.
Trace traceBack (int column, int row, float u, float v, float dt) noexcept
{
    float x = (float) column - dt * u, y = (float) row - dt * v;
    x = std::isfinite (x) ? juce::jlimit (0.5f, (float) lastColumn - 0.5f, x) : (float) column;
    y = std::isfinite (y) ? juce::jlimit (0.5f, (float) lastRow - 0.5f, y) : (float) row;
    const int x0 = (int) x, y0 = (int) y;
    return { x0, y0, x - (float) x0, y - (float) y0 };
}

float sampleAt (const FluidField::Grid& grid, const Trace& t) noexcept
{
    const size_t i = (size_t) FluidField::index (t.x0, t.y0);
    const float top = grid[i] * (1.0f - t.sx) + grid[i + 1] * t.sx;
    const float bottom = grid[i + FluidField::columns] * (1.0f - t.sx) + grid[i + FluidField::columns + 1] * t.sx;
    return top * (1.0f - t.sy) + bottom * t.sy;
}
} // namespace

// Reads u and v but writes only u0 and v0, as each trace must see the flow as it stood before this
// pass. The caller swaps the pairs and then sets the edges, which are not written here.
void FluidField::advectVelocity (float dt) noexcept
{
    for (int row = 1; row < lastRow; ++row)
        for (int column = 1; column < lastColumn; ++column)
        {
            const size_t i = (size_t) index (column, row);
            const auto trace = traceBack (column, row, u[i], v[i], dt);
            u0[i] = sampleAt (u, trace) * velocityDissipation;
            v0[i] = sampleAt (v, trace) * velocityDissipation;
        }
}

void FluidField::advectDye (float dt) noexcept
{
    for (int row = 1; row < lastRow; ++row)
        for (int column = 1; column < lastColumn; ++column)
        {
            const size_t i = (size_t) index (column, row);
            // One trace serves all three channels, so the colours of a cell move together.
            const auto trace = traceBack (column, row, u[i], v[i], dt);
            r0[i] = sampleAt (r, trace) * dyeDissipation;
            g0[i] = sampleAt (g, trace) * dyeDissipation;
            b0[i] = sampleAt (b, trace) * dyeDissipation;
        }
}

void FluidField::vorticity (float dt) noexcept
{
    for (int row = 1; row < lastRow; ++row)
        for (int column = 1; column < lastColumn; ++column)
        {
            const float dv = v[(size_t) index (column + 1, row)] - v[(size_t) index (column - 1, row)];
            const float du = u[(size_t) index (column, row + 1)] - u[(size_t) index (column, row - 1)];
            curl[(size_t) index (column, row)] = (dv - du) * 0.5f;
        }

    // Starts one cell further in, so that the neighbours read here all have a curl from the loop
    // above. That loop has to finish first, because this one changes u and v in place.
    for (int row = 2; row < lastRow - 1; ++row)
        for (int column = 2; column < lastColumn - 1; ++column)
        {
            const float gx = (std::abs (curl[(size_t) index (column + 1, row)]) - std::abs (curl[(size_t) index (column - 1, row)])) * 0.5f;
            const float gy = (std::abs (curl[(size_t) index (column, row + 1)]) - std::abs (curl[(size_t) index (column, row - 1)])) * 0.5f;
            // The small term avoids a division by 0 where the curl is even; the push is 0 there.
            const float length = std::sqrt (gx * gx + gy * gy) + 0.00001f;
            const int i = index (column, row);
            const float push = curl[(size_t) i] * vorticityStrength * dt;
            // The push runs at right angles to the slope of the curl's strength, which feeds
            // swirls that the interpolation in advection smooths away.
            u[(size_t) i] += gy / length * push;
            v[(size_t) i] -= gx / length * push;
        }
}

// Builds a pressure from the divergence and subtracts its gradient, so that the flow circulates
// instead of piling up. The edges of u and v must be current, since the differences beside the
// walls read them.
void FluidField::project() noexcept
{
    std::fill (pressure.begin(), pressure.end(), 0.0f);
    for (int row = 1; row < lastRow; ++row)
        for (int column = 1; column < lastColumn; ++column)
            divergence[(size_t) index (column, row)] = -0.5f
                * (u[(size_t) index (column + 1, row)] - u[(size_t) index (column - 1, row)] + v[(size_t) index (column, row + 1)]
                   - v[(size_t) index (column, row - 1)]);
    setBoundary (divergence, false, false);
    setBoundary (pressure, false, false);

    for (int iteration = 0; iteration < pressureIterations; ++iteration)
    {
        // A cell with divergence -1 gets pressure -0.25 in the first sweep; each later sweep
        // carries that one cell further.
        for (int row = 1; row < lastRow; ++row)
            for (int column = 1; column < lastColumn; ++column)
                pressure0[(size_t) index (column, row)] =
                    (divergence[(size_t) index (column, row)] + pressure[(size_t) index (column - 1, row)]
                     + pressure[(size_t) index (column + 1, row)] + pressure[(size_t) index (column, row - 1)]
                     + pressure[(size_t) index (column, row + 1)])
                    * 0.25f;
        // The grid swapped in has edges from an older sweep, so they are set again before the next
        // sweep reads them.
        std::swap (pressure, pressure0);
        setBoundary (pressure, false, false);
    }

    for (int row = 1; row < lastRow; ++row)
        for (int column = 1; column < lastColumn; ++column)
        {
            const int i = index (column, row);
            u[(size_t) i] -= 0.5f * (pressure[(size_t) index (column + 1, row)] - pressure[(size_t) index (column - 1, row)]);
            v[(size_t) i] -= 0.5f * (pressure[(size_t) index (column, row + 1)] - pressure[(size_t) index (column, row - 1)]);
        }
    setBoundary (u, true, false);
    setBoundary (v, false, true);
}

// After 60 rested steps velocity is scaled by 0.995^60 = 0.74 and dye by 0.978^60 = 0.26. Only the
// fading is caught up, not the movement.
void FluidField::wake() noexcept
{
    if (restedSteps == 0)
        return;
    const float velocityFade = std::pow (velocityDissipation, (float) restedSteps);
    const float dyeFade = std::pow (dyeDissipation, (float) restedSteps);
    for (auto* grid : { &u, &v })
        for (auto& x : *grid)
            x *= velocityFade;
    for (auto* grid : { &r, &g, &b })
        for (auto& x : *grid)
            x *= dyeFade;
    restedSteps = 0;
}

void FluidField::step (float dt) noexcept
{
    if (resting)
    {
        // Bounded, so that the fading to catch up stays a finite power.
        restedSteps = juce::jmin (restedSteps + 1, 1 << 20);
        // The version stays as it is, so a renderer can keep its black image.
        return;
    }
    wake();

    vorticity (dt);

    advectVelocity (dt);
    std::swap (u, u0);
    std::swap (v, v0);
    setBoundary (u, true, false);
    setBoundary (v, false, true);

    project();

    // The dye moves last, along the velocity that project() has just corrected.
    advectDye (dt);
    std::swap (r, r0);
    std::swap (g, g0);
    std::swap (b, b0);
    setBoundary (r, false, false);
    setBoundary (g, false, false);
    setBoundary (b, false, false);

    float brightest = 0.0f;
    for (const auto* grid : { &r, &g, &b })
        for (const float x : *grid)
            brightest = std::max (brightest, x);
    // Left alone, even dye at 8 falls below the limit within about 326 steps. The step that finds
    // this still raises the version, so the change to black gets drawn.
    resting = brightest < restingDye;
    ++version;
}

//==============================================================================
float FluidField::toneGain (float luma) noexcept
{
    // Written as a negated test so that a NaN also gives 0 instead of reaching the cast to an
    // index.
    if (! (luma > 0.0001f))
        return 0.0f;
    // Luma 0.5 gives 63.9 and reads entry 63, without blending between entries; from luma 8
    // upwards the last entry holds.
    const float position = luma * 127.875f;
    return toneCurve()[(size_t) (position >= 1023.0f ? 1023 : (int) position)];
}

// For s in 0..1 no weight is negative and they sum to 1, so a flat area keeps its value and edges
// do not overshoot. s = 0 gives 1/6, 4/6, 1/6 and 0: even a sample right on a cell is softened by
// its neighbours.
std::array<float, 4> FluidField::bsplineWeights (float s) noexcept
{
    const float s2 = s * s, s3 = s2 * s, t = 1.0f - s;
    return { t * t * t / 6.0f, (3.0f * s3 - 6.0f * s2 + 4.0f) / 6.0f, (-3.0f * s3 + 3.0f * s2 + 3.0f * s + 1.0f) / 6.0f, s3 / 6.0f };
}

FluidField::Phase FluidField::upsamplingPhase (int phase) noexcept
{
    // Phase 0 gives t = -0.375, so f = -1, the offset is -2 and s = 0.625; phase 2 gives t = 0.125
    // and offset -1.
    const float t = ((float) phase + 0.5f) / (float) upsampling - 0.5f;
    const float f = std::floor (t);
    return { (int) f - 1, bsplineWeights (t - f) };
}

// The taps and weights that stretch `from` samples over `to`: output i
// samples the source at t = (i + 0.5) from / to - 0.5 (for a stretch by 4,
// the four upsampling phases).
void FluidField::Stretch::measure (int from, int to)
{
    if (source == from && (int) taps.size() == to)
        return;
    source = from;
    taps.resize ((size_t) to);
    for (int i = 0; i < to; ++i)
    {
        const float t = ((float) i + 0.5f) * (float) from / (float) to - 0.5f;
        const float f = std::floor (t);
        auto& tap = taps[(size_t) i];
        tap.weights = bsplineWeights (t - f);
        // Output 0 of 640 from 160 samples would use taps -2, -1, 0 and 1; limiting them to 0, 0,
        // 0 and 1 repeats the edge sample instead of reading outside the row.
        for (int k = 0; k < 4; ++k)
            tap.index[k] = juce::jlimit (0, from - 1, (int) f - 1 + k);
    }
}

const juce::Image& FluidField::render()
{
    renderInto (image, {});
    return image;
}

void FluidField::renderInto (juce::Image& target, const LineFinish& finish)
{
    const int width = target.getWidth(), height = target.getHeight();
    if (width <= 0 || height <= 0)
        return;

    // The cells' display colours, one plane per channel.
    float* planes[3] = { cellRgb.data(), cellRgb.data() + cells, cellRgb.data() + 2 * cells };
    // Toning comes before the stretch, so its cost does not depend on the target's size and the
    // stretch blends display values.
    for (int i = 0; i < cells; ++i)
    {
        const float red = r[(size_t) i], green = g[(size_t) i], blue = b[(size_t) i];
        const float mean = (red + green + blue) / 3.0f;
        // Pushes each channel away from the mean: dye (0.8, 0.2, 0.2) has mean 0.4 and becomes
        // (0.94, 0.13, 0.13). The shared gain for its luma of 0.372 is about 242, which displays
        // it as roughly (227, 31, 31).
        const auto boost = [mean] (float c) { return juce::jmax ((c - mean) * 1.35f + mean, 0.0f); };
        const float br = boost (red), bg = boost (green), bb = boost (blue);
        const float gain = toneGain (0.299f * br + 0.587f * bg + 0.114f * bb);
        planes[0][i] = br * gain;
        planes[1][i] = bg * gain;
        planes[2][i] = bb * gain;
    }

    across.measure (columns, width);
    down.measure (rows, height);
    const size_t lineFloats = (size_t) width * 3;
    rowRgb.resize (lineFloats * rows);
    lineRgb.resize (lineFloats);
    lineBytes.resize (lineFloats);

    // Rows first: each cell row stretched to the target's width, stored as
    // three planes one after the other.
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < 3; ++c)
        {
            const float* source = planes[c] + row * columns;
            // The three planes of a cell row lie side by side, so the column pass can treat them
            // as one run of lineFloats values.
            float* out = &rowRgb[(size_t) (row * 3 + c) * (size_t) width];
            for (int x = 0; x < width; ++x)
            {
                const auto& tap = across.taps[(size_t) x];
                out[x] = tap.weights[0] * source[tap.index[0]] + tap.weights[1] * source[tap.index[1]]
                       + tap.weights[2] * source[tap.index[2]] + tap.weights[3] * source[tap.index[3]];
            }
        }

    // Columns next, a whole output line at a time: each weighs four stretched
    // rows. These loops, the finish's and the conversion to bytes run as
    // vectors.
    const juce::Image::BitmapData pixels (target, juce::Image::BitmapData::writeOnly);
    const bool rgbTarget = target.getFormat() == juce::Image::RGB;
    float* out = lineRgb.data();
    juce::uint8* bytes = lineBytes.data();
    for (int y = 0; y < height; ++y)
    {
        const auto& tap = down.taps[(size_t) y];
        const float* a = &rowRgb[(size_t) tap.index[0] * lineFloats];
        const float* b1 = &rowRgb[(size_t) tap.index[1] * lineFloats];
        const float* c = &rowRgb[(size_t) tap.index[2] * lineFloats];
        const float* d = &rowRgb[(size_t) tap.index[3] * lineFloats];
        const float w0 = tap.weights[0], w1 = tap.weights[1], w2 = tap.weights[2], w3 = tap.weights[3];
        for (size_t j = 0; j < lineFloats; ++j)
            out[j] = w0 * a[j] + w1 * b1[j] + w2 * c[j] + w3 * d[j];

        // The finish may change the planes in place; what it leaves there is what gets rounded and
        // stored.
        if (finish)
            finish (y, out, out + width, out + 2 * width, width);

        // Rounded and held to 0..255; a NaN fails the first test and is black.
        for (size_t j = 0; j < lineFloats; ++j)
            bytes[j] = (juce::uint8) (int) std::min (255.0f, std::max (0.0f, out[j] + 0.5f));

        auto* line = pixels.getLinePointer (y);
        const auto* red = bytes;
        const auto* green = bytes + width;
        const auto* blue = bytes + 2 * width;
        // Alpha is 255, so the ARGB pixels need no premultiplying. Moving by pixelStride follows
        // the image's own layout rather than the size of the pixel type.
        if (rgbTarget)
            for (int x = 0; x < width; ++x)
                reinterpret_cast<juce::PixelRGB*> (line + x * pixels.pixelStride)->setARGB (255, red[x], green[x], blue[x]);
        else
            for (int x = 0; x < width; ++x)
                reinterpret_cast<juce::PixelARGB*> (line + x * pixels.pixelStride)->setARGB (255, red[x], green[x], blue[x]);
    }
}
} // namespace TyvUI
