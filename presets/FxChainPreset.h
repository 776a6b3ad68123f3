#pragma once

#include "presets/Preset.h"

#include <JuceHeader.h>

#include <memory>
#include <vector>

// A named snapshot of the whole FX rack, kept apart from sound presets: the
// rack's output volume and soft clip and all six slots. Entry i of `slots` is
// slot index i (the number in the FX_SLOT_<i>_ parameters), never a display
// position: a chain does not carry the rack's slot order.
struct FxChainPreset
{
    static constexpr int numSlots = 6;

    juce::String name;
    juce::String category;
    bool masterOn = false;  // the rack switch when captured; applying a chain never switches the rack
    float outVolume = 7.0f; // FX_RACK_OUT_VOL's 0..10 scale, 7 = unity
    bool softClip = true;
    std::vector<FxSlot> slots; // six in every chain built or read here
};

// A slot as a chain holds it before anything is said about it: empty,
// enabled, in series, every knob at 5. (A preset's slot starts disabled.)
FxSlot emptyChainSlot() noexcept;

// The chain's slot of index n, or an empty chain slot when the list is shorter.
FxSlot chainSlotOrEmpty (const FxChainPreset& chain, int n);

// Chain files (.tyvfx): one root element with the chain's fields and one SLOT
// child per slot. Older versions wrote another root tag, which is still read.
namespace FxChainXml
{
constexpr const char* chainTag = "TYVESSA_FX_CHAIN";
constexpr const char* olderChainTag = "TYV_FX_CHAIN";
constexpr const char* slotTag = "SLOT";
constexpr const char* defaultName = "Untitled Chain";
constexpr const char* defaultCategory = "User";

// Whether the element's tag is one of the two chain tags (any letter case).
bool isChainElement (const juce::XmlElement& element);
} // namespace FxChainXml

// The chain as a new element, owned by the caller.
std::unique_ptr<juce::XmlElement> fxChainToXml (const FxChainPreset& chain);

// Fills the record from a chain element and returns true; an element of
// another tag leaves the record untouched and returns false. Attributes that
// are missing or unreadable take their defaults; slots start as six empty
// chain slots that each SLOT child overwrites at its index (a later one of
// the same index wins, indices outside 0..5 are skipped); types are held to
// 0..44. Knob values are left for the parameters to limit.
bool readFxChainXml (const juce::XmlElement& element, FxChainPreset& chain);
