/*
 * Drives the joystick with simulated mouse events and a clock moved by hand, then compares its own
 * state with the position the engine receives. Positions are measured in pad radii of 32.4 px, and
 * Y grows upwards although screen y grows downwards. In spring mode a release sends the knob home;
 * in orbit mode it starts a flight, which the tests advance by calling tick() themselves. Several
 * tests overwrite position and velocity after starting a flight, so that one step of the motion
 * can be checked against exact numbers.
 */
#include <gtest/gtest.h>

#include "engine/TyvAudioProcessor.h"
#include "support/ProcessorFixture.h"
#include "ui/UiTestSupport.h"
#include "ui/performance/JoystickComponent.h"

#include <algorithm>
#include <cmath>
#include <memory>

using TyvUI::JoystickComponent;

namespace
{
// A joystick of the editor's size (pad centre at 73, 64) over a processor,
// with a clock the test moves by hand.
class JoystickTest : public tyvtest::UiTest
{
protected:
    void SetUp() override
    {
        joystick.setSize (146, 162);
        // The clock reads nowMs at each call, so a test only has to change that field to let time
        // pass.
        joystick.clock = [this] { return nowMs; };
    }

    juce::Point<float> at (float dx, float dy) const { return joystick.centre() + juce::Point<float> (dx, dy); }
    void press (juce::Point<float> p) { joystick.mouseDown (tyvtest::mouseAt (joystick, p)); }
    void drag (juce::Point<float> p) { joystick.mouseDrag (tyvtest::mouseAt (joystick, p)); }
    void release (juce::Point<float> p) { joystick.mouseUp (tyvtest::mouseAt (joystick, p)); }
    // A press at one offset from the centre, a move to another `ms` later,
    // and the release there.
    void flick (juce::Point<float> from, juce::Point<float> to, double ms)
    {
        press (at (from.x, from.y));
        // Time moves on before the drag, so the movement takes `ms`; the release then comes at the
        // same moment and place and adds no distance of its own.
        nowMs += ms;
        drag (at (to.x, to.y));
        release (at (to.x, to.y));
    }
    // Pressed and let go at the centre: in orbit mode a flight starts.
    void tap() { flick ({}, {}, 0.0); }

    // The synchronous notification runs the button's listeners before this returns, so a test can
    // check the effect on its next line.
    void setOrbit (bool on) { joystick.orbitButton.setToggleState (on, juce::sendNotificationSync); }

    float engineX() const { return processor.joystickX.load(); }
    float engineY() const { return processor.joystickY.load(); }
    float length() const { return std::hypot (joystick.posX, joystick.posY); }

