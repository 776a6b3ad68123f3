/*
 * Turns a list of jobs into distances by rendering the candidates and comparing the renders with
 * their target. run cuts the list into batches, which the calling thread and its helpers draw from
 * a shared counter, and evaluate renders a batch and writes the results through the pointers its
 * jobs carry. Each thread works in its own workspace, so comparers and render buffers need no
 * lock. Cancelling stops further batches from being started, and run then returns false.
 */
#include "analysis/CandidateEvaluator.h"

#include "analysis/CandidateRenderer.h"

#include <JuceHeader.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

namespace TyvDSP::analysis
{
namespace
{
    constexpr int maxThreads = 16;

    // Sorting needs an order; a broken measure ranks last rather than anywhere.
    float usable (float distance) { return std::isfinite (distance) ? distance : 1.0e9f; }

    // A run of consecutive jobs that can be rendered together.
    struct Batch
    {
        size_t first, last;
    };

    // Consecutive jobs of one target and release point, at most `size` at a
    // time.
    std::vector<Batch> batchesOf (const std::vector<CandidateEvaluator::Job>& jobs, size_t size)
    {
        std::vector<Batch> batches;
        for (size_t first = 0; first < jobs.size();)
        {
            // The first job is taken unconditionally, so the outer loop moves on. Ten matching
            // jobs at size 4 give [0, 4), [4, 8) and [8, 10).
            size_t last = first + 1;
            while (last < jobs.size() && last - first < size && jobs[last].target == jobs[first].target
                   && jobs[last].releaseAt == jobs[first].releaseAt)
                ++last;
            batches.push_back ({ first, last });
            first = last;
        }
        return batches;
    }
} // namespace

// The thread count is at least 1, so workspaces.front() exists for run and comparer().
CandidateEvaluator::CandidateEvaluator (double rate, const MatchOptions& matchOptions)
    : sampleRate (rate), options (matchOptions), threads (std::clamp (matchOptions.threads, 1, maxThreads))
{
    for (int t = 0; t < threads; ++t)
        workspaces.push_back (std::make_unique<Workspace> (sampleRate));
}

CandidateEvaluator::~CandidateEvaluator() = default;

void CandidateEvaluator::count (int renders, int64_t samples)
{
    if (options.statistics != nullptr)
    {
        // Relaxed order is enough: these are running totals, and no other data is published
        // through them.
        options.statistics->renders.fetch_add (renders, std::memory_order_relaxed);
        options.statistics->renderedSamples.fetch_add (samples, std::memory_order_relaxed);
    }
}

std::vector<float> CandidateEvaluator::render (const SampleAnalysisResult& candidate, int numSamples, int releaseAt)
{
    std::vector<float> x = options.render ? options.render (candidate, numSamples, releaseAt, sampleRate)
                                          : renderCandidate (candidate, numSamples, releaseAt, sampleRate,
                                                             options.cancel);
    // Whichever renderer ran, the caller gets exactly numSamples values: a short render is padded
    // with silence, a long one cut.
    x.resize ((size_t) std::max (0, numSamples), 0.0f);
    count (1, numSamples);
    return x;
}

void CandidateEvaluator::evaluate (const Job* first, const Job* last, Workspace& workspace)
{
    // Every thread measures with the same floating-point mode, whatever it inherited.
    const juce::ScopedNoDenormals noDenormals;
    const DistanceTarget& target = *first->target;
    const int length = target.length;

    // A supplied renderer takes one candidate per call, so cancelling can take effect between
    // jobs.
    if (options.render)
    {
        for (const Job* job = first; job != last && ! options.cancelled(); ++job)
        {
            const std::vector<float> x = render (*job->candidate, length, job->releaseAt);
            *job->distance = usable (workspace.comparer.distance (target, x.data()));
            if (job->samples != nullptr)
                *job->samples = x;
        }
        return;
    }

    // run caps a batch at maxCandidatesTogether, which keeps n within the two arrays below.
    const int n = (int) (last - first);
    if (workspace.renders.size() < (size_t) n)
        workspace.renders.resize ((size_t) n);
    const SampleAnalysisResult* candidates[maxCandidatesTogether];
    std::vector<float>* outputs[maxCandidatesTogether];
    for (int i = 0; i < n; ++i)
    {
        candidates[i] = first[i].candidate;
        outputs[i] = &workspace.renders[(size_t) i];
    }
    // The first job's release point serves the whole batch because batchesOf splits wherever it
    // changes.
    renderCandidates (candidates, outputs, n, length, first->releaseAt, sampleRate, options.cancel, &workspace.tracks);
    count (n, (int64_t) n * length);
    // A cancelled render may be incomplete, so its distances stay unwritten.
    if (options.cancelled())
        return;
    for (int i = 0; i < n; ++i)
    {
        workspace.renders[(size_t) i].resize ((size_t) std::max (0, length), 0.0f);
        *first[i].distance = usable (workspace.comparer.distance (target, workspace.renders[(size_t) i].data()));
        if (first[i].samples != nullptr)
            *first[i].samples = workspace.renders[(size_t) i];
    }
}

bool CandidateEvaluator::run (const std::vector<Job>& jobs)
{
    // Enough batches to keep every thread busy, each as large as that allows.
    const size_t share = (jobs.size() + (size_t) threads - 1) / (size_t) threads;
    // The share rounds up: 10 jobs on 4 threads give 3 a batch, before the cap.
    const std::vector<Batch> batches = batchesOf (jobs, std::clamp<size_t> (share, 1, maxCandidatesTogether));
    const int count = (int) batches.size();

    // Each thread takes the next batch in turn with its own workspace.
    std::atomic<int> next { 0 };
    auto work = [&] (Workspace& workspace) {
        for (int i = next.fetch_add (1); i < count && ! options.cancelled(); i = next.fetch_add (1))
            evaluate (jobs.data() + batches[(size_t) i].first, jobs.data() + batches[(size_t) i].last, workspace);
    };

    // The calling thread works too, so one helper fewer is started; with no jobs this is -1 and
    // none start.
    const int helpers = std::min (threads, count) - 1;
    std::vector<std::thread> pool;
    pool.reserve ((size_t) std::max (0, helpers));
    for (int t = 1; t <= helpers; ++t)
    {
        // Without another thread the ones running take its share.
        try
        {
            pool.emplace_back (work, std::ref (*workspaces[(size_t) t]));
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    work (*workspaces.front());
    // The helpers use this function's locals by reference, so they must end before it returns.
    for (auto& thread : pool)
        thread.join();
    return ! options.cancelled();
}
} // namespace TyvDSP::analysis
