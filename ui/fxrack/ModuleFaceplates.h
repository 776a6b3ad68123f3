#pragma once

#include <JuceHeader.h>

#include <array>

// The hardware-style panels painted behind each FX rack slot's controls:
// background, border, title and subtitle, a decoration or live display of
// the module's own and the captions under its five knobs.
namespace TyvUI
{
struct FaceplateInputs
{
    int slot = 0;  // the slot's index in the engine (not its display position)
    int type = 0;  // module type 0..44; any other paints nothing
    juce::Rectangle<float> bounds;
    bool slotOn = true;
    std::array<float, 5> knobs { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f }; // the slot's knob values, 0..10
    // The slot's own meter: a tape slot's output level, a compressor slot's
    // gain reduction in dB (FaceplateMeters reads both from the engine).
    float meter = 0.0f;
};

void paintModuleFace (juce::Graphics& g, const FaceplateInputs& inputs);

// The five knob captions of a slot: the large knob's across the slot, then
// two rows of two.
void drawKnobCaptions (juce::Graphics& g, juce::Rectangle<float> bounds, const char* const labels[5], juce::Colour text,
                       juce::Colour shadow);
// A caption with its shadow one pixel lower.
void drawEmbossedCaption (juce::Graphics& g, const juce::String& caption, float x, float y, float width, juce::Colour text,
                          juce::Colour shadow);
void drawTapeReel (juce::Graphics& g, float cx, float cy, float radius);
// A screw head of the rack page's frame.
void drawRackScrew (juce::Graphics& g, float cx, float cy);
} // namespace TyvUI
