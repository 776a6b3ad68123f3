#pragma once

#include "analysis/SampleAnalysisResult.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace TyvDSP
{
// What a match cost, for the benchmark: voice renders made (including any a
// parallel search started and then had no use for) and samples rendered.
struct MatchStatistics
{
    std::atomic<int> renders { 0 };
    std::atomic<int64_t> renderedSamples { 0 };
};

// How one match runs: on how many threads the search renders its candidates
// (the result never depends on it) and the flag that stops it early when the
// request is withdrawn. A stopped search leaves its result unfinished; the
// caller discards it.
struct MatchOptions
{
    int threads = 1;
    const std::atomic<bool>* cancel = nullptr;

    // Coordinate steps measured together from the same best (at least one per
    // thread). Side by side on one thread four cost little more than two;
    // those after an improvement are measured again, so the result never
    // depends on it.
    int stepsTogether = 4;

    // Renders one candidate in place of the voices; empty means the real
    // renderer. Lets a test follow the search's bookkeeping without paying
    // for hundreds of voice renders.
    std::function<std::vector<float> (const SampleAnalysisResult& candidate, int numSamples, int releaseAt,
                                      double sampleRate)>
        render;

    MatchStatistics* statistics = nullptr;

    // Called once a file is read and decoded, before its analysis starts
    // (on the matching thread); empty: nothing is called.
    std::function<void()> decoded;

    bool cancelled() const noexcept { return cancel != nullptr && cancel->load (std::memory_order_relaxed); }
};
} // namespace TyvDSP
