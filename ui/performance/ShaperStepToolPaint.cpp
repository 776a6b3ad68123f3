/*
 * Paints the step-sequencer page from back to front: the page plate, the header dividers and
 * captions, the step grid, then a caption and rule over each of the ten columns below it. The grid
 * and the columns take their position from stepGridBounds, so that rectangle must be laid out
 * first. Each step's gate, level and shape, and the playing position, are read from the
 * processor's sequencer as the step is drawn. Painting changes neither the sequencer nor the
 * component.
 */
#include "ui/performance/ShaperStepToolComponent.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/InterFonts.h"

namespace TyvUI
{
namespace
{
void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> box, float height, int style, juce::Colour colour,
           juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (defaultFont (height, style));
    g.drawText (s, box, justification, true);
}

// The curve of a step's shape between l and r, from t down to t + 12.
juce::Path shapeIcon (int shape, float l, float r, float t)
{
    // y grows downwards, so a path that starts at t + 12 and ends at t rises, as in case 2, and
    // case 1 falls. An unknown shape gives an empty path, which strokes nothing.
    juce::Path p;
    const float w = r - l;
    switch (shape)
    {
        case 0:
            p.startNewSubPath (l, t + 6.0f);
            p.lineTo (r, t + 6.0f);
            break;
        case 1:
            p.startNewSubPath (l, t);
            p.quadraticTo (l + 0.6f * w, t + 10.8f, r, t + 12.0f);
            break;
        case 2:
            p.startNewSubPath (l, t + 12.0f);
            p.quadraticTo (l + 0.4f * w, t + 10.8f, r, t);
            break;
        case 3:
            p.startNewSubPath (l, t + 12.0f);
            p.lineTo ((l + r) / 2.0f, t);
            p.lineTo (r, t + 12.0f);
            break;
        case 4:
            p.startNewSubPath (l, t + 12.0f);
            p.cubicTo (l + 0.4f * w, t + 12.0f, l + 0.6f * w, t, r, t);
            break;
        default:
            break;
    }
    return p;
}
} // namespace

void ShaperStepToolComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff0d1017u), bounds.getY(), juce::Colour (0xff06080bu), bounds.getBottom()));
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (juce::Colour (0xff222732u));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.2f);

    const juce::Colour divider (0xff1e2430u), label (0xff64748bu);
    g.setColour (divider);
    g.drawLine (140.0f, 10.0f, 140.0f, 34.0f, 1.0f);
    text (g, "STEPS:", { 148.0f, 9.0f, 45.0f, 25.0f }, 9.0f, juce::Font::bold, label, juce::Justification::centredLeft);
    g.setColour (divider);
    g.drawLine (354.0f, 10.0f, 354.0f, 34.0f, 1.0f);
    text (g, "TRIGGER:", { 364.0f, 9.0f, 56.0f, 25.0f }, 9.0f, juce::Font::bold, label, juce::Justification::centredLeft);
    g.setColour (divider);
    g.drawLine (606.0f, 10.0f, 606.0f, 34.0f, 1.0f);

    paintGrid (g);

    // Ten equal columns between 16 px margins: a page 832 px wide gives 80 px each, and the last
    // runs from 736 to 816.
    const float column = (bounds.getWidth() - 32.0f) / 10.0f;
    const auto& grid = stepGridBounds;
    for (int c = 0; c < 10; ++c)
    {
        const float x = 16.0f + (float) c * column;
        text (g, seqControlColumns[c].caption, { x, grid.getBottom() + 10.0f, column, 14.0f }, 9.5f, juce::Font::bold,
              juce::Colour (0xff94a3b8u), juce::Justification::centred);
        g.setColour (juce::Colour (0xff222732u));
        g.drawLine (x + 8.0f, grid.getBottom() + 26.0f, x + column - 8.0f, grid.getBottom() + 26.0f, 0.8f);
    }
}

void ShaperStepToolComponent::paintGrid (juce::Graphics& g)
{
    const auto& grid = stepGridBounds;
    if (grid.getWidth() <= 0.0f || grid.getHeight() <= 0.0f)
        return;

    // The bars get what is left after 22 px for the step numbers above and 32 px for the icons and
    // dots below. A grid 254 px high leaves a range of 200.
    const float top = grid.getY() + 22.0f, bottom = grid.getBottom() - 32.0f, range = bottom - top;
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff080a0fu), grid.getY(), juce::Colour (0xff0c0f15u), grid.getBottom()));
    g.fillRoundedRectangle (grid, 6.0f);
    g.setColour (juce::Colour (0xff1e2330u));
    g.drawRoundedRectangle (grid, 6.0f, 1.0f);

    for (int i = 0; i <= 4; ++i)
    {
        // Lines at 0, 25, 50, 75 and 100 percent of the level, counted up from the floor; the
        // floor and the ceiling are drawn stronger.
        const float y = bottom - (float) i * 0.25f * range;
        g.setColour (juce::Colour (0xff181d27u).withAlpha (i == 0 || i == 4 ? 0.8f : 0.4f));
        g.drawLine (grid.getX() + 4.0f, y, grid.getRight() - 4.0f, y, 0.8f);
    }

    const int length = currentLength();
    for (int i = 0; i < length; ++i)
        paintStep (g, i, length, top, bottom);
}

