#pragma once

#include <JuceHeader.h>

namespace TyvUI
{
// The rack's soft-clip limiter switch; its LED reddens as the limiter works.
class SoftClipSwitch : public juce::ToggleButton
{
public:
    SoftClipSwitch();

    // How hard the limiter works, from the rack's clip meter (0..1.5).
    float clipLevel = 0.0f;

    // Takes a new meter reading; repaints and returns true only when it moved
    // by more than 0.02.
    bool followClipMeter (float level);

    void paint (juce::Graphics&) override;
};
} // namespace TyvUI
