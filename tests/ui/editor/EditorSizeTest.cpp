#include "ui/editor/EditorTestSupport.h"
#include "ui/editor/EditorScreenFit.h"

#include <atomic>
#include <set>
#include <thread>

namespace
{
struct SizeRow
{
    const char* name;
    int storedWidth, storedHeight;
    int width, height;
};

void PrintTo (const SizeRow& row, std::ostream* os)
{
    *os << row.name;
}

class EditorSizeTable : public tyvtest::EditorTest, public testing::WithParamInterface<SizeRow>
{
};

const SizeRow sizeRows[] = {
    { "NewInstance1540x720", 1540, 720, 1540, 720 },
    { "NarrowAndTall800x2000", 800, 2000, 1170, 1440 },
    { "WideAndLow4000x300", 4000, 300, 3120, 540 },
    { "InsideTheLimitsNot13to6", 1300, 600, 1300, 600 },
    { "RestoredWithoutSize1260x690", 1260, 690, 1260, 690 },
};
} // namespace

TEST_P (EditorSizeTable, OpensAtTheStoredSizeClampedPerSide)
{
    const auto& row = GetParam();
    processor->uiWidth = row.storedWidth;
    processor->uiHeight = row.storedHeight;
    auto& e = open();

    EXPECT_EQ (e.getWidth(), row.width);
    EXPECT_EQ (e.getHeight(), row.height);
    EXPECT_FLOAT_EQ (e.uiScale, (float) row.width / 1560.0f);

    // The canvas keeps its design size and is stretched to the window, each
    // direction on its own.
    EXPECT_EQ (e.content.getBounds(), juce::Rectangle<int> (0, 0, 1560, 720));
    const auto t = e.content.getTransform();
    EXPECT_FLOAT_EQ (t.mat00, (float) row.width / 1560.0f);
    EXPECT_FLOAT_EQ (t.mat11, (float) row.height / 720.0f);

    // What the window got is what the state saves.
    EXPECT_EQ (processor->uiWidth.load(), row.width);
    EXPECT_EQ (processor->uiHeight.load(), row.height);
}

INSTANTIATE_TEST_SUITE_P (Sizes, EditorSizeTable, testing::ValuesIn (sizeRows),
                          [] (const testing::TestParamInfo<SizeRow>& row) { return std::string (row.param.name); });

namespace
{
class EditorResizeTest : public tyvtest::EditorTest
{
};
} // namespace

TEST_F (EditorResizeTest, AResizeIsStoredButLeavesTheZoomFactor)
{
    auto& e = open();
    ASSERT_FLOAT_EQ (e.uiScale, 1540.0f / 1560.0f);

    e.setSize (2340, 1080);
    EXPECT_EQ (processor->uiWidth.load(), 2340);
    EXPECT_EQ (processor->uiHeight.load(), 1080);
    EXPECT_FLOAT_EQ (e.uiScale, 1540.0f / 1560.0f);
    EXPECT_FLOAT_EQ (e.content.getTransform().mat00, 1.5f);
    EXPECT_FLOAT_EQ (e.content.getTransform().mat11, 1.5f);

    // Saved and opened again, the editor comes back at that size.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    close();
    TyvAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    std::unique_ptr<juce::AudioProcessorEditor> again (restored.createEditor());
    EXPECT_EQ (again->getWidth(), 2340);
    EXPECT_EQ (again->getHeight(), 1080);
}

TEST_F (EditorResizeTest, UserResizingKeeps13To6WithinTheLimits)
{
    auto& e = open();
    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 13.0 / 6.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1170);
    EXPECT_EQ (constrainer->getMinimumHeight(), 540);
    EXPECT_EQ (constrainer->getMaximumWidth(), 3120);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1440);

    // Dragging the corner to 2000 x 700 ends at 2000 x 923.
    e.setBoundsConstrained ({ 0, 0, 2000, 700 });
    EXPECT_EQ (e.getWidth(), 2000);
    EXPECT_NEAR (e.getHeight(), 923, 1);
    EXPECT_EQ (processor->uiHeight.load(), e.getHeight());

    // Past the largest size the corner stops at 3120 x 1440.
    e.setBoundsConstrained ({ 0, 0, 5000, 3000 });
    EXPECT_EQ (e.getWidth(), 3120);
    EXPECT_EQ (e.getHeight(), 1440);
}

// The standalone program places its window with the editor's rules at the
// size the editor opened at; that must not bend it to 13:6.
TEST_F (EditorResizeTest, PlacingTheWindowKeepsTheOpeningSize)
{
    auto& e = open();
    ASSERT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1540, 720));
    e.setBoundsConstrained ({ 190, 180, 1540, 720 });
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (190, 180, 1540, 720));
    EXPECT_EQ (processor->uiHeight.load(), 720);

    // Its first resize brings it to 13:6.
    e.setBoundsConstrained ({ 190, 180, 1950, 720 });
    EXPECT_EQ (e.getWidth(), 1950);
    EXPECT_EQ (e.getHeight(), 900);
}

