/*
 * Draws the faceplate parts that a formula or a live reading shapes. paintSpecial unpacks the
 * slot's bounds into a Place and hands it to the one drawing that the enum value selects;
 * positions there are pixel offsets from the slot's left, top or horizontal centre. Drawings that
 * follow a reading pass the meter or knobs, and the on state where it counts, to FaceplateMeters
 * and turn the angle, bit set, fill or text they get back into shapes. No function here keeps
 * state, but g carries its colour, gradient and font from one call to the next, so the order of
 * calls matters.
 */
#include "ui/fxrack/FaceplateDisplays.h"

#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"
#include "ui/fxrack/FaceplateMeters.h"

#include <cmath>

namespace TyvUI::Faceplates
{
// Maps the table's own style enum to JUCE's font flags, which keeps JUCE types out of the data
// rows. A style that is neither bold nor italic comes out plain.
juce::Font faceFont (float height, FontStyle style)
{
    const int flags = style == FontStyle::bold ? juce::Font::bold : (style == FontStyle::italic ? juce::Font::italic : juce::Font::plain);
    return defaultFont (height, flags);
}

// alpha replaces the colour's own alpha and does not multiply it. At 1 or above argb comes back
// untouched, so 0x80ffffff stays half transparent at 1.0 but turns 0.9 opaque at 0.9.
juce::Colour colourFor (std::uint32_t argb, float alpha)
{
    const juce::Colour c (argb);
    return alpha >= 1.0f ? c : c.withAlpha (alpha);
}

// Takes the centre, while fillEllipse wants the top-left corner, hence the shift by half the
// diameter. g is left with this dot's colour, so a caller that goes on drawing must set its own
// colour again.
void fillDot (juce::Graphics& g, float cx, float cy, float diameter, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (cx - diameter / 2.0f, cy - diameter / 2.0f, diameter, diameter);
}

namespace
{
using Rect = juce::Rectangle<float>;

// The slot rectangle as short names for the offset arithmetic below. cx is x + w / 2, the same
// origin that mid() gives in the step table: 80 for x = 10 and w = 140.
struct Place
{
    float x, y, w, h, cx;
    explicit Place (Rect r) : x (r.getX()), y (r.getY()), w (r.getWidth()), h (r.getHeight()), cx (r.getCentreX()) {}
};

// On the pointer at angle a (clockwise from twelve o'clock) around (cx, cy).
juce::Point<float> onPointer (float cx, float cy, float radius, float a)
{
    // Screen y grows downward, so the cosine is subtracted: angle 0 gives (cx, cy - radius), a
    // quarter turn gives (cx + radius, cy), and negative angles lean left.
    return { cx + radius * std::sin (a), cy - radius * std::cos (a) };
}

// The pivot dot is painted after the line so that it covers the needle's root.
void needle (juce::Graphics& g, float cx, float pivotY, float length, float angle, float thickness, juce::Colour colour,
             juce::Colour pivot)
{
    g.setColour (colour);
    g.drawLine ({ { cx, pivotY }, onPointer (cx, pivotY, length, angle) }, thickness);
    fillDot (g, cx, pivotY, 6.0f, pivot);
}

// The whole scale is one centred string: the spaces inside it decide where the numbers stand above
// the needle, so changing them or the font height moves the printed scale.
void scaleText (juce::Graphics& g, const char* text, juce::Colour colour, Rect area)
{
    g.setColour (colour);
    g.setFont (faceFont (7.0f, FontStyle::bold));
    g.drawText (text, area, juce::Justification::centredTop, true);
}

void tapeVu (juce::Graphics& g, const Place& p, const FaceplateInputs& in)
{
    const juce::Colour ink (0xff18120au);
    g.setColour (ink);
    g.fillRoundedRectangle ({ p.cx - 48.0f, p.y + 45.0f, 96.0f, 42.0f }, 3.0f);
    // Radial gradient: the second point only sets the radius, 21 px from the centre at y + 66 to y
    // + 87. The amber plate sits 1.5 px inside the dark one, which leaves that much of it showing
    // as a frame.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffbf40u), p.cx, p.y + 66.0f, juce::Colour (0xffd48b10u), p.cx,
                                             p.y + 87.0f, true));
    g.fillRoundedRectangle ({ p.cx - 46.5f, p.y + 46.5f, 93.0f, 39.0f }, 2.5f);
    scaleText (g, "-20   -10   -3   0  +3", ink, { p.cx - 45.0f, p.y + 48.0f, 90.0f, 36.0f });
    // Upright, the 28 px needle would end at y + 57, just below the 7 px scale text that starts at
    // y + 48.
    needle (g, p.cx, p.y + 85.0f, 28.0f, FaceplateMeters::tapeNeedleAngle (in.meter, in.slotOn), 1.8f, ink, ink);
}

