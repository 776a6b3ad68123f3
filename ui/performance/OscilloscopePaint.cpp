/*
 * Draws the scope page and, while doing so, lays out the rectangles that the mouse code tests.
 * Paint sets plotArea first, lays down the still ground, then draws the header, the plot for the
 * current view and the readouts. The traces, bars and levels come from analysis, which tick fills;
 * nothing here changes them. Ground and veil are cached layers whose keys must cover every setting
 * their drawing depends on. Tick repaints just movingArea, so anything that changes outside it
 * needs a full repaint, as the header clicks ask for.
 */
#include "ui/performance/OscilloscopeComponent.h"

#include "effects/MasterEqualizerBands.h"
#include "engine/TyvAudioProcessor.h"
#include "ui/performance/ScopeDrawing.h"

namespace TyvUI
{
using ScopeDrawing::text;

namespace
{
const juce::Colour buttonFill (0xFF181B22), buttonEdge (0xFF2D3340), dimText (0xFF94A3B8);

void button (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour fill, juce::Colour edge, float edgeWidth)
{
    g.setColour (fill);
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (edge);
    // The half-pixel inset keeps a stroke one pixel wide within the button's rectangle.
    g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, edgeWidth);
}

void glowStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
{
    // Four strokes of one path, from wide and faint to a thin, nearly white core, give the glow.
    ScopeDrawing::strokeLayers (g, path, { { colour.withAlpha (0.18f), 8.0f }, { colour.withAlpha (0.45f), 3.5f },
                                           { colour.withAlpha (0.95f), 1.6f }, { juce::Colours::white.withAlpha (0.85f), 0.8f } });
}

// A stepper: box, "-" and "+" at its ends and the value between them.
void stepper (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& value, juce::Rectangle<float>& minus,
              juce::Rectangle<float>& plus)
{
    g.setColour (buttonFill);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (buttonEdge);
    g.drawRoundedRectangle (box.withSize (box.getWidth() - 1.0f, box.getHeight() - 1.0f).translated (0.5f, 0.5f), 4.0f, 1.0f);
    // These go back to the caller as click areas. In a box 86 wide, minus takes the first 20
    // pixels, plus the last 20, and the value is centred in the 46 between.
    minus = box.withWidth (20.0f);
    plus = box.withTrimmedLeft (box.getWidth() - 20.0f);
    const juce::Colour c (0xFFCBD5E1);
    text (g, "-", minus, 9.5f, c);
    text (g, "+", plus, 9.5f, c);
    text (g, value, box.withSizeKeepingCentre (box.getWidth() - 40.0f, box.getHeight()), 9.5f, c);
}
} // namespace

void OscilloscopeComponent::paint (juce::Graphics& g)
{
    // Paired with paintEnded at the bottom, so an early return added between them would leave the
    // pacer with an unfinished paint. Tick asks this pacer before each repaint.
    pacer.paintStarted();
    const auto b = getLocalBounds().toFloat();
    const float w = b.getWidth(), h = b.getHeight();
    // Must be set before anything below, since the ground, the plot and the veil all read it. It
    // ends 32 pixels above the bottom edge, leaving room for the readout strip, which starts at h
    // - 30.
    plotArea = { 12.0f, 40.0f, w - 24.0f, h - 72.0f };

    // The frame, the plot's ground and its grid stand still while the trace
    // moves. Where the trace and the readouts move, everything under them is
    // opaque: that part is drawn once per size, view and colour and then
    // copied, and a tick's repaint of the moving part paints nothing else
    // beneath. The rest (the frame's rim and rounded corners, the header's
    // ground) is drawn as it is.
    const auto moving = movingArea().toFloat();
    {
        juce::Graphics::ScopedSaveState state (g);
        // Keeps this direct pass out of the part the cached layer fills. The saved state ends with
        // the block, so the layer is not clipped away too.
        g.excludeClipRegion (movingArea());
        paintGround (g);
    }
    // The key is unique because colourIndex stays below 8: the spectrum view (3) with colour 2
    // gives 26. Any further setting that paintGround comes to depend on has to enter this key, or
    // a stale ground would be copied.
    ground.draw (g, *this, moving, viewMode * 8 + colourIndex, [this, moving] (juce::Graphics& layer) {
        // The layer's origin is the corner of the moving part, while paintGround works in
        // component coordinates. The shift by -11 and -39 puts the plot's corner, 12 and 40, at 1
        // and 1.
        layer.addTransform (juce::AffineTransform::translation (-moving.getX(), -moving.getY()));
        paintGround (layer);
    });

    paintHeader (g, w);
    paintPlot (g);
    paintReadouts (g, { 12.0f, h - 30.0f, w - 24.0f, 26.0f });
    pacer.paintEnded();
}

