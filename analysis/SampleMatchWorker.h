#pragma once

#include "analysis/MatchOptions.h"
#include "analysis/SampleAnalysisResult.h"

#include <JuceHeader.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace TyvDSP
{
// Runs sample-matching requests off the message thread, each on a thread of
// its own: a new request withdraws the one in progress, which stops at its
// next check and is neither applied nor reported. The newest request's
// result (success or failure) is handed to `deliver` on the message thread,
// unless the worker is gone by then.
//
// A request's thread owns everything it uses (its own format manager, its
// file, its cancel flag and the shared record of the requests), so it can be
// left behind: a thread held up in the operating system (a file on a share
// that stopped answering) delays neither later requests nor the owner's
// destruction, which waits a bounded time and then cuts the thread off from
// `deliver`. The owner destroys the worker before anything `deliver` refers to.
class SampleMatchWorker
{
public:
    using Delivery = std::function<void (const SampleAnalysisResult&)>;
    // Turns a request's file into its result, on the request's thread.
    using Matcher = std::function<SampleAnalysisResult (const juce::File& file, const MatchOptions& options)>;

    // How long destruction waits for running requests to stop.
    static constexpr std::chrono::milliseconds stopWait { 1500 };
    // A request still reading its file after this long is taken to be held
    // up by the system, and no longer makes the worker busy.
    static constexpr std::chrono::milliseconds stalledRead { 2000 };

    explicit SampleMatchWorker (Delivery deliver);
    ~SampleMatchWorker();

    // Message thread. Starts matching `file` (decoding, analysis, refinement).
    void request (const juce::File& file);

    // Withdraws every request, waits up to stopWait for their threads, and
    // from then on delivers nothing; later requests are ignored.
    void shutdown();

    // True while the newest request is decoding or analysing, unless it has
    // been reading its file for longer than stalledRead.
    bool isBusy() const;

    // Blocks until no request of this worker is running (for tests and the
    // benchmark).
    void waitUntilIdle();

    // Request threads alive in the whole process, for tests.
    static int liveThreads() noexcept { return liveThreadCount.load(); }

    // Threads for the search; only read when a request starts.
    std::atomic<int> searchThreads { 1 };

    // Replaces how requests turn files into results (the default decodes and
    // analyses with refinement); takes effect from the next request. Lets a
    // test hold a request where the system would.
    void matchWith (Matcher matcher);

private:
    struct State;
    struct Request;

    static void run (const std::shared_ptr<State>& state, const Request& request);
    static void post (const std::shared_ptr<State>& state, const SampleAnalysisResult& result, uint64_t number);

    std::shared_ptr<State> state;

    static std::atomic<int> liveThreadCount;

    JUCE_DECLARE_NON_COPYABLE (SampleMatchWorker)
};
} // namespace TyvDSP
