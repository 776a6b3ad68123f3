#pragma once

#include "presets/FxChainPreset.h"

#include <JuceHeader.h>

// FX chains against a parameter tree: what the rack's parameters hold now,
// and a chain written into them. Parameters the tree does not hold are left
// out on both ways.
namespace FxChainParameters
{
// "FX_SLOT_<n>_<name>".
juce::String slotParameterId (int slot, const char* name);

// Writes a slot's module type: a choice parameter through its index (which
// tells the host only when the index changes), any other kind in its own
// units. Nothing for a parameter the tree does not hold.
void writeSlotType (juce::AudioProcessorValueTreeState& tree, int slot, int type);

// Writes a parameter in its own units, telling the host; a value that is not
// finite, or a parameter the tree does not hold, writes nothing.
void writeValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);
} // namespace FxChainParameters

// The rack as it stands, named `name` ("User Chain" when empty), category
// "User": the rack switch, output volume and soft clip, and every slot's
// type, switch, routing and knobs, by slot index.
FxChainPreset captureFxChain (juce::AudioProcessorValueTreeState& tree, const juce::String& name);

// Writes the chain's output volume, soft clip and all six slots (a chain
// with fewer slots empties the rest) into the parameters, telling the host.
// The rack switch and the slot order stay as they are, locked rack or not.
// The editor's applyFxChain adds the refresh of its rack canvas.
void writeFxChainParameters (juce::AudioProcessorValueTreeState& tree, const FxChainPreset& chain);
