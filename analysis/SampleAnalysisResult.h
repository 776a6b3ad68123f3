#pragma once

#include <JuceHeader.h>

namespace TyvDSP
{
// Outcome of analysing a user's audio sample. Sample matching fills in the
// rest of its fields as it lands; a default result is an unsuccessful one.
struct SampleAnalysisResult
{
    bool success = false;
    juce::String errorMessage;

    float pitchHz = 0.0f;
    int midiNote = 60;
    float cents = 0.0f;
    juce::String noteName;
    float confidence = 0.0f;
};
} // namespace TyvDSP
