#include "analysis/SampleMatchWorker.h"

#include "analysis/SampleFileMatch.h"

#include <system_error>
#include <thread>
#include <utility>

namespace TyvDSP
{
std::atomic<int> SampleMatchWorker::liveThreadCount { 0 };

// Everything a request's thread touches; shared between the worker and its
// threads, so it lasts as long as the last of them.
struct SampleMatchWorker::State
{
    juce::AudioFormatManager formats;
    Matcher matcher; // empty: decode and analyse through `formats`

    mutable std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    bool stopping = false;
    uint64_t newest = 0; // the number of the newest request
    std::shared_ptr<std::atomic<bool>> newestCancel;
    bool newestRunning = false;
    bool newestReading = false;
    std::chrono::steady_clock::time_point newestSince;

    // Held while a result is handed over, so the owner cannot go in the middle.
    std::mutex deliveryLock;
    Delivery deliver; // emptied when the owner goes
};

struct SampleMatchWorker::Request
{
    juce::File file;
    uint64_t number = 0;
    std::shared_ptr<std::atomic<bool>> cancel;
    Matcher matcher;
    int threads = 1;
};

SampleMatchWorker::SampleMatchWorker (Delivery deliver) : state (std::make_shared<State>())
{
    state->formats.registerBasicFormats();
    state->deliver = std::move (deliver);
}

SampleMatchWorker::~SampleMatchWorker()
{
    shutdown();
}

void SampleMatchWorker::matchWith (Matcher matcher)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    state->matcher = std::move (matcher);
}

void SampleMatchWorker::shutdown()
{
    {
        std::unique_lock<std::mutex> guard (state->lock);
        state->stopping = true;
        if (state->newestCancel != nullptr)
            *state->newestCancel = true;
        // A request stops within milliseconds of its cancel flag unless the
        // system holds it; such a one is left to finish on its own.
        state->changed.wait_for (guard, stopWait, [this] { return state->running == 0; });
    }

    // A delivery running on another thread finishes first; the rest find
    // nothing to deliver to.
    const std::lock_guard<std::mutex> guard (state->deliveryLock);
    state->deliver = nullptr;
}

void SampleMatchWorker::request (const juce::File& file)
{
    Request r;
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        if (state->stopping)
            return;
        if (state->newestCancel != nullptr)
            *state->newestCancel = true;

        r.file = file;
        r.number = ++state->newest;
        r.cancel = std::make_shared<std::atomic<bool>> (false);
        r.matcher = state->matcher;
        r.threads = searchThreads.load();

        state->newestCancel = r.cancel;
        state->newestRunning = true;
        state->newestReading = true;
        state->newestSince = std::chrono::steady_clock::now();
        ++state->running;
        ++liveThreadCount;
    }

    try
    {
        std::thread ([s = state, r] { run (s, r); }).detach();
    }
    catch (const std::system_error&)
    {
        // Without a thread the request cannot run; it is dropped unreported.
        const std::lock_guard<std::mutex> guard (state->lock);
        --state->running;
        --liveThreadCount;
        if (state->newest == r.number)
            state->newestRunning = false;
        state->changed.notify_all();
    }
}

bool SampleMatchWorker::isBusy() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    if (! state->newestRunning)
        return false;
    return ! (state->newestReading && std::chrono::steady_clock::now() - state->newestSince > stalledRead);
}

void SampleMatchWorker::waitUntilIdle()
{
    std::unique_lock<std::mutex> guard (state->lock);
    state->changed.wait (guard, [this] { return state->running == 0; });
}

void SampleMatchWorker::run (const std::shared_ptr<State>& state, const Request& request)
{
    MatchOptions options;
    options.threads = request.threads;
    options.cancel = request.cancel.get();
    options.decoded = [&state, &request] {
        const std::lock_guard<std::mutex> guard (state->lock);
        if (state->newest == request.number)
            state->newestReading = false;
    };

    const SampleAnalysisResult result = request.matcher ? request.matcher (request.file, options)
                                                        : matchSampleFile (state->formats, request.file, true, options);
    if (! request.cancel->load())
        post (state, result, request.number);

    const std::lock_guard<std::mutex> guard (state->lock);
    --state->running;
    --liveThreadCount;
    if (state->newest == request.number)
        state->newestRunning = false;
    state->changed.notify_all();
}

void SampleMatchWorker::post (const std::shared_ptr<State>& state, const SampleAnalysisResult& result, uint64_t number)
{
    std::weak_ptr<State> weak = state;
    juce::MessageManager::callAsync ([weak, result, number] {
        const auto target = weak.lock();
        if (target == nullptr)
            return;
        {
            // A request that a newer one replaced is not applied.
            const std::lock_guard<std::mutex> guard (target->lock);
            if (target->stopping || target->newest != number)
                return;
        }
        const std::lock_guard<std::mutex> guard (target->deliveryLock);
        if (target->deliver)
            target->deliver (result);
    });
}
} // namespace TyvDSP
