#pragma once

#include <JuceHeader.h>

#include "ui/widgets/FlutedKnob.h"

#include <list>
#include <map>
#include <tuple>

namespace TyvUI
{
// Rendered layers of the fluted knob, kept between repaints. A knob's scale
// depends only on its size and angles; its body only on its size and on
// where the flutes stand within one sixth of a turn, which is quantised
// finely enough (a third of a device pixel at the flute tips) to be
// invisible. Images are rendered at the device's pixel scale and the least
// recently used go first once the budget is spent. Message thread only.
class KnobImageCache
{
public:
    explicit KnobImageCache (size_t byteBudget = 64u << 20);

    // Draws the layer at `bounds` (whole pixels of the component) through
    // the cache.
    void drawScale (juce::Graphics& g, juce::Rectangle<int> bounds, float start, float end);
    void drawBody (juce::Graphics& g, juce::Rectangle<int> bounds, float valueAngle);

    // The flute position a body image is rendered for, at this many device
    // pixels per component pixel.
    static float quantisedFluteAngle (float valueAngle, float knobRadius, float pixelScale) noexcept;

    size_t imageCount() const noexcept { return entries.size(); }
    size_t byteCount() const noexcept { return bytes; }
    void clear();

private:
    // layer, width, height, pixel scale x 1000, then angles or bucket
    using Key = std::tuple<int, int, int, int, int, int>;
    struct Entry
    {
        juce::Image image;
        std::list<Key>::iterator age;
    };

    template <typename Paint>
    void drawCached (juce::Graphics& g, juce::Rectangle<int> bounds, const Key& key, float scale, Paint&& paint);

    size_t budget;
    size_t bytes = 0;
    std::map<Key, Entry> entries;
    std::list<Key> ages; // most recent first
};
} // namespace TyvUI
