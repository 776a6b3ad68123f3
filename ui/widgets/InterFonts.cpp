#include "ui/widgets/InterFonts.h"

#include "TyvessaFontData.h"

#include <limits>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace TyvUI
{
FontData builtInFontData (InterFace face) noexcept
{
    if (face == InterFace::extraBold)
        return { TyvessaFontData::InterExtraBold_otf, (size_t) TyvessaFontData::InterExtraBold_otfSize };
    return { TyvessaFontData::InterBold_otf, (size_t) TyvessaFontData::InterBold_otfSize };
}

namespace
{
    // JUCE 7 hands font data to FreeType and then dereferences the face even
    // when FreeType could not open it, so data is tried here first.
    bool holdsUsableFace (FontData data)
    {
        if (data.data == nullptr || data.size == 0 || data.size > (size_t) std::numeric_limits<FT_Long>::max())
            return false;

        FT_Library library = nullptr;
        if (FT_Init_FreeType (&library) != 0)
            return false;

        FT_Face face = nullptr;
        bool usable = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data.data), (FT_Long) data.size, 0, &face) == 0;
        if (usable)
        {
            usable = face->num_glyphs > 0 && face->num_charmaps > 0;
            FT_Done_Face (face);
        }
        FT_Done_FreeType (library);
        return usable;
    }
} // namespace

juce::Typeface::Ptr makeTypeface (FontData data)
{
    if (! holdsUsableFace (data))
        return nullptr;

    auto typeface = juce::Typeface::createSystemTypefaceFor (data.data, data.size);
    // A face that FreeType could not open has no name and draws nothing.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;
    return typeface;
}

juce::Font interFont (const juce::Typeface::Ptr& typeface, float height)
{
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);
    return juce::Font ("Inter", height, juce::Font::bold);
}

juce::Font defaultFont (float height, int styleFlags)
{
    return juce::Font (height, styleFlags);
}
} // namespace TyvUI
