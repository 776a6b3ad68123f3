#include "analysis/SampleAnalysis.h"
#include "analysis/SampleFileMatch.h"
#include "analysis/SampleMatchWorker.h"

#include "analysis/SampleFixtures.h"
#include "support/ProcessorFixture.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>

 #include <chrono>
 #include <condition_variable>
 #include <future>
 #include <memory>
 #include <mutex>
 #include <thread>

using TyvDSP::SampleAnalysisResult;
using TyvDSP::SampleMatchWorker;
using namespace tyvtest::samples;
namespace messages = TyvDSP::matchMessages;

// Paths whose opening waits on the system: a named pipe stands for a share
// that stopped answering. Opening it for reading waits until something
// opens it for writing; the test lets it through at the end (or, should the
// code under test wait on it, after a deadline, so the test fails instead of
// hanging).
namespace
{
class NamedPipe
{
public:
    explicit NamedPipe (const juce::File& where) : file (where)
    {
        file.deleteFile();
        created = ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    ~NamedPipe() { finish(); }

    // Every opening, waiting or to come, goes through from now on.
    void release()
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (writer < 0 && ! finished)
            writer = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
    }

    // Lets every opening through, then takes the pipe away and ends it: a
    // reader let go finds the end of its data and no pipe to wait on again.
    void finish()
    {
        release();
        const std::lock_guard<std::mutex> guard (lock);
        finished = true;
        file.deleteFile();
        if (writer >= 0)
            ::close (writer);
        writer = -1;
    }

    const juce::File file;
    bool created = false;

private:
    std::mutex lock;
    int writer = -1;
    bool finished = false;
};

// Lets the pipe through after `deadline` unless dismissed first; longer than
// any wait in the tests, so code that waits on the pipe fails them.
class Deadline
{
public:
    Deadline (NamedPipe& pipe, std::chrono::seconds deadline)
        : thread ([this, &pipe, deadline] {
              std::unique_lock<std::mutex> guard (lock);
              if (! changed.wait_for (guard, deadline, [this] { return dismissed; }))
                  pipe.finish();
          })
    {
    }

    ~Deadline()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            dismissed = true;
        }
        changed.notify_all();
        thread.join();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool dismissed = false;
    std::thread thread;
};

// Polls `done` while running messages, for at most `limit`.
template <typename Done>
bool eventually (Done&& done, std::chrono::seconds limit = std::chrono::seconds (20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        tyvtest::drainMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

class SampleMatchStall : public tyvtest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        pipe = std::make_unique<NamedPipe> (scratchFolder().getChildFile ("stalled"));
        ASSERT_TRUE (pipe->created);
        deadline = std::make_unique<Deadline> (*pipe, std::chrono::seconds (30));
    }

    void TearDown() override
    {
        processor.reset();
        pipe->release();
        EXPECT_TRUE (eventually ([] { return SampleMatchWorker::liveThreads() == 0; }))
            << "a request thread never ended";
        tyvtest::drainMessages();
        deadline.reset();
        pipe.reset();
    }

    struct Reports
    {
        int count = 0;
        SampleAnalysisResult last;
    };

    std::shared_ptr<Reports> listen()
    {
        auto reports = std::make_shared<Reports>();
        processor->onSampleAnalyzed = [reports] (const SampleAnalysisResult& r) {
            ++reports->count;
            reports->last = r;
        };
        return reports;
    }

    // Requests for files named "stalled.wav" open the pipe (and wait there,
    // in the system, as long as it is closed); others are matched as usual.
    void stallOnThePipe()
    {
        auto formats = std::make_shared<juce::AudioFormatManager>();
        formats->registerBasicFormats();
        const juce::File pipeFile = pipe->file;
        auto entered = stalled;
        processor->sampleMatcher.matchWith ([formats, pipeFile, entered] (const juce::File& file,
                                                                           const TyvDSP::MatchOptions& options) {
            if (file.getFileName() != "stalled.wav")
                return TyvDSP::matchSampleFile (*formats, file, true, options);
            *entered = true;
            juce::FileInputStream held (pipeFile); // waits here
            SampleAnalysisResult r;
            r.errorMessage = messages::unknownFormat;
            return r;
        });
    }

    juce::File stalledFile() { return writeWav ("stalled.wav", bufferOf (sine (440.0, 0.1, 44100.0)), 44100.0); }

    juce::File garbageFile()
    {
        const auto file = scratchFolder().getChildFile ("garbage.wav");
        file.replaceWithText ("no audio here, only words pretending to be a wave file");
        return file;
    }

    std::unique_ptr<NamedPipe> pipe;
    std::unique_ptr<Deadline> deadline;
    std::shared_ptr<std::atomic<bool>> stalled = std::make_shared<std::atomic<bool>> (false);
};
} // namespace