void opticalNeedle (juce::Graphics& g, const Place& p, const FaceplateInputs& in)
{
    const juce::Colour frame (0xff121418u);
    g.setColour (frame);
    g.fillRoundedRectangle ({ p.cx - 44.0f, p.y + 46.0f, 88.0f, 40.0f }, 3.0f);
    g.setColour (juce::Colour (0xfff3f0e6u));
    g.fillRoundedRectangle ({ p.cx - 42.5f, p.y + 47.5f, 85.0f, 37.0f }, 2.0f);
    scaleText (g, "-20   -10  -5   -2   0", juce::Colour (0xff1a1c22u), { p.cx - 42.0f, p.y + 48.0f, 84.0f, 36.0f });
    // The needle moves left as reduction grows, matching a scale printed from -20 to 0: no
    // reduction rests it at 0.58 rad on the right, 20 dB takes it to -0.72 rad.
    needle (g, p.cx, p.y + 84.0f, 26.0f, FaceplateMeters::opticalNeedleAngle (in.meter, in.slotOn), 1.7f,
            juce::Colour (0xffb71c1cu), frame);
}

// The edge is stroked after the fill because its 1 px line is centred on the rectangle's border,
// and half of it would otherwise be covered. The heading takes a 10 px band starting 3 px below
// the top, so callers place their content under that.
void panel (juce::Graphics& g, Rect r, juce::Colour fill, juce::Colour edge, const char* heading, juce::Colour headingColour)
{
    g.setColour (fill);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (edge);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    g.setColour (headingColour);
    g.setFont (faceFont (6.8f, FontStyle::bold));
    g.drawText (heading, Rect (r.getX(), r.getY() + 3.0f, r.getWidth(), 10.0f), juce::Justification::centred, true);
}

void gainLadder (juce::Graphics& g, const Place& p, const FaceplateInputs& in)
{
    // Index i ties together a colour, a label and bit i of the lit set. The labels repeat
    // ladderLabelsDb as text, so a threshold changed there has to be changed here too.
    static constexpr std::uint32_t colours[7] { 0xff10b981, 0xff06b6d4, 0xff3b82f6, 0xffeab308, 0xfff97316, 0xffef4444, 0xffdc2626 };
    static constexpr const char* labels[7] { "0", "2", "4", "8", "12", "16", "20" };

    const Rect r (p.cx - 55.0f, p.y + 48.0f, 110.0f, 38.0f);
    panel (g, r, juce::Colour (0xff0b0d10u), juce::Colour (0xff262b35u), "GAIN REDUCTION (dB)", juce::Colour (0xff94a3b8u));

    const auto lit = FaceplateMeters::ladderLitSet (in.meter, in.slotOn);
    for (int i = 0; i < 7; ++i)
    {
        const juce::Colour colour (colours[i]);
        // LEDs are 11 px wide at a 14 px pitch, so the seventh ends 102 px into the 110 px panel.
        const Rect led (r.getX() + 7.0f + 14.0f * (float) i, r.getY() + 15.0f, 11.0f, 8.0f);
        const bool on = (lit >> i) & 1u;
        if (on)
        {
            // The halo reaches 1.5 px past the LED on each side and goes first, so that the solid
            // LED lies on top of it.
            g.setColour (colour.withAlpha (0.35f));
            g.fillRoundedRectangle ({ led.getX() - 1.5f, led.getY() - 1.5f, 14.0f, 11.0f }, 2.0f);
            g.setColour (colour);
            g.fillRoundedRectangle (led, 1.5f);
        }
        else
        {
            g.setColour (juce::Colour (0xff181b22u));
            g.fillRoundedRectangle (led, 1.5f);
            g.setColour (colour.withAlpha (0.2f));
            g.drawRoundedRectangle (led, 1.5f, 0.7f);
        }
        g.setColour (on ? colour : juce::Colour (0xff64748bu));
        g.setFont (faceFont (6.5f, FontStyle::plain));
        // The label box is wider than the LED but shares its centre: 3 px to the left plus half of
        // 17 is 5.5 px, half of the LED's 11.
        g.drawText (labels[i], Rect (led.getX() - 3.0f, r.getY() + 25.0f, 17.0f, 9.0f), juce::Justification::centred, true);
    }
}

