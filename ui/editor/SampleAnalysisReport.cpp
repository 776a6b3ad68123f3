#include "ui/editor/TyvAudioProcessorEditor.h"

// The engine's report of a finished sample analysis goes to the status
// banner, which the editor's timer counts down.
void TyvAudioProcessorEditor::handleSampleAnalysis (const TyvDSP::SampleAnalysisResult& result)
{
    if (result.success)
    {
        juce::String text ("Note: " + result.noteName + " (" + juce::String (result.pitchHz, 1) + " Hz");
        if (std::abs (result.cents) > 0.5f)
            text << (result.cents > 0.0f ? " +" : " ") << juce::String (result.cents, 1) << "c";
        text << ")";
        statusMessage = "High-Precision Audio Clone: " + text;
        statusTicks = 120;
    }
    else
    {
        statusMessage = "Audio Clone Failed: " + result.errorMessage;
        statusTicks = 90;
    }
    repaint();
}
