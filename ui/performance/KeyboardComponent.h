#pragma once

#include <JuceHeader.h>

#include <array>

class TyvAudioProcessor;

namespace TyvUI
{
// The five-octave playing keyboard (notes 36 to 96). The mouse plays one
// note at a time through the processor's note queue, sliding from key to key;
// whatever holds a note in the engine (MIDI input, key hold, the
// arpeggiator's latch) lights its key, polled at 30 Hz while visible.
class KeyboardComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int lowestNote = 36, highestNote = 96, numKeys = highestNote - lowestNote + 1, numWhiteKeys = 36;
    static constexpr float mouseVelocity = 0.85f;

    explicit KeyboardComponent (TyvAudioProcessor&);
    ~KeyboardComponent() override;

    static bool isBlackKey (int note) noexcept;
    // A key's rectangle inside `area` (the whole keyboard).
    static juce::Rectangle<float> keyBounds (int note, juce::Rectangle<float> area) noexcept;
    // The note under a point inside `area`, black keys first in their upper
    // part; -1 outside every key.
    static int noteAt (juce::Point<float> position, juce::Rectangle<float> area) noexcept;
    int noteAtPosition (juce::Point<float> position) const noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

    // One poll of the engine's held notes; repaints once when any changed.
    void pollHeldNotes();

    int getMouseNote() const noexcept { return mouseNote; }

private:
    void timerCallback() override { pollHeldNotes(); }
    void playMouseNote (int note);
    void releaseMouseNote();

    TyvAudioProcessor& processor;
    int mouseNote = -1;
    std::array<bool, numKeys> shownDown {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardComponent)
};
} // namespace TyvUI