void levelerBar (juce::Graphics& g, const Place& p, const FaceplateInputs& in)
{
    const Rect r (p.cx - 54.0f, p.y + 48.0f, 108.0f, 38.0f);
    panel (g, r, juce::Colour (0xff0c0906u), juce::Colour (0xff78350fu).withAlpha (0.6f), "VELVET LEVELER",
           juce::Colour (0xffd97706u));
    const float left = r.getX(), top = r.getY();

    g.setColour (juce::Colour (0xff1c150eu));
    g.fillRoundedRectangle ({ left + 10.0f, top + 17.0f, 88.0f, 7.0f }, 2.0f);
    // Below 1 % the bar would be under 0.88 px wide, with the two gradient points almost on each
    // other, so bar and tip dot are left out and the empty track remains.
    if (FaceplateMeters::levelerBarShown (in.meter, in.slotOn))
    {
        const float level = FaceplateMeters::levelerFill (in.meter, in.slotOn);
        // The track is 88 px long, so 3 dB gives a level of 0.2 and a bar of 17.6 px. The tip dot
        // then sits on the bar's right end, at half of its 7 px height.
        const Rect bar (left + 10.0f, top + 17.0f, 88.0f * level, 7.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff59e0bu), bar.getX(), bar.getY(), juce::Colour (0xffd97706u),
                                                 bar.getRight(), bar.getY(), false));
        g.fillRoundedRectangle (bar, 2.0f);
        fillDot (g, bar.getRight(), top + 20.5f, 5.0f, juce::Colour (0xfffef08au));
    }

    g.setColour (juce::Colour (0xff92400eu));
    g.setFont (faceFont (6.5f, FontStyle::plain));
    g.drawText ("0dB", Rect (left + 8.0f, top + 26.0f, 20.0f, 9.0f), juce::Justification::centredLeft, true);
    g.drawText ("-6", Rect (left + 44.0f, top + 26.0f, 20.0f, 9.0f), juce::Justification::centred, true);
    g.drawText ("-15dB", Rect (left + 76.0f, top + 26.0f, 26.0f, 9.0f), juce::Justification::centredRight, true);

    // A small lamp in the heading row that shows the on state even when there is no reduction to
    // draw.
    g.setColour (juce::Colour (in.slotOn ? 0xfffbbf24u : 0xff78350fu));
    g.fillEllipse (left + 99.0f, top + 4.5f, 4.5f, 4.5f);
}

void warpsReadout (juce::Graphics& g, const Place& p, const FaceplateInputs& in)
{
    const juce::Colour cyan (0xff00e5ffu);
    const Rect r (p.cx - 56.0f, p.y + 58.0f, 112.0f, 22.0f);
    g.setColour (juce::Colour (0xff0b1418u));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (cyan.withAlpha (in.slotOn ? 0.75f : 0.3f));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    const int algorithm = FaceplateMeters::warpsAlgorithm (in.knobs[1]);
    for (int i = 0; i < 4; ++i)
    {
        // The selected algorithm's dot keeps full colour when the slot is off; the frame and the
        // name are what dim.
        g.setColour (i == algorithm ? cyan : cyan.withAlpha (0.18f));
        g.fillEllipse (r.getX() + 8.0f + 6.0f * (float) i, r.getY() + 9.0f, 4.0f, 4.0f);
    }
    g.setColour (in.slotOn ? cyan : cyan.withAlpha (0.45f));
    g.setFont (faceFont (9.5f, FontStyle::bold));
    g.drawText (FaceplateMeters::warpsAlgorithmName (algorithm), Rect (r.getX() + 32.0f, r.getY(), 74.0f, 22.0f),
                juce::Justification::centred, true);
}

