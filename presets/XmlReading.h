#pragma once

#include <JuceHeader.h>

#include <optional>

// Reading the XML and the numbers of files and saved states that come from
// outside: nothing here trusts its input, so every reader of user files and
// host blobs shares one set of rules.
namespace XmlReading
{
// Elements deeper than this are not ours; refusing them keeps crafted text
// from exhausting the stack of the (recursive) XML reader.
constexpr int maxElementDepth = 64;

// The deepest element nesting that JUCE's XML reader reaches in the text,
// counted without recursion; it stops counting once `limit` is exceeded.
// Only plain, well-formed XML is counted: anything the reader would have to
// guess at or would never finish (a '<' inside an attribute value, a quote
// or '=' missing, an unknown entity, a declaration, a processing instruction
// inside an element, text ending inside an element) makes the text refused, and a refused text reads as deeper than `limit`. So
// "elementDepth (...) > limit" is the one test a caller needs before giving
// the text to the reader.
int elementDepth (const char* text, const char* end, int limit) noexcept;

// Whole numbers and decimals as our files write them. A number that is
// malformed, not finite or beyond the type's range reads as nothing.
std::optional<long long> parseInteger (const juce::String& text);
std::optional<double> parseNumber (const juce::String& text);

// An attribute holding a whole number that fits an int; nothing when it is
// missing or unreadable.
std::optional<int> readInt (const juce::XmlElement& element, const juce::String& name);
} // namespace XmlReading
