#pragma once

#include "dsp/lanes/FloatLanes.h"

#include <vector>

// Runs the FX rack at 2, 4 or 8 times the host rate: cascaded halfband
// stages, each a polyphase pair of allpass ladders, up before the rack and
// down after it. The filters, their arithmetic and the reported latency are
// those of juce::dsp::Oversampling's polyphase IIR mode at maximum quality,
// so that swapping one for the other changes no sample. What differs is the
// pace: both channels' direct and delayed ladders step together, one lane
// each of one register, instead of one scalar chain after another.
class RackOversampler
{
public:
    static constexpr int maxStages = 3;
    static constexpr int maxCoefficients = 8;

    // Message thread: designs 2^stages times oversampling (stages 1 to 3)
    // for blocks of up to maxBlock host samples, allocates, and resets.
    void prepare (int stages, int maxBlock);
    void reset() noexcept;

    int getFactor() const noexcept { return 1 << numStages; }
    // In host samples, not rounded.
    float getLatencyInSamples() const noexcept { return latency; }

    // Takes numSamples (at most maxBlock) of one or two channels and returns
    // how many samples upSamples () now holds per channel: numSamples times
    // the factor, or 0 when not prepared. With one channel, the second
    // holds nothing meant to be heard.
    int processSamplesUp (const float* const* channels, int numChannels, int numSamples) noexcept;
    float* upSamples (int channel) noexcept { return channel == 0 ? topLeft.data() : topRight.data(); }

    // Brings the upSamples () of the same numSamples back to the host rate,
    // into numChannels channels.
    void processSamplesDown (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    // One ladder of a stage: up to maxCoefficients first-order allpasses in
    // z^-2, split between the direct path (the first half, rounded up) and
    // the delayed path. Step n holds, lane by lane, the direct path's
    // coefficient and state for left and right, then the delayed path's.
    struct Ladder
    {
        int count = 0;
        lanes::F4 coefficient[maxCoefficients], state[maxCoefficients];
    };

    struct Stage
    {
        Ladder up, down;
        // The delayed path's last output of each channel, which the next
        // host-side sample averages with the direct path's.
        float delayed[2] {};
    };

    int numStages = 0, maxBlockSize = 0;
    float latency = 0.0f;
    Stage stages[maxStages];

    // Frames (left, right) interleaved: the host-rate samples, and each
    // stage's output at its own rate.
    std::vector<float> hostFrames, stageFrames[maxStages];
    std::vector<float> topLeft, topRight;
};
