#pragma once

#include <JuceHeader.h>

#include <functional>

// Pictures made at the screen's own pixel size, for views that draw the same
// still layer, or a picture of their own making, frame after frame: copied
// to the screen pixel for pixel, they cost a copy instead of a resampling.
namespace TyvUI::DeviceImage
{
// The size in device pixels that `area` (in the component's coordinates)
// covers when `g` paints the component. The context knows only its overall
// scale; a canvas may stretch its axes apart, which the transforms of the
// component and its parents tell.
juce::Point<int> pixelSize (const juce::Component& component, juce::Graphics& g, juce::Rectangle<float> area);

// Draws an image made at pixelSize (area) over `area`, copied rather than
// resampled (its position rounds to whole device pixels).
void draw (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area);

// A still layer kept as a device-size image and made again only when its
// key (the view's own summary of what the layer shows) or its pixel size
// changes. `paint` draws the layer with `area`'s top-left at the origin. An
// opaque layer (one that paints every pixel of its area) is kept without
// alpha, which the screen takes as a plain copy.
class StillLayer
{
public:
    explicit StillLayer (bool opaqueLayer = false) : opaque (opaqueLayer) {}

    void draw (juce::Graphics& g, const juce::Component& component, juce::Rectangle<float> area, juce::int64 key,
               const std::function<void (juce::Graphics&)>& paint);

    // How often the layer has been made (tests).
    int getRenderCount() const noexcept { return renders; }

private:
    const bool opaque;
    juce::Image image;
    juce::int64 imageKey = 0;
    int renders = 0;
};
} // namespace TyvUI::DeviceImage
