/*
 * Draws the equaliser view of the scope and turns mouse, wheel and key input into band edits. No
 * copy of the bands is kept here: painting and input both read the processor's equaliser, and
 * edits go through the MasterEqBands functions and are followed by a repaint. Painting also does
 * layout, since paintBandPanel stores the rectangles that eqMouseDown later tests. A press picks a
 * node drag or a knob drag, eqMouseDrag applies it, and endEqDrag clears both. The selected band
 * index ties panel, drags, wheel and delete key together, and it is checked for being live before
 * use because the band may have gone.
 */
#include "ui/performance/OscilloscopeComponent.h"

#include "effects/MasterEqualizerBands.h"
#include "engine/TyvAudioProcessor.h"
#include "ui/performance/ScopeDrawing.h"

namespace TyvUI
{
using ScopeDrawing::strokeLayers;
using ScopeDrawing::text;

namespace
{
const juce::Colour amber (0xFFF59E0B), axisText (0xFF64748B), dimText (0xFF94A3B8);

// The 48 x 30 band-shape icon of the type menu.
std::unique_ptr<juce::Drawable> bandShapeIcon (int type, bool highlighted)
{
    // The image starts out transparent, and the 4 pixel margin around the 40 x 22 shape leaves
    // room for the 3 pixel stroke, which would otherwise be clipped at the edges.
    juce::Image image (juce::Image::ARGB, 48, 30, true);
    {
        juce::Graphics g (image);
        g.setColour (highlighted ? amber : dimText);
        Paint::strokeRounded (g, getFilterShapePath (type, 4, 4, 40, 22), 3.0f);
    }
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (image);
    return drawable;
}

// A curve across the plot, one point every `step` pixels.
template <typename YAtX>
juce::Path sampledCurve (juce::Rectangle<float> plot, float step, YAtX&& yAt)
{
    juce::Path path;
    path.startNewSubPath (plot.getX(), yAt (plot.getX()));
    // The half pixel of slack keeps the last point at the right edge when repeated float additions
    // overshoot it slightly.
    for (float x = plot.getX() + step; x <= plot.getRight() + 0.5f; x += step)
        path.lineTo (x, yAt (x));
    return path;
}

void drawKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float v, const char* caption, const juce::String& value,
               juce::Colour colour)
{
    const juce::Point<float> centre (bounds.getX() + bounds.getWidth() / 2.0f, bounds.getY() + 15.0f);
    Paint::fillDisc (g, centre, 24.0f, juce::Colour (0xFF181D28));
    Paint::strokeCircle (g, centre, 24.0f, 1.0f, juce::Colour (0xFF2D3748));
    // JUCE measures these angles clockwise from twelve o'clock, so v = 0 points to the lower left,
    // 0.5 straight up and 1 to the lower right. The arc and the needle share the angle and so end
    // at the same place.
    const float start = juce::degreesToRadians (-135.0f), angle = start + juce::degreesToRadians (270.0f) * v;
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, 10.0f, 10.0f, 0.0f, start, angle, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (2.0f));
    g.setColour (juce::Colours::white);
    g.drawLine ({ centre, centre.getPointOnCircumference (10.0f, angle) }, 1.4f);
    text (g, caption, { bounds.getX(), bounds.getY() + 29.0f, bounds.getWidth(), 11.0f }, 8.5f, dimText);
    text (g, value, { bounds.getX(), bounds.getY() + 40.0f, bounds.getWidth(), 12.0f }, 9.5f, juce::Colour (0xFFF1F5F9));
}
} // namespace

//==============================================================================
MasterEqualizer& OscilloscopeComponent::eq() const noexcept
{
    return processor.masterEq;
}

// The range test comes before the array access, so callers may pass -1 for no band. Live means
// active only: a switched-off band still counts, so it can be selected, dragged and switched on
// again.
bool OscilloscopeComponent::bandIsLive (int band) const noexcept
{
    return band >= 0 && band < MasterEqualizer::numBands && eq().bands[band].active;
}

