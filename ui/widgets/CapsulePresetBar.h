#pragma once

#include <JuceHeader.h>

#include <functional>

namespace TyvUI
{
// A compact rounded selector for a list its owner keeps: a library icon and
// a heart on the left, the item's name in the middle, previous/next arrows on
// the right. It shows what the owner sets, lights the zone under the mouse
// and reports clicks and wheel turns.
class CapsulePresetBar : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum Zone
    {
        none = 0,
        library = 1,
        heart = 2,
        nameZone = 3,
        previous = 4,
        next = 5
    };

    CapsulePresetBar();
    ~CapsulePresetBar() override;

    std::function<void()> onMenu, onPrevious, onNext, onFavourite;

    juce::String name { "Default" };
    bool isFavourite = false;
    int hoverZone = none;

    // The zone under x on a bar `width` pixels wide.
    static Zone zoneAt (float x, int width) noexcept;
    static juce::String tooltipFor (Zone zone, bool favourite);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CapsulePresetBar)
};
} // namespace TyvUI
