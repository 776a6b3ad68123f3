#pragma once

#include "analysis/MatchOptions.h"
#include "analysis/SampleAnalysisResult.h"

#include <JuceHeader.h>

namespace TyvDSP
{
// The most of a file a match decodes, and the most channels a header may
// claim before the file counts as damaged (only the first two are read).
constexpr double matchSecondsDecoded = 8.0;
constexpr int maximumMatchChannels = 64;

// A file decoded for matching: at most its first 8 seconds of its first two
// channels at the rate it is analysed at (a file faster than
// highestAnalysisRate is brought down to it), or the message that says why it
// could not be.
struct DecodedSample
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0; // of the buffer
    juce::String errorMessage; // empty when decoded
};

// Decodes through the formats registered with `formats`. Anything but a
// regular file, wave headers the framework's reader would stop on (see
// checkWaveHeader), header values out of bounds (rate, channel count,
// length) and read errors are failures with a message; a raised cancel flag
// is a failure with an empty message and buffer.
DecodedSample decodeSampleFile (juce::AudioFormatManager& formats, const juce::File& file,
                                const std::atomic<bool>* cancel = nullptr);

// Decodes and analyses one file (refining when asked): always a result,
// successful or with its message.
SampleAnalysisResult matchSampleFile (juce::AudioFormatManager& formats, const juce::File& file, bool refine,
                                      const MatchOptions& options = {});
} // namespace TyvDSP