// The index must be valid, as it goes straight into the band array; callers test bandIsLive or
// loop over the slots first.
juce::Point<float> OscilloscopeComponent::nodeOf (int band) const noexcept
{
    const auto& b = eq().bands[band];
    return EqPlotMapping { plotArea }.nodePosition (b.type, b.freq, b.gain);
}

// Returns the lowest slot within reach, even if a later node is closer, and -1 when there is none.
// Hover, selection, double click and wheel all use this rule, so where nodes overlap they agree on
// the band as far as their radii allow.
int OscilloscopeComponent::firstNodeWithin (juce::Point<float> p, float radius) const noexcept
{
    for (int b = 0; b < MasterEqualizer::numBands; ++b)
        if (bandIsLive (b) && nodeOf (b).getDistanceFrom (p) <= radius)
            return b;
    return -1;
}

// Unlike firstNodeWithin this compares distances, so a right click among overlapping nodes opens
// the menu of the closest one. Starting the best distance at the radius leaves out a node lying
// exactly on it.
int OscilloscopeComponent::nearestNodeWithin (juce::Point<float> p, float radius) const noexcept
{
    int nearest = -1;
    float best = radius;
    for (int b = 0; b < MasterEqualizer::numBands; ++b)
    {
        if (! bandIsLive (b))
            continue;
        const float d = nodeOf (b).getDistanceFrom (p);
        if (d < best) // strictly closer: the lower slot keeps a tie
        {
            best = d;
            nearest = b;
        }
    }
    return nearest;
}

//==============================================================================
void OscilloscopeComponent::paintEqView (juce::Graphics& g)
{
    const EqPlotMapping map { plotArea };
    paintEqGrid (g, map);

    // The old default first band, an inaudible low cut, becomes a bell the
    // user can see and grab.
    const auto& first = eq().bands[0];
    // Done before paintEqBands so that the same frame already shows the bell. The enabled flag is
    // carried over, so a switched-off band stays off.
    if (first.active && first.type == MasterEqualizer::lowCut && std::abs (first.gain) < 0.05f && first.freq < 40.0f)
        MasterEqBands::setBand (eq(), 0, MasterEqualizer::bell, 50.0f, 0.0f, 1.0f, first.enabled);

    paintEqBands (g, map);
    paintBandPanel (g, map);
}