    double nowMs = 1000.0;
    // Declared before the joystick, which is built from it: members are destroyed in reverse
    // order, so the processor outlives the component that refers to it.
    TyvAudioProcessor processor;
    JoystickComponent joystick { processor };
};

TEST_F (JoystickTest, TheCentreFollowsTheComponentsHeight)
{
    EXPECT_EQ (joystick.centre(), juce::Point<float> (73.0f, 64.0f));
    joystick.setSize (100, 60);
    EXPECT_EQ (joystick.centre(), juce::Point<float> (50.0f, 51.0f));
}

TEST_F (JoystickTest, DraggingMovesTheEngineWithYUpwards)
{
    // 16.2 px of the 32.4 px radius is 0.5 to the right; 8.1 px up the screen is a negative dy but
    // +0.25 for the engine.
    press (at (16.2f, -8.1f));
    EXPECT_NEAR (engineX(), 0.5f, 1.0e-5f);
    EXPECT_NEAR (engineY(), 0.25f, 1.0e-5f);
    drag (at (-32.4f, 0.0f));
    EXPECT_NEAR (engineX(), -1.0f, 1.0e-5f);
    EXPECT_NEAR (engineY(), 0.0f, 1.0e-5f);
}

TEST_F (JoystickTest, DraggingBeyondThePadPinsTheKnobToTheRimTowardsTheMouse)
{
    // The offset is about 141 px long. It is shortened to one radius along its own direction,
    // which gives 0.707 to the right and -0.707 for down.
    press (at (100.0f, 100.0f));
    EXPECT_NEAR (length(), 1.0f, 1.0e-5f);
    EXPECT_NEAR (joystick.posX, std::sqrt (0.5f), 1.0e-5f);
    EXPECT_NEAR (joystick.posY, -std::sqrt (0.5f), 1.0e-5f);
    EXPECT_NEAR (engineY(), -std::sqrt (0.5f), 1.0e-5f);
}

TEST_F (JoystickTest, ReleasingInSpringModeReturnsToTheCentreAtOnce)
{
    flick ({ 0.0f, 0.0f }, { 20.0f, -20.0f }, 50.0);
    EXPECT_EQ (engineX(), 0.0f);
    EXPECT_EQ (engineY(), 0.0f);
    EXPECT_EQ (joystick.posX, 0.0f);
    EXPECT_FALSE (joystick.isFlying());
}

TEST_F (JoystickTest, AFlickLaunchesTheKnobWithTheSpeedOfTheLastMovement)
{
    setOrbit (true);
    press (at (0.0f, 0.0f));
    nowMs += 200.0;
    drag (at (3.24f, 0.0f)); // the press is now too old to count
    nowMs += 50.0;
    drag (at (9.72f, 0.0f)); // 6.48 px = 0.2 radius in 50 ms
    release (at (9.72f, 0.0f));

    ASSERT_TRUE (joystick.isFlying());
    // The last movement alone is 4 radii a second, or 0.0667 per tick at 60 ticks a second.
    // Counting from the press would give 0.3 radius in 250 ms, only 0.02 per tick.
    EXPECT_NEAR (joystick.velX, 0.2f / 0.05f / 60.0f, 1.0e-4f);
    EXPECT_NEAR (joystick.velY, 0.0f, 1.0e-6f);

    joystick.tick();
    // A tick moves the knob by the launch velocity before the spring and the damping change it:
    // 0.3 + 0.0667 = 0.3667.
    EXPECT_NEAR (joystick.posX, 0.3f + 0.2f / 3.0f, 1.0e-4f);
    EXPECT_NEAR (engineX(), joystick.posX, 1.0e-6f);
}

TEST_F (JoystickTest, AViolentFlickIsCappedInSpeed)
{
    setOrbit (true);
    // The drag ends beyond the pad, so the knob covers one radius in 10 ms, about 1.67 per tick.
    // The cap shortens the velocity to 0.085 and keeps its direction: left and down, both
    // negative.
    flick ({ 0.0f, 0.0f }, { -30.0f, 30.0f }, 10.0);
    EXPECT_NEAR (std::hypot (joystick.velX, joystick.velY), 0.085f, 1.0e-5f);
    EXPECT_LT (joystick.velX, 0.0f);
    EXPECT_LT (joystick.velY, 0.0f);
}

TEST_F (JoystickTest, AFlickTooQuickToMeasureSetsTheKnobOrbiting)
{
    setOrbit (true);
    flick ({ 16.2f, 0.0f }, { 20.0f, 0.0f }, 5.0);
    // Tangential, counter-clockwise: from the right of the pad, upwards.
    EXPECT_NEAR (joystick.velX, 0.0f, 1.0e-6f);
    // The speed grows with the distance from the centre: posX is 20 / 32.4 = 0.617, so velY is
    // about 0.0235.
    EXPECT_NEAR (joystick.velY, joystick.posX * 0.038f, 1.0e-6f);

    // This close to the centre the tangential rule would give about 0.0017 per tick, hardly a
    // movement, so a fixed starting velocity is expected instead.
    press (at (1.0f, 1.0f));
    release (at (1.0f, 1.0f));
    EXPECT_FLOAT_EQ (joystick.velX, 0.03f);
    EXPECT_FLOAT_EQ (joystick.velY, 0.022f);
}

TEST_F (JoystickTest, TheRimReflectsTheKnobAndFlashes)
{
    setOrbit (true);
    // The tap puts the joystick in flight; the state set below then replaces the one it started
    // with.
    tap();
    joystick.posX = 0.95f;
    joystick.posY = 0.0f;
    joystick.velX = 0.08f;
    joystick.velY = 0.0f;

    joystick.tick();
    // 0.95 + 0.08 = 1.03 passes the rim, so the knob is set back just inside it.
    EXPECT_NEAR (joystick.posX, 0.998f, 1.0e-5f);
    // The bounce keeps 97% of the speed and turns it round, then the spring pull at the new
    // position is added and the sum is damped, giving about -0.0786.
    EXPECT_NEAR (joystick.velX, (-0.97f * 0.08f - 0.0011f * 0.998f) * 0.9993f, 1.0e-5f);
    EXPECT_NEAR (joystick.bounceFlash, 0.92f, 1.0e-5f);

    // The flash loses 0.08 per tick from 1: 0.04 is left after twelve ticks, and the thirteenth
    // stops at 0 instead of going negative.
    for (int tick = 2; tick <= 12; ++tick)
        joystick.tick();
    EXPECT_GT (joystick.bounceFlash, 0.01f);
    joystick.tick();
    EXPECT_EQ (joystick.bounceFlash, 0.0f);
}

TEST_F (JoystickTest, AFlungKnobStaysOnThePadAndTheEngineFollowsIt)
{
    setOrbit (true);
    flick ({ 0.0f, 0.0f }, { 30.0f, 12.0f }, 20.0);

    int bounces = 0;
    float previousFlash = 0.0f;
    for (int tick = 0; tick < 3000; ++tick)
    {
        joystick.tick();
        ASSERT_LE (length(), 1.0f);
        ASSERT_EQ (engineX(), joystick.posX);
        ASSERT_EQ (engineY(), joystick.posY);
        // The flash only fades between bounces, so a rise from one tick to the next marks a new
        // hit on the rim.
        bounces += joystick.bounceFlash > previousFlash ? 1 : 0;
        previousFlash = joystick.bounceFlash;
    }
    EXPECT_GT (bounces, 3);
    EXPECT_LE (joystick.trail.size(), 16u);
    EXPECT_TRUE (joystick.isFlying());
}

TEST_F (JoystickTest, TheSpringPullsAFreeKnobBackTowardsTheCentre)
{
    setOrbit (true);
    tap();
    joystick.posX = 0.8f;
    joystick.posY = 0.0f;
    joystick.velX = joystick.velY = 0.0f;
    // Released at rest, it swings through the centre and, damped, never
    // gets farther out than where it started.
    float smallest = 1.0f, largest = 0.0f;
    // With the pull of 0.0011 used in the rim test, half a swing takes about 95 ticks, so 200
    // ticks cover the way across and back.
    for (int tick = 0; tick < 200; ++tick)
    {
        joystick.tick();
        smallest = std::min (smallest, joystick.posX);
        largest = std::max (largest, std::abs (joystick.posX));
    }
    EXPECT_LT (smallest, -0.5f);
    EXPECT_LE (largest, 0.8f);
    EXPECT_FALSE (joystick.bounceFlash > 0.0f);
}

TEST_F (JoystickTest, ANewPressTakesTheFlyingKnobAtOnce)
{
    setOrbit (true);
    tap();
    joystick.tick();
    press (at (-16.2f, 0.0f));
    EXPECT_EQ (joystick.velX, 0.0f);
    const float held = joystick.posX;
    // A tick during a press must not move the knob, or it would drift away from the mouse.
    joystick.tick();
    EXPECT_EQ (joystick.posX, held);
    EXPECT_NEAR (engineX(), -0.5f, 1.0e-5f);
}

TEST_F (JoystickTest, TurningTheSwitchOffDuringFlightStopsAtTheCentre)
{
    setOrbit (true);
    flick ({ 0.0f, 0.0f }, { 20.0f, 0.0f }, 20.0);
    for (int tick = 0; tick < 20; ++tick)
        joystick.tick();
    ASSERT_NE (engineX(), 0.0f);

    setOrbit (false);
    EXPECT_FALSE (joystick.isFlying());
    EXPECT_EQ (engineX(), 0.0f);
    EXPECT_EQ (engineY(), 0.0f);
    EXPECT_EQ (joystick.velX, 0.0f);
    EXPECT_TRUE (joystick.trail.empty());
}

TEST_F (JoystickTest, TheModeParameterDrivesTheSwitchThroughItsAttachment)
{
    // Being local, the attachment is destroyed before the fixture's button, to which it is still
    // connected until then.
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (processor.parameters, "JOYSTICK_BOUNCE", joystick.orbitButton);
    tyvtest::setParameter (processor, "JOYSTICK_BOUNCE", 1.0f);
    ASSERT_TRUE (joystick.orbitButton.getToggleState());

    flick ({ 0.0f, 0.0f }, { 20.0f, 5.0f }, 20.0);
    joystick.tick();
    ASSERT_TRUE (joystick.isFlying());

    // A preset or the host switches the mode off: the knob comes home.
    tyvtest::setParameter (processor, "JOYSTICK_BOUNCE", 0.0f);
    EXPECT_FALSE (joystick.isFlying());
    EXPECT_EQ (engineX(), 0.0f);
    EXPECT_EQ (engineY(), 0.0f);
}

TEST_F (JoystickTest, TheSwitchAndKnobDrawTheirMode)
{
    const auto knobCap = [this] {
        const auto image = tyvtest::render (joystick);
        return tyvtest::pixel (image, joystick.centre().x + 0.5f, joystick.centre().y + 0.5f);
    };
    const auto off = knobCap();
    EXPECT_TRUE (tyvtest::colourNear (off, juce::Colour (0xFFE6EBF2u), 20)) << tyvtest::describe (off);
    setOrbit (true);
    const auto on = knobCap();
    EXPECT_GT (on.getRed(), on.getBlue() + 80) << tyvtest::describe (on);
    tyvtest::saveArtefact (tyvtest::render (joystick, 2.0f), "joystick-orbit");
}
} // namespace
