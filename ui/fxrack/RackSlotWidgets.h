#pragma once

#include <JuceHeader.h>

// The small controls a rack slot carries. Each draws itself; the canvas
// places them and binds the two switches to the slot's parameters.
namespace TyvUI
{
// The slot's ON / BYPASS switch (bound to FX_SLOT_<n>_ON).
class ModulePowerSwitch : public juce::ToggleButton
{
public:
    ModulePowerSwitch();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// SERIES / PARALLEL (bound to FX_SLOT_<n>_PARALLEL).
class ModuleRoutingSwitch : public juce::ToggleButton
{
public:
    ModuleRoutingSwitch();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// The small triangle that opens a filled slot's options menu.
class ModuleOptionsButton : public juce::Button
{
public:
    ModuleOptionsButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// "+ ADD MODULE" in an empty slot; opens the module selector.
class EmptySlotAddButton : public juce::Button
{
public:
    EmptySlotAddButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// One of the four chorus-dimension modes, named "1" to "4".
class DimensionModeButton : public juce::Button
{
public:
    explicit DimensionModeButton (const juce::String& name);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
} // namespace TyvUI
