#include "ui/HeadlessWindow.h"
#include "ui/editor/EditorTestSupport.h"
#include "ui/performance/ZenHeroComponent.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

// The animated pages repaint only what changes: what they ask of the window
// while they are open, with the editor at its design size (canvas pixels are
// window pixels) in a window that needs no display.

namespace
{
const juce::Rectangle<int> pageArea { 47, 82, 1466, 444 };

std::string describe (const juce::RectangleList<int>& areas)
{
    std::ostringstream out;
    for (const auto& r : areas)
        out << "(" << r.getX() << "," << r.getY() << " " << r.getWidth() << "x" << r.getHeight() << ") ";
    return out.str();
}

// Writes the output ring as the audio thread would, a block per tick: a
// chord whose notes restart every half second, so the picture keeps moving.
class ToneInRing : private juce::Timer
{
public:
    explicit ToneInRing (TyvAudioProcessor& p) : processor (p) { startTimer (10); }
    ~ToneInRing() override { stopTimer(); }

private:
    void timerCallback() override
    {
        int index = processor.scopeWriteIndex.load();
        for (int i = 0; i < 441; ++i, ++t)
        {
            const double seconds = (double) t / 44100.0;
            double v = 0.0;
            for (const double hz : { 55.0, 220.0, 1320.0 })
                v += std::sin (2.0 * juce::MathConstants<double>::pi * hz * seconds);
            const auto sample = (float) (0.25 * std::exp (-4.0 * std::fmod (seconds, 0.5)) * v);
            processor.scopeBuffer[0][index] = sample;
            processor.scopeBuffer[1][index] = sample * 0.9f;
            index = (index + 1) & (TyvAudioProcessor::scopeSize - 1);
        }
        processor.scopeWriteIndex = index;
    }

    TyvAudioProcessor& processor;
    long long t = 0;
};

class AnimatedPageRepaint : public tyvtest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        open().setSize (1560, 720);
        window = std::make_unique<tyvtest::HeadlessWindow> (*editor);
    }

    void TearDown() override
    {
        window.reset();
        EditorTest::TearDown();
    }

    // What the page asked to repaint over `ms` of running, after the opening
    // paint has been asked for and forgotten.
    juce::RectangleList<int> pageRepaintsOver (int ms)
    {
        tyvtest::HeadlessWindow::run (200);
        window->takeRepaints();
        tyvtest::HeadlessWindow::run (ms);
        auto asked = window->takeRepaints();
        asked.clipTo (pageArea);
        return asked;
    }

    TyvUI::ZenHeroComponent& cover() { return *dynamic_cast<TyvUI::ZenHeroComponent*> (editor->zenPage.get()); }

    std::unique_ptr<tyvtest::HeadlessWindow> window;
};

TEST_F (AnimatedPageRepaint, ASilentScopeAsksForNothing)
{
    editor->setScopePageVisible (true);
    const auto asked = pageRepaintsOver (500);
    EXPECT_TRUE (asked.isEmpty()) << describe (asked);
}

TEST_F (AnimatedPageRepaint, ASoundingScopeRepaintsItsPlotAndReadoutsButNotItsHeader)
{
    ToneInRing tone (*processor);
    editor->setScopePageVisible (true);
    const auto asked = pageRepaintsOver (500);
    ASSERT_FALSE (asked.isEmpty());
    // The plot begins 40 pixels into the page, under the header.
    EXPECT_GE (asked.getBounds().getY(), pageArea.getY() + 38) << describe (asked);
    EXPECT_GE (asked.getBounds().getBottom(), pageArea.getBottom() - 8) << describe (asked);
}

TEST_F (AnimatedPageRepaint, AStoppedSequencerAsksForNothing)
{
    editor->setSeqPageVisible (true);
    const auto asked = pageRepaintsOver (500);
    EXPECT_TRUE (asked.isEmpty()) << describe (asked);
}

TEST_F (AnimatedPageRepaint, ARunningSequencerRepaintsTheStepItLeavesAndTheOneItEnters)
{
    auto& sequencer = processor->stepSequencer;
    sequencer.on = true;
    sequencer.activeStep = 5;
    editor->setSeqPageVisible (true);
    tyvtest::HeadlessWindow::run (200);
    window->takeRepaints();

    sequencer.activeStep = 6;
    tyvtest::HeadlessWindow::run (150);
    auto asked = window->takeRepaints();
    asked.clipTo (pageArea);

    // Sixteen steps share the grid (16 px in from the page's edges): two
    // neighbouring columns, not the page.
    const float column = (1466.0f - 32.0f - 8.0f) / 16.0f;
    const auto bounds = asked.getBounds();
    ASSERT_FALSE (asked.isEmpty());
    EXPECT_LE (bounds.getWidth(), (int) std::ceil (2.0f * column) + 8) << describe (asked);
    EXPECT_NEAR ((float) bounds.getCentreX(), pageArea.getX() + 16.0f + 4.0f + 6.0f * column, column) << describe (asked);
}

TEST_F (AnimatedPageRepaint, AFadedCoverOverASilentOutputAsksForNoFrames)
{
    auto& zen = cover();
    for (auto* dye : { &zen.field.r, &zen.field.g, &zen.field.b })
        std::fill (dye->begin(), dye->end(), 0.0f);
    editor->setZenPageVisible (true);
    const auto asked = pageRepaintsOver (500);
    EXPECT_TRUE (asked.isEmpty()) << describe (asked);
}

TEST_F (AnimatedPageRepaint, ASoundingCoverKeepsMoving)
{
    ToneInRing tone (*processor);
    editor->setZenPageVisible (true);
    tyvtest::HeadlessWindow::run (200);
    window->takeRepaints();
    tyvtest::HeadlessWindow::run (500);
    // Frames at the cover's rate, give or take a busy machine.
    EXPECT_GE (window->peer().requests, 10);
    EXPECT_FALSE (cover().field.isResting());
}
} // namespace