void chordReadout (juce::Graphics& g, const Place& p, const FaceplateInputs& in)
{
    // Array indices 0, 1 and 3 are the first, second and fourth knobs, in the order chord,
    // inversion, engine.
    const auto chord = FaceplateMeters::chordReadout (in.knobs[0], in.knobs[1], in.knobs[3]);
    // The 24 px height is the one chordGraphY assumes when it holds notes inside the window. The
    // width stops at 0, so a slot under 32 px wide gives no negative rectangle.
    const Rect r (p.x + 16.0f, p.y + 49.0f, juce::jmax (0.0f, p.w - 32.0f), 24.0f);
    g.setColour (juce::Colour (0xff06070au));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colour (0xffffca28u).withAlpha (0.6f));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    g.setColour (juce::Colour (0xffffe082u));
    g.setFont (faceFont (9.5f, FontStyle::bold));
    // The String wrapper is needed because both parts are char pointers, which cannot be added to
    // each other.
    g.drawText (juce::String (chord.name) + chord.inversion, Rect (r.getX() + 6.0f, r.getY() + 2.0f, 110.0f, 11.0f),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (chord.engineColour));
    g.setFont (faceFont (7.0f, FontStyle::bold));
    g.drawText (chord.engine, Rect (r.getX() + 6.0f, r.getY() + 12.0f, 110.0f, 10.0f), juce::Justification::centredLeft, true);

    juce::Path graph;
    juce::Point<float> points[4];
    for (int i = 0; i < 4; ++i)
    {
        // The graph hangs from the right edge, with its last point 19.5 px inside it. Points
        // follow the order of the chord's voices, not pitch: a first-inversion major triad plots
        // 12, 4, 7, 12.
        points[i] = { r.getRight() - 66.0f + 15.5f * (float) i, FaceplateMeters::chordGraphY (r.getY(), chord.offsets[(size_t) i]) };
        if (i == 0)
            graph.startNewSubPath (points[i]);
        else
            graph.lineTo (points[i]);
    }
    g.setColour (juce::Colour (0xffffb300u).withAlpha (0.55f));
    g.strokePath (graph, juce::PathStrokeType (1.2f));
    // A second loop, so that the dots cover the finished line and each white core covers its dot.
    for (const auto& pt : points)
    {
        fillDot (g, pt.x, pt.y, 5.0f, juce::Colour (0xffffca28u));
        fillDot (g, pt.x, pt.y, 2.0f, juce::Colours::white);
    }
}

void spectrumBars (juce::Graphics& g, const Place& p)
{
    // The sixteen bars share the width left after 22 px on either side.
    const float pitch = (p.w - 44.0f) / 16.0f;
    g.setColour (juce::Colour (0xff00e5ffu).withAlpha (0.85f));
    for (int i = 0; i < 16; ++i)
    {
        const float fi = (float) i;
        // A fixed shape that follows no audio: a floor of 3 px plus two bell curves centred on
        // bars 4.5 and 11. Bar 4 comes to about 15.4 px and bar 11 to about 14 px; the limits keep
        // a changed formula between 2 and 18.
        const float bar = juce::jlimit (2.0f, 18.0f,
                                        13.0f * std::exp (-(fi - 4.5f) * (fi - 4.5f) / 5.0f) + 3.0f
                                            + 11.0f * std::exp (-(fi - 11.0f) * (fi - 11.0f) / 7.0f));
        // Bars grow upward from y + 69. The 1.2 px gap comes out of the pitch, and the width stops
        // at 0 in very narrow slots.
        g.fillRect (Rect (p.x + 22.0f + fi * pitch, p.y + 69.0f - bar, juce::jmax (0.0f, pitch - 1.2f), bar));
    }
}

