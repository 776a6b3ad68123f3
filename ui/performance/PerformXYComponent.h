#pragma once

#include <JuceHeader.h>

#include "engine/PerformPads.h"
#include "presets/Preset.h"
#include "ui/widgets/OverlayPage.h"
#include "ui/performance/PerformTargets.h"

#include <array>
#include <memory>

class TyvAudioProcessor;

namespace TyvUI
{
// One XY pad of the perform page: the two parameters it drives, where its
// puck sits (each axis the normalised value of its target) and its buttons.
struct PerformPad
{
    int index = 0;
    juce::String name;
    juce::String xParamId, yParamId;
    float puckX = 0.5f, puckY = 0.5f; // 0 = left / bottom edge
    bool dragging = false;
    bool spring = false;
    juce::Rectangle<float> padBounds, cardBounds;
    std::unique_ptr<juce::TextButton> xAssignButton, yAssignButton, centreButton, springButton;
};

// The perform page: four XY pads side by side, each driving two parameters.
// Dragging a puck writes both pad parameters and both targets inside change
// gestures; when the targets move by other means the pucks follow. Targets
// come from menus over the perform target table or from the auto-map rules;
// the assignment and the switches travel as the performXYConfig string.
class PerformXYComponent : public OverlayPage, private juce::Timer
{
public:
    PerformXYComponent (TyvAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters);
    ~PerformXYComponent() override;

    juce::String getConfigString() const override;
    // Stores the string in the processor and sets its pad targets; the page
    // takes the targets, the springs and (in the current form) AUTO-MAP from
    // it. Fewer than 12 items change nothing on the page.
    void applyConfigString (const juce::String& config);

    // The current preset, when the current program is one of the library's.
    void autoMapCurrentPreset (bool force) override;
    void autoMapToPreset (const Preset& preset, bool force);

    // Pads outside 0..3 are ignored.
    void assignPad (int pad, const juce::String& xId, const juce::String& yId);

    // The target menu of one axis, built apart from showing it: item k picks
    // row k of the target table.
    juce::PopupMenu createParamMenu (int pad, bool isX);
    void handleParamMenuResult (int pad, bool isX, int result);
    void showParamMenu (int pad, bool isX);

    void setAutoMap (bool on);
    void centrePad (int pad);
    void adaptToPatch();

    // The target's value as its parameter shows it; for a missing parameter
    // the given value as a percentage.
    juce::String getValueText (const juce::String& paramId, float value) const;

    // One tick of the 30 Hz timer: idle pucks follow their targets.
    void followTargets();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    TyvAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    bool autoMap = true;
    std::unique_ptr<juce::TextButton> autoMapButton, adaptButton;
    const std::array<PerformParamEntry, numPerformTargets>& paramTable;
    std::array<PerformPad, numPerformPads> pads;

private:
    void timerCallback() override { followTargets(); }

    // Puts the ADAPT button's caption and colours back after it showed that it adapted.
    void restoreAdaptCaption();
    struct AdaptedCaptionTimer : juce::Timer
    {
        explicit AdaptedCaptionTimer (PerformXYComponent& p) : page (p) {}
        void timerCallback() override { page.restoreAdaptCaption(); }
        PerformXYComponent& page;
    };
    AdaptedCaptionTimer adaptedCaption { *this };

    juce::RangedAudioParameter* parameter (const juce::String& paramId) const;
    juce::RangedAudioParameter* padParameter (int pad, bool isX) const;
    // The normalised value of a parameter, or the fallback when it is missing.
    float normalisedOf (const juce::String& paramId, float fallback) const;
    void setTargetNormalised (const juce::String& paramId, float value);
    void beginPadGestures (int pad);
    void endPadGestures (int pad);
    void movePuckTo (int pad, juce::Point<float> position);
    int padAt (juce::Point<float> position) const;
    void paintPad (juce::Graphics&, const PerformPad&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformXYComponent)
};
} // namespace TyvUI
