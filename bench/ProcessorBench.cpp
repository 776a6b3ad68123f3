/*
 * Times the processor's block call with an empty MIDI buffer, by the wall clock over 20,000
 * blocks, about 58 seconds of audio.
 */
#include "Bench.h"

#include "engine/TyvAudioProcessor.h"

TYV_BENCH ("processor/idle-block")
{
    TyvAudioProcessor processor;
    constexpr double rate = 44100.0;
    constexpr int block = 128;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    constexpr int blocks = 20000;

    // No block runs before the clock starts, so any extra cost of the first ones is averaged in.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < blocks; ++i)
        processor.processBlock (buffer, midi);
    const double seconds = tyvbench::secondsSince (start);

    const double audioSeconds = blocks * block / rate;
    tyvbench::report ("processor/idle-block", "real-time factor", audioSeconds / seconds, "x");
    tyvbench::report ("processor/idle-block", "mean block time", seconds / blocks * 1.0e6, "us");
}
