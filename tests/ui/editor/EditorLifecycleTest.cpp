#include "ui/editor/EditorTestSupport.h"

#include "support/MessageQueue.h"
#include "support/ProcessorFixture.h"
#include "ui/editor/DefaultLookAndFeel.h"

#include <malloc.h>
#include <thread>

// A sanitizer's allocator keeps the heap apart from the C library's, whose
// statistics then stay flat. Every sanitizer runtime answers for its own
// heap; GCC ships no header that declares the call, so it is declared here.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TYVESSA_SANITIZER_HEAP 1
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{
// Bytes the process holds on the heap now.
size_t heapInUse()
{
#if defined(TYVESSA_SANITIZER_HEAP)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

class EditorLifecycleTest : public tyvtest::EditorTest
{
protected:
    void openPaintAndClose()
    {
        open();
        snapshot();
        editor->timerCallback();
        close();
        // The controls' value updates, posted while they lived, are
        // dropped here as the running message loop would.
        tyvtest::drainMessages();
    }
};

// A perform page that only knows its configuration.
struct ConfiguredPage : OverlayPage
{
    juce::String getConfigString() const override { return config; }
    juce::String config;
};
} // namespace

TEST_F (EditorLifecycleTest, OpeningAndClosingFiftyTimesLeavesNothingBehind)
{
    // The first editors fill the caches that every editor shares (artwork,
    // typefaces, glyphs).
    openPaintAndClose();
    openPaintAndClose();
    const auto before = heapInUse();

    for (int i = 0; i < 50; ++i)
    {
        auto& e = open();
        EXPECT_TRUE (e.isTimerRunning());
        EXPECT_TRUE (processor->hasLiveEditor());
        snapshot();
        e.timerCallback();
        close();
        tyvtest::drainMessages();

        ASSERT_FALSE (processor->hasLiveEditor());
        ASSERT_EQ (processor->onSampleAnalyzed, nullptr) << "the engine could still call a closed editor";
        ASSERT_EQ (TyvUI::DefaultLookAndFeel::numClaims(), 0);
    }

    const auto after = heapInUse();
    // One editor holds megabytes (its painted faceplate alone); fifty leaked
    // would hold far more than this.
    EXPECT_LT ((long long) after - (long long) before, 256LL * 1024) << before << " -> " << after;

    // No closed editor's timer is left to fire: due timers are run now, and
    // one belonging to a deleted editor would run on freed memory.
    EXPECT_EQ (dynamic_cast<TyvUI::TridentLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    std::this_thread::sleep_for (std::chrono::milliseconds (80));
    juce::Timer::callPendingTimersSynchronously();
}

// Two instances in one host: closing one must not take the theme from the
// other, whose popup menus, alert windows and default-font texts draw with
// JUCE's default look-and-feel.
TEST_F (EditorLifecycleTest, ClosingOneOfTwoEditorsLeavesTheOtherItsTheme)
{
    TyvAudioProcessor secondProcessor;
    for (const bool closeFirstOpenedFirst : { true, false })
    {
        std::unique_ptr<juce::AudioProcessorEditor> a (processor->createEditor());
        std::unique_ptr<juce::AudioProcessorEditor> b (secondProcessor.createEditor());
        auto& lfA = dynamic_cast<TyvAudioProcessorEditor&> (*a).lookAndFeel;
        auto& lfB = dynamic_cast<TyvAudioProcessorEditor&> (*b).lookAndFeel;
        auto& survivor = closeFirstOpenedFirst ? lfB : lfA;

        (closeFirstOpenedFirst ? a : b).reset();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &survivor);
        // Texts that name no face still draw in Inter Bold.
        const juce::Font plain (12.0f);
        ASSERT_NE (plain.getTypefacePtr(), nullptr);
        EXPECT_EQ (plain.getTypefacePtr()->getName(), survivor.interBoldTypeface()->getName());

        (closeFirstOpenedFirst ? b : a).reset();
        EXPECT_EQ (dynamic_cast<TyvUI::TridentLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
        EXPECT_EQ (TyvUI::DefaultLookAndFeel::numClaims(), 0);
    }
}

TEST_F (EditorLifecycleTest, ALookAndFeelSetMeanwhileByOthersIsLeftInPlace)
{
    open();
    juce::LookAndFeel_V4 hosts;
    juce::LookAndFeel::setDefaultLookAndFeel (&hosts);
    close();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &hosts);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (EditorLifecycleTest, ClosingHandsTheHiddenPerformPagesConfigurationBack)
{
    auto& e = open();
    auto page = std::make_unique<ConfiguredPage>();
    page->config = "SYNTH_VCF_CUTOFF;SYNTH_VCF_RESO;0;BRASS_VCF_CUTOFF;BRASS_VCF_RESO;1;"
                   "DELAY_MIX;REVERB_MIX;0;TOTAL_VOLUME;TOTAL_TUNE;0";
    e.content.addChildComponent (*page);
    e.performPage = std::move (page);
    ASSERT_FALSE (e.performPage->isVisible());

    close();
    EXPECT_EQ (processor->performXYConfig.get(),
               "SYNTH_VCF_CUTOFF;SYNTH_VCF_RESO;0;BRASS_VCF_CUTOFF;BRASS_VCF_RESO;1;DELAY_MIX;REVERB_MIX;0;TOTAL_VOLUME;TOTAL_TUNE;0");
    EXPECT_EQ (processor->getPerformPadTargets (0).xParamId, "SYNTH_VCF_CUTOFF");
    EXPECT_EQ (processor->getPerformPadTargets (1).yParamId, "BRASS_VCF_RESO");
    EXPECT_EQ (processor->getPerformPadTargets (3).xParamId, "TOTAL_VOLUME");
}

TEST_F (EditorLifecycleTest, WithoutAPerformPageNothingIsHandedBack)
{
    processor->performXYConfig.set ("kept");
    auto& e = open();
    e.performPage.reset();
    const auto targets = processor->getPerformPadTargets (0);
    close();
    EXPECT_EQ (processor->performXYConfig.get(), "kept");
    EXPECT_EQ (processor->getPerformPadTargets (0), targets);
}

TEST_F (EditorLifecycleTest, OpensWithEveryPageClosedAndTheFaceplateShowing)
{
    auto& e = open();
    for (const bool* flag : { &e.zenPageOpen, &e.seqPageOpen, &e.fxPageOpen, &e.scopePageOpen, &e.performPageOpen })
        EXPECT_FALSE (*flag);
    for (juce::Button* button : { (juce::Button*) &e.zenPageButton, (juce::Button*) &e.seqPageButton, (juce::Button*) &e.fxPageButton,
                                  (juce::Button*) &e.scopePageButton, (juce::Button*) &e.performPageButton })
    {
        EXPECT_FALSE (button->getToggleState());
        EXPECT_TRUE (button->isVisible());
        EXPECT_EQ (button->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }
    EXPECT_TRUE (e.isPanelVisible());
    EXPECT_EQ (&e.getLookAndFeel(), &e.lookAndFeel);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &e.lookAndFeel);
    EXPECT_EQ (e.presetBar.getBounds(), juce::Rectangle<int> (303, 28, 340, 28));
    EXPECT_EQ (e.mutateButton.getBounds(), juce::Rectangle<int> (651, 28, 66, 28));
    EXPECT_EQ (e.oscTabs[2].getBounds(), juce::Rectangle<int> (769, 83, 78, 23));
    EXPECT_EQ (e.zenPageButton.getTooltip(),
               "Zen / Performance View: Minimalist animated orbs view with audio-reactive fluid shaders");
}

TEST_F (EditorLifecycleTest, DiceMutatesTheSound)
{
    auto& e = open();
    juce::Random random (7);
    processor->mutateRandom = [&] { return random.nextFloat(); };
    const auto before = tyvtest::parameterValues (*processor);
    ASSERT_TRUE (e.mutateButton.onClick != nullptr);
    e.mutateButton.onClick();
    const auto after = tyvtest::parameterValues (*processor);

    int moved = 0;
    for (const auto& [id, value] : before)
        moved += std::abs (after.at (id) - value) > 1.0e-6f ? 1 : 0;
    EXPECT_GT (moved, 20);
}