void OscilloscopeComponent::paintEqGrid (juce::Graphics& g, const EqPlotMapping& map)
{
    const auto p = plotArea;
    // Nine lines from +12 to -12 dB. The plot reaches further than that, so the outermost lines
    // keep clear of its top and bottom edges.
    for (int db = 12; db >= -12; db -= 3)
    {
        const float y = map.dbToY ((float) db);
        const bool zero = db == 0;
        g.setColour (zero ? amber.withAlpha (0.65f) : juce::Colour (0xFF222838).withAlpha (0.5f));
        g.drawLine (p.getX(), y, p.getRight(), y, zero ? 1.2f : 0.8f);
        text (g, zero ? juce::String ("0") : (db > 0 ? "+" : "") + juce::String (db), { p.getRight() - 24.0f, y - 8.0f, 20, 16 }, 9.5f,
              zero ? amber : axisText, juce::Justification::centredRight);
    }

    const juce::Rectangle<float> badge (p.getRight() - 56.0f, p.getY() + 8.0f, 48, 18);
    g.setColour (juce::Colour (0xFF181B22));
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (badge.reduced (0.5f), 3.0f, 1.0f);
    text (g, "12 dB", badge, 9.5f, juce::Colour (0xFFCBD5E1));

    // These lines leave out the 1-2-5 frequencies, which are drawn stronger and with labels in the
    // next loop.
    for (float f : { 30, 40, 60, 70, 80, 90, 300, 400, 600, 700, 800, 900, 3000, 4000, 6000, 7000, 8000, 9000 })
    {
        g.setColour (juce::Colour (0xFF1A1E28).withAlpha (0.35f));
        const float x = map.freqToX (f);
        g.drawLine (x, p.getY(), x, p.getBottom(), 0.6f);
    }
    static const std::pair<float, const char*> majors[] = { { 20.0f, "20" },    { 50.0f, "50" },   { 100.0f, "100" }, { 200.0f, "200" },
                                                            { 500.0f, "500" },  { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" },
                                                            { 10000.0f, "10k" }, { 20000.0f, "20k" } };
    const float labelY = p.getBottom() - 17.0f;
    for (auto [f, label] : majors)
    {
        const float x = map.freqToX (f);
        g.setColour (juce::Colour (0xFF2A3040).withAlpha (0.55f));
        // Stops 18 pixels above the bottom so that the line does not run through its own label.
        g.drawLine (x, p.getY(), x, p.getBottom() - 18.0f, 0.8f);
        // The 20 Hz line is on the left edge, so a centred cell would begin 20 pixels outside the
        // plot; it is moved to 3 pixels inside. The 20 kHz label is handled the same way on the
        // right.
        const auto cell = frequencyLabelCell (x, labelY, 40.0f, 15.0f, p.getX(), p.getRight());
        text (g, label, cell.box, 9.5f, axisText, cell.justification);
    }
    if (bandIsLive (selectedBand))
    {
        const float f = eq().bands[selectedBand].freq;
        const auto cell = frequencyLabelCell (map.freqToX (f), labelY, 60.0f, 15.0f, p.getX(), p.getRight());
        text (g, freqAxisText (f), cell.box, 9.5f, amber, cell.justification);
    }

    // The live spectrum behind the curves.
    const auto& bars = analysis.spectrumBars;
    // Only emptiness is tested, while the loop reads bars 0 to 63, so a filled vector must hold at
    // least 64 values.
    if (! bars.empty())
    {
        const float base = p.getBottom() - 18.0f;
        juce::Path backdrop;
        backdrop.startNewSubPath (p.getX(), base);
        for (int i = 0; i < 128; ++i)
        {
            // Dividing by 127 rather than 128 puts the last of the 128 points exactly on the right
            // edge, where the outline then drops to the base line.
            const float x = p.getX() + p.getWidth() * (float) i / 127.0f;
            // Going through xToFreq places the spectrum on the same log axis as the curves, so a
            // peak stands under the frequency it belongs to.
            const float pos = spectrumBandPosition (map.xToFreq (x), processor.getSampleRate());
            // The position is fractional: 10.25 blends three quarters of bar 10 with one quarter
            // of bar 11. Beyond either end both neighbours are clamped to the same bar, so its
            // value simply continues.
            const int lo = juce::jlimit (0, 63, (int) std::floor (pos)), hi = juce::jlimit (0, 63, (int) std::floor (pos) + 1);
            const float frac = pos - std::floor (pos);
            const float value = juce::jmin (0.98f, bars[(size_t) lo] + (bars[(size_t) hi] - bars[(size_t) lo]) * frac);
            // In a plot 236 pixels high the tallest possible bar, 0.98, rises about 145 pixels,
            // leaving space above it.
            backdrop.lineTo (x, base - value * (p.getHeight() - 36.0f) * 0.74f);
        }
        backdrop.lineTo (p.getRight(), base);
        backdrop.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x35FFFFFFu), p.getX(), p.getY() + 30.0f, juce::Colour (0x06000000u),
                                                 p.getX(), base, false));
        g.fillPath (backdrop);
        g.setColour (juce::Colour (0x65FFFFFFu));
        g.strokePath (backdrop, juce::PathStrokeType (1.0f));
    }
}

