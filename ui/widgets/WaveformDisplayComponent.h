#pragma once

#include <JuceHeader.h>

#include <functional>

namespace TyvUI
{
// The small screen on an oscillator that shows and chooses one of the 48
// waveforms: a live preview from the wavetable bank (a drawn outline for the
// six basic shapes), the short name, and "<" ">" arrows at either end. The
// arrows and the wheel step with wrap-around; a click on the screen or a
// right-click opens a menu of all 48 in four groups.
class WaveformDisplayComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int numWaveforms = 48;
    static constexpr int arrowZone = 16;

    WaveformDisplayComponent();
    ~WaveformDisplayComponent() override;

    // Called with the new index after a change that is to be notified.
    std::function<void (int)> onChange;

    int getWaveformIndex() const noexcept { return waveformIndex; }
    // Clamped to 0..47; notifies unless told not to.
    void setWaveformIndex (int index, juce::NotificationType notification);
    // Steps with wrap-around and notifies.
    void stepWaveform (int delta);

    // The menu of all waveforms (the current one ticked), and what choosing
    // item `result` does (0: dismissed, nothing).
    juce::PopupMenu buildWaveformMenu();
    void handleMenuResult (int result);
    void showWaveformMenu();

    bool isLeftArrowHovered() const noexcept { return leftHover; }
    bool isRightArrowHovered() const noexcept { return rightHover; }

    // The preview of waveform `index` across `box`.
    static juce::Path previewPath (int index, juce::Rectangle<float> box);

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void store (int index);

    int waveformIndex = 0;
    bool leftHover = false, rightHover = false;
    bool leftPressed = false, rightPressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplayComponent)
};
} // namespace TyvUI
