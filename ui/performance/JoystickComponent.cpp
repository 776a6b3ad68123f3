/*
 * Turns mouse movement into a position inside a unit circle, hands it to the processor and draws
 * it. A drag sets the position directly and records timed samples; on release these become a
 * velocity, which the timer then integrates one tick at a time. Dragging, flight and homing all
 * pass their position through the same publishing step, so the drawn knob and the processor's
 * values stay together. Velocities are in pad radii per tick, with y upwards, and the position is
 * turned back into pixels only for painting.
 */
#include "ui/performance/JoystickComponent.h"

#include "engine/TyvAudioProcessor.h"

#include <cmath>

namespace TyvUI
{
namespace
{
// Drag samples older than this are dropped, so the launch speed reflects the end of the gesture
// and not all of it.
constexpr double historyMs = 120.0;
// In radii per tick: at 60 ticks a second these are 0.72 and 5.1 radii a second.
constexpr float slowFlick = 0.012f, fastestFlick = 0.085f;
// A rimBounce of 2 would mirror the outward speed without loss; 1.97 returns 97 % of it.
constexpr float orbitPush = 0.038f, rimBounce = 1.97f, rimInset = 0.998f;
// Applied once per tick, so they depend on the 60 Hz rate. The damping alone leaves about 96 % of
// the speed after a second.
constexpr float spring = 0.0011f, damping = 0.9993f, flashDecay = 0.08f;
} // namespace

JoystickComponent::OrbitBounceButton::OrbitBounceButton()
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Orbit & Bouncing Physics: Flick the joystick to let it orbit & bounce continuously with analog inertia!");
}

void JoystickComponent::OrbitBounceButton::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const bool on = getToggleState();
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle ({ b.getX() + 1.0f, b.getY() + 2.0f, b.getWidth() - 2.0f, b.getHeight() - 2.0f }, 3.5f);

    const juce::Rectangle<float> face (b.getX() + 1.0f, b.getY() + 1.0f, b.getWidth() - 2.0f, b.getHeight() - 2.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (on ? 0xFF2A2012u : 0xFF22252Cu), face.getY(),
                                                       juce::Colour (on ? 0xFF140E06u : 0xFF15171Bu), face.getBottom()));
    g.fillRoundedRectangle (face, 3.5f);
    g.setColour (juce::Colour (on ? 0xFFFF9800u : 0xFF454C5Cu));
    g.drawRoundedRectangle (face, 3.5f, on ? 1.2f : 1.0f);

    // The largest glow reaches 14 pixels into the face, so the 18 pixels trimmed from the text
    // area below keep the label clear of it.
    const juce::Point<float> lamp (face.getX() + 9.0f, face.getCentreY());
    const auto dot = [&] (float diameter, juce::Colour colour) {
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (lamp));
    };
    if (on)
    {
        dot (10.0f, juce::Colour (0xFFFF9800u).withAlpha (0.4f));
        dot (6.0f, juce::Colour (0xFFFF9800u));
        dot (2.0f, juce::Colours::white);
    }
    else
    {
        dot (6.0f, juce::Colour (0xFF4B5260u));
    }

    g.setColour (on ? juce::Colours::white : juce::Colour (0xFF8E96A8u));
    g.setFont (juce::Font (on ? 9.0f : 8.5f, juce::Font::bold));
    g.drawText (on ? "ORBIT / BOUNCE" : "SPRING TO CTR", face.withTrimmedLeft (18.0f), juce::Justification::centred, false);
}

//==============================================================================
JoystickComponent::JoystickComponent (TyvAudioProcessor& p) : processor (p)
{
    addAndMakeVisible (orbitButton);
    // The toggle has already changed when this runs, so an off state means that the orbit mode has
    // just ended.
    orbitButton.onClick = [this] {
        if (! orbitButton.getToggleState())
            returnToCentre();
        repaint();
    };
}

// The Timer base would stop itself only after the members that tick() uses are gone.
JoystickComponent::~JoystickComponent() { stopTimer(); }

juce::Point<float> JoystickComponent::centre() const noexcept
{
    // A height of 160 puts the centre at 59 + 4 = 63. Below a height of 136 it stays at 51, which
    // keeps the widest flash ring, 50 pixels in radius, inside the top edge.
    return { (float) getWidth() * 0.5f, juce::jmax ((float) (getHeight() - 42) * 0.5f, 47.0f) + 4.0f };
}

void JoystickComponent::resized()
{
    orbitButton.setBounds ((getWidth() - 124) / 2, getHeight() - 28, 124, 22);
}

void JoystickComponent::publish (float x, float y)
{
    processor.joystickX.exchange (juce::jlimit (-1.0f, 1.0f, x));
    processor.joystickY.exchange (juce::jlimit (-1.0f, 1.0f, y));
}

// Homes in one jump and ends any flight. It does not repaint; both callers do that.
void JoystickComponent::returnToCentre()
{
    stopTimer();
    posX = posY = velX = velY = bounceFlash = 0.0f;
    trail.clear();
    publish (0.0f, 0.0f);
}

