#pragma once

#include "presets/Preset.h"
#include "presets/XmlReading.h"

#include <JuceHeader.h>

#include <array>
#include <memory>
#include <optional>

// Reading the saved state: its binary wrapper, its numbers, and the values
// written by older versions, which are translated into today's parameters.
// Nothing here touches a processor, so every rule can be checked alone.
namespace SavedState
{
constexpr int currentVersion = 3;
constexpr int numFxOrderEntries = 6;

// What a state without an editor size opens with, and the sizes a state may ask for.
constexpr int defaultUiWidth = 1260;
constexpr int defaultUiHeight = 690;
constexpr int minUiSize = 100;
constexpr int maxUiSize = 16384;

// The longest texts a state's strings can sensibly hold. Longer ones were
// not written by us; they are refused (an ID or a configuration cut short
// would be another one) or, for free text, cut to this length.
constexpr int maxIdLength = 64;                                  // a parameter ID (ours are at most 24)
constexpr int maxPerformXYConfigLength = 13 * (maxIdLength + 1); // thirteen items and their separators
constexpr int maxFxOrderLength = 6 * 12;                         // six whole numbers and their separators
constexpr int maxPresetTextLength = 256;                         // a program's category or tags, in characters

// The largest document a state may hold. The fullest state we write (every
// program slot, every MIDI-learn binding, every equaliser band, texts at
// their longest) stays far below it; a damaged one beyond it is refused
// before the XML reader spends seconds on it.
constexpr int maxDocumentBytes = 4 * 1024 * 1024;

// Elements deeper than this are not ours; refusing them keeps a crafted
// blob from exhausting the stack of the (recursive) XML reader.
constexpr int maxElementDepth = XmlReading::maxElementDepth;

// The document inside a block written by copyXmlToBinary; null when the block
// is not one (wrong wrapper, text longer than maxDocumentBytes, text that is
// not UTF-8 or not well-formed XML, nesting deeper than maxElementDepth).
std::unique_ptr<juce::XmlElement> readDocument (const void* data, int sizeInBytes);

// Whole numbers and decimals as the state writes them (see XmlReading).
using XmlReading::parseInteger;
using XmlReading::parseNumber;

using XmlReading::readInt;

// The state's version; 1 when missing or unreadable.
int readVersion (const juce::XmlElement& root);

// The editor size the state asks for: `missing` when it asks for none;
// nothing (keep the present size) when the number is unreadable or outside
// minUiSize..maxUiSize, which no window could take.
std::optional<int> readUiSize (const juce::XmlElement& root, const juce::String& name, int missing);

//==============================================================================
// One parameter value that a PARAM entry stands for.
struct ParameterWrite
{
    juce::String id;             // the parameter to write
    std::optional<double> value; // in the parameter's own units; none = its default
};

// Translates a PARAM entry (id, and its value text when it has one) of a
// state of `version` into the write it stands for today. Older IDs become
// the parameter that replaced them, older values today's. Nothing when the
// entry's value is present but not a finite number.
std::optional<ParameterWrite> convertParameter (const juce::String& id, const std::optional<juce::String>& valueText,
                                                int version);

// IDs that no parameter carries any more but that convertParameter reads.
bool isOlderParameterId (const juce::String& id);

// Cuts a restored program's free texts to maxPresetTextLength characters.
void limitPresetTexts (Preset& preset);

//==============================================================================
// The FX slot order: six slot indices joined by ",". Nothing unless the text
// has exactly six whole numbers (and no more than maxFxOrderLength bytes) (whether they form a permutation is the rack's
// call).
std::optional<std::array<int, numFxOrderEntries>> parseFxOrder (const juce::String& text);
juce::String fxOrderText (const int* order);
} // namespace SavedState
