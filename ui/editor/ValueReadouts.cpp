#include "ui/editor/ValueReadouts.h"

juce::String formatParameterValue (const juce::Slider* slider, juce::AudioProcessorValueTreeState&)
{
    if (slider == nullptr)
        return {};
    // The parameter attachment gives the slider its parameter's own text;
    // JUCE declares the (read-only) lookup without const.
    auto& s = const_cast<juce::Slider&> (*slider);
    return s.getTextFromValue (s.getValue());
}
