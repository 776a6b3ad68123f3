/*
 * Derives from a slider's properties, range and value what a segmented switch should show.
 * describeSwitch takes the captions first, since they decide the segment count, then the hovered
 * step, the style and the lit segment. It only reads the slider, so the result is a snapshot to be
 * taken again after a change.
 */
#include "ui/widgets/SwitchLayout.h"

#include "ui/widgets/WaveGlyphs.h"

#include <cmath>

namespace TyvUI
{
juce::StringArray switchCaptions (const juce::Slider& slider)
{
    juce::StringArray captions;
    if (const auto* labels = slider.getProperties().getVarPointer ("labels"))
        if (const auto* array = labels->getArray())
            for (const auto& caption : *array)
                captions.add (caption.toString());
    return captions;
}

juce::String SwitchLayout::captionFor (int segment) const
{
    if (segment >= 0 && segment < captions.size())
        return captions[segment];
    return style == SwitchStyle::led ? juce::String() : juce::String (segment);
}

SwitchLayout describeSwitch (const juce::Slider& slider)
{
    SwitchLayout layout;
    layout.captions = switchCaptions (slider);

    const double minimum = slider.getMinimum(), maximum = slider.getMaximum(), value = slider.getValue();
    // A slider with a wide continuous range would otherwise ask for thousands
    // of segments (or overflow the count); no switch has more than this.
    constexpr double mostSegments = 1024.0;
    // Captions override the range. Without them a range of 0 to 3 gives 4 segments; the limit is
    // applied before the cast so that a huge range cannot overflow the int.
    layout.segments = layout.captions.isEmpty() ? (int) juce::jlimit (0.0, mostSegments, maximum - minimum + 1.0)
                                                : layout.captions.size();
    if (layout.segments < 1)
    {
        layout.segments = 0;
        return layout;
    }

    const auto& properties = slider.getProperties();
    layout.hovered = properties.contains ("hoveredStep") ? (int) properties["hoveredStep"] : -1;

    if (! slider.isHorizontal())
    {
        layout.style = SwitchStyle::vertical;
        // Both sides are rounded, so with a minimum of 0 the value 2.6 lights step 3. A value
        // beyond the last segment matches nothing and leaves -1.
        for (int i = 0; i < layout.segments; ++i)
            if (std::round (value) == std::round (minimum + i))
                layout.selected = i;
        return layout;
    }

    // Starts false without captions, or the empty loop would count as all waveforms.
    bool allWaveforms = ! layout.captions.isEmpty();
    for (const auto& caption : layout.captions)
        allWaveforms = allWaveforms && isWaveGlyphCaption (caption);
    const bool diode = properties.contains ("diodeStyle") && (bool) properties["diodeStyle"];
    layout.style = allWaveforms || diode ? SwitchStyle::led : SwitchStyle::rocker;
    // Value 7 with minimum 5 lights segment 2; value 9 with three segments gives 4, clamped to 2.
    layout.selected = juce::jlimit (0, layout.segments - 1, (int) std::round (value - minimum));
    return layout;
}
} // namespace TyvUI
