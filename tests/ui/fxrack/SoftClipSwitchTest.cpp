#include "ui/UiTestSupport.h"

#include "ui/fxrack/SoftClipSwitch.h"

// The soft-clip switch follows the rack's clip meter only by steps that show,
// and its LED turns from orange to red as the limiter works.

namespace
{
class SoftClipSwitchTest : public tyvtest::UiTest
{
protected:
    // The LED's centre: 10 px in from the left edge (1 px inset + 9), mid-height.
    juce::Colour ledAt (float level)
    {
        clip.clipLevel = level;
        return tyvtest::render (clip).getPixelAt (10, 12);
    }

    TyvUI::SoftClipSwitch clip;
};
} // namespace

TEST_F (SoftClipSwitchTest, FollowsTheMeterBySteps)
{
    struct Row
    {
        float reading;
        bool taken;
        float shown;
    };
    const Row rows[] = {
        { 0.01f, false, 0.0f }, { 0.03f, true, 0.03f }, { 0.045f, false, 0.03f }, { 1.5f, true, 1.5f },
        { std::numeric_limits<float>::quiet_NaN(), false, 1.5f }, { 0.0f, true, 0.0f },
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ (clip.followClipMeter (r.reading), r.taken) << r.reading;
        EXPECT_FLOAT_EQ (clip.clipLevel, r.shown) << r.reading;
    }
}

TEST_F (SoftClipSwitchTest, LedReddensWithTheClipLevelAndGreysWhenOff)
{
    clip.setSize (96, 24);
    clip.setToggleState (true, juce::dontSendNotification);
    const auto calm = ledAt (0.0f), hard = ledAt (1.0f), beyond = ledAt (1.5f);
    EXPECT_TRUE (tyvtest::colourNear (calm, juce::Colour (0xFFFF9800u), 30)) << tyvtest::describe (calm);
    EXPECT_TRUE (tyvtest::colourNear (hard, juce::Colour (0xFFFF1744u), 30)) << tyvtest::describe (hard);
    EXPECT_EQ (beyond, hard) << "the level is held at 1";

    clip.setToggleState (false, juce::dontSendNotification);
    const auto off = ledAt (1.0f);
    EXPECT_TRUE (tyvtest::colourNear (off, juce::Colour (0xFF4B5260u), 20)) << tyvtest::describe (off);
}
