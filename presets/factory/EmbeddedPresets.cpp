#include "presets/factory/EmbeddedPresets.h"

#include "presets/PresetXml.h"

#include <JuceHeader.h>

namespace
{
// The XML reader turns a text cut short into an element holding whatever came
// before the cut, which would overwrite an entry with half a sound; only a
// complete element counts.
std::unique_ptr<juce::XmlElement> parsePresetText (const char* text)
{
    if (text == nullptr)
        return nullptr;

    const auto trimmed = juce::String::fromUTF8 (text).trim();
    if (! trimmed.endsWithChar ('>'))
        return nullptr;
    return juce::XmlDocument::parse (trimmed);
}
} // namespace

void clearPresets (std::vector<Preset>& presets)
{
    presets.clear();
}

void applyPresetOverlays (std::vector<Preset>& presets, const EmbeddedPresetOverlay* rows, std::size_t count)
{
    for (std::size_t r = 0; r < count; ++r)
    {
        const auto& row = rows[r];
        if (row.index >= presets.size())
            continue;
        if (const auto element = parsePresetText (row.text))
            presetFromXml (*element, presets[(std::size_t) row.index]);
    }
}

void appendPresetTexts (std::vector<Preset>& presets, const char* const* texts, std::size_t count)
{
    for (std::size_t t = 0; t < count; ++t)
    {
        const auto element = parsePresetText (texts[t]);
        if (element == nullptr)
            continue;

        Preset preset;
        if (presetFromXml (*element, preset))
            presets.push_back (preset);
    }
}

void applyEmbeddedOverlays (std::vector<Preset>& presets)
{
    applyPresetOverlays (presets, embeddedPresetOverlays.data(), embeddedPresetOverlays.size());
}

void appendVintagePresets (std::vector<Preset>& presets)
{
    appendPresetTexts (presets, vintagePresetTexts.data(), vintagePresetTexts.size());
}
