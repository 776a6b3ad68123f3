#pragma once

#include <JuceHeader.h>

#include <string>
#include <string_view>

// Text that reaches our files is made valid on its way in. A name typed on
// another system, read from someone's bank or built by a JSON reader may hold
// bytes that are not UTF-8 or characters that XML cannot carry (a lone UTF-16
// surrogate, for one); written out, such a character makes the whole file
// unreadable. Each of them becomes U+FFFD, the replacement character.
namespace ValidText
{
// Every byte sequence that is not well-formed UTF-8 (a stray or missing
// continuation byte, an overlong form, a code point beyond U+10FFFF) and every
// character XML 1.0 does not allow (an encoded surrogate, a control character
// other than tab, line feed and carriage return, U+FFFE and U+FFFF) is
// replaced: one U+FFFD for each encoded character, else for each maximal
// piece of a broken sequence. Valid text comes back unchanged.
std::string clean (std::string_view utf8);
inline std::string clean (const std::string& utf8) { return clean (std::string_view (utf8)); }
inline std::string clean (const char* utf8) { return clean (std::string_view (utf8)); }
juce::String clean (const juce::String& text);

// Whether clean would leave the text as it is.
bool isClean (std::string_view utf8) noexcept;
} // namespace ValidText
