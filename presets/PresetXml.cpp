#include "presets/PresetXml.h"

#include "effects/FxTypes.h"
#include "presets/XmlReading.h"

#include <cfloat>
#include <cmath>

namespace
{
juce::String slotKey (int slot, const char* suffix)
{
    return "fx_" + juce::String (slot) + "_" + suffix;
}

// A field keeps its value when the attribute is missing or is not a number
// that fits it: a preset must not carry NaN, an infinity or a wrapped integer
// into the engine.
void readFloat (const juce::XmlElement& e, const char* key, float& field)
{
    if (! e.hasAttribute (key))
        return;
    if (const auto v = XmlReading::parseNumber (e.getStringAttribute (key)); v && std::abs (*v) <= FLT_MAX)
        field = (float) *v;
}

void readInt (const juce::XmlElement& e, const juce::String& key, int& field)
{
    if (const auto v = XmlReading::readInt (e, key))
        field = *v;
}

void readBool (const juce::XmlElement& e, const juce::String& key, bool& field)
{
    if (const auto v = XmlReading::readInt (e, key))
        field = *v != 0;
}

void readFxType (const juce::XmlElement& e, const juce::String& key, int& field)
{
    if (const auto v = XmlReading::readInt (e, key); v && *v >= 0 && *v < numFxTypes)
        field = *v;
}
} // namespace

std::unique_ptr<juce::XmlElement> presetToXml (const Preset& p)
{
    auto e = std::make_unique<juce::XmlElement> ("TYVESSA_PRESET");
    e->setAttribute ("name", juce::String::fromUTF8 (p.name.c_str()));
    e->setAttribute ("category", juce::String::fromUTF8 (p.category.c_str()));
    e->setAttribute ("tags", juce::String::fromUTF8 (p.tags.c_str()));
    e->setAttribute ("ef_trim", (double) p.gainTrimDb);
    e->setAttribute ("seq_on", p.seqOn ? 1 : 0);
    e->setAttribute ("seq_pat", p.seqPattern);
    e->setAttribute ("fx_on", p.fxRackOn ? 1 : 0);
    e->setAttribute ("fx_vol", (double) p.fxRackVolume);
    e->setAttribute ("fx_clip", p.fxRackSoftClip ? 1 : 0);

    for (int n = 0; n < (int) p.fxSlots.size(); ++n)
    {
        const auto& s = p.fxSlots[(size_t) n];
        e->setAttribute (slotKey (n, "t"), s.typeId);
        e->setAttribute (slotKey (n, "on"), s.enabled ? 1 : 0);
        e->setAttribute (slotKey (n, "par"), s.parallel ? 1 : 0);
        for (int k = 0; k < 5; ++k)
            e->setAttribute ("fx_" + juce::String (n) + "_p" + juce::String (k + 1), (double) s.params[(size_t) k]);
    }

    return e;
}

bool presetFromXml (const juce::XmlElement& e, Preset& p)
{
    if (e.hasAttribute ("name"))
        p.name = e.getStringAttribute ("name").toStdString();
    else
        p.name = e.getStringAttribute ("n", "Untitled").toStdString();

    p.category = e.getStringAttribute ("category", "Keys").toStdString();
    p.tags = e.getStringAttribute ("tags", "Vintage").toStdString();

    readFloat (e, "ef_trim", p.gainTrimDb);
    readBool (e, "seq_on", p.seqOn);
    readInt (e, "seq_pat", p.seqPattern);
    readBool (e, "fx_on", p.fxRackOn);
    readFloat (e, "fx_vol", p.fxRackVolume);
    readBool (e, "fx_clip", p.fxRackSoftClip);

    for (int n = 0; n < (int) p.fxSlots.size(); ++n)
    {
        auto& s = p.fxSlots[(size_t) n];
        readFxType (e, slotKey (n, "t"), s.typeId);
        readBool (e, slotKey (n, "on"), s.enabled);
        readBool (e, slotKey (n, "par"), s.parallel);
        for (int k = 0; k < 5; ++k)
            readFloat (e, ("fx_" + juce::String (n) + "_p" + juce::String (k + 1)).toRawUTF8(), s.params[(size_t) k]);
    }

    return true;
}