// A window manager may shrink a new window for a moment while it frames
// it, then give the size back: the editor ends at the size it opened at,
// not bent to 13:6 on the way.
TEST_F (EditorResizeTest, AWindowShrunkForAMomentGetsItsOpeningSizeBack)
{
    auto& e = open();
    ASSERT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1540, 720));
    e.setBoundsConstrained ({ 0, 0, 1534, 714 });
    EXPECT_EQ (e.getWidth(), 1534);
    EXPECT_EQ (e.getHeight(), 708);

    e.setBoundsConstrained ({ 0, 0, 1540, 720 });
    EXPECT_EQ (e.getWidth(), 1540);
    EXPECT_EQ (e.getHeight(), 720);
    EXPECT_EQ (processor->uiHeight.load(), 720);

    // Any other size still comes out at 13:6.
    e.setBoundsConstrained ({ 0, 0, 1600, 720 });
    EXPECT_EQ (e.getWidth(), 1600);
    EXPECT_NEAR (e.getHeight(), 738, 1);
}

// A host saves on a thread of its own while the user drags the window: every
// saved size is one the window really had, never a torn or invented value.
// (Unsynchronised, this is a data race that the thread sanitizer reports.)
TEST_F (EditorResizeTest, SavingOnAHostThreadWhileTheWindowResizes)
{
    auto& e = open();
    const std::set<int> widths { 1170, 1560, 2340, 3120 }, heights { 540, 720, 1080, 1440 };
    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };
    std::set<int> savedWidths, savedHeights;

    std::thread host ([&] {
        while (! stop.load())
        {
            juce::MemoryBlock state;
            processor->getStateInformation (state);
            if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
            {
                savedWidths.insert (xml->getIntAttribute ("uiWidth"));
                savedHeights.insert (xml->getIntAttribute ("uiHeight"));
            }
            ++saves;
        }
    });

    // Until the host has saved a good number of times (bounded all the same).
    for (int i = 0; i < 100000 && saves.load() < 50; ++i)
        for (const auto& size : { juce::Point<int> (1170, 540), juce::Point<int> (1560, 720), juce::Point<int> (2340, 1080),
                                  juce::Point<int> (3120, 1440) })
            e.setSize (size.x, size.y);

    stop = true;
    host.join();
    ASSERT_FALSE (savedWidths.empty());
    for (int w : savedWidths)
        EXPECT_TRUE (widths.count (w) == 1 || w == 1540) << w;
    for (int h : savedHeights)
        EXPECT_EQ (heights.count (h), 1u) << h;
}

//==============================================================================
// How large the screen lets the editor be: the largest 13:6 size within the
// room the display leaves it, never beyond the usual largest size; a zoom
// step that fits is taken as it is.
namespace
{
struct ScreenRow
{
    const char* name;
    juce::Point<int> room, requested, allowed;
};

void PrintTo (const ScreenRow& row, std::ostream* os) { *os << row.name; }

const ScreenRow screenRows[] = {
    { "Zoom200On2560x1440", { 2560, 1440 }, { 3120, 1440 }, { 2560, 1181 } },
    { "Zoom200UnderATitleBar", { 2560, 1410 }, { 3120, 1440 }, { 2560, 1181 } },
    { "Zoom150On1920x1050", { 1920, 1050 }, { 2340, 1080 }, { 1920, 886 } },
    { "Zoom150OnAWideLowScreen", { 3440, 1000 }, { 2340, 1080 }, { 2166, 999 } },
    { "Zoom100FitsAsItIs", { 1920, 1050 }, { 1560, 720 }, { 1560, 720 } },
    { "Zoom200OnA4kScreen", { 3840, 2100 }, { 3120, 1440 }, { 3120, 1440 } },
    { "Zoom75OnASmallLaptop", { 1024, 740 }, { 1170, 540 }, { 1024, 472 } },
};

class ScreenFitTable : public testing::TestWithParam<ScreenRow>
{
};
} // namespace

TEST_P (ScreenFitTable, TheScreenBoundsTheWindow)
{
    const auto& row = GetParam();
    const auto zoom = EditorScreenFit::fitRequest (row.requested, row.room, TyvAudioProcessorEditor::aspectRatio);
    EXPECT_EQ (zoom, row.allowed);
    EXPECT_LE (zoom.x, row.room.x);
    EXPECT_LE (zoom.y, row.room.y);

    // The corner stops at the largest size the screen allows.
    const auto largest = EditorScreenFit::largestFitting (row.room, { TyvAudioProcessorEditor::maxWidth, TyvAudioProcessorEditor::maxHeight },
                                                          TyvAudioProcessorEditor::aspectRatio);
    EXPECT_LE (largest.x, juce::jmin (row.room.x, TyvAudioProcessorEditor::maxWidth));
    EXPECT_LE (largest.y, juce::jmin (row.room.y, TyvAudioProcessorEditor::maxHeight));
    EXPECT_NEAR ((double) largest.x / (double) largest.y, TyvAudioProcessorEditor::aspectRatio, 0.003);
    EXPECT_TRUE (largest.x == juce::jmin (row.room.x, TyvAudioProcessorEditor::maxWidth)
                 || largest.y >= juce::jmin (row.room.y, TyvAudioProcessorEditor::maxHeight) - 1)
        << "no smaller than the screen needs";
}

INSTANTIATE_TEST_SUITE_P (Screens, ScreenFitTable, testing::ValuesIn (screenRows),
                          [] (const testing::TestParamInfo<ScreenRow>& row) { return std::string (row.param.name); });