void OscilloscopeComponent::paintEqBands (juce::Graphics& g, const EqPlotMapping& map)
{
    const auto p = plotArea;
    const float cy = map.centreY();
    for (int b = 0; b < MasterEqualizer::numBands; ++b)
    {
        const auto& band = eq().bands[b];
        // A switched-off band gets no curve or shading of its own, but its node is still drawn by
        // the loop further down so that it can be picked.
        if (! band.active || ! band.enabled)
            continue;
        const auto curve = sampledCurve (p, 4.0f, [&] (float x) { return map.dbToY (MasterEqBands::bandResponseDb (eq(), b, map.xToFreq (x))); });
        g.setColour (band.colour.withAlpha (0.65f));
        g.strokePath (curve, juce::PathStrokeType (1.2f));

        // Closing the copied curve along the centre line confines the shading to the space between
        // the response and 0 dB, for boosts and cuts alike.
        auto area = curve;
        area.lineTo (p.getRight(), cy);
        area.lineTo (p.getX(), cy);
        area.closeSubPath();
        const float gainY = map.dbToY (band.gain);
        // The shading fades from the height of the band's gain towards the centre line. At a gain
        // near zero both ends would coincide and the gradient would have no direction, so the far
        // end is moved down by one pixel.
        g.setGradientFill (juce::ColourGradient (band.colour.withAlpha (0.22f), p.getX(), gainY, band.colour.withAlpha (0.02f), p.getX(),
                                                 std::abs (gainY - cy) < 1.0f ? cy + 1.0f : cy, false));
        g.fillPath (area);
    }

    // The combined response is sampled every 2 pixels, twice as finely as the single bands, as it
    // is the main curve and carries the sum of their bends.
    const auto sum = sampledCurve (p, 2.0f, [&] (float x) { return map.dbToY (MasterEqBands::responseDb (eq(), map.xToFreq (x))); });
    const juce::Colour gold (0xFFFACC15);
    strokeLayers (g, sum, { { gold.withAlpha (0.2f), 6.0f }, { gold.withAlpha (0.95f), 2.2f }, { juce::Colour (0xFFFFFBEB).withAlpha (0.7f), 0.8f } });

    // Nodes get a separate pass after all curves, so no band's shading or line covers another
    // band's handle.
    for (int b = 0; b < MasterEqualizer::numBands; ++b)
    {
        const auto& band = eq().bands[b];
        if (! band.active)
            continue;
        const auto node = nodeOf (b);
        const bool selected = b == selectedBand;
        if (selected || b == hoveredBand)
        {
            Paint::fillDisc (g, node, 28.0f, band.colour.withAlpha (selected ? 0.45f : 0.25f));
            Paint::strokeCircle (g, node, 28.0f, 1.0f, juce::Colours::white.withAlpha (0.6f));
        }
        const float diameter = selected ? 15.0f : 13.0f;
        Paint::fillDisc (g, node, diameter, band.colour.withAlpha (band.enabled ? 1.0f : 0.4f));
        Paint::strokeCircle (g, node, diameter, 1.5f, juce::Colours::white);
        Paint::fillDisc (g, node, 4.4f, band.enabled ? juce::Colours::white : juce::Colour (0xFF334155));
        text (g, juce::String (b + 1), { node.x - 12.0f, node.y - 24.0f, 24, 12 }, 9.5f, juce::Colour (0xFFF1F5F9));
    }
}

