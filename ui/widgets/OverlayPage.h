#pragma once

#include <JuceHeader.h>

class FxRack;

// A page that lies over the faceplate (the Zen cover, the step sequencer,
// the FX rack, the oscilloscope, the perform pads, the preset browser). The
// editor keeps them exclusive and makes these calls; a page answers those
// that concern it and ignores the rest.
class OverlayPage : public juce::Component
{
public:
    // The page reads the engine's state afresh (the step sequencer, when
    // shown and after a preset change).
    virtual void refreshFromProcessor() {}
    // The perform pads fit their targets to the current preset.
    virtual void autoMapCurrentPreset (bool /*force*/) {}
    // The perform pads' configuration, handed back when the editor closes;
    // empty for other pages.
    virtual juce::String getConfigString() const { return {}; }
    // The preset browser lists the library afresh.
    virtual void rebuildFilteredList() {}
    // The FX rack page follows the rack's meters, once per editor tick while open.
    virtual void followRackMeters (const FxRack&) {}
};
