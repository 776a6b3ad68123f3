#include "analysis/SampleAnalysis.h"
#include "analysis/SampleFileMatch.h"

#include "analysis/SampleFixtures.h"
#include "support/TestNames.h"

#include <random>

using namespace tyvtest::samples;

// Real files of every format a user can drop, damaged in the header, cut
// short or with flipped bits: decoding and analysis must end in a result or a
// clear failure, never in a crash or a result that is not a number.
namespace
{
struct Field
{
    int offset;
    int length;
};

using FieldFinder = std::vector<Field> (*) (const juce::MemoryBlock&);

struct FormatCase
{
    const char* name;
    const char* extension;
    std::unique_ptr<juce::AudioFormat> (*make)();
    int bits;
    int quality;
    FieldFinder fields;
};

void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }

// Adds the fields that exist (the marker was found) at offsets after it.
std::vector<Field> fieldsAfter (const juce::MemoryBlock& bytes, const char* marker, size_t markerLength,
                                std::initializer_list<Field> relative)
{
    std::vector<Field> out;
    const int at = findBytes (bytes, marker, markerLength);
    if (at >= 0)
        for (const Field f : relative)
            if (at + f.offset + f.length <= (int) bytes.getSize())
                out.push_back ({ at + f.offset, f.length });
    return out;
}

std::vector<Field> wavFields (const juce::MemoryBlock& b)
{
    // RIFF size; channels, rate, byte rate, block align, bits; data size.
    auto f = fieldsAfter (b, "RIFF", 4, { { 4, 4 } });
    for (const auto& x : fieldsAfter (b, "fmt ", 4, { { 4, 4 }, { 8, 2 }, { 10, 2 }, { 12, 4 }, { 16, 4 }, { 20, 2 }, { 22, 2 } }))
        f.push_back (x);
    for (const auto& x : fieldsAfter (b, "data", 4, { { 4, 4 } }))
        f.push_back (x);
    return f;
}

std::vector<Field> aiffFields (const juce::MemoryBlock& b)
{
    // Channels, frames, bits, the 80-bit rate; sound data size and offset.
    auto f = fieldsAfter (b, "COMM", 4, { { 4, 4 }, { 8, 2 }, { 10, 4 }, { 14, 2 }, { 16, 10 }, { 16, 2 } });
    for (const auto& x : fieldsAfter (b, "SSND", 4, { { 4, 4 }, { 8, 4 } }))
        f.push_back (x);
    return f;
}

std::vector<Field> flacFields (const juce::MemoryBlock& b)
{
    // Block header; block sizes, frame sizes; rate, channels, bits and the total.
    return fieldsAfter (b, "fLaC", 4, { { 4, 4 }, { 8, 2 }, { 10, 2 }, { 12, 3 }, { 15, 3 }, { 18, 3 }, { 21, 5 } });
}

std::vector<Field> oggFields (const juce::MemoryBlock& b)
{
    // Page version, type, position, segments; the identification header's
    // channels, rate, bit rates and block sizes.
    auto f = fieldsAfter (b, "OggS", 4, { { 4, 1 }, { 5, 1 }, { 6, 8 }, { 26, 1 } });
    for (const auto& x : fieldsAfter (b, "\x01vorbis", 7, { { 11, 1 }, { 12, 4 }, { 16, 12 }, { 28, 1 } }))
        f.push_back (x);
    return f;
}

const FormatCase formatCases[] = {
    { "wave", ".wav", [] { return std::unique_ptr<juce::AudioFormat> (new juce::WavAudioFormat()); }, 16, 0, wavFields },
    { "aiff", ".aiff", [] { return std::unique_ptr<juce::AudioFormat> (new juce::AiffAudioFormat()); }, 24, 0, aiffFields },
    { "flac", ".flac", [] { return std::unique_ptr<juce::AudioFormat> (new juce::FlacAudioFormat()); }, 16, 5, flacFields },
    { "ogg vorbis", ".ogg", [] { return std::unique_ptr<juce::AudioFormat> (new juce::OggVorbisAudioFormat()); }, 16, 4,
      oggFields },
};

class DamagedFiles : public testing::TestWithParam<FormatCase>
{
};

bool allFinite (const TyvDSP::SampleAnalysisResult& r)
{
    for (const float v : { r.pitchHz, r.cents, r.confidence, r.vco1PulseWidth, r.vco1Detune, r.vco2Detune, r.subLevel,
                           r.vcfCutoff, r.vcfResonance, r.vcfEgIntensity, r.stereoWidth, r.egAttack, r.egDecay,
                           r.egSustain, r.egRelease, r.delayMix, r.delayTime, r.reverbMix, r.reverbSize,
                           r.tapeAmount, r.attackSeconds, r.decaySeconds, r.sustainLevel, r.releaseSeconds })
        if (! std::isfinite (v))
            return false;
    return true;
}
} // namespace

