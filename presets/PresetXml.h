#pragma once

#include "presets/Preset.h"

#include <JuceHeader.h>

// The preset element ("TYVESSA_PRESET", one attribute per field) that preset
// files, banks and the saved state's program slots carry.
std::unique_ptr<juce::XmlElement> presetToXml (const Preset& preset);

// Overlays the element's attributes onto the preset, whatever the element's
// tag; missing attributes keep the preset's values.
bool presetFromXml (const juce::XmlElement& element, Preset& preset);
