#pragma once

#include <JuceHeader.h>

// A slider whose integer range shows as a row of labelled segments (the look
// comes from the look-and-feel's linear-slider drawing). A press or drag
// selects the segment under the pointer at once, and the segment under the
// mouse is published in the property "hoveredStep" for the drawing to light.
// Without two or more captions in "labels" (or when vertical) it drags like
// an ordinary slider.
class SegmentedSwitchSlider : public juce::Slider
{
public:
    SegmentedSwitchSlider();

    void setHoveredStep (int step);
    int getHoveredStep() const noexcept { return hoveredStep; }

    // Sets the value to the segment under the event and returns true, when
    // the slider is a captioned horizontal switch; otherwise changes nothing.
    bool selectSegmentAt (const juce::MouseEvent& e);
    void updateHoveredStep (const juce::MouseEvent& e);

    // The segment under x, or -1 when the slider does not select by segment.
    int segmentAt (float x) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    int hoveredStep = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedSwitchSlider)
};

// A combo box whose text and arrow turn amber while the pointer is over it,
// its own label included.
class ElegantComboBox : public juce::ComboBox
{
public:
    ElegantComboBox();
    ~ElegantComboBox() override;

    void setHovered (bool h);
    bool isHovered() const noexcept { return hovered; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;

    void showPopup() override;
    // Takes the hover from where the pointer is now.
    void refreshHover();

private:
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ElegantComboBox)
};