TEST_P (DamagedFiles, EndInAResultOrAClearFailure)
{
    const FormatCase& c = GetParam();
    const double rate = 22050.0;
    const auto left = saw (330.0, 0.25, rate, adsr (0.02, 0.05, 0.7));
    const auto right = saw (331.0, 0.25, rate, adsr (0.02, 0.05, 0.7));
    const auto format = c.make();
    const auto original = scratchFolder().getChildFile (juce::String ("original") + c.extension);
    ASSERT_TRUE (writeAudioFile (original, *format, bufferOf (left, &right), rate, c.bits, c.quality)) << c.name;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto intact = TyvDSP::matchSampleFile (formats, original, false);
    ASSERT_TRUE (intact.success) << c.name << ": " << intact.errorMessage;

    juce::MemoryBlock pristine;
    ASSERT_TRUE (original.loadFileAsData (pristine));
    const auto fields = c.fields (pristine);
    ASSERT_FALSE (fields.empty()) << "the header fields of " << c.name << " were not found";

    std::mt19937 random (1234);
    auto below = [&random] (size_t n) { return (size_t) (random() % (uint32_t) std::max<size_t> (n, 1)); };
    const auto mutant = scratchFolder().getChildFile (juce::String ("mutant") + c.extension);
    int successes = 0, failures = 0;

    constexpr int rounds = 60;
    for (int round = 0; round < rounds; ++round)
    {
        juce::MemoryBlock bytes (pristine);
        auto* data = static_cast<uint8_t*> (bytes.getData());
        juce::String what;
        switch (round % 3)
        {
            case 0: // one header field set to an extreme or a random value
            {
                const Field f = fields[below (fields.size())];
                const int style = (int) below (4);
                for (int i = 0; i < f.length; ++i)
                    data[f.offset + i] = style == 0 ? 0x00 : style == 1 ? 0xff : style == 2 ? (i == 0 ? 0x7f : 0xff)
                                                                                            : (uint8_t) random();
                what << "field at " << f.offset << " style " << style;
                break;
            }
            case 1: // cut short
            {
                const size_t keep = below (bytes.getSize());
                bytes.setSize (keep);
                what << "cut to " << (int) keep << " bytes";
                break;
            }
            default: // flipped bits, half the time within the first 512 bytes
            {
                const int flips = 1 + (int) below (8);
                const size_t span = (round % 2 == 0) ? std::min<size_t> (512, bytes.getSize()) : bytes.getSize();
                for (int k = 0; k < flips; ++k)
                    data[below (span)] ^= (uint8_t) (1u << below (8));
                what << flips << " flipped bits";
                break;
            }
        }

        ASSERT_TRUE (mutant.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto r = TyvDSP::matchSampleFile (formats, mutant, false);
        if (r.success)
        {
            ++successes;
            EXPECT_TRUE (r.errorMessage.isEmpty()) << c.name << ", " << what;
            EXPECT_TRUE (allFinite (r)) << c.name << ", " << what;
            EXPECT_GT (r.pitchHz, 0.0f) << c.name << ", " << what;
        }
        else
        {
            ++failures;
            EXPECT_TRUE (r.errorMessage.isNotEmpty()) << c.name << ", " << what;
        }
    }
    EXPECT_EQ (successes + failures, rounds);
    EXPECT_GT (failures, 0) << "the damage reached the decoder";
}

INSTANTIATE_TEST_SUITE_P (Formats, DamagedFiles, testing::ValuesIn (formatCases),
                          [] (const testing::TestParamInfo<FormatCase>& param) {
                              return tyvtest::identifierWords (param.param.name, false);
                          });

// No MP3 encoder is at hand, so the MP3 reader gets frames with valid
// headers (MPEG-1 layer III, 128 kbit/s, 44.1 kHz) around random payloads,
// and plain noise: each file ends in a result or a clear failure.
TEST (DamagedMp3Files, EndInAResultOrAClearFailure)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto file = scratchFolder().getChildFile ("random.mp3");
    std::mt19937 random (99);
    int opened = 0;

    for (int round = 0; round < 24; ++round)
    {
        juce::MemoryOutputStream bytes;
        const bool framed = round % 3 != 0;
        const int frames = 40 + (int) (random() % 200);
        for (int f = 0; f < frames; ++f)
        {
            if (framed)
            {
                const uint8_t header[4] = { 0xff, 0xfb, (uint8_t) (0x90 | (random() % 2 == 0 ? 0x02 : 0x00)), 0x64 };
                bytes.write (header, 4);
            }
            for (int i = 0; i < 413; ++i)
                bytes.writeByte ((char) random());
        }
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));

        const auto r = TyvDSP::matchSampleFile (formats, file, false);
        if (r.errorMessage != TyvDSP::matchMessages::unknownFormat)
            ++opened;
        if (r.success)
            EXPECT_TRUE (allFinite (r)) << "round " << round;
        else
            EXPECT_TRUE (r.errorMessage.isNotEmpty()) << "round " << round;
    }
    EXPECT_GT (opened, 0) << "the MP3 reader took some of the files";
}

TEST (DamagedWaveHeader, RateOfMinusOneWithTheSmallestByteRateIsRefused)
{
    // A format chunk whose rate field is -1 and byte rate the smallest int,
    // with more than 64 bits per sample, makes the reader divide the one by
    // the other.
    juce::MemoryOutputStream body;
    body.write ("WAVEfmt ", 8);
    body.writeInt (16);
    body.writeShort (1);
    body.writeShort (1);
    body.writeInt (-1);
    body.writeInt (std::numeric_limits<int>::min());
    body.writeShort (4);
    body.writeShort (100);
    body.write ("data", 4);
    body.writeInt (2000);
    for (int i = 0; i < 2000; ++i)
        body.writeByte (0);
    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    file.writeInt ((int) body.getDataSize());
    file.write (body.getData(), body.getDataSize());

    const auto path = scratchFolder().getChildFile ("divide.wav");
    ASSERT_TRUE (path.replaceWithData (file.getData(), file.getDataSize()));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto r = TyvDSP::matchSampleFile (formats, path, false);
    EXPECT_FALSE (r.success);
    EXPECT_EQ (r.errorMessage, TyvDSP::matchMessages::damaged);
}
