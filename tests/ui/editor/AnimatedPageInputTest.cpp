#include "app/X11Windows.h"
#include "ui/ScopeChord.h"
#include "ui/WindowSystemQueue.h"
#include "ui/editor/EditorWindowSupport.h"
#include "ui/performance/ZenHeroComponent.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

// The editor in a real window: a click given through the window system, as
// a hand gives it, reaches the page button under it and opens that page,
// while the cover animates to a loud output, and when a paint (or any
// request that waits for the server) has read the click from the connection
// without dispatching it. Input must never wait behind painting.

namespace
{
// Stands in for the audio thread: a chord whose notes restart every half
// second (fresh onsets for the cover) written block by block into the
// output ring at the pace of real time.
class RingFeeder
{
public:
    explicit RingFeeder (TyvAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~RingFeeder()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        constexpr int block = 512;
        constexpr double rate = 44100.0;
        const auto period = std::chrono::microseconds ((long long) (1.0e6 * block / rate));
        auto next = std::chrono::steady_clock::now();
        long long t = 0;
        while (running)
        {
            tyvtest::writeScopeChord (processor, t, block, rate);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    TyvAudioProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

struct PageButtonCase
{
    const char* name;
    juce::Button& (*button) (TyvAudioProcessorEditor&);
    bool (*isOpen) (const TyvAudioProcessorEditor&);
};

void PrintTo (const PageButtonCase& row, std::ostream* os) { *os << row.name; }

const PageButtonCase pageButtons[] = {
    { "Seq", [] (TyvAudioProcessorEditor& e) -> juce::Button& { return e.seqPageButton; },
      [] (const TyvAudioProcessorEditor& e) { return e.seqPageOpen; } },
    { "Fx", [] (TyvAudioProcessorEditor& e) -> juce::Button& { return e.fxPageButton; },
      [] (const TyvAudioProcessorEditor& e) { return e.fxPageOpen; } },
    { "Scope", [] (TyvAudioProcessorEditor& e) -> juce::Button& { return e.scopePageButton; },
      [] (const TyvAudioProcessorEditor& e) { return e.scopePageOpen; } },
    { "Perform", [] (TyvAudioProcessorEditor& e) -> juce::Button& { return e.performPageButton; },
      [] (const TyvAudioProcessorEditor& e) { return e.performPageOpen; } },
};

class EditorInputTest : public tyvtest::EditorWindowTest
{
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        if (IsSkipped())
            return;
        if (! x.isOpen() || ! x.canFakeInput())
            GTEST_SKIP() << "the display offers no synthetic input (XTEST)";
    }

    // Runs the message loop until `done` holds, for at most `limit` ms;
    // true when it held.
    static bool runUntil (const std::function<bool()>& done, int limit)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limit;
        while (! done() && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        return done();
    }

    TyvUI::ZenHeroComponent& cover() { return *dynamic_cast<TyvUI::ZenHeroComponent*> (editor->zenPage.get()); }

    tyvtest::x11::Connection x;
};

class AnimatedPageInput : public EditorInputTest, public testing::WithParamInterface<PageButtonCase>
{
};

TEST_P (AnimatedPageInput, AClickOnThePageButtonWhileTheCoverAnimatesOpensThatPage)
{
    const auto& page = GetParam();
    RingFeeder feeder (*processor);
    editor->setZenPageVisible (true);
    pump (600); // the cover takes the sound in and swirls
    ASSERT_FALSE (cover().field.isResting());

    // The hand clicks while the message loop animates, as a user's would.
    const auto centre = page.button (*editor).getScreenBounds().getCentre();
    std::thread hand ([&] { x.click (centre.x, centre.y); });

    // A hand's click lands within a frame or two; a second and a half, the
    // click's own steps included, is generous.
    const bool opened = runUntil ([&] { return page.isOpen (*editor); }, 1500);
    hand.join();
    EXPECT_TRUE (opened) << "the click on " << page.name << " was not taken";
    EXPECT_FALSE (editor->zenPageOpen);
}

INSTANTIATE_TEST_SUITE_P (Editor, AnimatedPageInput, testing::ValuesIn (pageButtons),
                          [] (const testing::TestParamInfo<PageButtonCase>& row) { return std::string (row.param.name); });

// What the window shows when input arrives: the faceplate alone, the cover
// faded to black, the cover swirling to sound.
struct ScreenCase
{
    const char* name;
    bool cover, sound;
};

void PrintTo (const ScreenCase& row, std::ostream* os) { *os << row.name; }

class InputReadByAPaint : public EditorInputTest, public testing::WithParamInterface<ScreenCase>
{
};

TEST_P (InputReadByAPaint, IsStillTakenWithoutFurtherInput)
{
    const auto& screen = GetParam();
    std::unique_ptr<RingFeeder> feeder;
    if (screen.sound)
        feeder = std::make_unique<RingFeeder> (*processor);
    if (screen.cover)
    {
        if (! screen.sound)
            for (auto* dye : { &cover().field.r, &cover().field.g, &cover().field.b })
                std::fill (dye->begin(), dye->end(), 0.0f);
        editor->setZenPageVisible (true);
    }
    // No tooltip opens: a window opening brings the program news from the
    // window system, which would free the waiting input by chance.
    editor->tooltipWindow.setMillisecondsBeforeTipAppears (1000000);
    pump (300);

    // The click reaches the program while its loop is busy elsewhere (here,
    // not running), and a request that waits for the server reads it from
    // the connection into the library's queue, where the loop does not look.
    const auto centre = editor->seqPageButton.getScreenBounds().getCentre();
    x.click (centre.x, centre.y);
    juce::Thread::sleep (100);
    ASSERT_GT (tyvtest::readWindowSystemInputWithoutDispatching(), 0);
    ASSERT_FALSE (editor->seqPageOpen);

    // Nothing more comes from the hand: the click must still be taken.
    EXPECT_TRUE (runUntil ([&] { return editor->seqPageOpen; }, 1500));
}

INSTANTIATE_TEST_SUITE_P (Editor, InputReadByAPaint,
                          testing::Values (ScreenCase { "Faceplate", false, false }, ScreenCase { "FadedCover", true, false },
                                           ScreenCase { "SoundingCover", true, true }),
                          [] (const testing::TestParamInfo<ScreenCase>& row) { return std::string (row.param.name); });
} // namespace
