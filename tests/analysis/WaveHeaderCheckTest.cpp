#include "analysis/SampleAnalysis.h"
#include "analysis/SampleFileMatch.h"
#include "analysis/WaveHeaderCheck.h"

#include "analysis/SampleFixtures.h"
#include "support/TestNames.h"

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace tyvtest::samples;
using TyvDSP::WaveHeaderVerdict;
namespace messages = TyvDSP::matchMessages;

namespace
{
// Reads through to another stream and keeps count of the bytes it handed
// out; can run a hook once a given number of bytes has gone through.
class CountingStream : public juce::InputStream
{
public:
    explicit CountingStream (juce::InputStream& s) : source (s) {}

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 p) override { return source.setPosition (p); }

    int read (void* dest, int bytes) override
    {
        const int got = source.read (dest, bytes);
        bytesRead += got;
        if (onBytes && bytesRead >= hookAt)
            std::exchange (onBytes, nullptr)();
        return got;
    }

    juce::int64 bytesRead = 0;
    juce::int64 hookAt = 0;
    std::function<void()> onBytes;

private:
    juce::InputStream& source;
};

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock b;
    EXPECT_TRUE (file.loadFileAsData (b));
    return b;
}

void putLittleEndian (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (char) ((v >> (8 * i)) & 0xff);
}

// Appends `count` copies of one chunk. The block grows once: growing it per
// chunk copies the whole file each time, which some allocators really do.
void append (juce::MemoryBlock& b, int count, const char* tag, juce::uint32 length, size_t bodyBytes = 0, char fill = 0)
{
    const size_t chunkBytes = 8 + bodyBytes;
    size_t at = b.getSize();
    b.setSize (at + chunkBytes * (size_t) count, true);
    for (int i = 0; i < count; ++i, at += chunkBytes)
    {
        std::copy (tag, tag + 4, (char*) b.getData() + at);
        putLittleEndian (b, at + 4, length);
        if (fill != 0)
            std::fill ((char*) b.getData() + at + 8, (char*) b.getData() + at + chunkBytes, fill);
    }
}

void append (juce::MemoryBlock& b, const char* tag, juce::uint32 length, size_t bodyBytes = 0, char fill = 0)
{
    append (b, 1, tag, length, bodyBytes, fill);
}

// A second of a tone, as a 16-bit wave file.
juce::File oneSecondWav (const juce::String& name)
{
    return writeWav (name, bufferOf (saw (220.0, 1.0, 44100.0)), 44100.0);
}

// The RIFF size field made to cover the whole file.
void coverWholeFile (juce::MemoryBlock& b) { putLittleEndian (b, 4, (juce::uint32) (b.getSize() - 8)); }

juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& b)
{
    const auto file = scratchFolder().getChildFile (name);
    EXPECT_TRUE (file.replaceWithData (b.getData(), b.getSize()));
    return file;
}

WaveHeaderVerdict check (const juce::File& file)
{
    juce::FileInputStream in (file);
    EXPECT_TRUE (in.openedOk());
    return TyvDSP::checkWaveHeader (in);
}

juce::int64 bytesReadChecking (const juce::File& file, WaveHeaderVerdict& verdict)
{
    juce::FileInputStream in (file);
    CountingStream counting (in);
    verdict = TyvDSP::checkWaveHeader (counting);
    return counting.bytesRead;
}

juce::AudioFormatManager& basicFormats()
{
    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();
    return formats;
}

// A second of audio followed by this much of nothing: appended after the
// file's end (the RIFF size left as written) or inside it (the size made to
// cover it).
struct TrailingZerosCase
{
    const char* name;
    juce::int64 zeroBytes;
    bool insideRiff;
};

void PrintTo (const TrailingZerosCase& c, std::ostream* os) { *os << c.name; }

class TrailingZeros : public testing::TestWithParam<TrailingZerosCase>
{
};
} // namespace

// Zero bytes after the audio end the walk at the first empty chunk, as they
// end the framework reader's: the walk never reads its way through them.
TEST_P (TrailingZeros, EndTheWalkAndTheAudioDecodes)
{
    const auto& c = GetParam();
    const auto file = oneSecondWav (tyvtest::identifierWords (c.name, false) + ".wav");
    const auto total = file.getSize() + c.zeroBytes;
    // Extended without writing: the file system keeps the zeros as a hole.
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) total);
    if (c.insideRiff)
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk() && out.setPosition (4));
        out.writeInt ((int) (juce::uint32) (total - 8));
    }

    WaveHeaderVerdict verdict {};
    const auto read = bytesReadChecking (file, verdict);
    EXPECT_EQ (verdict, WaveHeaderVerdict::readable);
    EXPECT_LT (read, 1 << 16) << "the walk read its way into the zeros";

    const auto decoded = TyvDSP::decodeSampleFile (basicFormats(), file);
    EXPECT_TRUE (decoded.errorMessage.isEmpty()) << decoded.errorMessage;
    EXPECT_EQ (decoded.buffer.getNumSamples(), 44100);
}

INSTANTIATE_TEST_SUITE_P (WaveHeaderCheck, TrailingZeros,
                          testing::Values (TrailingZerosCase { "64 MB after the file", 64 << 20, false },
                                           TrailingZerosCase { "64 MB inside the RIFF size", 64 << 20, true },
                                           TrailingZerosCase { "sparse 256 MB", 256 << 20, false }),
                          [] (const testing::TestParamInfo<TrailingZerosCase>& param) {
                              return tyvtest::identifierWords (param.param.name, true);
                          });