void OscilloscopeComponent::paintBandPanel (juce::Graphics& g, const EqPlotMapping&)
{
    const auto p = plotArea;
    const float cx = p.getCentreX();
    // Clearing all rectangles first means that, when the panel is not drawn, none of its old areas
    // can catch a click. They hold real positions only after a paint with a live selected band.
    bandPanelBounds = enableButtonBounds = typeBadgeBounds = freqKnobBounds = gainKnobBounds = qKnobBounds = deleteButtonBounds = {};

    if (selectedBand < 0)
    {
        const juce::Rectangle<float> hint (cx - 250.0f, p.getBottom() - 36.0f, 500, 20);
        g.setColour (juce::Colour (0xBB10131Au));
        g.fillRoundedRectangle (hint, 10.0f);
        g.setColour (juce::Colour (0x44334155u));
        g.drawRoundedRectangle (hint.reduced (0.5f), 10.0f, 0.8f);
        text (g, "Double-click curve to add node (max 10) | Drag for Freq/Gain | Scroll for Q", hint, 10.0f, dimText,
              juce::Justification::centred, juce::Font::plain);
        return;
    }
    // The selected band can have been removed elsewhere since the last paint. The selection is
    // dropped here, and the hint text appears with the next repaint.
    if (! bandIsLive (selectedBand))
    {
        selectedBand = -1;
        return;
    }

    const auto& band = eq().bands[selectedBand];
    // The panel is centred on the plot and ends 12 pixels above its bottom. Everything inside is
    // placed relative to its top left corner, so moving this rectangle moves both the drawing and
    // the click areas.
    bandPanelBounds = { cx - 195.0f, p.getBottom() - 70.0f, 390, 58 };
    const float px = bandPanelBounds.getX(), py = bandPanelBounds.getY();
    g.setColour (juce::Colour (0xEE11141Cu));
    g.fillRoundedRectangle (bandPanelBounds, 8.0f);
    g.setColour (band.colour.withAlpha (0.35f));
    g.drawRoundedRectangle (bandPanelBounds.reduced (0.5f), 8.0f, 1.2f);

    // The stored rectangle, not the drawn disc, is the click area, so the corners of the square
    // react too.
    enableButtonBounds = { px + 12, py + 17, 24, 24 };
    const juce::Colour power (band.enabled ? 0xFF22C55E : 0xFFEF4444);
    const auto centre = enableButtonBounds.getCentre();
    Paint::fillDisc (g, centre, 24.0f, power.withAlpha (band.enabled ? 0.2f : 0.15f));
    Paint::strokeCircle (g, centre, 23.0f, 1.2f, power);
    Paint::strokeCircle (g, centre, 10.0f, 1.4f, power);
    g.setColour (power);
    g.fillRect (centre.x - 0.7f, centre.y - 7.0f, 1.4f, 6.0f);

    typeBadgeBounds = { px + 46, py + 16, 88, 26 };
    const float bx = typeBadgeBounds.getX(), by = typeBadgeBounds.getY();
    g.setColour (juce::Colour (0xFF181D28));
    g.fillRoundedRectangle (typeBadgeBounds, 4.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (typeBadgeBounds.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (band.colour);
    Paint::strokeRounded (g, getFilterShapePath (band.type, bx + 6, by + 5, 18, 16), 1.8f);
    text (g, eqBandTypeName (band.type), { bx + 27, by, 59, 26 }, 10.0f, juce::Colours::white, juce::Justification::centredLeft);

    // The knob cells are 60 wide with 4 pixel gaps. They must not overlap, because the hit test in
    // eqMouseDown runs through all three without stopping at the first match.
    freqKnobBounds = { px + 142, py + 4, 60, 50 };
    gainKnobBounds = { px + 206, py + 4, 60, 50 };
    qKnobBounds = { px + 270, py + 4, 60, 50 };
    drawKnob (g, freqKnobBounds, freqKnobPosition (band.freq), "FREQ", freqKnobText (band.freq), band.colour);
    drawKnob (g, gainKnobBounds, gainKnobPosition (band.gain), "GAIN", gainKnobText (band.gain), band.colour);
    drawKnob (g, qKnobBounds, qKnobPosition (band.q), "Q", juce::String (band.q, 2), band.colour);

    deleteButtonBounds = { px + 358, py + 17, 24, 24 };
    Paint::fillDisc (g, deleteButtonBounds.getCentre(), 24.0f, juce::Colour (0xFF1E2330));
    Paint::strokeCircle (g, deleteButtonBounds.getCentre(), 23.0f, 1.0f, juce::Colour (0xFF3B4356));
    text (g, "X", deleteButtonBounds, 11.0f, juce::Colour (0xFFEF4444));
}

//==============================================================================
juce::PopupMenu OscilloscopeComponent::createCurveTypeMenu (int band)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // When the band is not live, -1 matches no type and no entry is highlighted.
    const int current = bandIsLive (band) ? eq().bands[band].type : -1;
    for (int type = 0; type < 9; ++type)
    {
        juce::PopupMenu::Item item (eqBandTypeName (type));
        // Item numbers start at 1 because JUCE reports 0 when a menu is dismissed;
        // handleCurveTypeChoice subtracts the 1 again.
        item.itemID = type + 1;
        item.isEnabled = true;
        item.image = bandShapeIcon (type, type == current);
        item.colour = type == current ? juce::Colours::white : dimText;
        menu.addItem (std::move (item));
    }
    return menu;
}

void OscilloscopeComponent::handleCurveTypeChoice (int band, int result)
{
    // Rejects a dismissed menu, and checks the band again because the menu runs asynchronously and
    // the band may have been removed while it was open.
    if (result < 1 || result > 9 || ! bandIsLive (band))
        return;
    const auto b = eq().bands[band];
    const int type = result - 1;
    // Cut types take no gain, so 0 is passed for them. Turning a +6 dB bell into a low cut and
    // back therefore yields a bell at 0 dB, while frequency, Q and the enabled state carry over.
    MasterEqBands::setBand (eq(), band, type, b.freq, isCutType (type) ? 0.0f : b.gain, b.q, b.enabled);
    repaint();
}

void OscilloscopeComponent::showCurveTypeMenu (int band, juce::Point<float> position)
{
    if (! bandIsLive (band))
        return;
    // Selecting the band makes the panel show the one whose menu is open.
    selectedBand = band;
    // The menu needs a target area in screen coordinates; a one-pixel rectangle makes it open
    // right at the pointer.
    const auto area = localAreaToGlobal (juce::Rectangle<int> (juce::roundToInt (position.x), juce::roundToInt (position.y), 1, 1));
    createCurveTypeMenu (band).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (area),
                                              [safe = juce::Component::SafePointer<OscilloscopeComponent> (this), band] (int result) {
                                                  // The component can be deleted while the menu is
                                                  // open. The safe pointer then reads as null, where a
                                                  // captured this would dangle.
                                                  if (safe != nullptr)
                                                      safe->handleCurveTypeChoice (band, result);
                                              });
}

