#include "presets/ValidText.h"

namespace ValidText
{
namespace
{
constexpr char replacement[] = "\xef\xbf\xbd";

bool inRange (unsigned char c, unsigned char lo, unsigned char hi) noexcept
{
    return c >= lo && c <= hi;
}

// How a character at `at` is to be taken: `length` bytes that are either one
// allowed character (`keep`) or one piece to replace.
struct Step
{
    size_t length;
    bool keep;
};

Step step (std::string_view s, size_t at) noexcept
{
    const auto byte = [&] (size_t k) { return (unsigned char) s[at + k]; };
    const size_t left = s.size() - at;
    const unsigned char lead = byte (0);

    if (lead < 0x80)
        return { 1, lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' };

    // The second byte's range depends on the lead (so that overlong forms,
    // surrogates and code points past U+10FFFF are refused); the rest are
    // plain continuation bytes.
    size_t length = 0;
    unsigned char lo = 0x80, hi = 0xbf;
    if (inRange (lead, 0xc2, 0xdf))
        length = 2;
    else if (lead == 0xe0)
        length = 3, lo = 0xa0;
    else if (inRange (lead, 0xe1, 0xef))
        length = 3, hi = lead == 0xed ? 0x9f : 0xbf;
    else if (lead == 0xf0)
        length = 4, lo = 0x90;
    else if (inRange (lead, 0xf1, 0xf3))
        length = 4;
    else if (lead == 0xf4)
        length = 4, hi = 0x8f;
    else
        return { 1, false };

    // An encoded surrogate is one character that XML cannot carry.
    if (lead == 0xed && left >= 3 && inRange (byte (1), 0xa0, 0xbf) && inRange (byte (2), 0x80, 0xbf))
        return { 3, false };

    if (left < 2 || ! inRange (byte (1), lo, hi))
        return { 1, false };
    for (size_t k = 2; k < length; ++k)
        if (k >= left || ! inRange (byte (k), 0x80, 0xbf))
            return { k, false };

    // U+FFFE and U+FFFF are no characters.
    const bool nonCharacter = lead == 0xef && byte (1) == 0xbf && (byte (2) == 0xbe || byte (2) == 0xbf);
    return { length, ! nonCharacter };
}
} // namespace

bool isClean (std::string_view utf8) noexcept
{
    for (size_t at = 0; at < utf8.size();)
    {
        const auto s = step (utf8, at);
        if (! s.keep)
            return false;
        at += s.length;
    }
    return true;
}

std::string clean (std::string_view utf8)
{
    if (isClean (utf8))
        return std::string (utf8);

    std::string out;
    out.reserve (utf8.size() + 8);
    for (size_t at = 0; at < utf8.size();)
    {
        const auto s = step (utf8, at);
        if (s.keep)
            out.append (utf8.substr (at, s.length));
        else
            out.append (replacement);
        at += s.length;
    }
    return out;
}

juce::String clean (const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    const std::string_view bytes (utf8, text.getNumBytesAsUTF8());
    if (isClean (bytes))
        return text;
    const auto cleaned = clean (bytes);
    return juce::String::fromUTF8 (cleaned.data(), (int) cleaned.size());
}
} // namespace ValidText
