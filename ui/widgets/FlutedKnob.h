#pragma once

#include <JuceHeader.h>

#include <optional>

// The dark fluted metal knob, in layers: the engraved scale, the modulation
// arc, the body (shadows, six flutes under a fixed light, brushed cap) and
// the two pointer dots. Angles are in radians, clockwise from twelve o'clock.
namespace TyvUI::FlutedKnob
{
struct Geometry
{
    juce::Point<float> centre;
    float radius = 0.0f;     // R: half the smaller side
    float knobRadius = 0.0f; // k: the fluted body

    juce::Point<float> at (float angle, float distance) const noexcept
    {
        return { centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle) };
    }
};

// Nothing is drawn for a knob this small.
std::optional<Geometry> geometry (juce::Rectangle<float> bounds) noexcept;

// The angle the modulation arc runs to from valueAngle, or nothing when no
// arc is drawn (no offset, a negligible offset, or an arc too short to see).
std::optional<float> modulatedAngle (float valueAngle, float start, float end, const juce::var* modOffset) noexcept;

// The body's flutes repeat every sixth of a turn.
constexpr float fluteRepeat = juce::MathConstants<float>::twoPi / 6.0f;

// Radius of the fluted outline at angle t for flutes turned to valueAngle.
float fluteRadius (const Geometry& geo, float t, float valueAngle) noexcept;

void drawScale (juce::Graphics& g, const Geometry& geo, float start, float end);
void drawModArc (juce::Graphics& g, const Geometry& geo, float valueAngle, float modAngle, juce::Colour colour);
void drawBody (juce::Graphics& g, const Geometry& geo, float valueAngle);
void drawPointer (juce::Graphics& g, const Geometry& geo, float valueAngle);
} // namespace TyvUI::FlutedKnob
