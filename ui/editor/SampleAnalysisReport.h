#pragma once

#include <JuceHeader.h>

#include "analysis/SampleAnalysisResult.h"

// The one-line report of a successful sample match: the note, the waveform,
// the filter and envelope, and each further section or effect the match
// suggests, then its accuracy.
juce::String describeAnalysis (const TyvDSP::SampleAnalysisResult& result);