void OscilloscopeComponent::showCurveTypeMenuForBadge (int band, const juce::Rectangle<float>& badge)
{
    if (! bandIsLive (band))
        return;
    // Uses the whole badge as the target area so that the menu opens next to it instead of at the
    // pointer. The selection is left alone, as the caller passes the selected band already.
    createCurveTypeMenu (band).showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (localAreaToGlobal (badge.toNearestInt())),
        [safe = juce::Component::SafePointer<OscilloscopeComponent> (this), band] (int result) {
            if (safe != nullptr)
                safe->handleCurveTypeChoice (band, result);
        });
}

//==============================================================================
void OscilloscopeComponent::mouseMove (const juce::MouseEvent& e)
{
    if (viewMode != eqView)
        return;
    const auto p = e.position;
    const int hovered = firstNodeWithin (p, 15.0f);
    // Repainting only on a change matters because mouse moves arrive constantly and each paint
    // evaluates every enabled band's response across the plot.
    if (hovered != hoveredBand)
    {
        hoveredBand = hovered;
        repaint();
    }

    const EqPlotMapping map { plotArea };
    // Near the curve means within 12 pixels vertically of the combined response at the pointer's
    // x, not the shortest distance, so on steep slopes the sensitive strip is narrow.
    const bool onCurve = plotArea.contains (p) && std::abs (map.dbToY (MasterEqBands::responseDb (eq(), map.xToFreq (p.x))) - p.y) <= 12.0f;
    const bool onPanel = selectedBand >= 0 && bandPanelBounds.contains (p);
    setMouseCursor (hovered >= 0 || onPanel || onCurve ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void OscilloscopeComponent::mouseDown (const juce::MouseEvent& e)
{
    if (viewMode == eqView)
        eqMouseDown (e);
}

// The order of the tests decides who gets the press: menu click, then the panel, then a double
// click, then the nodes. The panel comes before the nodes because it is painted over them.
void OscilloscopeComponent::eqMouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (e.mods.isPopupMenu())
    {
        const int band = nearestNodeWithin (p, 20.0f);
        if (band >= 0)
            showCurveTypeMenu (band, p);
        return;
    }

    if (bandIsLive (selectedBand) && bandPanelBounds.contains (p))
    {
        // A copy, so that the values passed on to setBand do not depend on the band while it is
        // being changed.
        const auto b = eq().bands[selectedBand];
        if (enableButtonBounds.contains (p))
        {
            MasterEqBands::setBand (eq(), selectedBand, b.type, b.freq, b.gain, b.q, ! b.enabled);
            repaint();
        }
        else if (deleteButtonBounds.contains (p))
        {
            MasterEqBands::removeBand (eq(), selectedBand);
            selectedBand = -1;
            repaint();
        }
        else if (typeBadgeBounds.contains (p))
        {
            showCurveTypeMenuForBadge (selectedBand, typeBadgeBounds);
        }
        else
        {
            // The position in this table plus one becomes knobDragMode, so 1 is frequency, 2 is
            // gain and 3 is Q; eqMouseDrag depends on this order.
            const std::pair<const juce::Rectangle<float>*, float> knobs[] = { { &freqKnobBounds, b.freq },
                                                                              { &gainKnobBounds, b.gain },
                                                                              { &qKnobBounds, b.q } };
            for (int k = 0; k < 3; ++k)
            {
                if (knobs[k].first->contains (p))
                {
                    knobDragMode = k + 1;
                    // Value and pointer position at the press are kept, and the drag is worked out
                    // from them each time, so neither rounding nor clamping adds up along the way.
                    knobDragStart = knobs[k].second;
                    mouseDownPos = p;
                }
            }
        }
        // A press anywhere on the panel ends here, even on its bare background, so it neither
        // clears the selection nor picks a node hidden beneath.
        return;
    }

    // Handled at the second press rather than only in mouseDoubleClick, so a node just added can
    // be dragged while the button is still down.
    if (e.getNumberOfClicks() >= 2)
    {
        handleEqDoubleClick (p);
        return;
    }

    // Keyboard focus is what lets keyPressed receive the delete key, and JUCE expects a component
    // to be showing when it asks for it.
    if (isShowing())
        grabKeyboardFocus();
    const int band = firstNodeWithin (p, 16.0f);
    if (band >= 0)
    {
        selectedBand = band;
        nodeDragging = true;
        repaint();
    }
    else if (plotArea.contains (p))
    {
        // Only a click on empty plot deselects; one outside the plot leaves the selection as it
        // is.
        selectedBand = -1;
        repaint();
    }
}

void OscilloscopeComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (viewMode == eqView)
        eqMouseDrag (e);
}