void OscilloscopeComponent::paintGround (juce::Graphics& g)
{
    // Runs both straight to the screen and into the layer, so the two results must join without a
    // seam; it may use only the size, the view and the colour.
    const auto b = getLocalBounds().toFloat();
    const float w = b.getWidth(), h = b.getHeight();
    g.setColour (juce::Colours::black.withAlpha (0.2f));
    g.fillRoundedRectangle ({ b.getX() - 1.0f, b.getY() + 1.5f, w + 2.0f, h + 2.0f }, 6.5f);
    Paint::fillRoundedVertical (g, b, 6.0f, juce::Colour (0xFF16181D), juce::Colour (0xFF0D0F14));
    g.setColour (juce::Colour (0xFF2D3340));
    g.drawRoundedRectangle (b.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (juce::Colour (0xFF3A4252).withAlpha (0.4f));
    g.drawRoundedRectangle (b.reduced (1.2f), 5.5f, 0.7f);

    const auto p = plotArea;
    Paint::fillRoundedVertical (g, p, 8.0f, juce::Colour (0xFF06070A), juce::Colour (0xFF0C0F16));
    g.setColour (juce::Colour (0xFF1C212A));
    g.drawRoundedRectangle (p, 8.0f, 2.0f);
    // The EQ view goes without this grid, one reason the view is part of the layer's key.
    if (viewMode != eqView)
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (p.toNearestInt());
        paintGrid (g);
    }
}

