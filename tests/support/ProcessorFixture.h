#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/TyvAudioProcessor.h"

namespace tyvtest
{
// A processor on a JUCE message loop (the parameter tree and the engine timer
// need one), prepared for offline rendering.
class ProcessorFixture : public testing::Test
{
protected:
    void SetUp() override { processor = std::make_unique<TyvAudioProcessor>(); }
    void TearDown() override { processor.reset(); }

    void prepare (double rate = 44100.0, int block = 512)
    {
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);
    }

    // Writes a parameter in its own units through the tree, as a host would.
    void setParameter (const char* id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<TyvAudioProcessor> processor;
};
} // namespace tyvtest
