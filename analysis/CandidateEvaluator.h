#pragma once

#include "analysis/MatchOptions.h"
#include "analysis/SectionTracks.h"
#include "analysis/SpectralSimilarity.h"

#include <memory>
#include <vector>

namespace TyvDSP::analysis
{
// Renders candidates and measures their distance to a target, a batch at a
// time on up to options.threads threads; each thread plays several candidates
// side by side. Every candidate's distance depends only on the candidate, so
// a batch gives the same numbers on any number of threads.
class CandidateEvaluator
{
public:
    CandidateEvaluator (double sampleRate, const MatchOptions& options);
    ~CandidateEvaluator();

    // One job: a candidate to render for `target.length` samples, released at
    // `releaseAt`; the distance lands in *distance.
    struct Job
    {
        const SampleAnalysisResult* candidate = nullptr;
        const DistanceTarget* target = nullptr;
        int releaseAt = 0;
        float* distance = nullptr;
        // When set, receives the render the distance was measured on.
        std::vector<float>* samples = nullptr;
    };

    // Runs every job; returns false when the match was withdrawn meanwhile
    // (the distances are then not all set).
    bool run (const std::vector<Job>& jobs);

    // A render of the candidate, as the jobs make it.
    std::vector<float> render (const SampleAnalysisResult& candidate, int numSamples, int releaseAt);

    SpectralComparer& comparer() { return workspaces.front()->comparer; }
    int threadCount() const noexcept { return threads; }

private:
    // What one thread measures with; the render arrays are reused, and the
    // brass and strings it played serve its later candidates.
    struct Workspace
    {
        explicit Workspace (double sampleRate) : comparer (sampleRate) {}
        SpectralComparer comparer;
        std::vector<std::vector<float>> renders;
        SectionTracks tracks;
    };

    // Jobs [first, last), all of one target and release point.
    void evaluate (const Job* first, const Job* last, Workspace& workspace);
    void count (int renders, int64_t samples);

    double sampleRate;
    const MatchOptions& options;
    int threads;
    std::vector<std::unique_ptr<Workspace>> workspaces; // one per thread
};
} // namespace TyvDSP::analysis
