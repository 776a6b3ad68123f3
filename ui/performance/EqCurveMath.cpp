/*
 * Converts between equaliser values and plot pixels, and supplies the names, icon outlines, knob
 * positions, texts and label cells drawn with them. Nothing here keeps state: each result follows
 * from the arguments and, for the mapping, its plot rectangle. One type number, 0 to 8, indexes
 * both the name table and the shape table and is also what the cut test looks at, so the three
 * must change together.
 */
#include "ui/performance/EqCurveMath.h"

#include <algorithm>
#include <cmath>

namespace TyvUI
{
float EqPlotMapping::freqToX (float freq) const noexcept
{
    // The range spans three decades, so dividing the log by 3 gives 0..1: 200 Hz lands a third of
    // the way across. Clamping first also keeps zero or negative input away from the log.
    return plot.getX() + std::log10 (juce::jlimit (20.0f, 20000.0f, freq) / 20.0f) / 3.0f * plot.getWidth();
}

float EqPlotMapping::xToFreq (float x) const noexcept
{
    // The lower bound of 1 on the width avoids a division by zero while the plot is still empty.
    const float t = juce::jlimit (0.0f, 1.0f, (x - plot.getX()) / std::max (plot.getWidth(), 1.0f));
    return 20.0f * std::pow (1000.0f, t);
}

float EqPlotMapping::dbToY (float db) const noexcept
{
    // On a plot 200 pixels high, +15 dB is 88 pixels above the centre and the held maximum is 110,
    // which is 10 past the edge.
    return centreY() - 0.44f * plot.getHeight() * juce::jlimit (-1.25f, 1.25f, db / 15.0f);
}

float EqPlotMapping::yToGain (float y) const noexcept
{
    // Inverse of dbToY, negated because y grows downwards, but limited at 24 dB rather than at the
    // drawn 18.75 dB.
    return juce::jlimit (-24.0f, 24.0f, -(y - centreY()) / std::max (0.44f * plot.getHeight(), 1.0f) * 15.0f);
}

juce::Point<float> EqPlotMapping::nodePosition (int type, float freq, float gain) const noexcept
{
    return { freqToX (freq), isCutType (type) ? centreY() + 14.0f : dbToY (gain) };
}

const char* eqBandTypeName (int type) noexcept
{
    static const char* const names[] = { "Bell", "Low Shelf", "Low Cut", "High Shelf", "High Cut",
                                         "Notch", "Band Pass", "Tilt Shelf", "Flat Tilt" };
    return type >= 0 && type < (int) std::size (names) ? names[type] : "";
}

bool isCutType (int type) noexcept
{
    return type == 2 || type == 4;
}

namespace
{
// One icon as data: 'm' move, 'l' line, 'c' cubic (three points), in fractions of the box.
struct ShapeStep
{
    char op;
    float p[6];
};

struct Shape
{
    ShapeStep steps[6];
    int count;
};

// Rows follow the type numbers, and a y of .18 is near the top of the box. The count says how many
// of the six step slots are used.
constexpr Shape shapes[] = {
    { { { 'm', { 0, .72f } }, { 'c', { .28f, .72f, .38f, .18f, .5f, .18f } }, { 'c', { .62f, .18f, .72f, .72f, 1, .72f } } }, 3 },
    { { { 'm', { 0, .72f } }, { 'l', { .24f, .72f } }, { 'c', { .44f, .72f, .56f, .28f, .76f, .28f } }, { 'l', { 1, .28f } } }, 4 },
    { { { 'm', { .04f, .88f } }, { 'c', { .12f, .55f, .26f, .24f, .5f, .24f } }, { 'l', { 1, .24f } } }, 3 },
    { { { 'm', { 0, .28f } }, { 'l', { .24f, .28f } }, { 'c', { .44f, .28f, .56f, .72f, .76f, .72f } }, { 'l', { 1, .72f } } }, 4 },
    { { { 'm', { 0, .24f } }, { 'l', { .5f, .24f } }, { 'c', { .74f, .24f, .88f, .55f, .96f, .88f } } }, 3 },
    { { { 'm', { 0, .28f } }, { 'l', { .3f, .28f } }, { 'c', { .42f, .28f, .46f, .88f, .5f, .88f } },
        { 'c', { .54f, .88f, .58f, .28f, .7f, .28f } }, { 'l', { 1, .28f } } }, 5 },
    { { { 'm', { .05f, .86f } }, { 'c', { .16f, .22f, .36f, .18f, .5f, .18f } }, { 'c', { .64f, .18f, .84f, .22f, .95f, .86f } } }, 3 },
    { { { 'm', { .04f, .82f } }, { 'c', { .34f, .82f, .4f, .5f, .5f, .5f } }, { 'c', { .6f, .5f, .66f, .18f, .96f, .18f } } }, 3 },
    { { { 'm', { .1f, .82f } }, { 'l', { .9f, .18f } } }, 2 },
};
} // namespace

juce::Path getFilterShapePath (int type, float x, float y, float w, float h)
{
    juce::Path path;
    if (type < 0 || type >= (int) std::size (shapes))
        return path;

    const auto at = [&] (float fx, float fy) { return juce::Point<float> (x + fx * w, y + fy * h); };
    const auto& shape = shapes[type];
    for (int i = 0; i < shape.count; ++i)
    {
        const auto& s = shape.steps[i];
        if (s.op == 'm')
            path.startNewSubPath (at (s.p[0], s.p[1]));
        else if (s.op == 'l')
            path.lineTo (at (s.p[0], s.p[1]));
        else
            path.cubicTo (at (s.p[0], s.p[1]), at (s.p[2], s.p[3]), at (s.p[4], s.p[5]));
    }
    return path;
}

float freqKnobPosition (float freq) noexcept
{
    return std::log10 (juce::jlimit (20.0f, 20000.0f, freq) / 20.0f) / 3.0f;
}

float gainKnobPosition (float gain) noexcept
{
    // 0 dB sits at 0.5, and gains beyond 18 dB either way rest at the knob's end.
    return juce::jlimit (0.0f, 1.0f, (gain + 18.0f) / 36.0f);
}

float qKnobPosition (float q) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (q - 0.1f) / 10.0f);
}

juce::String freqKnobText (float freq)
{
    return freq >= 1000.0f ? juce::String (freq / 1000.0f, 2) + "k" : juce::String ((int) freq);
}

juce::String freqAxisText (float freq)
{
    return freq >= 1000.0f ? freqKnobText (freq) : juce::String ((int) freq) + " Hz";
}

juce::String gainKnobText (float gain)
{
    return (gain >= 0.0f ? "+" : "") + juce::String (gain, 1) + " dB";
}

AxisLabelCell frequencyLabelCell (float x, float y, float width, float height, float left, float right) noexcept
{
    constexpr float inset = 3.0f;
    const juce::Rectangle<float> centred (x - width * 0.5f, y, width, height);
    if (centred.getX() < left)
        return { centred.withX (left + inset), juce::Justification::centredLeft };
    if (centred.getRight() > right)
        return { centred.withX (right - inset - width), juce::Justification::centredRight };
    return { centred, juce::Justification::centred };
}

float stepValue (const float* values, int count, float value, float tolerance, int defaultPosition, int direction) noexcept
{
    // With entries 1, 2, 5 and value 2, a step of +1 gives 5 and another stays at 5. If several
    // entries are within tolerance the last one wins; count must be at least 1.
    int position = defaultPosition;
    for (int i = 0; i < count; ++i)
        if (std::abs (values[i] - value) <= tolerance)
            position = i;
    return values[juce::jlimit (0, count - 1, position + direction)];
}
} // namespace TyvUI
