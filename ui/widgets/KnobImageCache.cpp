/*
 * Keeps rendered knob layers as images and blits them on later repaints. The two draw calls reduce
 * their input to a whole-number key and hand it to drawCached with a painter that runs only on a
 * miss. The map finds an image by key while the age list orders the same keys by use, so both must
 * change together, along with the byte total.
 */
#include "ui/widgets/KnobImageCache.h"

#include <cmath>

namespace TyvUI
{
namespace
{
    enum Layer
    {
        scaleLayer,
        bodyLayer
    };

    float pixelScaleOf (juce::Graphics& g)
    {
        // The scale later divides in drawCached, so zero, negative, infinite or NaN values become
        // 1.
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        return scale > 0.0f && std::isfinite (scale) ? scale : 1.0f;
    }

    // Whole thousandths give the key exact comparisons: a scale of 1.25 becomes 1250.
    int milli (float value) { return juce::roundToInt (value * 1000.0f); }

    // Room around the knob's bounds for what reaches past them (the lower
    // drop shadow of a small knob, the tick shadows).
    constexpr int margin = 6;

    // Finer steps for bigger knobs: the tips of the flutes move at most this
    // many device pixels between two neighbouring steps.
    constexpr float stepAtTips = 0.35f;

    int fluteSteps (float knobRadius, float pixelScale) noexcept
    {
        // Arc length at the knob's radius over the allowed movement: radius 20 at scale 2 gives
        // 1.047 * 40 / 0.35 = 119.7, hence 120 steps.
        const float steps = std::ceil (FlutedKnob::fluteRepeat * knobRadius * pixelScale / stepAtTips);
        return juce::jlimit (12, 360, (int) steps);
    }

    int fluteStep (float valueAngle, int steps) noexcept
    {
        // Subtracting the floored multiple also brings negative angles into the range from zero up
        // to one repeat.
        const float within = valueAngle - FlutedKnob::fluteRepeat * std::floor (valueAngle / FlutedKnob::fluteRepeat);
        // Rounding can reach the step count itself, which is the same flute position as zero: with
        // 120 steps, 119.9 rounds to 120 and wraps to 0.
        return juce::roundToInt (within / FlutedKnob::fluteRepeat * (float) steps) % steps;
    }
} // namespace

KnobImageCache::KnobImageCache (size_t byteBudget) : budget (byteBudget) {}

float KnobImageCache::quantisedFluteAngle (float valueAngle, float knobRadius, float pixelScale) noexcept
{
    const int steps = fluteSteps (knobRadius, pixelScale);
    return FlutedKnob::fluteRepeat * (float) fluteStep (valueAngle, steps) / (float) steps;
}

void KnobImageCache::clear()
{
    entries.clear();
    ages.clear();
    bytes = 0;
}

template <typename Paint>
void KnobImageCache::drawCached (juce::Graphics& g, juce::Rectangle<int> bounds, const Key& key, float scale, Paint&& paint)
{
    auto found = entries.find (key);
    if (found == entries.end())
    {
        const int w = (int) std::ceil ((float) (bounds.getWidth() + 2 * margin) * scale);
        const int h = (int) std::ceil ((float) (bounds.getHeight() + 2 * margin) * scale);
        // The image starts out transparent, and its four bytes per pixel match the byte count kept
        // below.
        juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::scale (scale));
            paint (ig, bounds.withPosition (margin, margin).toFloat());
        }

        // The key goes into the list first because the entry stores its list position.
        ages.push_front (key);
        found = entries.emplace (key, Entry { image, ages.begin() }).first;
        bytes += (size_t) w * (size_t) h * 4u;

        // The newest image stays even if it exceeds the budget alone, so `found` remains valid for
        // the draw below.
        while (bytes > budget && ages.size() > 1)
        {
            const auto oldest = entries.find (ages.back());
            bytes -= (size_t) oldest->second.image.getWidth() * (size_t) oldest->second.image.getHeight() * 4u;
            entries.erase (oldest);
            ages.pop_back();
        }
    }
    else if (found->second.age != ages.begin())
    {
        // Splicing moves the node without invalidating the stored iterator.
        ages.splice (ages.begin(), ages, found->second.age);
    }

    g.drawImageTransformed (found->second.image,
                            juce::AffineTransform::scale (1.0f / scale)
                                .translated ((float) (bounds.getX() - margin), (float) (bounds.getY() - margin)));
}

void KnobImageCache::drawScale (juce::Graphics& g, juce::Rectangle<int> bounds, float start, float end)
{
    const float scale = pixelScaleOf (g);
    const Key key { scaleLayer, bounds.getWidth(), bounds.getHeight(), milli (scale), milli (start), milli (end) };
    drawCached (g, bounds, key, scale, [start, end] (juce::Graphics& ig, juce::Rectangle<float> local) {
        if (const auto geo = FlutedKnob::geometry (local))
            FlutedKnob::drawScale (ig, *geo, start, end);
    });
}

void KnobImageCache::drawBody (juce::Graphics& g, juce::Rectangle<int> bounds, float valueAngle)
{
    const auto geo = FlutedKnob::geometry (bounds.toFloat());
    if (! geo)
        return;

    const float scale = pixelScaleOf (g);
    const int steps = fluteSteps (geo->knobRadius, scale);
    const int step = fluteStep (valueAngle, steps);
    const Key key { bodyLayer, bounds.getWidth(), bounds.getHeight(), milli (scale), steps, step };
    const float angle = FlutedKnob::fluteRepeat * (float) step / (float) steps;
    drawCached (g, bounds, key, scale, [angle] (juce::Graphics& ig, juce::Rectangle<float> local) {
        if (const auto localGeo = FlutedKnob::geometry (local))
            FlutedKnob::drawBody (ig, *localGeo, angle);
    });
}
} // namespace TyvUI
