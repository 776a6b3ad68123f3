/*
 * Paints a rotary slider in layers, from back to front: the scale, a modulation arc if there is
 * one, the body and the pointer. Scale and body come from the image cache while it is enabled, or
 * are drawn directly from the geometry; arc and pointer change too freely to cache and are drawn
 * directly in both modes.
 */
#include "ui/widgets/TridentLookAndFeel.h"

#include "ui/widgets/FlutedKnob.h"
#include "ui/widgets/KnobImageCache.h"

namespace TyvUI
{
void TridentLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Rectangle<int> bounds (x, y, width, height);
    const auto geo = FlutedKnob::geometry (bounds.toFloat());
    if (! geo)
        return;

    // Linear from start to end: with 1.0 and 5.0 radians, a position of 0.25 gives 2.0.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto& properties = slider.getProperties();
    const auto modAngle = FlutedKnob::modulatedAngle (angle, rotaryStartAngle, rotaryEndAngle,
                                                      properties.getVarPointer ("modOffset"));

    if (knobCacheEnabled)
        knobCache->drawScale (g, bounds, rotaryStartAngle, rotaryEndAngle);
    else
        FlutedKnob::drawScale (g, *geo, rotaryStartAngle, rotaryEndAngle);

    if (modAngle)
    {
        // The property holds the ARGB value as a signed int, so an opaque colour is negative
        // there; the cast to uint32 restores its bits.
        const auto colour = properties.contains ("modColor") ? juce::Colour ((juce::uint32) (int) properties["modColor"])
                                                              : juce::Colour (0xFF00E5FFu);
        FlutedKnob::drawModArc (g, *geo, angle, *modAngle, colour);
    }

    if (knobCacheEnabled)
        knobCache->drawBody (g, bounds, angle);
    else
        FlutedKnob::drawBody (g, *geo, angle);

    FlutedKnob::drawPointer (g, *geo, angle);
}
} // namespace TyvUI