TEST_F (SampleMatchStall, APipeIsRefusedBeforeAnyThreadStarts)
{
    const auto reports = listen();
    EXPECT_FALSE (processor->matchSampleFromFile (pipe->file));
    EXPECT_FALSE (processor->sampleMatcher.isBusy());
    EXPECT_EQ (SampleMatchWorker::liveThreads(), 0);
    tyvtest::drainMessages();
    EXPECT_EQ (reports->count, 0);

    // Nor does the decoding open one, should it be handed one.
    auto decoding = std::async (std::launch::async, [file = pipe->file] {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return TyvDSP::decodeSampleFile (formats, file).errorMessage;
    });
    const bool returned = decoding.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    EXPECT_TRUE (returned) << "the decoding waited in the pipe's opening";
    if (! returned)
        pipe->finish();
    EXPECT_EQ (decoding.get(), messages::unknownFormat);
}

TEST_F (SampleMatchStall, ClosingDoesNotWaitForARequestTheSystemHolds)
{
    stallOnThePipe();
    const auto reports = listen();
    ASSERT_TRUE (processor->matchSampleFromFile (stalledFile()));
    ASSERT_TRUE (eventually ([this] { return stalled->load(); }));

    processor.reset();
    EXPECT_EQ (SampleMatchWorker::liveThreads(), 1) << "closing waited until the stalled opening let go";

    // Once the system lets it go, the thread ends and reaches nothing of
    // the processor it came from.
    pipe->release();
    EXPECT_TRUE (eventually ([] { return SampleMatchWorker::liveThreads() == 0; }));
    tyvtest::drainMessages();
    EXPECT_EQ (reports->count, 0);
}

TEST_F (SampleMatchStall, LaterDropsDoNotWaitBehindAStalledOne)
{
    stallOnThePipe();
    const auto reports = listen();
    ASSERT_TRUE (processor->matchSampleFromFile (stalledFile()));
    ASSERT_TRUE (eventually ([this] { return stalled->load(); }));
    EXPECT_TRUE (processor->sampleMatcher.isBusy()) << "a request just started is busy";

    ASSERT_TRUE (processor->matchSampleFromFile (garbageFile()));
    EXPECT_TRUE (eventually ([&] { return reports->count > 0; })) << "the second drop waited behind the first";
    EXPECT_EQ (reports->last.errorMessage, messages::unknownFormat);
    EXPECT_EQ (reports->count, 1);
}

// The editor turns drops away while a match is busy; a request stuck in its
// file's opening stops counting as busy after a while, so drops come through.
TEST_F (SampleMatchStall, AStalledOpeningStopsCountingAsBusy)
{
    stallOnThePipe();
    ASSERT_TRUE (processor->matchSampleFromFile (stalledFile()));
    ASSERT_TRUE (eventually ([this] { return stalled->load(); }));
    EXPECT_TRUE (eventually ([this] { return ! processor->sampleMatcher.isBusy(); }));
    EXPECT_EQ (SampleMatchWorker::liveThreads(), 1) << "still stalled";
}
#endif
