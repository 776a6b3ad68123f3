#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/TyvAudioProcessor.h"
#include "support/TestEnvironment.h"

#include <map>
#include <string>

namespace tyvtest
{
// Prepares a processor for offline rendering as a host would.
inline void prepareProcessor (TyvAudioProcessor& p, double rate = 44100.0, int block = 512)
{
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}

// Writes a parameter in its own units through the tree, as a host would.
inline void setParameter (TyvAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// What the engine sees: the raw value in the parameter's own units
// (-1000 for an id the engine does not know).
inline float engineValue (const TyvAudioProcessor& p, const juce::String& id)
{
    return p.parameterCache.read (id.toRawUTF8(), -1000.0f);
}

// The normalised value of every parameter, by id.
inline std::map<juce::String, float> parameterValues (const TyvAudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID] = ranged->getValue();
    return values;
}

// "FX_SLOT_<slot>_<name>"; slots count from 0.
inline std::string fxSlotId (int slot, const char* name)
{
    return "FX_SLOT_" + std::to_string (slot) + "_" + name;
}

// Gives a processor every parameter's default and then the sound of a
// default preset, taken the way the processor takes its first sound (no
// program-change fade). A new processor starts with the factory set's first
// entry; tests of the engine itself start from this neutral sound instead.
// (A preset leaves some parameters alone, such as the knobs of a rack it
// keeps off, so the defaults come first.)
inline void startFromDefaultPreset (TyvAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    p.applyPreset (Preset {});
    p.programChangePending = false;
    p.fadeOutLength = p.fadeOutRemaining = p.fadeInLength = p.fadeInRemaining = 0;
}

// A processor on a JUCE message loop (the parameter tree and the engine timer
// need one), prepared for offline rendering.
class ProcessorFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // Every processor reads the user presets that earlier ones saved:
        // each test starts from none, however the tests are run.
        juce::File (configHome()).getChildFile ("Tyvessa").deleteRecursively();
        processor = std::make_unique<TyvAudioProcessor>();
    }
    void TearDown() override { processor.reset(); }

    void prepare (double rate = 44100.0, int block = 512) { prepareProcessor (*processor, rate, block); }

    void setParameter (const juce::String& id, float value) { tyvtest::setParameter (*processor, id, value); }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<TyvAudioProcessor> processor;
};
} // namespace tyvtest
