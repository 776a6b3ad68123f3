/*
 * Copies the effects rack between a parameter tree and an FxChainPreset record. Both directions
 * build the same parameter ids through slotParameterId and go slot by slot. Capture reads the raw
 * values in the parameters' own units, while writing converts them to the 0 to 1 range and
 * notifies the host.
 */
#include "presets/FxChainParameters.h"

#include "dsp/settings/SettingsConversions.h"
#include "effects/FxTypes.h"

#include <cmath>

namespace
{
// Ids count knobs from 1 and the record from 0, so "P1" belongs to params[0] and "P5" to
// params[4].
constexpr const char* knobNames[5] = { "P1", "P2", "P3", "P4", "P5" };

// Null when the tree has no such parameter. The two readers below then leave their field at the
// value it had.
const std::atomic<float>* raw (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return tree.getRawParameterValue (id);
}

void readFlag (juce::AudioProcessorValueTreeState& tree, const juce::String& id, bool& field)
{
    if (const auto* value = raw (tree, id))
        field = value->load() > 0.5f;
}

void readNumber (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float& field)
{
    if (const auto* value = raw (tree, id))
        field = value->load();
}
} // namespace

namespace FxChainParameters
{
juce::String slotParameterId (int slot, const char* name)
{
    // Slots count from 0, so the first slot's type is "FX_SLOT_0_TYPE".
    return "FX_SLOT_" + juce::String (slot) + "_" + name;
}

void writeSlotType (juce::AudioProcessorValueTreeState& tree, int slot, int type)
{
    const auto id = slotParameterId (slot, "TYPE");
    // A missing parameter also fails the cast and goes to writeValue, which ignores it.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (id)))
        *choice = type;
    else
        writeValue (tree, id, (float) type);
}

void writeValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    // convertTo0to1 lets a NaN through, and the host would keep it.
    if (! std::isfinite (value))
        return;
    // The host call expects a position from 0 to 1, so the value in its own units is converted
    // first.
    if (auto* parameter = tree.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace FxChainParameters

FxChainPreset captureFxChain (juce::AudioProcessorValueTreeState& tree, const juce::String& name)
{
    using FxChainParameters::slotParameterId;

    FxChainPreset chain;
    chain.name = name.isNotEmpty() ? name : juce::String ("User Chain");
    chain.category = "User";

    readFlag (tree, "FX_RACK_ON", chain.masterOn);
    readNumber (tree, "FX_RACK_OUT_VOL", chain.outVolume);
    readFlag (tree, "FX_RACK_SOFTCLIP", chain.softClip);

    // Slots start out as empty ones, so a parameter that is missing leaves the empty slot's
    // default in the record.
    chain.slots.assign ((size_t) FxChainPreset::numSlots, emptyChainSlot());
    for (int n = 0; n < FxChainPreset::numSlots; ++n)
    {
        auto& slot = chain.slots[(size_t) n];
        // NaN is caught before the conversion because it has no nearest whole number; it counts as
        // an empty slot. Other values are held between 0 and numFxTypes - 1.
        if (const auto* type = raw (tree, slotParameterId (n, "TYPE")))
            slot.typeId = std::isnan (type->load()) ? fxTypeEmpty
                                                    : SettingsConversions::nearestIntClamped (type->load(), 0, numFxTypes - 1);
        readFlag (tree, slotParameterId (n, "ON"), slot.enabled);
        readFlag (tree, slotParameterId (n, "PARALLEL"), slot.parallel);
        for (size_t k = 0; k < 5; ++k)
            readNumber (tree, slotParameterId (n, knobNames[k]), slot.params[k]);
    }
    return chain;
}

void writeFxChainParameters (juce::AudioProcessorValueTreeState& tree, const FxChainPreset& chain)
{
    using namespace FxChainParameters;

    writeValue (tree, "FX_RACK_OUT_VOL", chain.outVolume);
    writeValue (tree, "FX_RACK_SOFTCLIP", chain.softClip ? 1.0f : 0.0f);

    for (int n = 0; n < FxChainPreset::numSlots; ++n)
    {
        // Yields an empty slot past the end of a short chain, so modules from the previous chain
        // do not linger there.
        const auto slot = chainSlotOrEmpty (chain, n);
        // The record may hold any int, so the type is limited before it is used as an index: -1
        // becomes 0, and anything too high becomes the last type.
        writeSlotType (tree, n, juce::jlimit (0, numFxTypes - 1, slot.typeId));
        writeValue (tree, slotParameterId (n, "ON"), slot.enabled ? 1.0f : 0.0f);
        writeValue (tree, slotParameterId (n, "PARALLEL"), slot.parallel ? 1.0f : 0.0f);
        for (size_t k = 0; k < 5; ++k)
            writeValue (tree, slotParameterId (n, knobNames[k]), slot.params[k]);
    }
}
