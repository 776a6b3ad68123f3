#pragma once

#include <cstdint>
#include <vector>

// The stereo bucket-brigade chorus of the synth and brass sections: a short
// delay per channel, the two swept in opposite directions by a rounded
// triangle, coloured by a soft saturator, a presence peak, a low-pass and a
// DC blocker, and mixed with the dry signal. Modes 0 "OFF", 1 "I", 2 "II",
// 3 "I+II". Mode changes glide; switching off fades the wet signal out and
// then bypasses the whole effect. Until prepared it passes audio through.
struct BbdChorus
{
    static constexpr int lfoTableSize = 1024;
    static constexpr double centreDelayMs = 4.6;

    // One biquad's coefficients, transposed direct form II.
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    const double* lfoTable; // lfoTableSize values, one table shared by every chorus
    double sampleRate = 44100.0;
    std::vector<float> lineL, lineR;
    int32_t writeIndex = 0;
    int32_t lineLength = 0; // 0 until prepared
    double phase1 = 0.0, phase2 = 0.0;
    Biquad lowPass;
    float lowPassState[2][2] {}; // [channel][s1, s2]
    Biquad peak;
    float peakState[2][2] {};
    float dcState[2] {};
    float wet = 0.0f;
    float gain = 1.0f;
    double rate = 0.513, depth = 1.45;   // Hz, ms
    double rate2 = 0.0, depth2 = 0.0;    // Hz, ms
    float glideCoeff = 0.0019f;
    float dcCoeff = 0.021f;

    // What a run last found of the sweep at rest, and what follows from it
    // for the straight pass, kept with the bits of every value it was made
    // from (the mode, the glides' values and coefficient, the rate, the
    // table): a later run whose values are the same bit for bit would find
    // the same, and takes it as it stands. Anything that writes those values
    // leaves it stale by that alone, so nothing has to clear it.
    struct RestingSweep
    {
        uint64_t key[8] {};
        bool valid = false;
        bool rests = false;    // every glide rests; the LFOs' steps lie inside the cycle
        bool straight = false; // the table is the shared one; the depths keep the nearest delay clear
        bool second = false;   // the second LFO sounds
        double step1 = 0.0, step2 = 0.0;
        double reach = 0.0; // the farthest delay, in samples, with its margin
    };
    RestingSweep restingSweep;

    BbdChorus() noexcept;

    // Sizes and clears the lines and computes the filters. Allocates.
    void prepare (double newSampleRate);

    // Silences the lines and returns the LFOs, glides and filters to rest.
    void reset() noexcept;

    // One stereo sample in place. A non-finite input is taken as silence;
    // the output is always finite.
    void process (float& left, float& right, int mode) noexcept;

    // numSamples stereo samples in place: the same samples as process() on
    // each in turn. The sweep runs ahead for a run of samples, then the line
    // reads, the overload curve and the filters go over the run as a whole.
    void processBlock (float* left, float* right, int numSamples, int mode) noexcept;

    // Whether processBlock may run its AVX2 build (where the processor has
    // AVX2; both builds give the same samples, bit for bit): on unless
    // switched off, so that tests can hear the baseline build on any machine.
    static void allowWideRuns (bool allowed) noexcept;
    static bool wideRunsInUse() noexcept;

    // The line read delaySamples behind the sample written this call.
    float readDelay (const std::vector<float>& line, double delaySamples) const noexcept;

    // The rounded-triangle LFO at a phase in cycles, about -0.983 .. 0.983.
    double lfoValue (double phase) const noexcept;
};
