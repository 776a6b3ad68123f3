#pragma once

#include <JuceHeader.h>

#include "ui/widgets/CapsulePresetBar.h"
#include "ui/widgets/PowerButtons.h"
#include "ui/widgets/TridentLookAndFeel.h"
#include "ui/widgets/OverlayPage.h"

#include <array>
#include <memory>

class TyvAudioProcessor;

namespace TyvUI
{
// Where a point falls on the step grid: a step and the row under it (the
// level bars, the shape icons or the gate dots), with the level its height
// gives in the bars.
struct StepGridHit
{
    enum Row
    {
        outside,
        levelRow,
        shapeRow,
        gateRow
    };

    Row row = outside;
    int step = -1;
    float level = 0.0f;
};

// The ten columns under the grid: the rate box, then the nine knobs.
struct SeqControlColumn
{
    const char* caption;
    const char* paramId;
    const char* suffix;
};
extern const SeqControlColumn seqControlColumns[10];

// The grid's left and top edges are inside, its right and bottom edges not.
StepGridHit stepGridHitAt (juce::Rectangle<float> grid, int length, juce::Point<float> position) noexcept;

// The step-sequencer page: the live 32 steps drawn as level bars with a shape
// icon and a gate dot under each, edited with the mouse, and the sequencer's
// power, lock, length, trigger mode, pattern bar, INVERT / REVERSE / CLEAR,
// rate and knobs. While the sequencer runs, the playing step lights up.
class ShaperStepToolComponent : public OverlayPage, private juce::Timer
{
public:
    ShaperStepToolComponent (TyvAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                             TridentLookAndFeel& lookAndFeel);
    ~ShaperStepToolComponent() override;

    // Lands a pattern still on its way to the engine and shows the
    // sequencer as it is: lock, length, trigger mode, pattern name and mark.
    void refreshFromProcessor() override;

    // The pattern menu, built apart from showing it: item i + 1 loads pattern i.
    juce::PopupMenu createPatternMenu();
    void handlePatternMenuResult (int result);
    void showPatternMenu();

    // A press or drag on the grid: levels anywhere in the bars (zero with the
    // right button), shape and gate toggles only on a left click that has not
    // turned into a drag.
    void editStepAt (const juce::MouseEvent& event);

    // The length the engine plays and the trigger mode, as their parameters hold them.
    int currentLength() const;
    int currentTriggerMode() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void visibilityChanged() override;

    // One timer tick: the buttons and pattern bar follow the engine, and the
    // steps whose look changed (level, shape, gate, play highlight) are
    // repainted, nothing else. Returns how many step columns it repainted
    // (the step count when the whole grid was).
    int tick();

    static constexpr int lengthChoices[4] = { 8, 16, 24, 32 };
    static constexpr int numKnobs = 9;

    TyvAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    TridentLookAndFeel& lookAndFeel;

    MasterPowerButton powerButton { "SEQ", "Master Sequencer Power (Click to enable/bypass sequencer)" };
    LockIconButton lockButton;
    std::array<juce::TextButton, 4> lengthButtons;
    juce::TextButton retrigButton { "RETRIG" }, syncButton { "SYNC" }, freeButton { "FREE" };
    CapsulePresetBar patternBar;
    juce::TextButton invertButton { "INVERT" }, reverseButton { "REVERSE" }, clearButton { "CLEAR" };
    juce::ComboBox rateBox;
    std::array<juce::Slider, numKnobs> knobs;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rateAttachment;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> knobAttachments;

    juce::Rectangle<float> stepGridBounds;

private:
    // What one step shows; the grid is repainted where this changed.
    struct StepLook
    {
        float level = -1.0f;
        int shape = -1;
        bool gate = false, playing = false;

        bool operator== (const StepLook& o) const noexcept
        {
            return level == o.level && shape == o.shape && gate == o.gate && playing == o.playing;
        }
    };

    StepLook lookOfStep (int step) const noexcept;
    juce::Rectangle<int> stepColumn (int step, int length) const noexcept;

    std::array<StepLook, 32> shownSteps {};
    int shownLength = -1;

    void timerCallback() override;
    // The buttons and the pattern bar follow the engine; true when any changed.
    bool mirrorSequencer();
    void choosePattern (int index);
    void paintGrid (juce::Graphics&);
    void paintStep (juce::Graphics&, int step, int length, float top, float bottom);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShaperStepToolComponent)
};
} // namespace TyvUI
