/*
 * Holds the faceplates as constant data: faceRows gives row n of texts and colours to module type
 * n, steps lists the shapes painted for each type, and pathPoints holds the outlines that path
 * steps refer to by id. Small constexpr builders fill in a Step, almost all of them going through
 * shape(), and modifiers wrapped around a builder change the layer or the look of a switched-off
 * slot. The type number links the three tables, so inserting a row in the middle means renumbering
 * the steps and path ids after it. Including the header also gives these const arrays external
 * linkage.
 */
#include "ui/fxrack/FaceplateRows.h"

#include <JuceHeader.h>

namespace TyvUI::Faceplates
{
namespace
{
// Opaque colours in the tables' 0xAARRGGBB form. The alpha byte has to be written out, since a
// value of 0 means that there is no colour in several fields.
constexpr std::uint32_t white = 0xffffffffu, black = 0xff000000u;
// The one-letter style names are visible throughout the tables and builders below. shape() calls
// its second coordinate b2, so b keeps meaning bold inside it.
constexpr auto p = FontStyle::plain;
constexpr auto b = FontStyle::bold;
constexpr auto i = FontStyle::italic;

// The default Border, whose kind is none; its other fields carry no meaning.
constexpr Border none {};
// A border on the slot's own outline: inset 0 and corner 4 are fixed, so a row gives just the
// thickness and colour. The last row also passes an alpha, 0.7, for a softer edge.
constexpr Border slotEdge (float thickness, std::uint32_t colour, float alpha = 1.0f)
{
    // The values follow the order of Border's fields: kind, inset, corner, thickness, colour,
    // alpha. Three neighbouring fields are floats, so swapping them in the struct would still
    // compile and silently change the borders.
    return { BorderKind::slot, 0.0f, 4.0f, thickness, colour, alpha };
}
// A border drawn inside the slot with its own corner, always at full alpha. Row 2 asks for inset
// 3, corner 2 and thickness 1.2. Inset, corner and thickness are all floats, so their order in a
// row needs care.
constexpr Border insetEdge (float inset, float corner, float thickness, std::uint32_t colour)
{
    return { BorderKind::inset, inset, corner, thickness, colour, 1.0f };
}
} // namespace

// title, its height and box width; subtitle, its style and box width;
// background top and bottom; title and subtitle colours; caption text and
// shadow; border.
const FaceRow faceRows[45] {
    { "CHOW TAPE", 11.5f, 110, "ANALOG HYSTERESIS", i, 110, 0xffede6d6, 0xffddd4c0, 0xff2d2416, 0xff2d2416, 0xff2d2416, white, slotEdge (1.4f, 0xff2d2416) },
    { "OPTICAL COMP", 11.0f, 110, "VCA DYNAMICS", p, 100, 0xff2c3038, 0xff1a1c22, 0xfff0f2f6, 0xff9ea6b8, 0xffe8ecf4, black, slotEdge (1.2f, 0xff4a5060) },
    { "VCF 904A", 11.0f, 110, "LOW PASS FILTER", b, 110, 0xff1a1a1d, 0xff0e0e10, white, white, white, black, insetEdge (3.0f, 2.0f, 1.2f, 0xfff5f5f5) },
    { "PHASER", 11.5f, 90, "8-STAGE ANALOG", b, 100, 0xffedf0f5, 0xffd5d9e2, 0xff15181e, 0xffd32f2f, 0xff15181e, white, none },
    { "BBD FLANGER", 11.0f, 100, "THROUGH-ZERO", p, 90, 0xff293848, 0xff192430, 0xffff9800, white, 0xffffb74d, black, insetEdge (2.5f, 2.5f, 1.2f, 0xffff9800) },
    { "DIMENSION D", 11.5f, 110, "STUDIO CHORUS", b, 100, 0xff1c1e22, 0xff0d0e11, 0xff00e676, white, 0xffa7f3d0, black, none },
    { "SPACE ECHO", 11.5f, 110, "RE-201 TAPE DELAY", p, 110, 0, 0, white, 0xff81c784, white, black, none },
    { "CLOUDS", 12.5f, 100, "GRANULAR TEXTURE", p, 110, 0xffe6e9ee, 0xffd5d9df, 0xff2d313a, 0xff2d313a, 0xff2d313a, white, none },
    { "PLATEAU", 12.5f, 100, "VALLEY AUDIO REVERB", i, 120, 0xff080d1a, 0xff03050a, 0xfffedb89, 0xfffedb89, 0xfffedb89, black, insetEdge (3.0f, 3.0f, 1.3f, 0xfffedb89) },
    { "CONSOLE EQ", 11.0f, 100, "3-BAND PARAMETRIC", p, 110, 0xff34495e, 0xff243342, white, 0xff80deea, white, black, slotEdge (1.2f, 0xff546e7a) },
    { "MI RINGS", 12.0f, 110, "MODAL RESONATOR", i, 110, 0xffedf1f7, 0xffdbe0e8, 0xff2b3240, 0xff2b3240, 0xff2b3240, white, none },
    { "SPRING REVERB", 11.0f, 120, "BEFACO PHYSICAL TANK", b, 120, 0xff18181b, 0xff0b0b0d, white, 0xffe53935, white, 0xffe53935, none },
    { "MI WARPS", 11.5f, 110, "META-MODULATOR", p, 110, 0xff2d3748, 0xff1a202c, 0xff00e5ff, white, 0xffb2ebf2, black, none },
    { "CRUSH DELAY", 11.0f, 110, "CIRCUIT-BENT LO-FI", p, 110, 0xff212328, 0xff111215, 0xffffd600, white, 0xfffff59d, black, insetEdge (2.5f, 2.5f, 1.2f, 0xffffd600) },
    { "BODE SHIFTER", 11.5f, 110, "FREQUENCY SHIFTER", p, 110, 0xff1e2126, 0xff101114, white, 0xff90caf9, white, black, slotEdge (1.2f, 0xff3f4756) },
    { "DECIMATOR", 11.5f, 110, "12-BIT VINTAGE LO-FI", b, 110, 0xffded8cb, 0xffcac2b3, 0xff1a365d, 0xff334155, 0xff1e293b, white, none },
    { "TYVESSA RACK", 9.5f, 0, nullptr, b, 0, 0xff1a1d24, 0xff101217, 0xff4a5364, 0, 0, 0, slotEdge (1.0f, 0xff292f3a) },
    { "MI RIPPLES", 11.5f, 110, "LIQUID OTA FILTER", b, 110, 0xffedf2f7, 0xffdbe4ee, 0xff1a202c, 0xff0091ea, 0xff1e293b, white, none },
    { "BEFACO BF-22", 11.5f, 110, "MS-20 DUAL SALLEN-KEY", b, 120, 0xff1a1a1d, 0xff0e0e10, white, 0xffff5252, white, black, none },
    { "VULT FLAME", 11.5f, 110, "12AX7 DUAL TRIODE", b, 110, 0xff22252b, 0xff121418, 0xffffab40, 0xffff6d00, 0xffffd180, black, none },
    { "CHOW CENTAUR", 11.5f, 115, "PROFESSIONAL OVERDRIVE", b, 120, 0xffdeb853, 0xffb8922e, 0xff4a1010, 0xff6b1d1d, 0xff3b0a0a, white, none },
    { "DEBRIATUS", 11.5f, 110, "WAVEFOLDER DISTORTION", b, 120, 0xff1c1e24, 0xff0d0e12, white, 0xfffb7185, white, black, none },
    { "LUBADH", 11.5f, 110, "DUAL TAPE LOOPER", p, 110, 0xff141518, 0xff09090b, 0xffd4af37, 0xffe6c86e, 0xffd4af37, black, none },
    { "MI BEADS", 11.5f, 110, "GRANULAR TEXTURE", b, 110, 0xfff8fafc, 0xffe2e8f0, 0xff0f172a, 0xff0891b2, 0xff1e293b, white, none },
    { "MINDMELD SPAT", 11.5f, 115, "3D BINAURAL RADAR", b, 110, 0xff18202c, 0xff0c1017, white, 0xff38bdf8, white, black, none },
    { "BOGAUDIO M/S", 11.5f, 110, "STEREO MATRIX EXPANDER", b, 125, 0xff2d3440, 0xff181c24, white, 0xff60a5fa, white, black, none },
    { "INSTRUO ochd", 11.5f, 110, "8-LFO ORGANIC ENSEMBLE", p, 120, 0xff121215, 0xff08080a, white, 0xffa1a1aa, white, black, none },
    { "MI MARBLES", 11.5f, 110, "RANDOM SAMPLER", b, 110, 0xffedf3f2, 0xffd5e2e0, 0xff0f766e, 0xff115e59, 0xff134e4a, white, none },
    { "AH GALAXY", 11.5f, 120, "COSMIC HARMONICS", b, 120, 0xff121829, 0xff070b16, white, 0xffa5b4fc, 0xffc7d2fe, black, none },
    { "INSTRUO ATHRU", 11.5f, 120, "ANALOG WAVEFOLDER", b, 120, 0xff121316, 0xff090a0c, 0xfff5d77f, 0xffd4af37, 0xffeed891, black, slotEdge (1.2f, 0xffd4af37) },
    { "VULT RESCOMB", 11.5f, 120, "RESONANT COMB FILTER", b, 130, 0xff22252c, 0xff121418, white, 0xffef5350, 0xffe0e4eb, black, slotEdge (1.3f, 0xffb71c1c) },
    { "ROTARY SPEAKER", 11.5f, 120, "LESLIE 122 TUBE CAB", b, 120, 0xff2d1e12, 0xff160e07, 0xfffff8e1, 0xffffd54f, 0xffffe082, black, slotEdge (1.4f, 0xffb8860b) },
    { "CHOW CASSETTE", 11.5f, 120, "LO-FI TAPE WEAR & WOW", b, 130, 0xff2c2b29, 0xff181715, 0xffffccbc, 0xffff8a65, 0xffffab91, black, slotEdge (1.3f, 0xffff7043) },
    { "VULT SPANK", 11.5f, 120, "TRANSIENT SHAPER & PUNCH", b, 130, 0xff18191d, 0xff090a0d, 0xfff4ff81, 0xffaeea00, 0xffd4e157, black, slotEdge (1.3f, 0xffc6ff00) },
    { "VOCODER BANK", 11.5f, 120, "16-BAND SPECTRAL RESONATOR", b, 135, 0xff0c1322, 0xff050912, 0xffe0f7fa, 0xff00e5ff, 0xff80d8ff, black, slotEdge (1.3f, 0xff00e5ff) },
    { "CHORD ENGINE", 11.5f, 120, "HARMONIZER & MODAL RESONATOR", b, 145, 0xff181a22, 0xff0e1014, 0xfffff8e1, 0xffffca28, 0xffffe082, black, slotEdge (1.3f, 0xffffca28) },
    { "CRYSTAL GRAINS", 11.5f, 130, "SHIMMER & HARMONIZER", b, 130, 0xff181728, 0xff0d0c18, 0xffede7f6, 0xffb388ff, 0xffd1c4e9, black, slotEdge (1.2f, 0xff534eb2) },
    { "REVERSE WARP", 11.5f, 130, "REVERSE TIME-STRETCH", b, 130, 0xff1e242b, 0xff10151c, 0xffeceff1, 0xffffab00, 0xffffe082, black, slotEdge (1.2f, 0xff37474f) },
    { "GRAIN STUTTER", 11.5f, 130, "CHOPPER & GLITCH", b, 130, 0xff181a1d, 0xff0d0e11, 0xfff1f8e9, 0xff76ff03, 0xffccff90, black, slotEdge (1.2f, 0xff2e7d32) },
    { "SPECTRAL FREEZE", 11.5f, 140, "DRONE & INFINITE CLOUD", b, 140, 0xff13202e, 0xff09121a, 0xffe1f5fe, 0xff40c4ff, 0xffb3e5fc, black, slotEdge (1.2f, 0xff0288d1) },
    { "TAPE SCRUB", 11.5f, 120, "SPLICE REEL & DRIVE", b, 130, 0xff291f19, 0xff16100c, 0xffefebe9, 0xffffb74d, 0xffffe0b2, black, slotEdge (1.2f, 0xff6d4c41) },
    { "FORMANT GRAINS", 11.5f, 140, "VOWEL FILTER CLOUD", b, 130, 0xff291424, 0xff140812, 0xfffce4ec, 0xffff4081, 0xfff8bbd0, black, slotEdge (1.2f, 0xff8e24aa) },
    { "MI ELEMENTS", 12.0f, 120, "MODAL SYNTHESIZER", b, 125, 0xfff1f5f9, 0xffcbd5e1, 0xff0f172a, 0xff0369a1, 0xff1e293b, white, slotEdge (1.0f, 0xff64748b) },
    { "BOGAUDIO PRESSOR", 11.5f, 135, "VCA / RMS DYNAMICS", b, 120, 0xff22252c, 0xff131418, 0xfff8fafc, 0xff38bdf8, 0xfff1f5f9, black, slotEdge (1.2f, 0xff3f4756) },
    { "BUTTERCOMP", 11.5f, 120, "CASCADE BI-QUAD GLUE", b, 130, 0xff2d2319, 0xff17120c, 0xfffef3c7, 0xfffbbf24, 0xfffef3c7, black, slotEdge (1.2f, 0xffb45309, 0.7f) },
};

namespace
{
// Short names for the two layers. Apart from special(), which is told its layer, the builders
// start in deco, and a step joins the live displays by being wrapped in shown().
constexpr auto deco = Layer::decoration;
constexpr auto live = Layer::display;

// The base of the builders. It sets the fields that shapes have in common and leaves the rest at
// Step's defaults; the builder that called it then adds its own, such as corner, thickness or path
// id. What a, b, c and d mean depends on the kind: a box reads them as left, top, width and
// height, a line as two end points.
constexpr Step shape (int type, Layer layer, Shape kind, Coord a, Coord b2, Coord c, Coord d, std::uint32_t colour,
                      float alpha = 1.0f)
{
    // The defaults matter here: alphaOff starts at -1 and colourOff at 0, which both mean that the
    // step looks the same while the slot is off. A step without a modifier therefore does not
    // change with the slot's state.
    Step s {};
    // Type numbers run from 0 to 44 and fit the byte; the cast would wrap anything above 255
    // without a warning.
    s.type = (std::uint8_t) type;
    s.layer = layer;
    s.shape = kind;
    s.a = a;
    s.b = b2;
    s.c = c;
    s.d = d;
    s.colour = colour;
    s.alpha = alpha;
    return s;
}

// A filled rectangle. Corner comes before the colour, and 0 gives square corners, as in the
// strips. All four coordinates can carry a fraction of the slot, so a box can stretch with it:
// wide (-48) from x + 24 keeps 24 px free on both sides.
constexpr Step box (int t, Coord l, Coord top, Coord w, Coord h, float corner, std::uint32_t colour, float alpha = 1.0f)
{
    auto s = shape (t, deco, Shape::box, l, top, w, h, colour, alpha);
    s.corner = corner;
    return s;
}

// Takes the same rectangle as box(), with the line's thickness between corner and colour. To frame
// a box, give both calls the same rectangle and corner and list the outline second, so that the
// fill does not cover the inner half of the line.
constexpr Step outline (int t, Coord l, Coord top, Coord w, Coord h, float corner, float thickness, std::uint32_t colour,
                        float alpha = 1.0f)
{
    auto s = shape (t, deco, Shape::outline, l, top, w, h, colour, alpha);
    s.corner = corner;
    s.thickness = thickness;
    return s;
}

// A dark display window with its thin outline.
constexpr Step window (int t, Coord l, Coord top, Coord w, Coord h, float corner, std::uint32_t fill)
{
    // Returns the filled box alone, since a builder makes a single step. The edge is a step of its
    // own that follows in the list with the same rectangle, as for types 19, 21 and 28.
    return box (t, l, top, w, h, corner, fill);
}

// Centre and diameter, whereas ring() below takes a radius. Type 24 shows both: a dot of 38 and a
// ring of 19 have the same rim.
constexpr Step dot (int t, Coord cx, Coord cy, float diameter, std::uint32_t colour, float alpha = 1.0f)
{
    // The diameter travels in c as plain pixels, without a fraction, so dots stay round whatever
    // the slot's proportions. d is not used.
    return shape (t, deco, Shape::dot, cx, cy, at (diameter), {}, colour, alpha);
}

// A stroked circle given by its centre and radius. The radius goes into c.px and has no slot
// fraction, so rings keep their size when the slot grows.
constexpr Step ring (int t, Coord cx, Coord cy, float radius, float thickness, std::uint32_t colour, float alpha = 1.0f)
{
    auto s = shape (t, deco, Shape::ring, cx, cy, at (radius), {}, colour, alpha);
    s.thickness = thickness;
    return s;
}

// Takes the surrounding box, not a centre, so concentric ellipses need their corner worked out.
// Type 17 does this in place: with a half width of 14 and a half height of 0.45 * 14 = 6.3, the
// box starts at cx - 14 and y + 65.7 and measures 28 by 12.6, centred on y + 72.
constexpr Step ellipse (int t, Coord l, Coord top, Coord w, Coord h, float thickness, std::uint32_t colour, float alpha = 1.0f)
{
    auto s = shape (t, deco, Shape::ellipse, l, top, w, h, colour, alpha);
    s.thickness = thickness;
    return s;
}

// The third and fourth coordinates are the end point, not a width and height. For a line across
// the slot the end is therefore wide (-26), measured from the left edge to 26 px short of the
// right one.
constexpr Step line (int t, Coord x1, Coord y1, Coord x2, Coord y2, float thickness, std::uint32_t colour, float alpha = 1.0f)
{
    auto s = shape (t, deco, Shape::line, x1, y1, x2, y2, colour, alpha);
    s.thickness = thickness;
    return s;
}

// Draws the points in pathPoints that carry pathId, so the step itself has empty coordinates. The
// id is independent of the type argument: both must be given, and type 19 uses two ids, 190 and
// 191, for its two separate strokes. closed joins the last point to the first, as in the diamond
// of type 29.
constexpr Step stroke (int t, int pathId, float thickness, std::uint32_t colour, float alpha = 1.0f, bool closed = false)
{
    auto s = shape (t, deco, Shape::path, {}, {}, {}, {}, colour, alpha);
    s.pathId = pathId;
    s.thickness = thickness;
    s.closed = closed;
    return s;
}

// Builds on stroke() with thickness 0 and closed set, then marks the step as filled. Path 30 shows
// the use: its four points go along the top edge from y + 50 to y + 85 and back along the bottom
// from y + 98 to y + 63, a slanting band 13 px high.
constexpr Step fillPath (int t, int pathId, std::uint32_t colour, float alpha = 1.0f)
{
    auto s = stroke (t, pathId, 0.0f, colour, alpha, true);
    s.filled = true;
    return s;
}

// Text in a box, always bold, and centred unless a justification is passed. A label that belongs
// on a box repeats the box's rectangle, as the four chips of type 15 do, so the two must be moved
// together.
constexpr Step text (int t, Coord l, Coord top, Coord w, Coord h, const char* words, float height, std::uint32_t colour,
                     float alpha = 1.0f, int justification = juce::Justification::centred)
{
    auto s = shape (t, deco, Shape::text, l, top, w, h, colour, alpha);
    // Only the pointer is stored, so the characters must live as long as the table. String
    // literals do.
    s.text = words;
    s.fontHeight = height;
    s.style = FontStyle::bold;
    s.justification = justification;
    return s;
}

// A step that names a drawing from FaceplateDisplays. Coordinates stay empty and the colour 0,
// because the drawing computes its own; offColour() and offAlpha() have no bearing on it, since
// paintSpecial is not handed the step. The layer is an argument because some of these drawings are
// backgrounds and others are meters.
constexpr Step special (int t, Layer layer, Special which)
{
    auto s = shape (t, layer, Shape::special, {}, {}, {}, {}, 0);
    s.special = which;
    return s;
}

// Modifiers: painted with the live displays; another colour or alpha while
// the slot is off.
constexpr Step shown (Step s)
{
    // The modifiers take the step by value and return the changed copy, so they can be nested in
    // any order: shown (offColour (dot (...))) gives a lamp in the live layer that changes colour
    // with the slot.
    s.layer = live;
    return s;
}
// Gives the colour for a switched-off slot, as for the two lamps of type 4, which go from
// 0xffff9800 to the dark 0xff554422. Since 0 stands for no change, it cannot be used to make a
// step vanish; an off alpha of 0 can.
constexpr Step offColour (Step s, std::uint32_t colour)
{
    s.colourOff = colour;
    return s;
}
// Gives the alpha for a switched-off slot; any value from 0 up replaces the normal one, and a
// negative value keeps it. The layer is left as it was, so the steps of types 37 to 41 that use it
// dim with the slot but are still painted in the decoration layer, before the title.
constexpr Step offAlpha (Step s, float alpha)
{
    s.alphaOff = alpha;
    return s;
}

// Full-width strips, the standard window of the later modules and its outline.
constexpr Step strip (int t, float top, float height, std::uint32_t colour, float alpha = 1.0f)
{
    // wide (0) is the slot's full width, counted from x. Top and height are pixels, so strips stay
    // at the same distance from the top in slots of any height.
    return box (t, at (0), at (top), wide (0), at (height), 0.0f, colour, alpha);
}
// Window and edge are a pair: both spell out the same rectangle, x + 18, y + 49, w - 36 by 22, and
// corner 2.5, so a change to one needs the same change in the other. In a slot 144 px wide the
// window is 108 px wide. Types 29 to 34 use this pair, and their patterns are placed to fit
// between y + 49 and y + 71.
constexpr Step shortWindow (int t, std::uint32_t fill) { return window (t, at (18), at (49), wide (-36), at (22), 2.5f, fill); }
// Alpha 0.6 and thickness 1 are fixed here, so the faces that use this edge differ in colour
// alone.
constexpr Step shortEdge (int t, std::uint32_t colour) { return outline (t, at (18), at (49), wide (-36), at (22), 2.5f, 1.0f, colour, 0.6f); }
// The larger window, from y + 45 to y + 87 with 14 px free on either side, used by types 36 to 41.
// Like the short one it must keep the same rectangle as its edge. The texts of types 37 and 39
// repeat this rectangle too, which centres them in the window.
constexpr Step tallWindow (int t, std::uint32_t fill) { return window (t, at (14), at (45), wide (-28), at (42), 3.0f, fill); }
constexpr Step tallEdge (int t, std::uint32_t colour) { return outline (t, at (14), at (45), wide (-28), at (42), 3.0f, 1.0f, colour, 0.6f); }

constexpr int centredTop = juce::Justification::centredTop;
} // namespace

// Path ids: the module type times ten plus a running number.
const PathPoint pathPoints[] {
    { 30, at (0), at (50) }, { 30, wide (0), at (85) }, { 30, wide (0), at (98) }, { 30, at (0), at (63) },
    { 110, at (0), at (48) }, { 110, wide (0), at (78) }, { 110, wide (0), at (86) }, { 110, at (0), at (56) },
    { 130, at (15), at (50) }, { 130, at (50), at (50) }, { 130, at (75), at (72) }, { 130, wide (-20), at (72) },
    { 180, mid (-36), at (74) }, { 180, mid (-16), at (52), true }, { 180, mid (0), at (70) }, { 180, mid (16), at (52), true }, { 180, mid (36), at (74) },
    { 190, mid (-23), at (57) }, { 190, mid (-20), at (69) }, { 190, mid (-17), at (57) },
    { 191, mid (17), at (57) }, { 191, mid (20), at (69) }, { 191, mid (23), at (57) },
    { 200, mid (-24), at (74) }, { 200, mid (-10), at (66) }, { 200, mid (-4), at (54) }, { 200, mid (8), at (58) }, { 200, mid (22), at (52) },
    { 230, mid (-28), at (56) }, { 230, mid (-12), at (70) }, { 230, mid (6), at (54) }, { 230, mid (24), at (68) },
    { 270, mid (-32), at (74) }, { 270, mid (-12), at (74), true }, { 270, mid (0), at (54) }, { 270, mid (12), at (74), true }, { 270, mid (32), at (74) },
    { 290, mid (0), at (52) }, { 290, mid (14), at (60) }, { 290, mid (0), at (68) }, { 290, mid (-14), at (60) },
    { 330, at (24), at (67) }, { 330, at (36), at (67) }, { 330, at (41), at (52) }, { 330, at (50), at (60) }, { 330, wide (-24), at (67) },
    // The vowel curve spans A = w - 52 from x + 26.
    { 410, at (26), at (81) }, { 410, at (26 - 52 * 0.28f, 0.28f), at (55), true }, { 410, at (26 - 52 * 0.45f, 0.45f), at (73) },
    { 410, at (26 - 52 * 0.72f, 0.72f), at (59), true }, { 410, wide (-26), at (81) },
};
const int numPathPoints = (int) (sizeof (pathPoints) / sizeof (pathPoints[0]));

// Steps are grouped by type and listed from back to front: window, edge, then the pattern on it.
// The order carries meaning. Type 8 makes its crescent from a 10 px gold dot followed by a 9 px
// dot shifted up and right in the row's top background colour, so that colour has to follow any
// change to the row. A type may have no steps at all, as with 9. Coordinates with a fraction of 1
// and negative pixels count from the far edge, which ties the lower four bars of type 16 to the
// slot's bottom.
const Step steps[] {
    // special() already receives the layer, so shown() changes nothing here; around dot() and the
    // other shape builders it is what moves the step out of the decoration layer. The readout of
    // type 35 and the patterns of types 36 and 38 are listed with deco although they follow the
    // knobs or the on state, so they are painted before the title.
    shown (special (0, live, Special::tapeVu)),
    shown (special (1, live, Special::opticalNeedle)),
    shown (special (2, live, Special::filterTicks)),
    fillPath (3, 30, 0xffd32f2f, 0.85f),
    shown (offColour (dot (4, mid (-10), at (56), 8, 0xffff9800), 0xff554422)),
    shown (offColour (dot (4, mid (10), at (56), 8, 0xffff9800), 0xff554422)),
    strip (5, 45, 3, 0xff00e676),
    strip (5, 51, 1.5f, 0xff00e676),
    special (6, deco, Special::spaceEchoFace),
    shown (offColour (dot (6, mid (38), at (64), 7, 0xff00e676), 0xff1b5e20)),
    ellipse (7, mid (-36), at (60), at (72), at (72), 1.0f, 0xff525966, 0.6f),
    ellipse (7, mid (-54), at (50), at (108), at (108), 0.7f, 0xff525966, 0.6f),
    shown (special (7, live, Special::cloudsDots)),
    dot (8, at (20), at (58), 10, 0xfffedb89),
    dot (8, at (22.5f), at (56.5f), 9, 0xff080d1a),
    dot (8, wide (-25), at (55), 2.4f, 0xfffedb89),
    dot (8, mid (20), at (68), 2.4f, 0xfffedb89),
    dot (8, mid (-30), at (72), 2.4f, 0xfffedb89),
    ring (10, mid (0), at (66), 14, 0.8f, 0xff556070, 0.35f),
    ring (10, mid (0), at (66), 28, 0.8f, 0xff556070, 0.35f),
    ring (10, mid (0), at (66), 42, 0.8f, 0xff556070, 0.35f),
    shown (offColour (dot (10, at (18.5f), at (50.5f), 5, 0xff00e676), 0xff2e7d32)),
    shown (offColour (dot (10, at (28.5f), at (50.5f), 5, 0xffffb300), 0xfff57f17)),
    fillPath (11, 110, 0xffe53935),
    ellipse (11, mid (-44), at (61), at (16), at (10), 1.2f, 0xffe53935, 0.6f),
    ellipse (11, mid (-32), at (61), at (16), at (10), 1.2f, 0xffe53935, 0.6f),
    ellipse (11, mid (-20), at (61), at (16), at (10), 1.2f, 0xffe53935, 0.6f),
    ellipse (11, mid (-8), at (61), at (16), at (10), 1.2f, 0xffe53935, 0.6f),
    ellipse (11, mid (4), at (61), at (16), at (10), 1.2f, 0xffe53935, 0.6f),
    ellipse (11, mid (16), at (61), at (16), at (10), 1.2f, 0xffe53935, 0.6f),
    ellipse (11, mid (28), at (61), at (16), at (10), 1.2f, 0xffe53935, 0.6f),
    shown (special (12, live, Special::warpsReadout)),
    stroke (13, 130, 1.2f, 0xffffd600),
    special (14, deco, Special::shifterTicks),
    strip (15, 45, 3.5f, 0xff1a365d),
    box (15, at (16), at (56), at (20), at (14), 2, 0xff22252a),
    text (15, at (16), at (56), at (20), at (14), "12B", 7.5f, 0xff00e676),
    box (15, at (40), at (56), at (20), at (14), 2, 0xff22252a),
    text (15, at (40), at (56), at (20), at (14), "10B", 7.5f, 0xff00e676),
    box (15, at (64), at (56), at (20), at (14), 2, 0xff22252a),
    text (15, at (64), at (56), at (20), at (14), "8B", 7.5f, 0xff00e676),
    box (15, at (88), at (56), at (20), at (14), 2, 0xff22252a),
    text (15, at (88), at (56), at (20), at (14), "4B", 7.5f, 0xff00e676),
    box (16, at (24), at (45), wide (-48), at (4), 2, 0xff0b0d10),
    box (16, at (24), at (59), wide (-48), at (4), 2, 0xff0b0d10),
    box (16, at (24), at (73), wide (-48), at (4), 2, 0xff0b0d10),
    box (16, at (24), at (87), wide (-48), at (4), 2, 0xff0b0d10),
    box (16, at (24), at (-95, 1.0f), wide (-48), at (4), 2, 0xff0b0d10),
    box (16, at (24), at (-81, 1.0f), wide (-48), at (4), 2, 0xff0b0d10),
    box (16, at (24), at (-67, 1.0f), wide (-48), at (4), 2, 0xff0b0d10),
    box (16, at (24), at (-53, 1.0f), wide (-48), at (4), 2, 0xff0b0d10),
    ellipse (17, mid (-14), at (72 - 0.45f * 14), at (28), at (0.9f * 14), 1.2f, 0xff00b0ff, 0.25f),
    ellipse (17, mid (-28), at (72 - 0.45f * 28), at (56), at (0.9f * 28), 1.2f, 0xff00b0ff, 0.25f),
    ellipse (17, mid (-42), at (72 - 0.45f * 42), at (84), at (0.9f * 42), 1.2f, 0xff00b0ff, 0.25f),
    box (17, at (14), at (48), at (48), at (16), 2, 0xff2d3748),
    text (17, at (14), at (48), at (48), at (16), "OTA 24dB", 7.5f, 0xff00b0ff),
    strip (18, 45, 3, 0xffff1744),
    box (18, at (8), at (52), at (4), at (16), 0, 0xffff1744),
    box (18, wide (-12), at (52), at (4), at (16), 0, 0xffff1744),
    stroke (18, 180, 1.5f, 0xffff1744, 0.7f),
    window (19, mid (-44), at (45), at (88), at (36), 4, 0xff0a0b0d),
    outline (19, mid (-44), at (45), at (88), at (36), 4, 1.2f, 0xffff9100, 0.6f),
    dot (19, mid (-20), at (63), 24, 0xffff6d00, 0.35f),
    ellipse (19, mid (-29), at (49), at (18), at (28), 1.0f, white, 0.2f),
    stroke (19, 190, 1.8f, 0xffffd54f),
    dot (19, mid (20), at (63), 24, 0xffff6d00, 0.35f),
    ellipse (19, mid (11), at (49), at (18), at (28), 1.0f, white, 0.2f),
    stroke (19, 191, 1.8f, 0xffffd54f),
    stroke (20, 200, 1.6f, 0xff4a1010, 0.65f),
    line (20, mid (4), at (50), mid (24), at (60), 1.6f, 0xff4a1010, 0.65f),
    window (21, mid (-44), at (45), at (88), at (36), 3, 0xff0a0c10),
    outline (21, mid (-44), at (45), at (88), at (36), 3, 1.0f, 0xfff43f5e, 0.5f),
    special (21, deco, Special::foldWave),
    line (22, mid (-28), at (76), mid (28), at (76), 2.0f, 0xff3f2b1d),
    special (22, deco, Special::tapeReels),
    stroke (23, 230, 1.2f, 0xff06b6d4, 0.35f),
    dot (23, mid (-28), at (56), 7, 0xff06b6d4),
    dot (23, mid (-28), at (56), 2.4f, white),
    dot (23, mid (-12), at (70), 7, 0xff10b981),
    dot (23, mid (-12), at (70), 2.4f, white),
    dot (23, mid (6), at (54), 7, 0xfff59e0b),
    dot (23, mid (6), at (54), 2.4f, white),
    dot (23, mid (24), at (68), 7, 0xffec4899),
    dot (23, mid (24), at (68), 2.4f, white),
    dot (24, mid (0), at (64), 38, 0xff060a0f),
    ring (24, mid (0), at (64), 19, 1.2f, 0xff38bdf8, 0.6f),
    ring (24, mid (0), at (64), 9.5f, 0.8f, 0xff38bdf8, 0.6f),
    line (24, mid (-19), at (64), mid (19), at (64), 0.7f, 0xff38bdf8, 0.6f),
    line (24, mid (0), at (45), mid (0), at (83), 0.7f, 0xff38bdf8, 0.6f),
    dot (24, mid (10.0456815f), at (64 - 7.1837862f), 5, 0xff38bdf8), // 12.35 px out at 0.95 rad
    box (25, at (20), at (52), wide (-40), at (16), 2.5f, 0xff0f1217),
    outline (25, at (20), at (52), wide (-40), at (16), 2.5f, 1.0f, 0xff2563eb, 0.6f),
    box (25, mid (-1), at (54), at (2), at (12), 0, 0xff3b82f6),
    text (25, at (20), at (52), wide (-40), at (16), "M  [-------|-------]  S", 7.5f, 0xff93c5fd),
    dot (26, mid (-20), at (50), 5, 0xff00e676, 0.35f),
    dot (26, mid (20), at (50), 5, 0xff00e676, 0.43f),
    dot (26, mid (-20), at (58), 5, 0xff00e676, 0.51f),
    dot (26, mid (20), at (58), 5, 0xff00e676, 0.59f),
    dot (26, mid (-20), at (66), 5, 0xff00e676, 0.67f),
    dot (26, mid (20), at (66), 5, 0xff00e676, 0.75f),
    dot (26, mid (-20), at (74), 5, 0xff00e676, 0.83f),
    dot (26, mid (20), at (74), 5, 0xff00e676, 0.91f),
    strip (27, 45, 3.5f, 0xff0f766e),
    stroke (27, 270, 1.6f, 0xff0f766e),
    strip (28, 43, 3, 0xff4f46e5),
    window (28, at (18), at (49), wide (-36), at (21), 2.5f, 0xff05070e),
    outline (28, at (18), at (49), wide (-36), at (21), 2.5f, 1.0f, 0xff818cf8, 0.6f),
    special (28, deco, Special::galaxySpiral),
    strip (29, 43, 2, 0xffd4af37, 0.75f),
    shortWindow (29, 0xff050507),
    shortEdge (29, 0xffd4af37),
    stroke (29, 290, 1.2f, 0xfff5d77f, 1.0f, true),
    line (29, mid (-8), at (60), mid (8), at (60), 1.0f, 0xffd4af37, 0.6f),
    line (29, mid (0), at (55), mid (0), at (65), 1.0f, 0xffd4af37, 0.6f),
    strip (30, 43, 2.5f, 0xffe53935),
    shortWindow (30, 0xff090b0e),
    shortEdge (30, 0xffe53935),
    special (30, deco, Special::combTrace),
    strip (31, 43, 2.5f, 0xffd4af37),
    shortWindow (31, 0xff0d0804),
    shortEdge (31, 0xffd4af37),
    ring (31, mid (-22), at (60), 7, 1.0f, 0xffffd54f),
    line (31, mid (-27), at (57), mid (-17), at (63), 2.0f, 0xffffd54f),
    ring (31, mid (22), at (60), 7, 1.0f, 0xffffa726),
    dot (31, mid (22), at (60), 6, 0xffffa726),
    strip (32, 43, 2.5f, 0xffff5722),
    shortWindow (32, 0xff0a0908),
    shortEdge (32, 0xffff8a65),
    ring (32, mid (-18), at (60), 6, 1.2f, 0xffe0e0e0),
    dot (32, mid (-18), at (60), 4, 0xffe0e0e0),
    ring (32, mid (18), at (60), 6, 1.2f, 0xffe0e0e0),
    dot (32, mid (18), at (60), 4, 0xffe0e0e0),
    line (32, mid (-12), at (64), mid (12), at (64), 1.5f, 0xff8d6e63),
    strip (33, 43, 2.5f, 0xffaeea00),
    shortWindow (33, 0xff040507),
    shortEdge (33, 0xffc6ff00),
    stroke (33, 330, 1.5f, 0xffccff90),
    strip (34, 43, 2.5f, 0xff00b0ff),
    shortWindow (34, 0xff03060a),
    shortEdge (34, 0xff00e5ff),
    special (34, deco, Special::spectrumBars),
    strip (35, 43, 2.5f, 0xffffb300, 0.85f),
    special (35, deco, Special::chordReadout),
    tallWindow (36, 0xff090812),
    tallEdge (36, 0xff673ab7),
    special (36, deco, Special::crystalStar),
    tallWindow (37, 0xff090c0f),
    tallEdge (37, 0xffffab00),
    offAlpha (text (37, at (14), at (45), wide (-28), at (42), "<< REVERSE <<", 11.0f, 0xffffab00, 0.9f), 0.4f),
    tallWindow (38, 0xff080a0c),
    tallEdge (38, 0xff00e676),
    special (38, deco, Special::stutterBars),
    tallWindow (39, 0xff050b10),
    tallEdge (39, 0xff40c4ff),
    offAlpha (line (39, at (26), at (57), wide (-26), at (57), 1.5f, 0xff80d8ff, 0.35f), 0.2f),
    offAlpha (line (39, at (26), at (63), wide (-26), at (63), 1.5f, 0xff80d8ff, 0.5f), 0.2f),
    offAlpha (line (39, at (26), at (69), wide (-26), at (69), 1.5f, 0xff80d8ff, 0.65f), 0.2f),
    offAlpha (line (39, at (26), at (75), wide (-26), at (75), 1.5f, 0xff80d8ff, 0.8f), 0.2f),
    offAlpha (text (39, at (14), at (45), wide (-28), at (42), "[ FROZEN DRONE CLOUD ]", 8.5f, 0xffe1f5fe, 0.95f), 0.45f),
    tallWindow (40, 0xff0d0907),
    tallEdge (40, 0xffffb74d),
    offAlpha (ring (40, at (46), at (66), 12, 1.5f, 0xffffb74d, 0.85f), 0.35f),
    offAlpha (dot (40, at (46), at (66), 6, 0xffffb74d, 0.85f), 0.35f),
    offAlpha (ring (40, wide (-46), at (66), 12, 1.5f, 0xffffb74d, 0.85f), 0.35f),
    offAlpha (dot (40, wide (-46), at (66), 6, 0xffffb74d, 0.85f), 0.35f),
    offAlpha (line (40, at (46), at (78), wide (-46), at (78), 1.8f, 0xffefebe9, 0.75f), 0.3f),
    tallWindow (41, 0xff0c0409),
    tallEdge (41, 0xffff4081),
    offAlpha (stroke (41, 410, 1.6f, 0xffff4081, 0.85f), 0.35f),
    offAlpha (text (41, at (14), at (47), wide (-28), at (40), "A   E   I   O   U", 7.5f, 0xffea80fc, 0.9f, centredTop), 0.4f),
    ellipse (42, mid (-18), at (57), at (36), at (18), 0.9f, 0xff475569, 0.28f),
    ellipse (42, mid (-36), at (48), at (72), at (36), 0.9f, 0xff475569, 0.28f),
    ellipse (42, mid (-54), at (39), at (108), at (54), 0.9f, 0xff475569, 0.28f),
    line (42, mid (-24), at (66), mid (24), at (66), 0.7f, 0xff475569, 0.28f),
    line (42, mid (0), at (52), mid (0), at (80), 0.7f, 0xff475569, 0.28f),
    shown (offColour (dot (42, at (18.5f), at (50.5f), 5, 0xff10b981), 0xff065f46)),
    shown (offColour (dot (42, at (29.5f), at (50.5f), 5, 0xfff59e0b), 0xff92400e)),
    shown (special (43, live, Special::gainLadder)),
    line (44, at (10), at (42), wide (-10), at (42), 0.8f, 0xffd97706, 0.35f),
    shown (special (44, live, Special::levelerBar)),
};
// Counted here for the same reason as the path points: other files see an array of unknown size.
// The builders are constexpr and their arguments constants, so the tables are initialised before
// any code runs and can be read during the start-up of other static objects.
const int numSteps = (int) (sizeof (steps) / sizeof (steps[0]));
} // namespace TyvUI::Faceplates