void OscilloscopeComponent::eqMouseDrag (const juce::MouseEvent& e)
{
    // The band may disappear in the middle of a drag, and setBand must not then be called for its
    // slot.
    if (! bandIsLive (selectedBand))
        return;
    const auto b = eq().bands[selectedBand];
    const EqPlotMapping map { plotArea };
    if (nodeDragging)
    {
        const float gain = isCutType (b.type) ? 0.0f : map.yToGain (e.position.y);
        // Dragging past the sides holds the frequency at 20 Hz or 20 kHz, because xToFreq clamps
        // its input.
        MasterEqBands::setBand (eq(), selectedBand, b.type, map.xToFreq (e.position.x), gain, b.q, b.enabled);
        repaint();
        return;
    }
    if (knobDragMode == 0)
        return;

    const float d = mouseDownPos.y - e.position.y; // upwards is more
    // For frequency and Q, 100 pixels are a factor of ten: 30 pixels up takes 200 Hz to about 399
    // Hz. Gain is linear instead, with 50 pixels giving 10 dB.
    const float decades = std::pow (10.0f, d * 0.01f);
    float freq = b.freq, gain = b.gain, q = b.q;
    if (knobDragMode == 1)
        freq = juce::jlimit (20.0f, 20000.0f, knobDragStart * decades);
    else if (knobDragMode == 2)
        gain = juce::jlimit (-24.0f, 24.0f, knobDragStart + 0.2f * d);
    else
        q = juce::jlimit (0.1f, 18.0f, knobDragStart * decades);
    MasterEqBands::setBand (eq(), selectedBand, b.type, freq, gain, q, b.enabled);
    repaint();
}