// Radial marks between 28 and 33 px around a point 127 px below the slot's top. Angles are in
// radians from twelve o'clock, so a scale is symmetric when firstAngle is minus half of step *
// (count - 1).
void ticks (juce::Graphics& g, const Place& p, float firstAngle, float step, int count, float alpha, float thickness)
{
    g.setColour (juce::Colours::white.withAlpha (alpha));
    for (int i = 0; i < count; ++i)
    {
        const float a = firstAngle + step * (float) i;
        g.drawLine ({ onPointer (p.cx, p.y + 127.0f, 28.0f, a), onPointer (p.cx, p.y + 127.0f, 33.0f, a) }, thickness);
    }
}

void spaceEchoFace (juce::Graphics& g, const Place& p)
{
    // The seam is at 38 % of the height, for example y + 76 in a slot 200 px high. The two fills
    // must add up to the whole slot, so 0.38 and 0.62 change together.
    const float split = p.y + 0.38f * p.h;
    g.setColour (juce::Colour (0xff16171bu));
    g.fillRect (Rect (p.x, p.y, p.w, 0.38f * p.h));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff145038u), p.x, split, juce::Colour (0xff0a3020u), p.x, p.y + p.h, false));
    g.fillRect (Rect (p.x, split, p.w, 0.62f * p.h));
    g.setColour (juce::Colour (0xffb8c0ccu));
    // Painted last and centred on the seam, so that it covers the join of the two fills.
    g.fillRect (Rect (p.x, split - 1.5f, p.w, 3.0f));
}

void cloudsDots (juce::Graphics& g, const Place& p)
{
    for (int i = 0; i < 4; ++i)
    {
        // Gives -1.2, -0.4, 0.4 and 1.2 rad, an even spread over the top of an ellipse 20 px wide
        // and 12 px high in its radii.
        const float a = 0.8f * (float) i - 1.2f;
        fillDot (g, p.cx + 20.0f * std::sin (a), p.y + 66.0f - 12.0f * std::cos (a), 5.0f,
                 juce::Colour (i % 2 == 0 ? 0xff00e676u : 0xffff9800u));
    }
}

void foldWave (juce::Graphics& g, const Place& p)
{
    juce::Path wave;
    for (int e = 0; e <= 80; e += 2)
    {
        // Two and a half periods across 80 px make 32 px a period, or sixteen points at 2 px each.
        // The first crest falls at e = 8, at y + 51, and the curve ends back on its centre line.
        const juce::Point<float> q { p.cx - 40.0f + (float) e,
                                     p.y + 63.0f - 12.0f * std::sin (juce::MathConstants<float>::twoPi * 2.5f * (float) e / 80.0f) };
        if (e == 0)
            wave.startNewSubPath (q);
        else
            wave.lineTo (q);
    }
    g.setColour (juce::Colour (0xfff43f5eu));
    g.strokePath (wave, juce::PathStrokeType (1.4f));
}

void galaxySpiral (juce::Graphics& g, const Place& p)
{
    const auto colour = juce::Colour (0xffc7d2feu).withAlpha (0.85f);
    for (int i = 0; i < 9; ++i)
    {
        // Radius and angle grow together. The ninth dot is 16.4 px out at 6 rad, just short of a
        // full turn, and the factor 0.45 below flattens the spiral into a tilted disc.
        const float r = 2.0f + 1.8f * (float) i, a = 0.75f * (float) i;
        fillDot (g, p.cx + r * std::cos (a), p.y + 59.5f + 0.45f * r * std::sin (a), 2.0f, colour);
    }
}

void combTrace (juce::Graphics& g, const Place& p)
{
    const float base = p.y + 68.0f;
    juce::Path comb;
    comb.startNewSubPath (p.x + 22.0f, base);
    for (int i = 0; i < 6; ++i)
    {
        // Teeth stand at a fixed 11 px pitch from the left, whatever the slot's width: the last
        // peak is at x + 81. The closing line runs forward only if the slot is wider than 105.5
        // px.
        const float t = p.x + 26.0f + 11.0f * (float) i;
        comb.lineTo (t - 2.5f, base);
        comb.lineTo (t, p.y + 52.0f);
        comb.lineTo (t + 2.5f, base);
    }
    comb.lineTo (p.x + p.w - 22.0f, base);
    g.setColour (juce::Colour (0xffff5252u));
    g.strokePath (comb, juce::PathStrokeType (1.2f));
}

