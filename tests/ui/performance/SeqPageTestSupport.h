#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/TyvAudioProcessor.h"
#include "support/MessageQueue.h"
#include "support/ProcessorFixture.h"
#include "ui/UiTestSupport.h"

#include <map>

namespace tyvtest
{
// A mouse drag on `component`: the press was elsewhere and the mouse has
// moved since, so it is no longer a click.
inline juce::MouseEvent dragAt (juce::Component& component, juce::Point<float> position,
                                juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    return mouseEventOn (component, position, mods, 1, position.translated (-40.0f, -40.0f), true);
}

// Counts the change gestures each parameter reports, as a host sees them.
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    int begins (const juce::String& id) const { return count (started, id); }
    int ends (const juce::String& id) const { return count (ended, id); }
    int totalBegins() const { return total (started); }
    int totalEnds() const { return total (ended); }

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
            ++(starting ? started : ended)[ranged->paramID];
    }

    static int count (const std::map<juce::String, int>& m, const juce::String& id)
    {
        const auto it = m.find (id);
        return it == m.end() ? 0 : it->second;
    }
    static int total (const std::map<juce::String, int>& m)
    {
        int n = 0;
        for (const auto& [id, c] : m)
            n += c;
        return n;
    }

    juce::AudioProcessor& processor;
    std::map<juce::String, int> started, ended;
};

// One silent block through the processor, as a host would run it.
inline void processOneBlock (TyvAudioProcessor& processor, int samples = 512)
{
    juce::AudioBuffer<float> buffer (2, samples);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// The parameter's value in its own units.
inline float valueOf (TyvAudioProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter == nullptr ? -1000.0f : parameter->convertFrom0to1 (parameter->getValue());
}
} // namespace tyvtest
