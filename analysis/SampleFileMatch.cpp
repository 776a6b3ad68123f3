#include "analysis/SampleFileMatch.h"

#include "analysis/SampleAnalysis.h"

#include <cmath>
#include <memory>

namespace TyvDSP
{
namespace
{
    // Decoding goes in pieces so that a withdrawn request stops soon.
    constexpr int decodeChunk = 1 << 16;

    DecodedSample failure (const char* message)
    {
        DecodedSample d;
        d.errorMessage = message;
        return d;
    }
} // namespace

DecodedSample decodeSampleFile (juce::AudioFormatManager& formats, const juce::File& file,
                                const std::atomic<bool>* cancel)
{
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return failure (matchMessages::unknownFormat);

    // The header is outside input: every value is checked before it sizes
    // anything.
    const double rate = reader->sampleRate;
    if (! std::isfinite (rate) || rate > maximumMatchRate)
        return failure (matchMessages::damaged);
    if (! (rate >= minimumMatchRate))
        return failure (matchMessages::tooShort);
    if (reader->numChannels < 1 || reader->numChannels > (unsigned int) maximumMatchChannels)
        return failure (matchMessages::damaged);
    if (reader->lengthInSamples < 0)
        return failure (matchMessages::damaged);

    const auto limit = (juce::int64) (rate * matchSecondsDecoded);
    const int length = (int) juce::jmin (reader->lengthInSamples, limit);
    if (length < minimumMatchSamples)
        return failure (matchMessages::tooShort);

    DecodedSample d;
    d.sampleRate = rate;
    d.buffer.setSize (reader->numChannels > 1 ? 2 : 1, length);
    for (int start = 0; start < length; start += decodeChunk)
    {
        if (cancel != nullptr && cancel->load (std::memory_order_relaxed))
            return failure ("");
        const int count = juce::jmin (decodeChunk, length - start);
        if (! reader->read (&d.buffer, start, count, start, true, true))
            return failure (matchMessages::damaged);
    }
    return d;
}

SampleAnalysisResult matchSampleFile (juce::AudioFormatManager& formats, const juce::File& file, bool refine,
                                      const MatchOptions& options)
{
    SampleAnalysisResult result;
    DecodedSample decoded = decodeSampleFile (formats, file, options.cancel);
    if (decoded.errorMessage.isNotEmpty() || decoded.buffer.getNumSamples() == 0)
    {
        result.errorMessage = decoded.errorMessage;
        return result;
    }
    analyzeSample (result, decoded.buffer, decoded.sampleRate, refine, options);
    return result;
}
} // namespace TyvDSP
