#pragma once

#include <JuceHeader.h>

// Small drawing pieces that several controls share: gradients over a shape,
// discs and LEDs, and the white rocker switch with its bezel.
namespace TyvUI::Paint
{
// From `top` at the rectangle's top edge to `bottom` at its bottom edge.
juce::ColourGradient vertical (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> r);

void fillRoundedVertical (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour top, juce::Colour bottom);

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter, juce::Colour colour);
void strokeCircle (juce::Graphics& g, juce::Point<float> centre, float diameter, float thickness, juce::Colour colour);

// A lit LED: a glow disc, the lamp and a white centre dot (diameters).
struct LitLed
{
    float glowDiameter;
    juce::Colour glow;
    float lampDiameter;
    juce::Colour lamp;
    float dotDiameter;
    float dotAlpha;
};
void drawLitLed (juce::Graphics& g, juce::Point<float> centre, const LitLed& led);

// The white rocker: the pressed half is the shorter one (upper 58 % when on,
// 42 % when off), with a seam between the halves and a dark outline.
void drawRocker (juce::Graphics& g, juce::Rectangle<float> rocker, bool on);

// The dark bezel 1.5 px around a rocker.
void drawRockerBezel (juce::Graphics& g, juce::Rectangle<float> rocker, juce::Colour outline);

// A path of straight lines through points given as fractions of a box
// (x from the left, y from the top), the first starting the path.
juce::Path polyline (juce::Rectangle<float> box, std::initializer_list<juce::Point<float>> fractions);

// Stroked with curved joints and rounded ends.
void strokeRounded (juce::Graphics& g, const juce::Path& path, float thickness);
} // namespace TyvUI::Paint
