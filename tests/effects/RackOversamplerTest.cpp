/*
 * Plays one signal through RackOversampler and through the JUCE oversampler in step, and demands
 * equal bits after going up and again after coming down. A table crosses one to three stages, one
 * or two channels and three patterns of chunk lengths, some with resets between chunks. Between
 * the two directions both sides get the same altered samples, so an error on the way up cannot
 * hide or cause one on the way down. Calls to RackOversampler's processing are also watched for
 * allocations. A separate test covers calls before prepare and with lengths or channel counts out
 * of range.
 */
#include <gtest/gtest.h>

#include "effects/RackOversampler.h"
#include "support/AllocationCounter.h"

#include <JuceHeader.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The rack's oversampler replaced juce::dsp::Oversampling (polyphase IIR,
// maximum quality, no integer-latency delay) without changing a sample: the
// two are run side by side on the same input and must agree to the bit, at
// the oversampled rate and back at the host rate.

namespace
{
// Both oversamplers are prepared for this size, so no chunk in the patterns may be longer.
constexpr int maxBlock = 96;
constexpr int resetHere = 0; // a chunk pattern entry: reset both instead of processing
// The patterns add up to 1152, 966 and 754 samples, so the shortest still leaves 354 samples of
// silence.
constexpr int loudSamples = 400; // then silence, long enough for the states to snap to zero

struct Row
{
    int stages, channels;
    const char* pattern;
    std::vector<int> chunks;
};

void PrintTo (const Row& r, std::ostream* os)
{
    *os << (1 << r.stages) << "x, " << r.channels << " channel(s), " << r.pattern;
}

// A name that is neither of the first two gets the pattern with resets. Its resets fall after 242
// samples, amid the loud part, and after 561, in the silence.
std::vector<int> patternChunks (const std::string& pattern)
{
    if (pattern == "FullChunks")
        return std::vector<int> (12, maxBlock);
    if (pattern == "ShortAndOddChunks")
        return { maxBlock, 37, 1, 95, maxBlock, 3, 64, maxBlock, 17, maxBlock, maxBlock, maxBlock, 77, maxBlock };
    return { maxBlock, 50, maxBlock, resetHere, maxBlock, 31, maxBlock, maxBlock, resetHere, 1, maxBlock, maxBlock };
}

std::vector<Row> rows()
{
    std::vector<Row> out;
    for (int stages = 1; stages <= 3; ++stages)
        for (int channels = 1; channels <= 2; ++channels)
            for (const char* pattern : { "FullChunks", "ShortAndOddChunks", "ResetBetween" })
                out.push_back ({ stages, channels, pattern, patternChunks (pattern) });
    return out;
}

// Noise under a loud sine, with a few extremes in it (large, tiny,
// subnormal, negative zero, either side of the snap threshold), then silence.
float testSignal (int channel, int n)
{
    if (n >= loudSamples)
        return 0.0f;
    const float extremes[] = { 1.0e4f, -1.0e4f, 1.0e-40f, -0.0f, 1.0e-8f, -2.0e-8f, 3.0f, -1.0e-30f };
    // Channel 0 meets an extreme at n = 11, 64, 117 and so on, channel 1 one sample later. Eight
    // such places fit into the loud part, so each channel gets all eight values, with channel 1
    // starting from the second.
    if (n % 53 == 11 + channel)
        return extremes[(n / 53 + channel) % 8];
    // Seeding from n and channel makes a sample depend on its position alone: channel 0 uses 2n +
    // 1 and channel 1 uses 2n + 2, so no seed repeats and the chunk lengths do not change the
    // signal.
    juce::Random noise ((juce::int64) (n * 2 + channel + 1));
    const double phase = 2.0 * juce::MathConstants<double>::pi * 997.0 / 48000.0 * n + channel;
    return 0.9f * (float) std::sin (phase) + 0.3f * (noise.nextFloat() * 2.0f - 1.0f);
}

// Unlike ==, this tells -0.0 from 0.0 and lets two NaNs with the same bits count as equal.
uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// The first sample whose bits differ, or -1.
int firstMismatch (const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (bitsOf (a[i]) != bitsOf (b[i]))
            return i;
    return -1;
}

// What the rack might do between the two: anything that changes the samples
// and keeps silence silent.
float rackStandIn (float x)
{
    return 0.7f * x - 0.2f * std::tanh (x);
}

class RackOversamplerMatch : public testing::TestWithParam<Row>
{
};
} // namespace

