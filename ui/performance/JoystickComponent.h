#pragma once

#include <JuceHeader.h>

#include "ui/widgets/BoundButton.h"

#include <functional>
#include <vector>

class TyvAudioProcessor;

namespace TyvUI
{
// The round performance joystick. Dragging the knob writes its position
// (-1..1 on each axis, y upwards) to the processor's joystick pair. On
// release it springs back to the centre, or, with the orbit switch on, it
// keeps flying with the flick's speed, bouncing off the rim and pulled back
// by a weak spring, on a 60 Hz timer that runs only while it flies.
class JoystickComponent : public juce::Component, private juce::Timer
{
public:
    // The mode switch under the pad: on = orbit and bounce. The editor binds
    // it to its parameter, so a right click is left to the MIDI-learn menu.
    class OrbitBounceButton : public BoundButton<juce::ToggleButton>
    {
    public:
        OrbitBounceButton();
        void paint (juce::Graphics&) override;
    };

    struct DragSample
    {
        float x, y;
        double timeMs;
    };

    struct TrailPoint
    {
        float x, y;
    };

    static constexpr float travel = 32.4f;
    static constexpr int trailLength = 16;

    explicit JoystickComponent (TyvAudioProcessor&);
    ~JoystickComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // One 60 Hz step of the flight.
    void tick();
    bool isFlying() const noexcept { return isTimerRunning(); }

    // The pad's centre in local pixels.
    juce::Point<float> centre() const noexcept;

    // The clock of the mouse samples, in milliseconds; tests set their own.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    float posX = 0.0f, posY = 0.0f;
    bool dragging = false;
    float velX = 0.0f, velY = 0.0f;
    float bounceFlash = 0.0f;
    std::vector<DragSample> dragHistory;
    std::vector<TrailPoint> trail;
    OrbitBounceButton orbitButton;

private:
    void timerCallback() override { tick(); }
    void followMouse (juce::Point<float> mouse);
    void publish (float x, float y);
    void returnToCentre();
    void launch();

    TyvAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JoystickComponent)
};
} // namespace TyvUI
