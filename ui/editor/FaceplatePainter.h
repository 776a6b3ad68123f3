#pragma once

#include <JuceHeader.h>

#include "ui/editor/FaceplateArt.h"

namespace TyvUI
{
class TridentLookAndFeel;
}

// Drawing of the instrument's faceplate on the 1560 x 720 design canvas.
namespace TyvUI::Faceplate
{
constexpr float designWidth = 1560.0f, designHeight = 720.0f;
// The end cheeks and their bevels take 47 px on either side.
constexpr float sideWidth = 47.0f;

// The pictures the faceplate draws; a null one is replaced by a drawing of
// its own (no texture, gradient cheeks, the name in text).
struct Art
{
    juce::Image texture, leftCheek, rightCheek, wordmark;

    // The generated artwork.
    static Art standard();
};

// Everything that does not move: background, texture, sheen, cheeks, bevels,
// header rule, wordmark and top-bar captions, and with `panels` the section
// panels with their captions, labels and dividers. `pixelScale` is the number
// of device pixels per design pixel, so large pictures can be reduced well.
void paintStatic (juce::Graphics& g, float width, float height, const Art& art, const FaceplateArt::WordmarkImages& wordmark,
                  bool panels, const TridentLookAndFeel& lookAndFeel, float pixelScale);

// The power lamp's breathing, 0.76 to 1, at a time in seconds.
float lampPulse (double seconds) noexcept;
// The lamp and its caption near the right end of the header.
void paintPowerLamp (juce::Graphics& g, float canvasWidth, float pulse, const TridentLookAndFeel& lookAndFeel);
// Where the lamp's jewel sits.
juce::Point<float> powerLampCentre (float canvasWidth) noexcept;

// The pieces, each as it is drawn on the canvas.
void drawSectionPanel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& caption, bool tabbed,
                       const TridentLookAndFeel& lookAndFeel);
void drawSubsectionLabel (juce::Graphics& g, float x1, float x2, float y, const juce::String& text, bool highlighted,
                          const TridentLookAndFeel& lookAndFeel);
void drawCaption (juce::Graphics& g, const juce::String& text, float centreX, float top, float width);
void drawDivider (juce::Graphics& g, float left, float right, float y);
} // namespace TyvUI::Faceplate
