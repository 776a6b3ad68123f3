#include "analysis/WaveHeaderCheck.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace TyvDSP
{
namespace
{
    constexpr int tag (const char (&name)[5]) noexcept
    {
        return (int) ((juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
                      | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24));
    }

    // Chunks the reader looks into; any other chunk of length 0 ends its walk.
    bool readerKnows (int type) noexcept
    {
        for (const int known : { tag ("fmt "), tag ("data"), tag ("bext"), tag ("smpl"), tag ("inst"), tag ("INST"),
                                 tag ("cue "), tag ("axml"), tag ("iXML"), tag ("LIST"), tag ("acid"), tag ("Trkn") })
            if (type == known)
                return true;
        return false;
    }

    // Format tags with which the reader gives up on the file at once.
    bool vorbisInWave (int format) noexcept
    {
        return (format >= 0x674f && format <= 0x6751) || (format >= 0x676f && format <= 0x6771);
    }

    class ChunkWalk
    {
    public:
        ChunkWalk (juce::InputStream& stream, const std::atomic<bool>* cancelFlag)
            : in (stream), cancel (cancelFlag), total (stream.getTotalLength())
        {
        }

        WaveHeaderVerdict run()
        {
            const juce::int64 start = in.getPosition();
            const int magic = in.readInt();
            const bool rf64 = magic == tag ("RF64");
            juce::uint64 end = 0;
            if (rf64)
                in.skipNextBytes (4);
            else if (magic == tag ("RIFF"))
                end = (juce::uint32) in.readInt() + (juce::uint64) (start + 8);
            else
                return WaveHeaderVerdict::readable;

            const juce::int64 riffStart = start + 8;
            if (in.readInt() != tag ("WAVE"))
                return WaveHeaderVerdict::readable;

            juce::int64 dataLength = 0;
            juce::int64 position = start + 12;
            if (rf64)
            {
                // Without its size chunk first, the reader walks no chunk at all.
                if (in.readInt() != tag ("ds64"))
                    return WaveHeaderVerdict::readable;
                const auto length = (juce::uint32) in.readInt();
                if (length < 28)
                    return WaveHeaderVerdict::readable;
                end = (juce::uint64) in.readInt64() + (juce::uint64) riffStart;
                dataLength = in.readInt64();
                position = start + 20 + (juce::int64) length + (length & 1);
            }

            while ((juce::uint64) position < end && position < total)
            {
                if (const auto stop = step())
                    return *stop;

                in.setPosition (position);
                const int type = in.readInt();
                const auto length = (juce::uint32) in.readInt();
                const juce::int64 body = std::min (position + 8, total);
                juce::int64 chunkEnd = body + (juce::int64) length + (length & 1);

                if (type == tag ("fmt "))
                {
                    const int format = (juce::uint16) in.readShort();
                    in.skipNextBytes (2); // channels
                    const int rate = in.readInt();
                    const int bytesPerSecond = in.readInt();
                    in.skipNextBytes (2);
                    const auto bits = (unsigned int) (int) in.readShort();
                    // The reader divides the byte rate by the rate for wide
                    // samples: the one quotient that does not fit traps.
                    if (bits > 64 && rate == -1 && bytesPerSecond == std::numeric_limits<int>::min())
                        return WaveHeaderVerdict::harmful;
                    if (vorbisInWave (format))
                        return WaveHeaderVerdict::readable;
                }
                else if (type == tag ("data"))
                {
                    if (rf64 && dataLength > 0)
                        chunkEnd = body + dataLength + (dataLength & 1);
                }
                else if (type == tag ("LIST"))
                {
                    in.setPosition (body);
                    if (in.readInt() == tag ("adtl"))
                        if (const auto verdict = cueTexts (body + 4, chunkEnd))
                            return *verdict;
                }
                else if (! readerKnows (type) && length == 0)
                {
                    break;
                }
                position = chunkEnd;
            }
            return WaveHeaderVerdict::readable;
        }

    private:
        // Every chunk the walk reads counts against the bound and is a point
        // at which a withdrawn request stops.
        std::optional<WaveHeaderVerdict> step()
        {
            if (cancel != nullptr && cancel->load (std::memory_order_relaxed))
                return WaveHeaderVerdict::cancelled;
            if (++chunks > maximumWaveChunks)
                return WaveHeaderVerdict::tooManyChunks;
            return std::nullopt;
        }

        // The cue texts of a list chunk, up to its end. At the end of the
        // file the reader's reads return nothing and its position stands
        // still, so a list reaching past the end keeps it there for ever; a
        // text shorter than its own fields makes it read the rest of the file.
        std::optional<WaveHeaderVerdict> cueTexts (juce::int64 position, juce::int64 listEnd)
        {
            while (position < listEnd)
            {
                if (const auto stop = step())
                    return stop;
                if (position + 8 > total)
                    return WaveHeaderVerdict::harmful;
                in.setPosition (position);
                const int type = in.readInt();
                const auto length = (juce::uint32) in.readInt();
                if (((type == tag ("labl") || type == tag ("note")) && length < 4) || (type == tag ("ltxt") && length < 20))
                    return WaveHeaderVerdict::harmful;
                position += 8 + (juce::int64) length + (length & 1);
            }
            return std::nullopt;
        }

        juce::InputStream& in;
        const std::atomic<bool>* cancel;
        const juce::int64 total;
        int chunks = 0;
    };
} // namespace

WaveHeaderVerdict checkWaveHeader (juce::InputStream& in, const std::atomic<bool>* cancel)
{
    if (cancel != nullptr && cancel->load (std::memory_order_relaxed))
        return WaveHeaderVerdict::cancelled;
    return ChunkWalk (in, cancel).run();
}
} // namespace TyvDSP
