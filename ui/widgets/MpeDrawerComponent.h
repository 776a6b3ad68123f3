#pragma once

#include <JuceHeader.h>

#include <array>
#include <functional>

namespace TyvUI
{
// A small floating panel that gathers the expression controls: the MPE
// switch and five aftertouch / MPE depth knobs, with captions and a
// "PRESSURE" lamp that glows with the incoming aftertouch. It only re-hosts
// the controls: the editor owns and binds them, and they must outlive it.
// Its 30 Hz timer runs only while it is visible and repaints only while
// there is pressure to show or the level moved.
class MpeDrawerComponent : public juce::Component, private juce::Timer
{
public:
    using FontFunction = std::function<juce::Font (float)>;

    MpeDrawerComponent (std::function<float()> getLevel, juce::Button& mpeSwitch, juce::Slider& cutoff, juce::Slider& vibrato,
                        juce::Slider& crossMod, juce::Slider& bowing, juce::Slider& timbre, FontFunction fontFn);
    ~MpeDrawerComponent() override;

    // Called by the close button; without it the drawer hides itself.
    std::function<void()> onClose;
    FontFunction labelFont, titleFont;

    float getShownLevel() const noexcept { return level; }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    // One tick of the lamp's timer.
    void timerCallback() override;
    using juce::Timer::isTimerRunning;
    using juce::Timer::getTimerInterval;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    juce::Font fontFrom (const FontFunction& fn, float height) const;
    void paintPressureLamp (juce::Graphics&, float x0);

    std::function<float()> getLevel;
    juce::Button& mpeSwitch;
    std::array<juce::Slider*, 5> knobs;
    FontFunction fontFn;
    juce::TextButton closeButton;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpeDrawerComponent)
};
} // namespace TyvUI
