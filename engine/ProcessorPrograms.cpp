#include "engine/TyvAudioProcessor.h"

int TyvAudioProcessor::getNumPrograms()
{
    // Hosts expect at least one program even when the library is empty.
    return juce::jmax (1, presetLibrary.size());
}

int TyvAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

const juce::String TyvAudioProcessor::getProgramName (int index)
{
    if (! presetLibrary.isValidIndex (index))
        return {};
    return juce::String::fromUTF8 (presetLibrary.presets[(size_t) index].name.c_str());
}

void TyvAudioProcessor::setCurrentProgram (int index)
{
    if (! presetLibrary.isValidIndex (index))
        return;

    programChangePending = true;
    currentProgram = index;
    applyPreset (presetLibrary.get (index));
}
