#pragma once

#include <JuceHeader.h>

#include "engine/TyvAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/SignalMeasure.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tyvtest
{
// Rendered audio of one processor, one vector per output channel.
struct Rendered
{
    std::vector<float> left, right; // right stays empty for a mono render

    int size() const noexcept { return (int) left.size(); }

    float peak (int from = 0, int to = -1) const noexcept
    {
        const size_t end = to < 0 ? toEnd : (size_t) to;
        return std::max (peakAbs (left, (size_t) from, end), peakAbs (right, (size_t) from, end));
    }

    double rms (int from = 0, int to = -1) const noexcept
    {
        return tyvtest::rms (left, (size_t) from, to < 0 ? toEnd : (size_t) to);
    }

    bool allFinite() const noexcept { return tyvtest::allFinite (left) && tyvtest::allFinite (right); }

    // First sample at or after `from` whose magnitude (either channel) exceeds threshold, or -1.
    int firstAbove (float threshold, int from = 0) const noexcept
    {
        for (int i = from; i < size(); ++i)
            if (std::abs (left[(size_t) i]) > threshold
                || (! right.empty() && std::abs (right[(size_t) i]) > threshold))
                return i;
        return -1;
    }
};

// Drives a prepared processor through processBlock the way a host does: a
// fixed block size, MIDI events placed at absolute sample positions, and the
// heap allocations of processBlock itself counted (nothing else is).
class OfflineRender
{
public:
    OfflineRender (TyvAudioProcessor& p, int blockSize, int numChannels = 2)
        : processor (p), block (blockSize), buffer (numChannels, blockSize)
    {
        midi.ensureSize (8192);
        pending.reserve (4096);
    }

    // A message to be handled at absolute sample `at` (counted from the
    // first sample this object rendered).
    void add (int at, const juce::MidiMessage& message) { pending.push_back ({ at, message }); }

    void noteOn (int at, int note, int velocity = 100, int channel = 1)
    {
        add (at, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity));
    }
    void noteOff (int at, int note, int channel = 1) { add (at, juce::MidiMessage::noteOff (channel, note)); }
    void controller (int at, int cc, int value, int channel = 1)
    {
        add (at, juce::MidiMessage::controllerEvent (channel, cc, value));
    }

    // Renders the next numSamples (whole blocks; the last one may be shorter).
    Rendered render (int numSamples)
    {
        Rendered out;
        out.left.reserve ((size_t) numSamples);
        if (buffer.getNumChannels() > 1)
            out.right.reserve ((size_t) numSamples);

        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (block, numSamples - done);
            renderBlock (n);
            out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            if (buffer.getNumChannels() > 1)
                out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
            done += n;
        }
        return out;
    }

    // One block of n samples into `buffer`; its events are those pending
    // before position + n.
    void renderBlock (int n)
    {
        midi.clear();
        for (auto it = pending.begin(); it != pending.end();)
        {
            if (it->at < position + n)
            {
                midi.addEvent (it->message, std::max (0, it->at - position));
                it = pending.erase (it);
            }
            else
            {
                ++it;
            }
        }

        // A view of the first n samples: no allocation for fewer than 32 channels.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        {
            AllocationCounter counter;
            processor.processBlock (view, midi);
            allocations += counter.count();
        }
        position += n;
        ++blocksRendered;
    }

    int blockSize() const noexcept { return block; }

    TyvAudioProcessor& processor;
    const int block;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int position = 0;          // samples rendered so far
    int blocksRendered = 0;
    size_t allocations = 0;    // heap allocations inside processBlock so far

private:
    struct Pending
    {
        int at;
        juce::MidiMessage message;
    };
    std::vector<Pending> pending;
};
} // namespace tyvtest