void ShaperStepToolComponent::paintStep (juce::Graphics& g, int i, int length, float top, float bottom)
{
    const auto& grid = stepGridBounds;
    const auto& sequencer = processor.stepSequencer;
    // The columns share the width inside a 4 px inset on each side. A grid of 808 px with 32 steps
    // gives columns of 25 px, with a bar of 22 px that starts 1.5 px in, so neighbouring bars
    // stand 3 px apart. The floor of 2 px keeps a bar visible in very narrow columns.
    const float cw = (grid.getWidth() - 8.0f) / (float) length;
    const float f = grid.getX() + 4.0f + (float) i * cw;
    const float bw = juce::jmax (cw - 3.0f, 2.0f);
    const float m = f + 1.5f;
    // The active step alone does not light a column; the sequencer must also be on.
    const bool playing = sequencer.on.load() && i == sequencer.activeStep.load();
    const juce::Colour accent (0xfff59e0bu), gold (0xfffbbf24u);

    // A divider before each group of four steps, except at the grid's own left edge: 16 steps get
    // them before steps 5, 9 and 13.
    if (i > 0 && i % 4 == 0)
    {
        g.setColour (juce::Colour (0xff2d3545u).withAlpha (0.6f));
        g.drawLine (f, grid.getY() + 4.0f, f, grid.getBottom() - 4.0f, 1.2f);
    }

    text (g, juce::String (i + 1), { f, grid.getY() + 4.0f, cw, 14.0f }, 8.5f, playing ? juce::Font::bold : juce::Font::plain,
          playing ? gold : juce::Colour (0xff475569u), juce::Justification::centred);

    const bool gate = sequencer.gates[i].load();
    if (gate)
    {
        // The clamp keeps a level outside 0 to 1 from drawing past the bar area. A level of 0.5
        // over a range of 200 gives a bar of 100 px. At 1 px or less the bar and its bright cap
        // are left out, and only the filled dot shows that the gate is open.
        const float h = juce::jlimit (0.0f, 1.0f, sequencer.levels[i].load()) * (bottom - top);
        if (h > 1.0f)
        {
            const juce::Rectangle<float> bar (m, bottom - h, bw, h);
            g.setGradientFill (juce::ColourGradient::vertical (playing ? juce::Colour (0xfffde047u) : accent, bar.getY(),
                                                               playing ? accent : juce::Colour (0xffb45309u).withAlpha (0.35f), bar.getBottom()));
            g.fillRoundedRectangle (bar, 2.0f);
            g.setColour (playing ? juce::Colours::white : accent);
            g.fillRoundedRectangle ({ m, bottom - h, bw, 2.0f }, 1.0f);
        }
    }
    else
    {
        // A closed gate hides the level behind a 3 px stub. The stored level is untouched, so the
        // bar comes back at its old height when the gate opens.
        g.setColour (juce::Colour (0xff1e2430u).withAlpha (0.4f));
        g.fillRect (juce::Rectangle<float> (m, bottom - 3.0f, bw, 3.0f));
    }

    g.setColour (playing ? gold : juce::Colour (0xff64748bu));
    g.strokePath (shapeIcon (sequencer.shapes[i].load(), m + 1.0f, m + bw - 1.0f, bottom + 4.0f), juce::PathStrokeType (1.2f));

    // The icon ends at bottom + 16 and the 5 px dot starts at bottom + 19.5, so both fit in the 32
    // px kept under the bars.
    const juce::Point<float> dot (f + cw / 2.0f, bottom + 22.0f);
    const auto dotBox = juce::Rectangle<float> (5.0f, 5.0f).withCentre (dot);
    if (gate)
    {
        g.setColour (playing ? gold : juce::Colour (0xff10b981u));
        g.fillEllipse (dotBox);
    }
    else
    {
        g.setColour (juce::Colour (0xff334155u));
        g.drawEllipse (dotBox, 0.8f);
    }

    if (playing)
    {
        // Drawn last so that the tint lies over the bar, icon and dot. It starts where the
        // number's box ends and stops 4 px above the grid's edge, while the centre line stops at
        // the floor of the bars.
        g.setColour (accent.withAlpha (0.14f));
        g.fillRect (juce::Rectangle<float> (f, grid.getY() + 18.0f, cw, grid.getHeight() - 22.0f));
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.drawLine (f + cw / 2.0f, grid.getY() + 18.0f, f + cw / 2.0f, bottom, 1.2f);
    }
}
} // namespace TyvUI
