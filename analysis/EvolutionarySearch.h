#pragma once

#include "analysis/MatchOptions.h"
#include "analysis/SampleAnalysisResult.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace TyvDSP
{
// One member of the search's population.
struct MatchCandidate
{
    SampleAnalysisResult settings;
    float fitness = 1.0e9f; // the last distance measured; 1e9 before the first
    // The candidate's full-length render once one was made for these
    // settings (the figures and the pitch check read it instead of rendering
    // the same candidate again); empty otherwise.
    std::shared_ptr<const std::vector<float>> fullRender;
};

// Improves an analysed result by searching settings that render closer to
// the sample: a seeded evolutionary search of 36 candidates over 12
// generations, then a coordinate search on up to nine settings. Writes the
// winner back with its distances, improvement, accuracy and test count.
// `samples` is the mono sample normalised to a peak of 0.95. The outcome
// depends only on the sample, the rate and the result, never on
// options.threads. Leaves the result alone below 2048 comparable samples.
void refineByEvolution (const std::vector<float>& samples, double sampleRate, SampleAnalysisResult& result,
                        const MatchOptions& options = {});

// The wavetable shapes whose first 16 harmonics lie closest to the sample's
// (cosine similarity, the analog shapes favoured), best first, at most
// maxCount. Below 20 Hz, 1024 samples or without harmonics: none.
std::vector<int> shortlistWavetables (const float* samples, int numSamples, double sampleRate, float pitchHz,
                                      int maxCount);

namespace analysis
{
    // The lengths the search compares and releases at, in samples.
    struct SearchLengths
    {
        int full = 0;         // the sample up to 2.2 s
        int evaluation = 0;   // up to 0.85 s (at least 2048) for the bulk of the search
        int fullRelease = 0;  // note release within `full`
        int shortRelease = 0; // note release within `evaluation`
    };

    // `noteOffSeconds` is where the sample's held part ends (negative when
    // unknown); a held note is not released before it.
    SearchLengths searchLengths (int numSamples, double sampleRate, const SampleAnalysisResult& result,
                                 float noteOffSeconds = -1.0f);

    // The search's random numbers: one MT19937 seeded with 42, uniform
    // numbers from the top 24 bits of a draw, normal numbers by the polar
    // method with the second value kept for the next request.
    class MatchRandom
    {
    public:
        uint32_t draw() { return engine(); }
        double uniform() { return (double) (draw() >> 8) / 16777216.0; }
        double normal();

    private:
        std::mt19937 engine { 42u };
        bool haveSpare = false;
        double spare = 0.0;
    };
} // namespace analysis
} // namespace TyvDSP
