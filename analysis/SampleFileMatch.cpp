#include "analysis/SampleFileMatch.h"

#include "analysis/AnalysisRate.h"
#include "analysis/RegularFile.h"
#include "analysis/SampleAnalysis.h"
#include "analysis/WaveHeaderCheck.h"

#include <cmath>
#include <memory>
#include <utility>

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

    // Wave files are walked before the framework's reader is given them
    // (see checkWaveHeader), through a buffer: the walk reads chunk headers
    // only, so one buffer load usually holds them all.
    constexpr int headerBuffer = 1 << 14;

    // An empty message: the request was withdrawn.
    DecodedSample withdrawn() { return failure (""); }
} // namespace

DecodedSample decodeSampleFile (juce::AudioFormatManager& formats, const juce::File& file,
                                const std::atomic<bool>* cancel)
{
    // A pipe or a device would hold the worker in its opening or its reads
    // for as long as nothing writes to it.
    if (! isRegularFile (file))
        return failure (matchMessages::unknownFormat);
    {
        juce::FileInputStream raw (file);
        if (! raw.openedOk())
            return failure (matchMessages::unknownFormat);
        juce::BufferedInputStream in (raw, headerBuffer);
        switch (checkWaveHeader (in, cancel))
        {
            case WaveHeaderVerdict::readable: break;
            case WaveHeaderVerdict::harmful:
            case WaveHeaderVerdict::tooManyChunks: return failure (matchMessages::damaged);
            case WaveHeaderVerdict::cancelled: return withdrawn();
        }
    }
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
            return withdrawn();
        const int count = juce::jmin (decodeChunk, length - start);
        if (! reader->read (&d.buffer, start, count, start, true, true))
            return failure (matchMessages::damaged);
    }

    const double analysed = analysisRateFor (rate);
    if (analysed < rate)
    {
        juce::AudioBuffer<float> converted;
        if (! resampleDown (d.buffer, rate, analysed, converted, cancel))
            return withdrawn();
        d.buffer = std::move (converted);
        d.sampleRate = analysed;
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
    if (options.decoded)
        options.decoded();
    analyzeSample (result, decoded.buffer, decoded.sampleRate, refine, options);
    return result;
}
} // namespace TyvDSP