TEST (WaveHeaderCheck, ChunksBeyondAnyRealFileAreRefusedAfterABoundedWalk)
{
    // Empty chunks the reader knows do not end its walk, so it would take
    // them eight bytes at a time, a read each.
    auto b = bytesOf (oneSecondWav ("many.wav"));
    append (b, 200000, "LIST", 0);
    coverWholeFile (b);
    const auto file = writeBytes ("many.wav", b);

    WaveHeaderVerdict verdict {};
    const auto read = bytesReadChecking (file, verdict);
    EXPECT_EQ (verdict, WaveHeaderVerdict::tooManyChunks);
    EXPECT_LT (read, 8 * TyvDSP::maximumWaveChunks + (1 << 16));
    EXPECT_EQ (TyvDSP::decodeSampleFile (basicFormats(), file).errorMessage, messages::damaged);

    // A handful of them is an ordinary file.
    auto few = bytesOf (oneSecondWav ("few.wav"));
    append (few, 20, "LIST", 0);
    coverWholeFile (few);
    EXPECT_EQ (check (writeBytes ("few.wav", few)), WaveHeaderVerdict::readable);
}

TEST (WaveHeaderCheck, ACancelDuringTheWalkStopsItAtTheNextChunk)
{
    auto b = bytesOf (oneSecondWav ("junk.wav"));
    append (b, 3000, "junk", 2, 2, 'j');
    coverWholeFile (b);
    const auto file = writeBytes ("junk.wav", b);

    juce::FileInputStream in (file);
    CountingStream counting (in);
    std::atomic<bool> cancel { false };
    juce::int64 raisedAt = 0;
    counting.hookAt = 4096; // well into the junk chunks
    counting.onBytes = [&] {
        cancel = true;
        raisedAt = counting.bytesRead;
    };

    EXPECT_EQ (TyvDSP::checkWaveHeader (counting, &cancel), WaveHeaderVerdict::cancelled);
    ASSERT_GT (raisedAt, 0);
    EXPECT_LE (counting.bytesRead - raisedAt, 16) << "read on after the cancel";

    // Raised before the walk: nothing is read at all.
    juce::FileInputStream again (file);
    CountingStream untouched (again);
    EXPECT_EQ (TyvDSP::checkWaveHeader (untouched, &cancel), WaveHeaderVerdict::cancelled);
    EXPECT_EQ (untouched.bytesRead, 0);

    // And a withdrawn decode ends with no message and no audio.
    const auto decoded = TyvDSP::decodeSampleFile (basicFormats(), file, &cancel);
    EXPECT_TRUE (decoded.errorMessage.isEmpty());
    EXPECT_EQ (decoded.buffer.getNumSamples(), 0);
}

// Lists of cue texts the framework's reader cannot leave: one that runs past
// the end of the file holds its walk at the end for ever; texts shorter than
// their own fields make it read the rest of the file, each of them.
TEST (WaveHeaderCheck, CueTextsTheReaderCannotLeaveAreRefused)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> add;
        WaveHeaderVerdict expected;
    };
    const Case cases[] = {
        { "list past the end",
          [] (juce::MemoryBlock& b) {
              append (b, "LIST", 1 << 20, 4);
              std::memcpy ((char*) b.getData() + b.getSize() - 4, "adtl", 4);
          },
          WaveHeaderVerdict::harmful },
        { "label shorter than its identifier",
          [] (juce::MemoryBlock& b) {
              append (b, "LIST", 4 + 8 * 2, 4);
              std::memcpy ((char*) b.getData() + b.getSize() - 4, "adtl", 4);
              append (b, "labl", 0);
              append (b, "labl", 0);
          },
          WaveHeaderVerdict::harmful },
        { "whole list of labels",
          [] (juce::MemoryBlock& b) {
              append (b, "LIST", 4 + 16, 4);
              std::memcpy ((char*) b.getData() + b.getSize() - 4, "adtl", 4);
              append (b, "labl", 8, 8, 'x');
          },
          WaveHeaderVerdict::readable },
    };
    for (const auto& c : cases)
    {
        auto b = bytesOf (oneSecondWav ("cue.wav"));
        c.add (b);
        coverWholeFile (b);
        const auto file = writeBytes ("cue.wav", b);
        const auto verdict = check (file);
        EXPECT_EQ (verdict, c.expected) << c.name;
        // Only a file the walk refuses is decoded: the reader would not come back.
        if (verdict == WaveHeaderVerdict::harmful)
        {
            EXPECT_EQ (TyvDSP::decodeSampleFile (basicFormats(), file).errorMessage, messages::damaged) << c.name;
        }
        else if (c.expected == WaveHeaderVerdict::readable)
        {
            EXPECT_EQ (TyvDSP::decodeSampleFile (basicFormats(), file).buffer.getNumSamples(), 44100) << c.name;
        }
    }
}

TEST (WaveHeaderCheck, AFormatWhoseByteRateTrapsTheDivisionIsRefused)
{
    auto b = bytesOf (oneSecondWav ("trap.wav"));
    const int format = findBytes (b, "fmt ", 4);
    ASSERT_GE (format, 0);
    putLittleEndian (b, (size_t) format + 12, 0xffffffffu); // rate -1
    putLittleEndian (b, (size_t) format + 16, 0x80000000u); // the smallest byte rate
    b[(size_t) format + 22] = (char) 100;                    // 100 bits a sample
    const auto file = writeBytes ("trap.wav", b);
    EXPECT_EQ (check (file), WaveHeaderVerdict::harmful);
    EXPECT_EQ (TyvDSP::decodeSampleFile (basicFormats(), file).errorMessage, messages::damaged);

    // Not a wave file at all: nothing to walk.
    EXPECT_EQ (check (writeBytes ("text.wav", juce::MemoryBlock ("just words", 10))), WaveHeaderVerdict::readable);
}
