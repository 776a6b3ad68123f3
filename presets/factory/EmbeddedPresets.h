#pragma once

#include "presets/Preset.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A factory sound kept as a whole preset element (one line of XML with every
// attribute), written over the list entry at `index`.
struct EmbeddedPresetOverlay
{
    std::uint64_t index;
    const char* text;
};

constexpr int numEmbeddedPresetOverlays = 31;
constexpr int numVintagePresets = 27;

// In ascending index order.
extern const std::array<EmbeddedPresetOverlay, numEmbeddedPresetOverlays> embeddedPresetOverlays;

// Appended after every code-built preset, in this order.
extern const std::array<const char*, numVintagePresets> vintagePresetTexts;

// Empties the list; its reserved room stays.
void clearPresets (std::vector<Preset>& presets);

// Reads each text over the entry it names. Only what the element carries
// changes, so an overwritten entry keeps the fields the format leaves out
// (the key-engine model, the favourite mark). A row whose index lies beyond
// the list, or whose text yields no element, is skipped.
void applyEmbeddedOverlays (std::vector<Preset>& presets);
void applyPresetOverlays (std::vector<Preset>& presets, const EmbeddedPresetOverlay* rows, std::size_t count);

// Reads each text into a fresh preset and appends it; a text that yields no
// element adds nothing.
void appendVintagePresets (std::vector<Preset>& presets);
void appendPresetTexts (std::vector<Preset>& presets, const char* const* texts, std::size_t count);
