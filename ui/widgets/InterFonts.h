#pragma once

#include <JuceHeader.h>

// Fonts of the editor. JUCE 7 picks a typeface from a name and a style only,
// so the editor's texts get theirs here: the two Inter faces compiled into
// the program, or the default sans-serif face, which the editor's
// look-and-feel maps to Inter Bold while it is JUCE's default.
namespace TyvUI
{
enum class InterFace
{
    bold,
    extraBold
};

// The compiled-in font file of a face.
struct FontData
{
    const void* data = nullptr;
    size_t size = 0;
};

FontData builtInFontData (InterFace face) noexcept;

// A typeface made from font data, or null when the data holds no usable face
// (JUCE would otherwise hand back a typeface without glyphs).
juce::Typeface::Ptr makeTypeface (FontData data);

// A font of the given typeface at a height. Without a typeface: the platform's
// "Inter" in bold, or whatever it substitutes for it.
juce::Font interFont (const juce::Typeface::Ptr& typeface, float height);

// The default sans-serif face at a height and style (juce::Font style flags),
// for every text that names no face.
juce::Font defaultFont (float height, int styleFlags = juce::Font::plain);
} // namespace TyvUI
