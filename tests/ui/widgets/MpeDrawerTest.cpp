#include "ui/UiTestSupport.h"

#include "ui/widgets/MpeDrawerComponent.h"

// The drawer only re-hosts the expression controls, and its lamp costs no
// repaint while there is no pressure.

namespace
{
// Counts the repaints of the component it is attached to.
struct RepaintCounter : juce::CachedComponentImage
{
    int count = 0;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return ++count, false; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++count, false; }
    void releaseResources() override {}
};

class MpeDrawerTest : public tyvtest::UiTest
{
protected:
    std::unique_ptr<TyvUI::MpeDrawerComponent> make (std::function<float()> getLevel)
    {
        auto d = std::make_unique<TyvUI::MpeDrawerComponent> (std::move (getLevel), mpe, knobs[0], knobs[1], knobs[2], knobs[3],
                                                              knobs[4], nullptr);
        d->setBounds (0, 0, 490, 130);
        return d;
    }

    // The drawer shown, with its repaints counted from now on.
    RepaintCounter& showAndCount (TyvUI::MpeDrawerComponent& d)
    {
        d.setVisible (true);
        auto* counter = new RepaintCounter();
        d.setCachedComponentImage (counter);
        counter->count = 0; // attaching it repaints once
        return *counter;
    }

    juce::TextButton mpe { "MPE ON" };
    juce::Slider knobs[5];
    float level = 0.0f;
};
} // namespace

TEST_F (MpeDrawerTest, ReHostsTheControlsWithoutOwningThem)
{
    {
        auto d = make ([this] { return level; });
        EXPECT_EQ (mpe.getParentComponent(), d.get());
        EXPECT_EQ (mpe.getBounds(), juce::Rectangle<int> (18, 72, 68, 28));
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (knobs[i].getParentComponent(), d.get());
            EXPECT_EQ (knobs[i].getBounds(), juce::Rectangle<int> (110 + 76 * i, 70, 44, 44));
            EXPECT_TRUE (knobs[i].isVisible());
        }
        EXPECT_EQ (d->getCloseButton().getBounds(), juce::Rectangle<int> (462, 6, 22, 22));
        EXPECT_TRUE (d->isAlwaysOnTop());
    }
    // Gone with the drawer, the controls stay whole.
    EXPECT_EQ (mpe.getParentComponent(), nullptr);
    EXPECT_EQ (mpe.getButtonText(), "MPE ON");
}

TEST_F (MpeDrawerTest, TimerRunsOnlyWhileVisible)
{
    auto d = make ([this] { return level; });
    EXPECT_FALSE (d->isTimerRunning()) << "a new drawer is hidden";
    d->setVisible (true);
    EXPECT_TRUE (d->isTimerRunning());
    EXPECT_EQ (d->getTimerInterval(), 33);
    d->setVisible (false);
    EXPECT_FALSE (d->isTimerRunning());
    d->setVisible (true);
    EXPECT_TRUE (d->isTimerRunning());
}

TEST_F (MpeDrawerTest, LampRepaintsOnlyForPressureOrAChange)
{
    auto d = make ([this] { return level; });
    auto& repaints = showAndCount (*d);

    // Resting at zero: nothing to draw.
    for (int i = 0; i < 5; ++i)
        d->timerCallback();
    EXPECT_EQ (repaints.count, 0);

    // Pressure repaints every tick, even when it barely moves.
    level = 0.5f;
    d->timerCallback();
    level = 0.505f;
    d->timerCallback();
    EXPECT_EQ (repaints.count, 2);
    EXPECT_FLOAT_EQ (d->getShownLevel(), 0.505f);

    // Back to zero once, then quiet.
    level = 0.0f;
    d->timerCallback();
    d->timerCallback();
    EXPECT_EQ (repaints.count, 3);

    // Falling to a faint level is shown once; from there a level must rise
    // more than 0.01 above it to be shown again.
    level = 0.5f;
    d->timerCallback();
    level = 0.005f;
    d->timerCallback();
    EXPECT_EQ (repaints.count, 5);
    level = 0.012f;
    d->timerCallback();
    d->timerCallback();
    EXPECT_EQ (repaints.count, 5);
    EXPECT_FLOAT_EQ (d->getShownLevel(), 0.005f);
    level = 0.016f;
    d->timerCallback();
    EXPECT_EQ (repaints.count, 6);
}

TEST_F (MpeDrawerTest, NoLevelSourceKeepsTheLampDark)
{
    auto d = make (nullptr);
    auto& repaints = showAndCount (*d);
    for (int i = 0; i < 3; ++i)
        d->timerCallback();
    EXPECT_EQ (repaints.count, 0);

    const auto image = tyvtest::render (*d);
    tyvtest::saveArtefact (image, "mpe-drawer-dark");
    const auto lamp = tyvtest::pixel (image, 490.0f - 110.0f, 18.0f);
    EXPECT_LT (tyvtest::brightness (lamp), 0.3f) << tyvtest::describe (lamp);
}

TEST_F (MpeDrawerTest, HiddenDrawerIgnoresItsTimer)
{
    auto d = make ([this] { return level; });
    level = 0.8f;
    d->timerCallback();
    EXPECT_FLOAT_EQ (d->getShownLevel(), 0.0f);
}

TEST_F (MpeDrawerTest, PressureLightsTheLamp)
{
    auto d = make ([this] { return level; });
    d->setVisible (true);
    level = 1.0f;
    d->timerCallback();
    const auto image = tyvtest::render (*d);
    tyvtest::saveArtefact (image, "mpe-drawer-pressure");
    const auto rim = tyvtest::pixel (image, 490.0f - 110.0f + 4.5f, 22.5f);
    EXPECT_GT (rim.getRed(), 200) << tyvtest::describe (rim);
    EXPECT_GT (rim.getGreen(), 150) << tyvtest::describe (rim);
    // The header's amber title and the panel's dark body.
    EXPECT_GT (tyvtest::inkIn (image, { 14, 10, 90, 16 }, juce::Colour (0xFF15171Cu), 120), 20);
    EXPECT_LT (tyvtest::brightness (tyvtest::pixel (image, 245.0f, 122.0f)), 0.15f);
}

TEST_F (MpeDrawerTest, CloseButtonCallsOnCloseOrHidesTheDrawer)
{
    auto d = make ([this] { return level; });
    d->setVisible (true);
    int closes = 0;
    d->onClose = [&] { ++closes; };
    d->getCloseButton().onClick();
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (d->isVisible()) << "its owner decides";

    d->onClose = nullptr;
    d->getCloseButton().onClick();
    EXPECT_FALSE (d->isVisible());
}