void OscilloscopeComponent::paintHeader (juce::Graphics& g, float w)
{
    // The tabs, swatches and buttons get their rectangles here on each paint, and
    // handleHeaderClick tests those same members. Before the first paint they are empty and
    // contain no point.
    const auto trace = traceColour();
    juce::Path sine;
    sine.startNewSubPath (16, 20);
    sine.cubicTo (20, 12, 23, 28, 27, 20);
    sine.cubicTo (31, 12, 34, 28, 38, 20);
    g.setColour (trace);
    g.strokePath (sine, juce::PathStrokeType (1.8f));
    text (g, "OSCILLOSCOPE", { 44, 6, 180, 28 }, 12.5f, juce::Colour (0xFFF3F4F6), juce::Justification::centredLeft);

    static const char* const tabNames[] = { "WAVEFORM", "EQ", "LISSAJOUS", "SPECTRUM" };
    // Four tabs at a pitch of 92, the last 86 wide, span 362 pixels, so half of that centres them.
    // They end at w / 2 + 181 and the swatches begin at w - 469, which keeps the groups apart from
    // a width of 1300 up.
    const float x0 = w / 2.0f - 181.0f;
    for (int i = 0; i < 4; ++i)
    {
        viewTabs[i] = { x0 + 92.0f * (float) i, 9, 86, 22 };
        // The EQ tab keeps its amber whatever trace colour is chosen.
        const auto accent = i == eqView ? juce::Colour (0xFFF59E0B) : trace;
        if (viewMode == i)
        {
            button (g, viewTabs[i], accent.withAlpha (0.22f), accent, 1.2f);
            text (g, tabNames[i], viewTabs[i], 10, accent);
        }
        else
        {
            button (g, viewTabs[i], buttonFill, buttonEdge, 1.0f);
            text (g, tabNames[i], viewTabs[i], 10, i == eqView ? juce::Colour (0xFFFACC15) : dimText);
        }
    }

    // From here on the controls are placed from the right edge leftwards, so widening one means
    // moving those to its left as well.
    freezeButton = { w - 84, 9, 64, 22 };
    if (frozen)
    {
        button (g, freezeButton, juce::Colour (0xFFEF4444).withAlpha (0.35f), juce::Colour (0xFFEF4444), 1.2f);
        text (g, "FROZEN", freezeButton, 10, juce::Colours::white);
    }
    else
    {
        button (g, freezeButton, buttonFill, buttonEdge, 1.0f);
        text (g, "FREEZE", freezeButton, 10, dimText);
    }

    stereoToggle = { w - 168, 9, 80, 22 };
    button (g, stereoToggle, buttonFill, buttonEdge, 1.0f);
    // One flag serves both captions: in the Lissajous view it selects the sum and difference
    // figure or plain left against right, elsewhere whether the right channel is drawn.
    const juce::String stereoCaption = viewMode == lissajousView ? (stereoMode ? "VECTOR M/S" : "DIRECT X-Y")
                                                                  : (stereoMode ? "STEREO" : "MONO");
    text (g, stereoCaption, stereoToggle, 9, stereoMode ? trace : dimText);

    stepper (g, { w - 258, 9, 86, 22 }, juce::String (displayGain, 1) + "x", gainMinus, gainPlus);
    // The cast loses nothing, because the window starts at 10 and the stepper's list holds whole
    // milliseconds.
    stepper (g, { w - 354, 9, 92, 22 }, juce::String ((int) windowMs) + " ms", timeMinus, timePlus);

    for (int i = 0; i < 4; ++i)
    {
        // The click area is the full 22-pixel square, whether or not the swatch is the chosen one.
        swatches[i] = { w - 469.0f + 25.0f * (float) i, 9, 22, 22 };
        const auto own = scopeTraceColour (i, false);
        const auto centre = swatches[i].getCentre();
        if (i == colourIndex)
        {
            Paint::fillDisc (g, centre, 18.0f, own.withAlpha (0.35f));
            Paint::fillDisc (g, centre, 12.0f, own);
            Paint::strokeCircle (g, centre, 12.0f, 1.2f, juce::Colours::white);
        }
        else
        {
            Paint::fillDisc (g, centre, 9.0f, own.withAlpha (0.6f));
            Paint::strokeCircle (g, centre, 9.0f, 0.8f, juce::Colour (0xFF2D3340));
        }
    }
}