TEST_P (RackOversamplerMatch, GivesTheReferenceBitsUpAndDown)
{
    const Row& row = GetParam();

    // Tiny values in the decaying filter states may round differently once denormals are flushed,
    // so agreement is checked in both modes.
    for (const bool flushDenormals : { false, true })
    {
        SCOPED_TRACE (flushDenormals ? "denormals flushed" : "denormals kept");
        // The optional holds the scoped setting until the end of this pass, or stays empty; a
        // plain local inside the if would end with it.
        std::optional<juce::ScopedNoDenormals> noDenormals;
        if (flushDenormals)
            noDenormals.emplace();

        // The reference is built for two channels even in the mono rows, where it is handed a
        // block with one.
        juce::dsp::Oversampling<float> reference (2, (size_t) row.stages,
                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        reference.initProcessing ((size_t) maxBlock);
        RackOversampler ours;
        ours.prepare (row.stages, maxBlock);

        ASSERT_EQ (bitsOf (ours.getLatencyInSamples()), bitsOf (reference.getLatencyInSamples()))
            << ours.getLatencyInSamples() << " against " << reference.getLatencyInSamples();
        ASSERT_EQ ((size_t) ours.getFactor(), reference.getOversamplingFactor());

        std::vector<float> refHost[2], ourHost[2];
        // Counts the samples played so far. A reset does not set it back, so the signal goes on
        // where it was while the filters start afresh.
        int n0 = 0;
        for (size_t chunk = 0; chunk < row.chunks.size(); ++chunk)
        {
            SCOPED_TRACE ("chunk " + std::to_string (chunk));
            const int n = row.chunks[chunk];
            if (n == resetHere)
            {
                reference.reset();
                ours.reset();
                continue;
            }

            float* refPtr[2];
            float* ourPtr[2];
            for (int ch = 0; ch < row.channels; ++ch)
            {
                refHost[ch].resize ((size_t) n);
                for (int i = 0; i < n; ++i)
                    refHost[ch][(size_t) i] = testSignal (ch, n0 + i);
                // Each side needs its own copy, because going down writes the result over the host
                // samples.
                ourHost[ch] = refHost[ch];
                refPtr[ch] = refHost[ch].data();
                ourPtr[ch] = ourHost[ch].data();
            }
            n0 += n;

            juce::dsp::AudioBlock<float> refBlock (refPtr, (size_t) row.channels, (size_t) n);
            auto refUp = reference.processSamplesUp (refBlock);

            size_t allocations = 0;
            int upSamples = 0;
            {
                // The counter lives in a scope of its own, so allocations by the reference and by
                // the test's vectors stay out of the count.
                tyvtest::AllocationCounter counter;
                upSamples = ours.processSamplesUp (ourPtr, row.channels, n);
                allocations += counter.count();
            }
            ASSERT_EQ ((size_t) upSamples, refUp.getNumSamples());

            for (int ch = 0; ch < row.channels; ++ch)
            {
                float* r = refUp.getChannelPointer ((size_t) ch);
                // Has to be checked before the loop below changes the reference's samples in
                // place.
                ASSERT_EQ (firstMismatch (r, ours.upSamples (ch), upSamples), -1) << "up, channel " << ch;

                // Both get exactly the same oversampled input to take down.
                for (int i = 0; i < upSamples; ++i)
                    r[i] = rackStandIn (r[i]);
                std::memcpy (ours.upSamples (ch), r, sizeof (float) * (size_t) upSamples);
            }

            reference.processSamplesDown (refBlock);
            {
                tyvtest::AllocationCounter counter;
                ours.processSamplesDown (ourPtr, row.channels, n);
                allocations += counter.count();
            }
            EXPECT_EQ (allocations, 0u);

            for (int ch = 0; ch < row.channels; ++ch)
                ASSERT_EQ (firstMismatch (refHost[ch].data(), ourHost[ch].data(), n), -1) << "down, channel " << ch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (FactorsChannelsChunks, RackOversamplerMatch, testing::ValuesIn (rows()),
                          [] (const testing::TestParamInfo<Row>& p) {
                              const Row& r = p.param;
                              // Gives names such as x2_Mono_FullChunks for one stage and one
                              // channel.
                              return "x" + std::to_string (1 << r.stages) + (r.channels == 1 ? "_Mono_" : "_Stereo_")
                                   + r.pattern;
                          });

TEST (RackOversampler, OutOfRangeCallsNeitherCrashNorWriteOutsideTheBlock)
{
    std::vector<float> left (300, 0.5f), right (300, -0.5f);
    float* channels[2] { left.data(), right.data() };

    RackOversampler unprepared;
    EXPECT_EQ (unprepared.processSamplesUp (channels, 2, 64), 0);
    unprepared.processSamplesDown (channels, 2, 64);
    EXPECT_EQ (left[0], 0.5f) << "an unprepared oversampler leaves the block alone";

    RackOversampler os;
    os.prepare (2, 64);
    // Two stages give a factor of 4, so of the 300 samples only 64 are taken and 256 come back.
    EXPECT_EQ (os.processSamplesUp (channels, 2, 300), 64 * 4) << "a longer block is cut to the prepared size";
    os.processSamplesDown (channels, 2, 300);
    // Index 64 is the first sample past the cut and 299 the last of the buffer; both must still
    // hold what they were filled with.
    EXPECT_EQ (left[64], 0.5f);
    EXPECT_EQ (right[299], -0.5f);
    EXPECT_EQ (os.processSamplesUp (channels, 0, 64), 0);
    EXPECT_EQ (os.processSamplesUp (channels, 2, -5), 0);
}
