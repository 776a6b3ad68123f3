#pragma once

#include <JuceHeader.h>

class TyvAudioProcessor;

// The plug-in's editor window.
class TyvAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TyvAudioProcessorEditor (TyvAudioProcessor&);
    ~TyvAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    TyvAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TyvAudioProcessorEditor)
};
