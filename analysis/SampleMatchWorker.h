#pragma once

#include "analysis/MatchOptions.h"
#include "analysis/SampleAnalysisResult.h"

#include <JuceHeader.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace TyvDSP
{
// Runs sample-matching requests off the message thread, one at a time: a new
// request replaces the one in progress, which stops at its next check and is
// neither applied nor reported. Each finished request's result (success or
// failure) is handed to `deliver` on the message thread, unless a newer
// request came in meanwhile or the worker is gone.
//
// The owner destroys the worker before anything `deliver` or the format
// manager refers to: destruction stops the running request, waits for its
// thread, and turns every delivery still queued into a no-op.
class SampleMatchWorker
{
public:
    using Delivery = std::function<void (const SampleAnalysisResult&)>;

    SampleMatchWorker (juce::AudioFormatManager& formats, Delivery deliver);
    ~SampleMatchWorker();

    // Message thread. Starts matching `file` (decoding, analysis, refinement).
    void request (const juce::File& file);

    // Stops and waits as destruction does; later requests are ignored.
    void shutdown();

    // True while a request is decoding or analysing.
    bool isBusy() const;

    // Blocks until no request is running (for tests and the benchmark).
    void waitUntilIdle();

    // Worker threads alive in the whole process, for tests.
    static int liveThreads() noexcept { return liveThreadCount.load(); }

    // Threads for the search; only read when a request starts.
    std::atomic<int> searchThreads { 1 };

private:
    // What queued deliveries hold on to: the worker's delivery, switched off
    // (under its lock) when the worker goes.
    struct Link
    {
        std::mutex lock;
        bool alive = true;
        Delivery deliver;
        std::atomic<uint64_t> latestRequest { 0 };
    };

    void run();
    void post (const SampleAnalysisResult& result, uint64_t requestNumber);

    juce::AudioFormatManager& formats;
    std::shared_ptr<Link> link;

    mutable std::mutex lock;
    std::condition_variable idle;
    std::optional<juce::File> pending;
    uint64_t requestCount = 0;
    bool running = false;
    bool stopping = false;
    std::atomic<bool> cancelCurrent { false };
    std::thread thread;

    static std::atomic<int> liveThreadCount;

    JUCE_DECLARE_NON_COPYABLE (SampleMatchWorker)
};
} // namespace TyvDSP
