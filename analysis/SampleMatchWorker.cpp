#include "analysis/SampleMatchWorker.h"

#include "analysis/SampleFileMatch.h"

#include <system_error>

namespace TyvDSP
{
std::atomic<int> SampleMatchWorker::liveThreadCount { 0 };

SampleMatchWorker::SampleMatchWorker (juce::AudioFormatManager& formatManager, Delivery deliver)
    : formats (formatManager), link (std::make_shared<Link>())
{
    link->deliver = std::move (deliver);
}

SampleMatchWorker::~SampleMatchWorker()
{
    shutdown();
}

void SampleMatchWorker::shutdown()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
        pending.reset();
        cancelCurrent = true;
    }
    if (thread.joinable())
        thread.join();

    // A delivery running on another thread finishes first; queued ones find
    // the link dead.
    const std::lock_guard<std::mutex> guard (link->lock);
    link->alive = false;
    link->deliver = nullptr;
}

void SampleMatchWorker::request (const juce::File& file)
{
    std::unique_lock<std::mutex> guard (lock);
    if (stopping)
        return;

    pending = file;
    link->latestRequest = ++requestCount;
    cancelCurrent = true;
    if (running)
        return; // the running thread takes the new file next

    // The previous thread has left its loop; joining only collects it.
    if (thread.joinable())
    {
        guard.unlock();
        thread.join();
        guard.lock();
        if (stopping || running)
            return;
    }

    running = true;
    try
    {
        thread = std::thread ([this] { run(); });
    }
    catch (const std::system_error&)
    {
        // Without a thread the request cannot run; it is dropped unreported.
        running = false;
        pending.reset();
        idle.notify_all();
    }
}

bool SampleMatchWorker::isBusy() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return running;
}

void SampleMatchWorker::waitUntilIdle()
{
    std::unique_lock<std::mutex> guard (lock);
    idle.wait (guard, [this] { return ! running; });
}

void SampleMatchWorker::run()
{
    ++liveThreadCount;
    for (;;)
    {
        juce::File file;
        uint64_t number = 0;
        MatchOptions options;
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (stopping || ! pending.has_value())
            {
                running = false;
                --liveThreadCount;
                idle.notify_all();
                return;
            }
            file = *pending;
            pending.reset();
            number = requestCount;
            cancelCurrent = false;
        }

        options.threads = searchThreads.load();
        options.cancel = &cancelCurrent;
        const SampleAnalysisResult result = matchSampleFile (formats, file, true, options);
        if (! cancelCurrent.load())
            post (result, number);
    }
}

void SampleMatchWorker::post (const SampleAnalysisResult& result, uint64_t requestNumber)
{
    std::weak_ptr<Link> weak = link;
    juce::MessageManager::callAsync ([weak, result, requestNumber] {
        const auto target = weak.lock();
        if (target == nullptr)
            return;
        const std::lock_guard<std::mutex> guard (target->lock);
        // A request that a newer one replaced is not applied.
        if (target->alive && target->deliver && target->latestRequest.load() == requestNumber)
            target->deliver (result);
    });
}
} // namespace TyvDSP
