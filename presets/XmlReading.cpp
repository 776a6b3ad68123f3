/*
 * Turns attribute text into numbers through std::from_chars, which ignores the locale, and accepts
 * a text only when all that is left after trimming parses.
 */
#include "presets/XmlReading.h"

#include <charconv>
#include <cmath>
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
} // namespace

std::optional<long long> parseInteger (const juce::String& text)
{
    const std::string s = trimmedText (text);
    const char* begin = s.data();
    const char* end = begin + s.size();
    // from_chars takes a leading minus but no plus, so "+5" is parsed from the 5.
    if (begin != end && *begin == '+')
        ++begin;

    long long value = 0;
    const auto result = std::from_chars (begin, end, value);
    // "12abc" stops at the a and "1.9" at the point; ptr then falls short of end and the text is
    // refused.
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
    // from_chars reads "inf" and "nan" without an error, so isfinite has to turn them away.
    if (begin == end || result.ec != std::errc() || result.ptr != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<int> readInt (const juce::XmlElement& element, const juce::String& name)
{
    if (! element.hasAttribute (name))
        return std::nullopt;

    const auto value = parseInteger (element.getStringAttribute (name));
    // Compared as long long before the cast, so 2147483648 is refused rather than wrapped.
    if (! value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return (int) *value;
}
} // namespace XmlReading
