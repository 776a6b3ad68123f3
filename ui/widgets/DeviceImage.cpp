/*
 * Works out how many device pixels an area covers, draws images of that size, and keeps a rendered
 * layer between paints. StillLayer measures first, renders again only if its image no longer fits,
 * then draws the image.
 */
#include "ui/widgets/DeviceImage.h"

#include <cmath>

namespace TyvUI::DeviceImage
{
juce::Point<int> pixelSize (const juce::Component& component, juce::Graphics& g, juce::Rectangle<float> area)
{
    auto stretch = juce::AffineTransform();
    // Transforms are gathered from the component outwards, the order in which they apply to a
    // point.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (c->isTransformed())
            stretch = stretch.followedBy (c->getTransform());
    // Lengths of the transformed unit vectors, which rotation leaves unchanged.
    const float sx = std::hypot (stretch.mat00, stretch.mat10), sy = std::hypot (stretch.mat01, stretch.mat11);
    // What the context scales by beyond the components (a window's display
    // scale, a snapshot's), the same on both axes.
    const float outside = g.getInternalContext().getPhysicalPixelScaleFactor() / std::sqrt (juce::jmax (1.0e-6f, sx * sy));
    // With sx 3, sy 0.75 and a context scale of 3, the mean is 1.5 and outside is 2, so a 100 by
    // 100 area needs 600 by 150 pixels.
    return { juce::jmax (1, juce::roundToInt (area.getWidth() * sx * outside)),
             juce::jmax (1, juce::roundToInt (area.getHeight() * sy * outside)) };
}

void draw (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (image, area);
}

void StillLayer::draw (juce::Graphics& g, const juce::Component& component, juce::Rectangle<float> area, juce::int64 key,
                       const std::function<void (juce::Graphics&)>& paint)
{
    const auto size = pixelSize (component, g, area);
    // The validity test forces the first render even when the key equals the initial 0.
    if (! image.isValid() || image.getWidth() != size.x || image.getHeight() != size.y || key != imageKey)
    {
        image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
        juce::Graphics layer (image);
        // Lets the callback draw in the area's own units while filling the rounded pixel size
        // exactly.
        layer.addTransform (juce::AffineTransform::scale ((float) size.x / area.getWidth(), (float) size.y / area.getHeight()));
        paint (layer);
        imageKey = key;
        ++renders;
    }
    DeviceImage::draw (g, image, area);
}
} // namespace TyvUI::DeviceImage
