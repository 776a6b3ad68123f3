#pragma once

#include <cstdint>

// The FX rack's knob styles as one table: a row per style, chosen by the
// knob's component ID. Radii are written as ofR * r + px, with r the knob's
// radius.
namespace TyvUI::KnobStyles
{
struct Radius
{
    float ofR = 0.0f, px = 0.0f;
};
constexpr Radius rr (float ofR, float px = 0.0f) { return { ofR, px }; }

enum class Rim : std::uint8_t { none, ring, goldGradient };
enum class Pointer : std::uint8_t { line, indicator, blade, lineWithTipDot };

struct Style
{
    const char* key = "";
    float shadowAlpha = 0.4f, shadowDx = 0.0f, shadowDy = 2.0f;
    std::uint32_t bodyTop = 0, bodyBottom = 0;

    Rim rim = Rim::none;
    Radius rimRadius;
    std::uint32_t rimColour = 0, rimColour2 = 0; // the second: gradient end
    float rimAlpha = 1.0f, rimThickness = 1.0f;

    int ticks = 0;
    float tickStepDegrees = 0.0f;
    Radius tickInner;
    std::uint32_t tickColour = 0;
    float tickThickness = 1.0f;

    Radius skirt;                           // 0: none
    std::uint32_t skirtTop = 0, skirtBottom = 0;

    Radius cap;                             // 0: none
    std::uint32_t capTop = 0, capBottom = 0; // top 0: not filled; bottom 0: plain
    bool capRadial = false;                 // from capTop at the centre to capBottom at its edge
    std::uint32_t capRing = 0;              // 0: none
    float capRingAlpha = 1.0f, capRingThickness = 1.0f;

    Pointer pointer = Pointer::line;
    Radius from, to;                        // a line's ends; an indicator's radius in `to`
    std::uint32_t pointerColour = 0;
    float pointerThickness = 2.0f, dotDiameter = 0.0f; // indicator, or the dot at a line's tip

    float centreDot = 0.0f;
    std::uint32_t centreColour = 0;

    // Row builders, so each style reads as one line of the table.
    constexpr Style shadow (float alpha, bool low = false) const { auto s = *this; s.shadowAlpha = alpha; s.shadowDy = low ? 2.5f : 2.0f; return s; }
    constexpr Style shadowAt (float alpha, float dx, float dy) const { auto s = *this; s.shadowAlpha = alpha; s.shadowDx = dx; s.shadowDy = dy; return s; }
    constexpr Style body (std::uint32_t top, std::uint32_t bottom) const { auto s = *this; s.bodyTop = top; s.bodyBottom = bottom; return s; }
    constexpr Style ring (Radius radius, std::uint32_t colour, float thickness, float alpha = 1.0f) const
    {
        auto s = *this; s.rim = Rim::ring; s.rimRadius = radius; s.rimColour = colour; s.rimThickness = thickness; s.rimAlpha = alpha; return s;
    }
    constexpr Style tickRing (int count, float stepDegrees, Radius inner, std::uint32_t colour, float thickness) const
    {
        auto s = *this; s.ticks = count; s.tickStepDegrees = stepDegrees; s.tickInner = inner; s.tickColour = colour; s.tickThickness = thickness; return s;
    }
    constexpr Style skirtOf (Radius radius, std::uint32_t top, std::uint32_t bottom) const
    {
        auto s = *this; s.skirt = radius; s.skirtTop = top; s.skirtBottom = bottom; return s;
    }
    constexpr Style capOf (Radius radius, std::uint32_t top, std::uint32_t bottom = 0) const
    {
        auto s = *this; s.cap = radius; s.capTop = top; s.capBottom = bottom; return s;
    }
    constexpr Style capRingOf (std::uint32_t colour, float thickness, float alpha = 1.0f) const
    {
        auto s = *this; s.capRing = colour; s.capRingThickness = thickness; s.capRingAlpha = alpha; return s;
    }
    constexpr Style innerRing (Radius radius, std::uint32_t colour, float alpha, float thickness) const
    {
        return capOf (radius, 0).capRingOf (colour, thickness, alpha);
    }
    constexpr Style line (std::uint32_t colour, Radius a, Radius b, float thickness) const
    {
        auto s = *this; s.pointer = Pointer::line; s.pointerColour = colour; s.from = a; s.to = b; s.pointerThickness = thickness; return s;
    }
    constexpr Style indicator (float diameter, Radius at, std::uint32_t colour) const
    {
        auto s = *this; s.pointer = Pointer::indicator; s.dotDiameter = diameter; s.to = at; s.pointerColour = colour; return s;
    }
    constexpr Style centre (float diameter, std::uint32_t colour) const { auto s = *this; s.centreDot = diameter; s.centreColour = colour; return s; }

    // The special cases, one per style that has one.
    constexpr Style goldRim (Radius radius, std::uint32_t top, std::uint32_t bottom, float thickness) const
    {
        auto s = ring (radius, top, thickness); s.rim = Rim::goldGradient; s.rimColour2 = bottom; return s;
    }
    constexpr Style blade() const { auto s = *this; s.pointer = Pointer::blade; return s; }
    constexpr Style radialCap() const { auto s = *this; s.capRadial = true; return s; }
    constexpr Style tipDot (float diameter) const { auto s = *this; s.pointer = Pointer::lineWithTipDot; s.dotDiameter = diameter; return s; }
};

constexpr Style style (const char* key) { Style s; s.key = key; return s; }

extern const Style styles[];
extern const int numStyles;

// The row whose key equals `componentId` exactly, or null.
const Style* find (const char* componentId) noexcept;
} // namespace TyvUI::KnobStyles
