#pragma once

#include <cstdint>

// The faceplates of the 45 FX module types as data: one row of texts and
// colours per type, and a list of drawing steps (boxes, rings, lines, paths,
// texts and a few named drawings) that ModuleFaceplates reads. Positions are
// written against the slot rectangle (x, y, w, h): an x coordinate is
// x + wFrac * w + px, a y coordinate y + hFrac * h + px, a width or height
// wFrac * w + px or hFrac * h + px.
namespace TyvUI::Faceplates
{
struct Coord
{
    float px = 0.0f;
    float frac = 0.0f; // of the slot's width (x, widths) or height (y, heights)
};

constexpr Coord at (float px, float frac = 0.0f) { return { px, frac }; }
constexpr Coord mid (float px) { return { px, 0.5f }; }   // from cx = x + w / 2
constexpr Coord wide (float px) { return { px, 1.0f }; }  // from x + w, or a width w + px

enum class FontStyle : std::uint8_t { plain, bold, italic };

enum class BorderKind : std::uint8_t { none, slot, inset };

struct Border
{
    BorderKind kind = BorderKind::none;
    float inset = 0.0f, corner = 0.0f, thickness = 0.0f;
    std::uint32_t colour = 0;
    float alpha = 1.0f;
};

// Table of texts and colours, one row per module type.
struct FaceRow
{
    const char* title;
    float titleHeight;
    float titleWidth;
    const char* subtitle; // null: none
    FontStyle subtitleStyle;
    float subtitleWidth;
    std::uint32_t top, bottom;            // background gradient; 0: a face of its own
    std::uint32_t titleColour, subtitleColour;
    std::uint32_t captionText, captionShadow; // 0 text: no captions
    Border border;
};

// The drawings the step list names because they are more than a shape:
// the meters, the readouts and the patterns that follow a formula.
enum class Special : std::uint8_t
{
    tapeVu,
    opticalNeedle,
    gainLadder,
    levelerBar,
    warpsReadout,
    chordReadout,
    spectrumBars,
    filterTicks,   // 904A: 4.8 rad in ten steps from -2.4
    shifterTicks,  // Bode: 0.45 rad steps, -5..5
    spaceEchoFace, // the two-tone background
    cloudsDots,
    foldWave,
    galaxySpiral,
    combTrace,
    crystalStar,
    stutterBars,
    tapeReels,
};

enum class Shape : std::uint8_t
{
    box,        // a, b, c, d = left, top, width, height; corner; filled
    outline,    // the same, stroked with `thickness`
    dot,        // centre a, b; diameter c.px
    ring,       // centre a, b; radius c.px; stroked
    ellipse,    // box a, b, c, d; stroked
    line,       // from a, b to c, d
    path,       // the points of `pathId`, in table order; stroked or filled
    text,       // box a, b, c, d; `text` in `fontHeight`, `style`, `justification`
    special,    // the named drawing
};

// When a step is painted: before the title (decoration) or after the
// subtitle (live display).
enum class Layer : std::uint8_t { decoration, display };

struct Step
{
    std::uint8_t type;
    Layer layer;
    Shape shape;
    Coord a, b, c, d;
    float corner = 0.0f, thickness = 1.0f;
    std::uint32_t colour = 0;
    float alpha = 1.0f, alphaOff = -1.0f; // alpha while the slot is off; negative: the same
    std::uint32_t colourOff = 0;         // colour while the slot is off; 0: the same
    int pathId = 0;
    bool closed = false, filled = false;
    const char* text = nullptr;
    float fontHeight = 0.0f;
    FontStyle style = FontStyle::bold;
    int justification = 0; // juce::Justification flags; 0: centred
    Special special = Special::tapeVu;
};

// A point of a path: `quad` marks a control point, the next point ends that
// quadratic segment; every other point is a straight segment (the first one
// starts the path).
struct PathPoint
{
    int pathId;
    Coord x, y;
    bool quad = false;
};

extern const FaceRow faceRows[45];
extern const Step steps[];
extern const int numSteps;
extern const PathPoint pathPoints[];
extern const int numPathPoints;
} // namespace TyvUI::Faceplates
