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
}

CandidateEvaluator::CandidateEvaluator (double rate, const MatchOptions& matchOptions)
    : sampleRate (rate), options (matchOptions), threads (std::clamp (matchOptions.threads, 1, maxThreads))
{
    for (int t = 0; t < threads; ++t)
        comparers.push_back (std::make_unique<SpectralComparer> (sampleRate));
}

CandidateEvaluator::~CandidateEvaluator() = default;

std::vector<float> CandidateEvaluator::render (const SampleAnalysisResult& candidate, int numSamples, int releaseAt)
{
    std::vector<float> x = options.render ? options.render (candidate, numSamples, releaseAt, sampleRate)
                                          : renderCandidate (candidate, numSamples, releaseAt, sampleRate,
                                                             options.cancel);
    x.resize ((size_t) std::max (0, numSamples), 0.0f);
    if (options.statistics != nullptr)
    {
        options.statistics->renders.fetch_add (1, std::memory_order_relaxed);
        options.statistics->renderedSamples.fetch_add (numSamples, std::memory_order_relaxed);
    }
    return x;
}

float CandidateEvaluator::evaluate (const Job& job, SpectralComparer& comparer)
{
    // Every thread measures with the same floating-point mode, whatever it inherited.
    const juce::ScopedNoDenormals noDenormals;
    const std::vector<float> x = render (*job.candidate, job.target->length, job.releaseAt);
    const float d = comparer.distance (*job.target, x.data());
    // Sorting needs an order; a broken measure ranks last rather than anywhere.
    return std::isfinite (d) ? d : 1.0e9f;
}

bool CandidateEvaluator::run (const std::vector<Job>& jobs)
{
    const int count = (int) jobs.size();
    const int helpers = std::min (threads, count) - 1;
    if (helpers <= 0)
    {
        for (const Job& job : jobs)
        {
            if (options.cancelled())
                return false;
            *job.distance = evaluate (job, *comparers.front());
        }
        return ! options.cancelled();
    }

    // Each thread takes the next job in turn with its own comparer.
    std::atomic<int> next { 0 };
    auto work = [&] (SpectralComparer& comparer) {
        for (int i = next.fetch_add (1); i < count && ! options.cancelled(); i = next.fetch_add (1))
            *jobs[(size_t) i].distance = evaluate (jobs[(size_t) i], comparer);
    };

    std::vector<std::thread> pool;
    pool.reserve ((size_t) helpers);
    for (int t = 1; t <= helpers; ++t)
    {
        // Without another thread the ones running take its share.
        try
        {
            pool.emplace_back (work, std::ref (*comparers[(size_t) t]));
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    work (*comparers.front());
    for (auto& thread : pool)
        thread.join();
    return ! options.cancelled();
}
} // namespace TyvDSP::analysis
