#include "engine/TyvAudioProcessor.h"
#include "ui/editor/TyvAudioProcessorEditor.h"

// The processor's editor is made here, in the editor's own layer, so that the
// engine never includes the editor.
juce::AudioProcessorEditor* TyvAudioProcessor::createEditor()
{
    auto* editor = new TyvAudioProcessorEditor (*this);
    editorPresence.attach (*editor);
    return editor;
}
