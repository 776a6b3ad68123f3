#pragma once

#include "presets/Preset.h"

#include <JuceHeader.h>

// The preset element ("TYVESSA_PRESET", one attribute per carried field) that
// preset files, banks, the user-preset file, the factory's embedded texts and
// the saved state's program slots carry. Older files tag it "TYV_PRESET".
constexpr const char* presetElementTag = "TYVESSA_PRESET";
constexpr const char* olderPresetElementTag = "TYV_PRESET";

// A new element holding every carried field of the preset, in table order,
// then the drawn sequencer steps when the preset carries them.
std::unique_ptr<juce::XmlElement> presetToXml (const Preset& preset);

// Overlays the element's attributes onto the preset, whatever the element's
// tag (callers check it). A missing or unreadable attribute (not a number,
// not finite, beyond the field's type) leaves what its row's rule gives:
// mostly the value the preset already held. The synth record's inherit
// markers come out resolved. Drawn steps are taken only when all their
// attributes read whole. Always true.
bool presetFromXml (const juce::XmlElement& element, Preset& preset);
