#include "ui/performance/FluidField.h"

#include <cmath>

namespace TyvUI
{
namespace
{
constexpr int lastColumn = FluidField::columns - 1, lastRow = FluidField::rows - 1;
constexpr float vorticityStrength = 32.0f, velocityDissipation = 0.995f, dyeDissipation = 0.978f;
constexpr int pressureIterations = 8;

// The three channels at `n` of one line of RGB triples, resampled by one
// upsampling phase; `stride` floats lie between neighbours on the line.
void resample (const FluidField::Phase& phase, int n, int last, const float* line, size_t stride, float* rgb) noexcept
{
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    for (int tap = 0; tap < 4; ++tap)
    {
        const float* source = line + (size_t) juce::jlimit (0, last, n + phase.offset + tap) * stride;
        const float w = phase.weights[(size_t) tap];
        rgb[0] += w * source[0];
        rgb[1] += w * source[1];
        rgb[2] += w * source[2];
    }
}

const std::array<float, 1024>& toneCurve()
{
    static const auto table = [] {
        std::array<float, 1024> t {};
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
      rowRgb ((size_t) imageWidth * rows * 3), image (juce::Image::ARGB, imageWidth, imageHeight, true, juce::SoftwareImageType())
{
    toneCurve();
}

void FluidField::splat (float x, float y, float velocityX, float velocityY, juce::Colour colour, float radius) noexcept
{
    if (! std::isfinite (x) || ! std::isfinite (y) || ! std::isfinite (velocityX) || ! std::isfinite (velocityY) || ! std::isfinite (radius))
        return;

    // Far outside the field nothing lands; the limits only keep the cell
    // arithmetic in range.
    const int cx = (int) (juce::jlimit (-4.0f, 5.0f, x) * (float) columns);
    const int cy = (int) (juce::jlimit (-4.0f, 5.0f, y) * (float) rows);
    const int radiusCells = juce::jmax ((int) (juce::jlimit (0.0f, 1.0f, radius) * (float) columns), 2);
    const float r2 = (float) (radiusCells * radiusCells);
    const float channels[3] = { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue() };
    Grid* dye[3] = { &r, &g, &b };

    for (int row = juce::jmax (cy - 2 * radiusCells, 1); row <= juce::jmin (cy + 2 * radiusCells, lastRow - 1); ++row)
        for (int column = juce::jmax (cx - 2 * radiusCells, 1); column <= juce::jmin (cx + 2 * radiusCells, lastColumn - 1); ++column)
        {
            const float d2 = (float) ((column - cx) * (column - cx) + (row - cy) * (row - cy));
            if (d2 > 3.5f * r2)
                continue;
            const float w = std::exp (-d2 / (0.85f * r2));
            const int i = index (column, row);
            u[(size_t) i] += w * velocityX;
            v[(size_t) i] += w * velocityY;
            for (int c = 0; c < 3; ++c)
            {
                auto& cell = (*dye[c])[(size_t) i];
                cell = juce::jmin (cell + w * 2.2f * channels[c], maxDye);
            }
        }
}

void FluidField::setBoundary (Grid& grid, bool negateX, bool negateY) noexcept
{
    const float ySign = negateY ? -1.0f : 1.0f, xSign = negateX ? -1.0f : 1.0f;
    for (int column = 0; column < columns; ++column)
    {
        grid[(size_t) index (column, 0)] = ySign * grid[(size_t) index (column, 1)];
        grid[(size_t) index (column, lastRow)] = ySign * grid[(size_t) index (column, lastRow - 1)];
    }
    for (int row = 0; row < rows; ++row)
    {
        grid[(size_t) index (0, row)] = xSign * grid[(size_t) index (1, row)];
        grid[(size_t) index (lastColumn, row)] = xSign * grid[(size_t) index (lastColumn - 1, row)];
    }
}

float FluidField::sample (const Grid& grid, float x, float y) noexcept
{
    const int x0 = (int) x, y0 = (int) y;
    const float sx = x - (float) x0, sy = y - (float) y0;
    const float top = grid[(size_t) index (x0, y0)] * (1.0f - sx) + grid[(size_t) index (x0 + 1, y0)] * sx;
    const float bottom = grid[(size_t) index (x0, y0 + 1)] * (1.0f - sx) + grid[(size_t) index (x0 + 1, y0 + 1)] * sx;
    return top * (1.0f - sy) + bottom * sy;
}

void FluidField::advect (Grid& out, const Grid& in, float dissipation, float dt) noexcept
{
    for (int row = 1; row < lastRow; ++row)
        for (int column = 1; column < lastColumn; ++column)
        {
            const int i = index (column, row);
            // Clamped inside the outermost cells, so the four samples exist;
            // a non-finite velocity would slip through the clamp.
            float x = (float) column - dt * u[(size_t) i], y = (float) row - dt * v[(size_t) i];
            x = std::isfinite (x) ? juce::jlimit (0.5f, (float) lastColumn - 0.5f, x) : (float) column;
            y = std::isfinite (y) ? juce::jlimit (0.5f, (float) lastRow - 0.5f, y) : (float) row;
            out[(size_t) i] = sample (in, x, y) * dissipation;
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

    for (int row = 2; row < lastRow - 1; ++row)
        for (int column = 2; column < lastColumn - 1; ++column)
        {
            const float gx = (std::abs (curl[(size_t) index (column + 1, row)]) - std::abs (curl[(size_t) index (column - 1, row)])) * 0.5f;
            const float gy = (std::abs (curl[(size_t) index (column, row + 1)]) - std::abs (curl[(size_t) index (column, row - 1)])) * 0.5f;
            const float length = std::sqrt (gx * gx + gy * gy) + 0.00001f;
            const int i = index (column, row);
            const float push = curl[(size_t) i] * vorticityStrength * dt;
            u[(size_t) i] += gy / length * push;
            v[(size_t) i] -= gx / length * push;
        }
}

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
        for (int row = 1; row < lastRow; ++row)
            for (int column = 1; column < lastColumn; ++column)
                pressure0[(size_t) index (column, row)] =
                    (divergence[(size_t) index (column, row)] + pressure[(size_t) index (column - 1, row)]
                     + pressure[(size_t) index (column + 1, row)] + pressure[(size_t) index (column, row - 1)]
                     + pressure[(size_t) index (column, row + 1)])
                    * 0.25f;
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

void FluidField::step (float dt) noexcept
{
    vorticity (dt);

    advect (u0, u, velocityDissipation, dt);
    advect (v0, v, velocityDissipation, dt);
    std::swap (u, u0);
    std::swap (v, v0);
    setBoundary (u, true, false);
    setBoundary (v, false, true);

    project();

    advect (r0, r, dyeDissipation, dt);
    advect (g0, g, dyeDissipation, dt);
    advect (b0, b, dyeDissipation, dt);
    std::swap (r, r0);
    std::swap (g, g0);
    std::swap (b, b0);
    setBoundary (r, false, false);
    setBoundary (g, false, false);
    setBoundary (b, false, false);
}

//==============================================================================
float FluidField::toneGain (float luma) noexcept
{
    if (! (luma > 0.0001f))
        return 0.0f;
    const float position = luma * 127.875f;
    return toneCurve()[(size_t) (position >= 1023.0f ? 1023 : (int) position)];
}

std::array<float, 4> FluidField::bsplineWeights (float s) noexcept
{
    const float s2 = s * s, s3 = s2 * s, t = 1.0f - s;
    return { t * t * t / 6.0f, (3.0f * s3 - 6.0f * s2 + 4.0f) / 6.0f, (-3.0f * s3 + 3.0f * s2 + 3.0f * s + 1.0f) / 6.0f, s3 / 6.0f };
}

FluidField::Phase FluidField::upsamplingPhase (int phase) noexcept
{
    const float t = ((float) phase + 0.5f) / (float) upsampling - 0.5f;
    const float f = std::floor (t);
    return { (int) f - 1, bsplineWeights (t - f) };
}

const juce::Image& FluidField::render() noexcept
{
    for (int i = 0; i < cells; ++i)
    {
        const float red = r[(size_t) i], green = g[(size_t) i], blue = b[(size_t) i];
        const float mean = (red + green + blue) / 3.0f;
        const auto boost = [mean] (float c) { return juce::jmax ((c - mean) * 1.35f + mean, 0.0f); };
        const float br = boost (red), bg = boost (green), bb = boost (blue);
        const float gain = toneGain (0.299f * br + 0.587f * bg + 0.114f * bb);
        cellRgb[(size_t) i * 3] = br * gain;
        cellRgb[(size_t) i * 3 + 1] = bg * gain;
        cellRgb[(size_t) i * 3 + 2] = bb * gain;
    }

    Phase phases[upsampling];
    for (int k = 0; k < upsampling; ++k)
        phases[k] = upsamplingPhase (k);

    for (int row = 0; row < rows; ++row)
        for (int n = 0; n < columns; ++n)
            for (int k = 0; k < upsampling; ++k)
                resample (phases[k], n, lastColumn, &cellRgb[(size_t) index (0, row) * 3], 3,
                          &rowRgb[((size_t) row * imageWidth + (size_t) (n * upsampling + k)) * 3]);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto toByte = [] (float value) {
        return std::isfinite (value) ? (juce::uint8) juce::jlimit (0.0f, 255.0f, std::floor (value + 0.5f)) : (juce::uint8) 0;
    };
    for (int n = 0; n < rows; ++n)
        for (int k = 0; k < upsampling; ++k)
        {
            auto* line = pixels.getLinePointer (n * upsampling + k);
            for (int x = 0; x < imageWidth; ++x)
            {
                float sum[3];
                resample (phases[k], n, lastRow, &rowRgb[(size_t) x * 3], (size_t) imageWidth * 3, sum);
                reinterpret_cast<juce::PixelARGB*> (line + x * pixels.pixelStride)->setARGB (255, toByte (sum[0]), toByte (sum[1]), toByte (sum[2]));
            }
        }
    return image;
}
} // namespace TyvUI
