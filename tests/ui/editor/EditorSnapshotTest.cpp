#include "ui/editor/EditorTestSupport.h"

#include "ui/editor/FaceplatePainter.h"

// The editor drawn whole at the design size, one window pixel per design
// pixel; each check reads a colour at a point of a known part of the
// faceplate, with a tolerance.

namespace
{
using tyvtest::colourNear;
using tyvtest::pixel;

bool isWood (juce::Colour c)
{
    return c.getRed() > c.getBlue() + 25 && c.getRed() >= c.getGreen() && c.getRed() > 40;
}

// The lamp breathes with the wall clock, so its jewel ranges from deep orange
// to a pale amber highlight: judge the hue, not one shade.
bool isLampOrange (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 90 && c.getGreen() < 210 && c.getBlue() + 80 < c.getRed();
}

class EditorSnapshotTest : public tyvtest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        processor->uiWidth = 1560;
        processor->uiHeight = 720;
        processor->setCurrentProgram (3);
        open();
    }

    const juce::Point<float> lamp = TyvUI::Faceplate::powerLampCentre (1560.0f);
};
} // namespace

TEST_F (EditorSnapshotTest, FaceplateAtTheDesignSize)
{
    const auto image = snapshot();
    tyvtest::saveArtefact (image, "editor-1560x720");
    ASSERT_EQ (image.getWidth(), 1560);
    ASSERT_EQ (image.getHeight(), 720);

    // Wooden cheeks at both ends, from top to bottom.
    for (const float y : { 20.0f, 360.0f, 700.0f })
    {
        EXPECT_TRUE (isWood (pixel (image, 20.0f, y))) << tyvtest::describe (pixel (image, 20.0f, y));
        EXPECT_TRUE (isWood (pixel (image, 1540.0f, y))) << tyvtest::describe (pixel (image, 1540.0f, y));
    }

    // Section header strips darken from top to bottom, beside their captions.
    for (const float x : { 52.0f, 206.0f, 1000.0f, 1163.0f })
    {
        EXPECT_TRUE (colourNear (pixel (image, x, 84.0f), juce::Colour (0xFF181A1Fu), 8)) << x;
        EXPECT_TRUE (colourNear (pixel (image, x, 104.5f), juce::Colour (0xFF0F1013u), 8)) << x;
    }
    // The synthesizer's highlighted sub-section pill (ENVELOPE & VCA).
    EXPECT_TRUE (colourNear (pixel (image, 735.5f, 179.5f), juce::Colour (0xFF222733u), 10));

    // The lamp glows orange in its dark well.
    EXPECT_TRUE (isLampOrange (pixel (image, lamp.x + 1.0f, lamp.y + 1.5f))) << tyvtest::describe (pixel (image, lamp.x + 1.0f, lamp.y + 1.5f));
    EXPECT_LT (tyvtest::brightness (pixel (image, lamp.x, lamp.y - 8.0f)), 0.45f);

    // The preset bar: its dark body, and the current preset's name in white in
    // its middle.
    EXPECT_TRUE (colourNear (pixel (image, 303.0f + 36.0f, 30.0f), juce::Colour (0xFF16181Du), 8));
    EXPECT_GT (tyvtest::inkIn (image, { 303 + 100, 28 + 8, 160, 12 }, juce::Colour (0xFF141519u), 300), 30);
    ASSERT_FALSE (editor->presetBar.getShownName().isEmpty());
}

TEST_F (EditorSnapshotTest, TheLampGlowsOrangeAtEveryPointOfItsPulse)
{
    for (const float pulse : { 0.76f, 0.88f, 1.0f })
    {
        juce::Image image (juce::Image::ARGB, 1560, 80, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF141519u));
        TyvUI::Faceplate::paintPowerLamp (g, 1560.0f, pulse, editor->lookAndFeel);
        const auto c = pixel (image, lamp.x + 1.0f, lamp.y + 1.5f);
        EXPECT_TRUE (isLampOrange (c)) << "pulse " << pulse << ": " << tyvtest::describe (c);
    }
}

TEST_F (EditorSnapshotTest, APageCoversThePanelsButNotTheFrame)
{
    editor->setSeqPageVisible (true);
    const auto image = snapshot();
    tyvtest::saveArtefact (image, "editor-page-open");

    EXPECT_FALSE (colourNear (pixel (image, 52.0f, 84.0f), juce::Colour (0xFF181A1Fu), 4)) << "a section header is still drawn";
    EXPECT_TRUE (isWood (pixel (image, 20.0f, 360.0f)));
    EXPECT_TRUE (isLampOrange (pixel (image, lamp.x + 1.0f, lamp.y + 1.5f)));
    // The top-bar captions stay: "PRESET PROGRAM" above the bar.
    EXPECT_GT (tyvtest::inkIn (image, { 346, 12, 110, 15 }, juce::Colour (0xFF141519u), 300), 20);
}

// Without the pictures the faceplate still stands: gradient cheeks and the
// name in text.
TEST_F (EditorSnapshotTest, FallbacksWithoutArtwork)
{
    editor->content.setArt ({});
    const auto image = snapshot();
    tyvtest::saveArtefact (image, "editor-without-artwork");

    EXPECT_TRUE (colourNear (pixel (image, 0.5f, 300.0f), juce::Colour (0xFF6E3618u), 6));
    EXPECT_TRUE (colourNear (pixel (image, 43.5f, 300.0f), juce::Colour (0xFF2D140Bu), 6));
    EXPECT_TRUE (colourNear (pixel (image, 1559.5f, 300.0f), juce::Colour (0xFF6E3618u), 6));
    EXPECT_GT (tyvtest::inkIn (image, { 59, 15, 200, 52 }, juce::Colour (0xFF141519u), 300), 200) << "no text wordmark";
}

TEST_F (EditorSnapshotTest, StatusBannerGivesWayToTheDropOverlay)
{
    editor->statusMessage = "High-Precision Audio Clone: Note: A3";
    editor->statusTicks = 30;
    const auto banner = snapshot();
    editor->dropHighlight = true;
    const auto both = snapshot();
    tyvtest::saveArtefact (banner, "editor-status-banner");
    tyvtest::saveArtefact (both, "editor-drop-overlay");

    EXPECT_TRUE (colourNear (pixel (banner, 200.0f, 18.0f), juce::Colour (0xFF10131Au), 8));
    EXPECT_FALSE (colourNear (pixel (both, 200.0f, 18.0f), juce::Colour (0xFF10131Au), 4));
    EXPECT_TRUE (colourNear (pixel (both, 200.0f, 300.0f), juce::Colour (0xFF0A0B10u), 8));
    EXPECT_TRUE (colourNear (pixel (both, 25.0f, 360.0f), juce::Colour (0xFFF59E0Bu), 40)) << tyvtest::describe (pixel (both, 25.0f, 360.0f));
}