void OscilloscopeComponent::paintGrid (juce::Graphics& g)
{
    const auto p = plotArea;
    const auto trace = traceColour();
    const float cx = p.getCentreX(), cy = p.getCentreY();
    for (int i = 1; i < 8; ++i)
    {
        const float y = p.getY() + p.getHeight() * (float) i / 8.0f;
        g.setColour (trace.withAlpha (i == 4 ? 0.24f : 0.10f));
        g.drawLine (p.getX(), y, p.getRight(), y, 0.8f);
        g.setColour (trace.withAlpha (0.24f));
        for (int j = -4; j <= 4; ++j)
        {
            // Ticks sit a fifth of a row apart: in a plot 400 high a row is 50 and a tick step 10.
            // Two neighbouring lines both draw the four ticks between them, so the 0.24 alpha
            // lands there twice.
            const float ty = y + p.getHeight() / 8.0f * 0.2f * (float) j;
            if (ty >= p.getY() && ty <= p.getBottom())
                g.drawLine (cx - 3.0f, ty, cx + 3.0f, ty, 0.8f);
        }
    }
    for (int i = 1; i < 16; ++i)
    {
        const float x = p.getX() + p.getWidth() * (float) i / 16.0f;
        g.setColour (trace.withAlpha (i == 8 ? 0.24f : 0.10f));
        g.drawLine (x, p.getY(), x, p.getBottom(), 0.8f);
        g.setColour (trace.withAlpha (0.24f));
        for (int j = -4; j <= 4; ++j)
        {
            const float tx = x + p.getWidth() / 16.0f * 0.2f * (float) j;
            if (tx >= p.getX() && tx <= p.getRight())
                g.drawLine (tx, cy - 3.0f, tx, cy + 3.0f, 0.8f);
        }
    }
    if (viewMode == lissajousView)
    {
        // The ellipses and diagonals are fitted to the plot's proportions, so in a wide plot they
        // are not circles or 45-degree lines.
        const auto outer = p.withSizeKeepingCentre (p.getWidth() * 0.88f, p.getHeight() * 0.88f);
        g.setColour (trace.withAlpha (0.08f));
        g.drawEllipse (outer, 0.8f);
        g.drawEllipse (outer.withSizeKeepingCentre (outer.getWidth() * 0.5f, outer.getHeight() * 0.5f), 0.6f);
        g.setColour (trace.withAlpha (0.12f));
        g.drawLine ({ outer.getTopLeft(), outer.getBottomRight() }, 0.7f);
        g.drawLine ({ outer.getTopRight(), outer.getBottomLeft() }, 0.7f);
    }
}

void OscilloscopeComponent::paintPlot (juce::Graphics& g)
{
    const auto p = plotArea;
    {
        // The clip holds strokes and glow inside the plot, and ends before the veil is drawn.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (p.toNearestInt());
        if (viewMode == waveformView)
            paintWaveform (g);
        else if (viewMode == lissajousView)
            paintLissajous (g);
        else if (viewMode == spectrumView)
            paintSpectrum (g);
        else
            paintEqView (g);
    }

    // The scan lines and the vignette over the plot stand still too.
    veil.draw (g, *this, p, viewMode == eqView ? 1 : 0, [this, p] (juce::Graphics& layer) {
        // The layer has its own origin at the plot's corner, hence the plot's size without its
        // position.
        const auto area = p.withZeroOrigin();
        if (viewMode != eqView)
        {
            layer.setColour (juce::Colours::black.withAlpha (0.14f));
            for (float y = 0.0f; y < area.getBottom(); y += 2.5f)
                layer.fillRect (0.0f, y, area.getWidth(), 1.0f);
        }
        // The radius runs from the centre to a corner, so the full darkness is reached only in the
        // corners.
        layer.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, area.getCentre(),
                                                     juce::Colours::black.withAlpha (viewMode == eqView ? 0.2f : 0.4f), area.getTopLeft(), true));
        layer.fillRoundedRectangle (area, 8.0f);
    });
}