void JoystickComponent::followMouse (juce::Point<float> mouse)
{
    const auto c = centre();
    // Screen y grows downwards and the joystick's upwards, hence the swapped subtraction.
    float dx = mouse.x - c.x, dy = c.y - mouse.y;
    const float length = std::hypot (dx, dy);
    // Dividing by at least travel avoids a division by 0 and keeps the knob within the circle:
    // 16.2 pixels to the right gives 0.5, while 64.8 pixels gives 1 and keeps only the direction.
    const float divisor = length > travel ? length : travel;
    posX = dx / divisor;
    posY = dy / divisor;
    publish (posX, posY);
    repaint();
}

void JoystickComponent::mouseDown (const juce::MouseEvent& e)
{
    // A timer left running by an earlier flight is not stopped here; this flag makes tick() hold
    // still until the release.
    dragging = true;
    // launch() relies on this 0 when the drag turns out too short to measure.
    velX = velY = 0.0f;
    dragHistory.clear();
    dragHistory.push_back ({ e.position.x, e.position.y, clock() });
    trail.clear();
    followMouse (e.position);
}

void JoystickComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    followMouse (e.position);
    const double now = clock();
    dragHistory.push_back ({ e.position.x, e.position.y, now });
    // With samples at 0, 50 and 130 ms, the last one drops the first and keeps the other two. The
    // newest sample is never removed.
    while (dragHistory.size() >= 2 && now - dragHistory.front().timeMs > historyMs)
        dragHistory.erase (dragHistory.begin());
}

void JoystickComponent::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    if (! orbitButton.getToggleState())
    {
        returnToCentre();
        repaint();
        return;
    }
    launch();
}

void JoystickComponent::launch()
{
    if (dragHistory.size() >= 2)
    {
        const auto& oldest = dragHistory.front();
        const auto& newest = dragHistory.back();
        const double dt = (newest.timeMs - oldest.timeMs) / 1000.0;
        // Over a shorter span a pixel of movement would read as a huge speed, so the velocity
        // stays 0 and the slow case below takes over.
        if (dt > 0.005)
        {
            // A move of 8.1 pixels in 0.1 s is 0.25 radii, or 2.5 a second, which gives 0.042 per
            // tick.
            velX = (float) ((newest.x - oldest.x) / travel / dt / 60.0);
            velY = (float) ((oldest.y - newest.y) / travel / dt / 60.0);
        }
    }

    const float speed = std::hypot (velX, velY);
    if (speed < slowFlick)
    {
        // Too slow to measure: set it orbiting counter-clockwise.
        if (std::hypot (posX, posY) > 0.15f)
        {
            // At right angles to the position: from (0.5, 0) the knob leaves with (0, 0.019). A
            // circle under the spring needs about sqrt (0.0011) = 0.033 times the radius, so this
            // push swings it slightly outwards.
            velX = -posY * orbitPush;
            velY = posX * orbitPush;
        }
        else
        {
            // Near the centre a push proportional to the position would be almost nothing, so a
            // fixed one is used.
            velX = 0.03f;
            velY = 0.022f;
        }
    }
    else if (speed > fastestFlick)
    {
        // Scales both parts alike, which limits the speed and keeps the direction.
        velX *= fastestFlick / speed;
        velY *= fastestFlick / speed;
    }
    startTimerHz (60);
}

void JoystickComponent::tick()
{
    // The switch's own handler brings the knob home when the mode goes off.
    if (! orbitButton.getToggleState())
    {
        if (! dragging)
            stopTimer();
        return;
    }
    if (dragging)
        return;

    // Moves with the velocity of the last tick; the rim is handled next, and the spring then acts
    // on the corrected position.
    float px = posX + velX, py = posY + velY;
    const float length = std::hypot (px, py);
    if (length >= 1.0f)
    {
        const float nx = px / length, ny = py / length;
        const float outwards = velX * nx + velY * ny;
        // Only motion towards the rim is turned round. Hitting the right edge with (0.05, 0.02)
        // leaves (-0.0485, 0.02): the part along the rim is untouched.
        if (outwards > 0.0f)
        {
            bounceFlash = 1.0f;
            velX -= rimBounce * outwards * nx;
            velY -= rimBounce * outwards * ny;
        }
        // Puts the knob back just inside the rim, so the published position stays within the
        // circle.
        px = nx * rimInset;
        py = ny * rimInset;
    }

    posX = px;
    posY = py;
    // The spring pulls in proportion to the distance from the centre. No minimum speed ends the
    // flight; it runs until the mode goes off or a drag holds it.
    velX = (velX - spring * posX) * damping;
    velY = (velY - spring * posY) * damping;

    trail.push_back ({ posX, posY });
    if ((int) trail.size() > trailLength)
        trail.erase (trail.begin());

    // A bounce fades out over 13 ticks, about 0.2 s.
    bounceFlash = juce::jmax (0.0f, bounceFlash - flashDecay);
    publish (posX, posY);
    repaint();
}

