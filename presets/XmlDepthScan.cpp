#include "presets/XmlReading.h"

#include <cstring>
#include <limits>

namespace XmlReading
{
namespace
{
// The element nesting JUCE's XML reader reaches in a text, found without
// recursion.
//
// The reader is lenient: after most errors it carries on (recursing into
// what follows while it discards the result), an unknown entity swallows
// everything up to the next ';' wherever that is, and a quote that is never
// closed pairs with the next one anywhere. A count that tried to follow all
// of that could be led astray. So the scan follows the reader's own steps
// only while the text is plain, well-formed XML of the kind files and states
// are written in, and refuses everything else before the reader sees it: a
// '<' inside an attribute value (well-formed XML never has one), a missing
// '=' or quote, an entity other than the five named ones and character
// references, a declaration, a comment inside a tag, a tag without a name,
// a processing instruction inside an element, text that ends inside an
// element. On every text it accepts, the reader
// takes exactly the steps the scan took, so the count is the reader's own.
class DepthScan
{
public:
    DepthScan (const char* text, const char* textEnd, int maxDepth) noexcept
        : p (text), end (firstNul (text, textEnd)), limit (juce::jlimit (0, std::numeric_limits<int>::max() - 1, maxDepth))
    {
    }

    int run() noexcept
    {
        if (end - p >= 3 && std::memcmp (p, "\xef\xbb\xbf", 3) == 0)
            p += 3; // a byte-order mark

        if (! skipSpaceAndMarkup (true) || peek() != '<' || ! isNameChar (peek (1)))
            return refused();

        ++p;
        if (! openElement())
            return refused();

        while (depth > 0)
        {
            if (deepest > limit)
                return deepest;
            if (! step())
                return refused();
        }
        return deepest;
    }

private:
    // The reader stops at the first NUL.
    static const char* firstNul (const char* text, const char* textEnd) noexcept
    {
        const auto* nul = static_cast<const char*> (std::memchr (text, 0, (size_t) (textEnd - text)));
        return nul != nullptr ? nul : textEnd;
    }

    // The reader's whitespace, as far as single bytes go.
    static bool isSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    // The ASCII characters the reader takes into names. It may take some
    // others too; meeting one makes the scan refuse.
    static bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    }

    static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
    static bool isHexDigit (char c) noexcept { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    char peek (std::ptrdiff_t offset = 0) const noexcept { return end - p > offset ? p[offset] : '\0'; }

    bool startsWith (const char* token) const noexcept
    {
        const auto length = (std::ptrdiff_t) std::strlen (token);
        return end - p >= length && std::memcmp (p, token, (size_t) length) == 0;
    }

    void skipSpace() noexcept
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    void skipName() noexcept
    {
        while (p < end && isNameChar (*p))
            ++p;
    }

    // Moves just past the first `token` at or after `from`; false when there is none.
    bool skipPast (const char* from, const char* token) noexcept
    {
        const size_t length = std::strlen (token);
        for (const char* q = from; q + length <= end; ++q)
            if (std::memcmp (q, token, length) == 0)
            {
                p = q + length;
                return true;
            }
        return false;
    }

    // What the reader skips between tags: whitespace, comments and, ahead
    // of the root, processing instructions (the XML declaration among them).
    // Inside an element an instruction is refused: when text follows it,
    // the reader steps back to before the instruction to read the text,
    // stops at the instruction again, and never gets any further.
    bool skipSpaceAndMarkup (bool instructionsAllowed) noexcept
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                if (! skipPast (p + 4, "-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! instructionsAllowed || ! skipPast (p + 2, "?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // The entity at p ('&'): only forms the reader turns into one character
    // while reading exactly up to their ';'.
    bool skipEntity() noexcept
    {
        ++p;
        for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (startsWith (named))
            {
                p += std::strlen (named);
                return true;
            }

        if (peek() != '#')
            return false;
        ++p;

        const bool hex = peek() == 'x';
        if (hex)
            ++p;

        const int maxDigits = hex ? 6 : 7; // enough for U+10FFFF
        long code = 0;
        int digits = 0;
        for (; p < end && *p != ';'; ++p, ++digits)
        {
            if (digits >= maxDigits || ! (hex ? isHexDigit (*p) : isDigit (*p)))
                return false;
            code = code * (hex ? 16 : 10) + (long) juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *p);
        }

        if (p >= end || digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        ++p;
        return true;
    }

    // p is at an element's name, just past its '<'. An element that opens
    // (">") raises the depth for its content; one that closes at once ("/>")
    // still counts as deep as it reaches.
    bool openElement() noexcept
    {
        deepest = juce::jmax (deepest, depth + 1);
        skipName();

        for (;;)
        {
            skipSpace();
            if (startsWith ("/>"))
            {
                p += 2;
                return true;
            }
            if (peek() == '>')
            {
                ++p;
                ++depth;
                return true;
            }
            if (! isNameChar (peek()) || ! skipAttribute())
                return false;
        }
    }

    // name = "value" or name = 'value'
    bool skipAttribute() noexcept
    {
        skipName();
        skipSpace();
        if (peek() != '=')
            return false;
        ++p;
        skipSpace();

        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return false;

        for (++p; p < end && *p != quote;)
        {
            if (*p == '<')
                return false;
            if (*p != '&')
                ++p;
            else if (! skipEntity())
                return false;
        }

        if (p >= end)
            return false;
        ++p;
        return true;
    }

    // One step inside an element: a child, the closing tag, CDATA, or a run
    // of text up to the next tag.
    bool step() noexcept
    {
        if (! skipSpaceAndMarkup (false) || p >= end)
            return false;

        if (startsWith ("</"))
        {
            // The reader closes at the next '>', whatever stands before it.
            if (! skipPast (p + 2, ">"))
                return false;
            --depth;
            return true;
        }
        if (startsWith ("<![CDATA["))
            return skipPast (p + 9, "]]>");
        if (*p == '<')
        {
            if (! isNameChar (peek (1)))
                return false;
            ++p;
            return openElement();
        }

        while (p < end)
        {
            if (*p == '<')
            {
                if (! startsWith ("<!--"))
                    return true;
                if (! skipPast (p + 4, "-->"))
                    return false;
            }
            else if (*p != '&')
            {
                ++p;
            }
            else if (! skipEntity())
            {
                return false;
            }
        }
        return false;
    }

    int refused() const noexcept { return juce::jmax (limit, deepest) + 1; }

    const char* p;
    const char* const end;
    const int limit;
    int depth = 0, deepest = 0;
};
} // namespace

int elementDepth (const char* text, const char* end, int limit) noexcept
{
    if (text == nullptr || end == nullptr || end <= text)
        return juce::jlimit (0, std::numeric_limits<int>::max() - 1, limit) + 1;
    return DepthScan (text, end, limit).run();
}
} // namespace XmlReading