void OscilloscopeComponent::paintWaveform (juce::Graphics& g)
{
    const auto& left = analysis.scopeLeft;
    const auto& right = analysis.scopeRight;
    if (left.empty())
        return;

    const auto p = plotArea;
    // Full scale at gain 1 reaches 0.45 of the height, and the limit of 0.48 flattens what goes
    // beyond. With a height of 400 and gain 2 the scale is 360: a sample of 0.5 rises 180, while
    // 0.6 would give 216 and is held at 192.
    const float scale = 0.45f * p.getHeight() * displayGain, limit = 0.48f * p.getHeight();
    const auto pathOf = [&] (const std::vector<float>& samples) {
        juce::Path path;
        const int n = (int) samples.size();
        for (int i = 0; i < n; ++i)
        {
            // The first sample lands on the left edge and the last on the right; the lower bound
            // of 1 avoids dividing by zero for a single sample.
            const float x = p.getX() + p.getWidth() * (float) i / (float) juce::jmax (1, n - 1);
            const float y = p.getCentreY() - juce::jlimit (-limit, limit, samples[(size_t) i] * scale);
            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        return path;
    };

    // The right channel goes first so that the left trace lies over it. With stereo off the left
    // channel is shown alone, not a mix of both.
    if (stereoMode && ! right.empty())
        glowStroke (g, pathOf (right), secondaryColour());
    glowStroke (g, pathOf (left), traceColour());
}

void OscilloscopeComponent::paintLissajous (juce::Graphics& g)
{
    const auto& left = analysis.scopeLeft;
    const auto& right = analysis.scopeRight;
    if (left.empty() || right.empty())
        return;

    const auto p = plotArea;
    const float w = p.getWidth(), h = p.getHeight(), cx = p.getCentreX(), cy = p.getCentreY();
    const float limX = 0.48f * w, limY = 0.48f * h;
    const float scaleX = 0.46f * w * displayGain, scaleY = 0.45f * h * displayGain;
    // The shorter channel sets the count, so both can be indexed.
    const int n = (int) juce::jmin (left.size(), right.size());
    // For 480 samples the delay is 20, and never under 3. The tests for i >= delay below keep the
    // delayed index from going negative.
    const int delay = juce::jmax (3, n / 24);
    // Stretches the difference axis, which would otherwise be narrow for similar channels. A plot
    // of 800 by 400 gives 1.9 and is raised to 2.4; 1200 by 400 gives 2.85.
    const float k = juce::jmax (w / juce::jmax (h, 1.0f) * 0.95f, 2.4f);
    constexpr float r2 = 0.70710677f;

    juce::Path path;
    for (int i = 0; i < n; ++i)
    {
        const float l = left[(size_t) i];
        float r = right[(size_t) i];
        float x, y;
        if (stereoMode)
        {
            // A mono signal is opened into a figure by a delayed copy.
            if (std::abs (l - r) < 0.06f && i >= delay)
                r = 0.35f * left[(size_t) (i - delay)] + 0.65f * r;
            // Difference across, sum upwards. With both channels at 0.5 and a delayed sample of
            // 0.1, r becomes 0.36, so the point moves 0.14 off the vertical axis before scaling
            // instead of lying on it.
            x = (l - r) * r2 * scaleX * k;
            y = (l + r) * r2 * scaleY;
        }
        else
        {
            // Here the delayed sample replaces r outright, drawing the signal against its own past
            // where equal channels would give a straight line.
            if (std::abs (l - r) < 0.04f && i >= delay)
                r = left[(size_t) (i - delay)];
            x = l * scaleX;
            y = r * scaleY;
        }
        // Offsets are limited before the centre is added, and y is subtracted because screen
        // coordinates grow downwards.
        const juce::Point<float> point (cx + juce::jlimit (-limX, limX, x), cy - juce::jlimit (-limY, limY, y));
        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    const auto trace = traceColour();
    ScopeDrawing::strokeLayers (g, path, { { trace.withAlpha (0.14f), 8.0f }, { trace.withAlpha (0.4f), 4.0f },
                                           { trace.withAlpha (0.85f), 2.0f }, { juce::Colours::white.withAlpha (0.92f), 1.0f } });
    Paint::fillDisc (g, { cx, cy }, 3.0f, juce::Colours::white);
}

void OscilloscopeComponent::paintSpectrum (juce::Graphics& g)
{
    const auto p = plotArea;
    const float left = p.getX() + 10.0f;
    // The 64 must agree with ScopeAnalysis::numBands, which drives the loop. A plot 800 wide gives
    // a pitch of 12.19, of which 2 are the gap.
    const float bw = (p.getWidth() - 20.0f) / 64.0f - 2.0f;
    // A value of 1 stops 28 pixels below the plot's top. In a plot 400 high, full is 360 and a bar
    // of 0.5 is 180 tall.
    const float base = p.getBottom() - 12.0f, full = p.getHeight() - 40.0f;
    const auto trace = traceColour();

    for (int i = 0; i < ScopeAnalysis::numBands; ++i)
    {
        const float x = left + (float) i * (bw + 2.0f);
        const float barHeight = analysis.spectrumBars[(size_t) i] * full;
        if (barHeight > 1.0f)
        {
            const juce::Rectangle<float> bar (x, base - barHeight, bw, barHeight);
            g.setGradientFill (Paint::vertical (trace, trace.withAlpha (0.15f), bar));
            g.fillRoundedRectangle (bar, 1.5f);
            g.setColour (juce::Colours::white.withAlpha (0.9f));
            g.fillRect (x, base - barHeight, bw, 1.5f);
        }
        const float peak = analysis.spectrumPeaks[(size_t) i];
        // Tested apart from the bar, so a peak mark can remain after its bar has dropped away.
        if (peak > 0.05f)
        {
            g.setColour (secondaryColour());
            g.fillRect (x, base - peak * full, bw, 2.0f);
        }
    }
}

void OscilloscopeComponent::paintReadouts (juce::Graphics& g, juce::Rectangle<float> s)
{
    g.setColour (juce::Colour (0xFF111318));
    g.fillRoundedRectangle (s, 4.0f);
    const juce::Colour edge (0xFF222730), label (0xFF64748B);
    g.setColour (edge);
    g.drawRoundedRectangle (s.reduced (0.5f), 4.0f, 1.0f);

    const float x = s.getX(), y = s.getY(), h = s.getHeight();
    // Offsets count from the strip's left edge and do not scale. The EQ text needs the most room,
    // up to 755.
    const auto cell = [&] (float dx, float width) { return juce::Rectangle<float> (x + dx, y, width, h); };
    const auto left = juce::Justification::centredLeft;
    const auto separator = [&] (float dx) {
        g.setColour (edge);
        g.drawLine (x + dx, y + 4.0f, x + dx, y + h - 4.0f, 1.0f);
    };

    text (g, "PITCH:", cell (10, 42), 10, label, left);
    text (g, pitchReadout (analysis.pitchHz, analysis.peakDb), cell (54, 110), 10, traceColour(), left);
    separator (169);
    text (g, "PEAK:", cell (181, 36), 10, label, left);
    // followShown rounds the levels to tenths and repeats this -0.2 test to decide on a repaint. A
    // finer text or another threshold here must be matched there, or the strip could show an old
    // value.
    text (g, levelReadout (analysis.peakDb), cell (219, 75), 10,
          analysis.peakDb > -0.2f ? juce::Colour (0xFFEF4444) : juce::Colour (0xFFE2E8F0), left);
    separator (299);
    text (g, "RMS:", cell (311, 32), 10, label, left);
    text (g, levelReadout (analysis.rmsDb), cell (345, 75), 10, juce::Colour (0xFFCBD5E1), left);
    separator (425);
    // The last cell changes with the view; followShown tracks the band count only in the EQ view,
    // where it is shown.
    if (viewMode == eqView)
    {
        text (g, "MASTER EQ:", cell (437, 76), 10, label, left);
        text (g, juce::String (MasterEqBands::countActiveBands (processor.masterEq)) + " BANDS ACTIVE (STEREO MASTER BUS)", cell (515, 240), 10,
              juce::Colour (0xFFF59E0B), left);
    }
    else
    {
        text (g, "STEREO CORR:", cell (437, 84), 10, label, left);
        // The colour turns at zero, a test followShown also makes, so a change of sign repaints
        // even when the rounded value stays the same.
        text (g, correlationReadout (analysis.correlation), cell (523, 160), 10,
              analysis.correlation < 0.0f ? juce::Colour (0xFFEF4444) : juce::Colour (0xFF38BDF8), left);
    }
}
} // namespace TyvUI