//==============================================================================
void JoystickComponent::paint (juce::Graphics& g)
{
    // Drawn from back to front: pad, rim flash, guides, trail, stalk and knob, so each layer
    // covers the ones before it.
    const auto c = centre();
    const auto circle = [c] (float diameter) { return juce::Rectangle<float> (diameter, diameter).withCentre (c); };
    const auto ring = [&] (float diameter, float width) { g.drawEllipse (circle (diameter), width); };

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF06070Au), c.y - 45.0f, juce::Colour (0xFF12151Bu), c.y + 45.0f));
    g.fillEllipse (circle (90.0f));
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    ring (88.0f, 2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF4C5360u), c.x - 45.0f, c.y - 45.0f, juce::Colour (0xFF14161Au),
                                             c.x + 45.0f, c.y + 45.0f, false));
    ring (90.0f, 2.2f);
    g.setColour (juce::Colour (0xFF707A8Au).withAlpha (0.4f));
    ring (92.4f, 0.8f);

    if (bounceFlash > 0.01f)
    {
        g.setColour (juce::Colour (0xFFFF9800u).withAlpha (bounceFlash * 0.65f));
        ring (92.0f, 2.5f);
        g.setColour (juce::Colour (0xFFFF9800u).withAlpha (bounceFlash * 0.25f));
        ring (96.0f, 4.0f);
    }

    g.setColour (juce::Colour (0xFF222730u));
    ring (63.0f, 1.0f);
    ring (34.2f, 1.0f);

    g.setColour (juce::Colour (0xFF363D4Au));
    for (int i = 0; i < 8; ++i)
    {
        const float angle = juce::MathConstants<float>::pi * 0.25f * (float) i;
        const float dx = std::cos (angle), dy = std::sin (angle);
        g.drawLine (c.x + dx * 37.8f, c.y + dy * 37.8f, c.x + dx * 43.2f, c.y + dy * 43.2f, 1.2f);
    }
    g.setColour (juce::Colour (0xFF323945u));
    g.drawLine (c.x - 41.4f, c.y, c.x + 41.4f, c.y, 1.0f);
    g.drawLine (c.x, c.y - 41.4f, c.x, c.y + 41.4f, 1.0f);

    // Maps a position to pixels, turning y over again: (0, 1) lies 32.4 pixels above the centre.
    const auto onPad = [c] (float x, float y) { return juce::Point<float> (c.x + travel * x, c.y - travel * y); };
    const bool orbit = orbitButton.getToggleState();
    if (orbit && trail.size() >= 2)
    {
        const float count = (float) trail.size();
        for (size_t i = 1; i < trail.size(); ++i)
        {
            // With 16 points the share runs from 1/16 to 15/16, so the oldest segment is thin and
            // nearly clear and the newest is 3 pixels wide at about 42 % opacity.
            const float share = (float) i / count;
            g.setColour (juce::Colour (0xFFFF9800u).withAlpha (share * 0.45f));
            g.drawLine ({ onPad (trail[i - 1].x, trail[i - 1].y), onPad (trail[i].x, trail[i].y) }, share * 2.2f + 1.0f);
        }
    }

    const auto k = onPad (posX, posY);
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.drawLine (c.x, c.y + 2.5f, k.x + 2.5f, k.y + 3.5f, 5.5f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFEDF1F5u), c, juce::Colour (0xFF686E78u), k, false));
    g.drawLine ({ c, k }, 4.5f);

    const auto disc = [] (juce::Point<float> at, float diameter) { return juce::Rectangle<float> (diameter, diameter).withCentre (at); };
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillEllipse (disc (k + juce::Point<float> (2.0f, 3.0f), 26.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF4F535Cu), k - juce::Point<float> (4.0f, 4.0f), juce::Colour (0xFF0D0E10u),
                                             k + juce::Point<float> (7.0f, 7.0f), false));
    // With a radius of 13, the knob at full travel reaches 45.4 pixels from the centre, just to
    // the pad's rim.
    g.fillEllipse (disc (k, 26.0f));
    g.setColour (juce::Colour (0xFFB8BECAu));
    g.drawEllipse (disc (k, 26.0f), 1.5f);

    if (orbit)
    {
        g.setColour (juce::Colour (0xFFFF9800u).withAlpha (0.55f));
        g.fillEllipse (disc (k, 11.0f));
        g.setColour (juce::Colour (0xFFFFA000u));
        g.fillEllipse (disc (k, 7.0f));
        g.setColour (juce::Colours::white);
        g.fillEllipse (k.x - 1.2f, k.y - 1.5f, 2.4f, 2.0f);
    }
    else
    {
        g.setColour (juce::Colour (0xFFE6EBF2u));
        g.fillEllipse (disc (k, 7.0f));
    }

    g.setColour (juce::Colour (0xFF949BA8u));
    g.setFont (juce::Font (8.5f, juce::Font::bold));
    // Starts 52 pixels below the centre, clear of the flash ring.
    g.drawText ("JOYSTICK", juce::Rectangle<float> (0.0f, c.y + 52.0f, (float) getWidth(), 12.0f), juce::Justification::centred, false);
}
} // namespace TyvUI
