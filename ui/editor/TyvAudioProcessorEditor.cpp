#include "ui/editor/TyvAudioProcessorEditor.h"

#include "engine/TyvAudioProcessor.h"

TyvAudioProcessorEditor::TyvAudioProcessorEditor (TyvAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (processor.uiWidth, processor.uiHeight);
}

TyvAudioProcessorEditor::~TyvAudioProcessorEditor() = default;

void TyvAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15171c));
    g.setColour (juce::Colour (0xffd8dce4));
    g.setFont (28.0f);
    g.drawText ("Tyvessa", getLocalBounds(), juce::Justification::centred);
}
