#include "presets/XmlReading.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace XmlReading
{
namespace
{
std::string trimmedText (const juce::String& text)
{
    return text.trim().toStdString();
}

// Finds `token` at or after `from`; returns its end, or `end` when absent.
const char* skipPast (const char* from, const char* end, const char* token) noexcept
{
    const size_t length = std::strlen (token);
    for (const char* p = from; p + length <= end; ++p)
        if (std::memcmp (p, token, length) == 0)
            return p + length;
    return end;
}

} // namespace

// Counted with the parser's rules for comments, CDATA and quoted attribute
// values.

int elementDepth (const char* text, const char* end, int limit) noexcept
{
    int depth = 0, deepest = 0;

    for (const char* p = text; p < end; ++p)
    {
        if (*p != '<')
            continue;

        const char* next = p + 1;
        if (next >= end)
            break;

        if (*next == '/')
        {
            depth = juce::jmax (0, depth - 1);
            continue;
        }
        if (end - next >= 3 && std::memcmp (next, "!--", 3) == 0)
        {
            p = skipPast (next, end, "-->") - 1;
            continue;
        }
        if (end - next >= 8 && std::memcmp (next, "![CDATA[", 8) == 0)
        {
            p = skipPast (next, end, "]]>") - 1;
            continue;
        }
        // A declaration (<!DOCTYPE ...>) can define entities that the XML
        // reader expands into elements no count over the text sees, nested
        // as deep as it likes. Our own states never carry one.
        if (*next == '!')
            return limit + 1;
        if (*next == '?')
        {
            p = skipPast (next, end, ">") - 1;
            continue;
        }

        deepest = juce::jmax (deepest, ++depth);
        if (deepest > limit)
            return deepest;

        // The rest of the opening tag; a quoted value may hold any character.
        for (p = next; p < end; ++p)
        {
            if (*p == '"' || *p == '\'')
            {
                const char quote = *p;
                while (++p < end && *p != quote) {}
                if (p >= end)
                    break;
                continue;
            }
            if (*p == '>')
            {
                if (*(p - 1) == '/')
                    --depth;
                break;
            }
        }
    }

    return deepest;
}

std::optional<long long> parseInteger (const juce::String& text)
{
    const std::string s = trimmedText (text);
    const char* begin = s.data();
    const char* end = begin + s.size();
    if (begin != end && *begin == '+')
        ++begin;

    long long value = 0;
    const auto result = std::from_chars (begin, end, value);
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> parseNumber (const juce::String& text)
{
    const std::string s = trimmedText (text);
    const char* begin = s.data();
    const char* end = begin + s.size();
    if (begin != end && *begin == '+')
        ++begin;

    double value = 0.0;
    const auto result = std::from_chars (begin, end, value);
    if (begin == end || result.ec != std::errc() || result.ptr != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<int> readInt (const juce::XmlElement& element, const juce::String& name)
{
    if (! element.hasAttribute (name))
        return std::nullopt;

    const auto value = parseInteger (element.getStringAttribute (name));
    if (! value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return (int) *value;
}
} // namespace XmlReading
