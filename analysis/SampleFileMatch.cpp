#include "analysis/SampleFileMatch.h"

#include "analysis/RegularFile.h"
#include "analysis/SampleAnalysis.h"

#include <cmath>
#include <cstring>
#include <limits>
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

    // The framework's wave reader divides a format chunk's byte rate by its
    // sample-rate field when the chunk claims more than 64 bits per sample: a
    // rate of -1 with the smallest byte rate traps the processor and ends the
    // host. Such a header is found here, walking the chunks as the reader
    // does, before the reader sees it.
    bool hasTrappingWaveHeader (const juce::File& file)
    {
        juce::FileInputStream in (file);
        char magic[4] {};
        if (! in.openedOk() || in.read (magic, 4) != 4
            || (std::memcmp (magic, "RIFF", 4) != 0 && std::memcmp (magic, "RF64", 4) != 0))
            return false;

        const juce::int64 size = in.getTotalLength();
        juce::int64 position = 12;
        while (position + 8 <= size && in.setPosition (position))
        {
            char type[4] {};
            in.read (type, 4);
            const auto length = (juce::uint32) in.readInt();
            if (std::memcmp (type, "fmt ", 4) == 0 && position + 24 <= size)
            {
                in.skipNextBytes (4); // format tag and channel count
                const int rate = in.readInt();
                const int bytesPerSecond = in.readInt();
                in.skipNextBytes (2);
                const auto bits = (unsigned int) (int) in.readShort();
                if (bits > 64 && rate == -1 && bytesPerSecond == std::numeric_limits<int>::min())
                    return true;
            }
            position += 8 + (juce::int64) length + (length & 1);
        }
        return false;
    }
} // namespace

DecodedSample decodeSampleFile (juce::AudioFormatManager& formats, const juce::File& file,
                                const std::atomic<bool>* cancel)
{
    // A pipe or a device would hold the worker in its opening or its reads
    // for as long as nothing writes to it.
    if (! isRegularFile (file))
        return failure (matchMessages::unknownFormat);
    if (hasTrappingWaveHeader (file))
        return failure (matchMessages::damaged);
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
    if (options.decoded)
        options.decoded();
    analyzeSample (result, decoded.buffer, decoded.sampleRate, refine, options);
    return result;
}
} // namespace TyvDSP
