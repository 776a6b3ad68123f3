/*
 * Converts chain records to XML elements and back, and supplies the empty slot that fills gaps.
 * Writing puts out each slot of the record with its index. Reading starts from a full set of empty
 * slots and lays the slots it finds over them, with a default for each attribute that is missing
 * or unusable. The small helpers at the top hold these rules for numbers and flags, so the two
 * directions must keep the same attribute names.
 */
#include "presets/FxChainPreset.h"

#include "effects/FxTypes.h"
#include "presets/FileAccess.h"
#include "presets/ValidText.h"
#include "presets/XmlReading.h"

#include <charconv>
#include <cmath>

namespace
{
// Files count knobs from 0, while the parameter ids count from 1: params[0] is "p0" here and "P1"
// in the tree.
constexpr const char* knobKeys[5] = { "p0", "p1", "p2", "p3", "p4" };

// The shortest text that reads back as the same float ("5.2", not
// "5.199999809265137").
juce::String decimalText (float value)
{
    // NaN and infinity would be written as words and not as digits, so they are stored as 0.
    if (! std::isfinite (value))
        value = 0.0f;
    char text[32] {};
    // to_chars ignores the locale, so the point is never a comma, and it adds no terminator, which
    // is why one byte is held back. The shortest form of a float fits easily in the rest.
    const auto written = std::to_chars (text, text + sizeof (text) - 1, value);
    *written.ptr = '\0';
    return juce::String (text);
}

// Integer attributes: any whole number the text holds, else the default.
long long integerOr (const juce::XmlElement& e, const char* key, long long fallback)
{
    if (! e.hasAttribute (key))
        return fallback;
    return XmlReading::parseInteger (e.getStringAttribute (key)).value_or (fallback);
}

bool flagOr (const juce::XmlElement& e, const char* key, bool fallback)
{
    // Any whole number but 0 means on, so "2" reads as true. Text that does not parse gives the
    // fallback, not false.
    return integerOr (e, key, fallback ? 1 : 0) != 0;
}

float decimalOr (const juce::XmlElement& e, const char* key, float fallback)
{
    if (! e.hasAttribute (key))
        return fallback;
    // The value is not limited to a knob's range here; only missing, unreadable or non-finite
    // values are replaced.
    const auto value = XmlReading::parseNumber (e.getStringAttribute (key));
    // Beyond float's range is no knob value either.
    if (! value || ! std::isfinite ((float) *value))
        return fallback;
    return (float) *value;
}

void readSlot (const juce::XmlElement& e, FxSlot& slot)
{
    const auto type = integerOr (e, "typeId", fxTypeEmpty);
    // Limited while still a long long. Narrowing first could wrap a huge number such as 4294967297
    // round to 1, a valid-looking type.
    slot.typeId = (int) juce::jlimit<long long> (0, numFxTypes - 1, type);
    // These defaults match emptyChainSlot, so a slot element without attributes reads the same as
    // a slot that is absent. Change them together.
    slot.enabled = flagOr (e, "enabled", true);
    slot.parallel = flagOr (e, "parallel", false);
    for (size_t k = 0; k < 5; ++k)
        slot.params[k] = decimalOr (e, knobKeys[k], 5.0f);
}
} // namespace

FxSlot emptyChainSlot() noexcept
{
    FxSlot slot;
    slot.typeId = fxTypeEmpty;
    slot.enabled = true;
    slot.parallel = false;
    slot.params = { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f };
    return slot;
}

FxSlot chainSlotOrEmpty (const FxChainPreset& chain, int n)
{
    // A negative n also gives the empty slot. The result is a copy, so changing it does not change
    // the chain.
    if (n >= 0 && n < (int) chain.slots.size())
        return chain.slots[(size_t) n];
    return emptyChainSlot();
}

bool FxChainXml::isChainElement (const juce::XmlElement& element)
{
    return FileAccess::hasTag (element, chainTag) || FileAccess::hasTag (element, olderChainTag);
}

std::unique_ptr<juce::XmlElement> fxChainToXml (const FxChainPreset& chain)
{
    auto root = std::make_unique<juce::XmlElement> (FxChainXml::chainTag);
    root->setAttribute ("name", ValidText::clean (chain.name));
    root->setAttribute ("category", ValidText::clean (chain.category));
    root->setAttribute ("masterOn", chain.masterOn ? 1 : 0);
    root->setAttribute ("outVolume", decimalText (chain.outVolume));
    root->setAttribute ("softClip", chain.softClip ? 1 : 0);

    for (size_t i = 0; i < chain.slots.size(); ++i)
    {
        const auto& slot = chain.slots[i];
        auto* e = root->createNewChildElement (FxChainXml::slotTag);
        // The reader places slots by this number and not by their order in the file.
        e->setAttribute ("index", (int) i);
        e->setAttribute ("typeId", slot.typeId);
        // Written for people who open the file; reading goes by typeId alone.
        e->setAttribute ("typeName", fxTypeName (slot.typeId));
        e->setAttribute ("enabled", slot.enabled ? 1 : 0);
        e->setAttribute ("parallel", slot.parallel ? 1 : 0);
        for (size_t k = 0; k < 5; ++k)
            e->setAttribute (knobKeys[k], decimalText (slot.params[k]));
    }
    return root;
}

bool readFxChainXml (const juce::XmlElement& element, FxChainPreset& chain)
{
    // Tested before the record is touched, so a foreign element leaves it unchanged.
    if (! FxChainXml::isChainElement (element))
        return false;

    // The default name stands in only when the attribute is missing; one that is present but empty
    // stays empty.
    chain.name = ValidText::clean (element.getStringAttribute ("name", FxChainXml::defaultName));
    chain.category = ValidText::clean (element.getStringAttribute ("category", FxChainXml::defaultCategory));
    chain.masterOn = flagOr (element, "masterOn", false);
    chain.outVolume = decimalOr (element, "outVolume", 7.0f);
    chain.softClip = flagOr (element, "softClip", true);

    // Drops whatever slots the record held, so nothing from an earlier chain shows through where
    // the file has none.
    chain.slots.assign ((size_t) FxChainPreset::numSlots, emptyChainSlot());
    for (const auto* child : element.getChildIterator())
    {
        if (! FileAccess::hasTag (*child, FxChainXml::slotTag))
            continue;
        // A missing or unreadable index becomes -1, which the range test below throws out together
        // with numbers that are too high.
        const auto index = integerOr (*child, "index", -1);
        if (index < 0 || index >= FxChainPreset::numSlots)
            continue;
        // readSlot sets the type, both switches and all five knobs, so when two elements share an
        // index the later one wins completely.
        readSlot (*child, chain.slots[(size_t) index]);
    }
    return true;
}
