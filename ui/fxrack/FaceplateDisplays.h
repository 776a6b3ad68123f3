#pragma once

#include "ui/fxrack/FaceplateRows.h"
#include "ui/fxrack/ModuleFaceplates.h"

// The faceplate drawings that follow a formula or a reading: the meters, the
// readouts, tick scales and the patterns built in loops.
namespace TyvUI::Faceplates
{
void paintSpecial (juce::Graphics& g, Special which, const FaceplateInputs& in);

// Small helpers both the step reader and the drawings use.
juce::Font faceFont (float height, FontStyle style);
juce::Colour colourFor (std::uint32_t argb, float alpha);
void fillDot (juce::Graphics& g, float cx, float cy, float diameter, juce::Colour colour);
} // namespace TyvUI::Faceplates
