#include <gtest/gtest.h>

#include "ui/UiTestSupport.h"
#include "ui/widgets/DeviceImage.h"

// Layers made at the screen's pixel size: their size follows the scale the
// component is painted at, axis by axis, and they are made again only when
// what they show or their size changes.

namespace
{
using namespace TyvUI;

// A child under a parent that stretches its axes apart, as the editor's
// canvas does in a window that is not 13:6; it reports the device size it
// is painted at and draws a layer through the cache.
struct Probe : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        size = DeviceImage::pixelSize (*this, g, getLocalBounds().toFloat());
        layer.draw (g, *this, getLocalBounds().toFloat(), key, [] (juce::Graphics& l) { l.fillAll (juce::Colours::red); });
    }

    juce::Point<int> size;
    juce::int64 key = 1;
    DeviceImage::StillLayer layer;
};

class DeviceImageTest : public tyvtest::UiTest
{
protected:
    void SetUp() override
    {
        parent.setSize (400, 200);
        parent.addAndMakeVisible (probe);
        probe.setBounds (10, 10, 100, 50);
        parent.setTransform (juce::AffineTransform::scale (0.5f, 1.0f));
        holder.setSize (200, 200);
        holder.addAndMakeVisible (parent);
    }

    juce::Image paintAt (float scale) { return tyvtest::render (holder, scale); }

    juce::Component holder, parent;
    Probe probe;
};

TEST_F (DeviceImageTest, TheSizeFollowsEachAxisScaleAndTheContextsOwn)
{
    paintAt (1.0f);
    EXPECT_EQ (probe.size, juce::Point<int> (50, 50));
    paintAt (2.0f);
    EXPECT_EQ (probe.size, juce::Point<int> (100, 100));
}

TEST_F (DeviceImageTest, ALayerIsMadeAgainOnlyForANewKeyOrSize)
{
    const auto image = paintAt (1.0f);
    paintAt (1.0f);
    EXPECT_EQ (probe.layer.getRenderCount(), 1);
    // Copied where the child lies: x from 5 to 55 in the holder.
    EXPECT_TRUE (tyvtest::colourNear (image.getPixelAt (30, 30), juce::Colours::red, 2));
    EXPECT_FALSE (tyvtest::colourNear (image.getPixelAt (60, 30), juce::Colours::red, 60));

    paintAt (2.0f);
    EXPECT_EQ (probe.layer.getRenderCount(), 2);
    probe.key = 2;
    paintAt (2.0f);
    EXPECT_EQ (probe.layer.getRenderCount(), 3);
}
} // namespace