// Must run when a drag ends, since eqMouseDown does not reset these itself. A leftover
// nodeDragging would win over a knob drag, because eqMouseDrag tests it first.
void OscilloscopeComponent::endEqDrag() noexcept
{
    nodeDragging = false;
    knobDragMode = 0;
}

void OscilloscopeComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (viewMode == eqView)
        handleEqDoubleClick (e.position);
}

void OscilloscopeComponent::handleEqDoubleClick (juce::Point<float> p)
{
    // A double click reaches both mouseDown and mouseDoubleClick: act once.
    const auto now = juce::Time::getMillisecondCounter();
    // Zero means there was no earlier double click. The unsigned subtraction stays correct when
    // the millisecond counter wraps round.
    if (lastDoubleClickMs != 0 && now - lastDoubleClickMs < 250)
        return;
    // A counter value of 0 is stored as 1 so that it is not taken for the no-click marker.
    lastDoubleClickMs = juce::jmax<juce::uint32> (now, 1);

    const int band = firstNodeWithin (p, 16.0f);
    if (band >= 0)
    {
        const auto b = eq().bands[band];
        // Double-clicking works in two stages: a bell at +6 dB is first flattened to 0 dB, and the
        // next double click removes it. A band already at zero gain is removed at once.
        if (std::abs (b.gain) > 0.05f)
        {
            MasterEqBands::setBand (eq(), band, b.type, b.freq, 0.0f, b.q, b.enabled);
        }
        else
        {
            MasterEqBands::removeBand (eq(), band);
            if (selectedBand == band)
                selectedBand = -1;
        }
        // The first press of the double click may have begun a node drag; without this, further
        // movement would shift the flattened band.
        nodeDragging = false;
        repaint();
        return;
    }

    // Adding needs a free slot, so with all slots in use a double click on empty plot does
    // nothing.
    if (! plotArea.contains (p) || MasterEqBands::countActiveBands (eq()) >= MasterEqualizer::numBands)
        return;
    const EqPlotMapping map { plotArea };
    const int added = MasterEqBands::addBand (eq(), MasterEqualizer::bell, map.xToFreq (p.x), map.yToGain (p.y), 1.0f);
    if (added >= 0)
    {
        selectedBand = added;
        // The new node follows the pointer at once if the button is still held.
        nodeDragging = true;
    }
    repaint();
}

void OscilloscopeComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (viewMode != eqView)
        return;
    // A node under the pointer takes precedence over the selected band, and its Q changes without
    // it becoming selected.
    int band = firstNodeWithin (e.position, 20.0f);
    if (band < 0)
        band = selectedBand;
    if (! bandIsLive (band))
        return;
    const auto b = eq().bands[band];
    // The wheel scales Q instead of adding to it: a deltaY of 0.25 multiplies by 1.4 and -0.25 by
    // 0.6. A strong downward flick can make the factor negative, which the limit turns into 0.1.
    MasterEqBands::setBand (eq(), band, b.type, b.freq, b.gain, juce::jlimit (0.1f, 18.0f, (wheel.deltaY * 1.6f + 1.0f) * b.q), b.enabled);
    repaint();
}

bool OscilloscopeComponent::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key unused, so JUCE can offer it to other components; true is
    // returned only after a band was removed.
    if (viewMode != eqView || ! bandIsLive (selectedBand))
        return false;
    if (key.getKeyCode() != juce::KeyPress::deleteKey && key.getKeyCode() != juce::KeyPress::backspaceKey)
        return false;
    MasterEqBands::removeBand (eq(), selectedBand);
    selectedBand = -1;
    repaint();
    return true;
}
} // namespace TyvUI