void crystalStar (juce::Graphics& g, const Place& p, bool on)
{
    const float cy = p.y + 66.0f;
    for (int i = 0; i < 6; ++i)
    {
        const float a = juce::degreesToRadians (60.0f * (float) i);
        const juce::Point<float> tip { p.cx + 16.0f * std::cos (a), cy + 16.0f * std::sin (a) };
        // Set again on each pass, because fillDot leaves the tip's colour in g.
        g.setColour (juce::Colour (0xff80d8ffu).withAlpha (on ? 0.75f : 0.35f));
        g.drawLine ({ { p.cx, cy }, tip }, 1.2f);
        fillDot (g, tip.x, tip.y, 4.0f, juce::Colour (0xffe040fbu).withAlpha (on ? 0.85f : 0.4f));
    }
    fillDot (g, p.cx, cy, 6.0f, juce::Colours::white);
}

void stutterBars (juce::Graphics& g, const Place& p, bool on)
{
    // The bars share w - 64 px and the seven 2 px gaps come on top. For w = 144 a bar is 10 px,
    // the pitch is 12, and the last bar ends at x + 126.
    const float q = (p.w - 64.0f) / 8.0f;
    // Written as a negated test so that NaN returns here too, along with slots of 64 px or less.
    if (! (q > 0.0f))
        return;
    for (int i = 0; i < 8; ++i)
    {
        const float height = i % 2 == 0 ? 22.0f : 14.0f;
        g.setColour (i <= 4 ? juce::Colour (0xff00e676u).withAlpha (on ? 0.9f : 0.4f)
                            : juce::Colour (0xff76ff03u).withAlpha (on ? 0.6f : 0.2f));
        g.fillRoundedRectangle (Rect (p.x + 32.0f + (float) i * (q + 2.0f), p.y + 66.0f - height / 2.0f, q, height), 1.5f);
    }
}
} // namespace

// Only the enum value and the inputs arrive here, not the step's colours or off values, so a
// drawing that looks different in a switched-off slot has to read slotOn itself. There is no
// default case: a new Special paints nothing until it gets one.
void paintSpecial (juce::Graphics& g, Special which, const FaceplateInputs& in)
{
    const Place p (in.bounds);
    switch (which)
    {
        case Special::tapeVu: tapeVu (g, p, in); break;
        case Special::opticalNeedle: opticalNeedle (g, p, in); break;
        case Special::gainLadder: gainLadder (g, p, in); break;
        case Special::levelerBar: levelerBar (g, p, in); break;
        case Special::warpsReadout: warpsReadout (g, p, in); break;
        case Special::chordReadout: chordReadout (g, p, in); break;
        case Special::spectrumBars: spectrumBars (g, p); break;
        // Eleven marks in steps of 0.48 from -2.4 end at +2.4, with the sixth mark straight up.
        case Special::filterTicks: ticks (g, p, -2.4f, 0.48f, 11, 0.7f, 1.0f); break;
        case Special::shifterTicks: ticks (g, p, -2.25f, 0.45f, 11, 0.65f, 1.2f); break;
        case Special::spaceEchoFace: spaceEchoFace (g, p); break;
        case Special::cloudsDots: cloudsDots (g, p); break;
        case Special::foldWave: foldWave (g, p); break;
        case Special::galaxySpiral: galaxySpiral (g, p); break;
        case Special::combTrace: combTrace (g, p); break;
        case Special::crystalStar: crystalStar (g, p, in.slotOn); break;
        case Special::stutterBars: stutterBars (g, p, in.slotOn); break;
        case Special::tapeReels:
            drawTapeReel (g, p.cx - 28.0f, p.y + 62.0f, 16.0f);
            drawTapeReel (g, p.cx + 28.0f, p.y + 62.0f, 16.0f);
            break;
    }
}
} // namespace TyvUI::Faceplates
