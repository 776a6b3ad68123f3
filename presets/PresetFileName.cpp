/*
 * Turns a preset name into a file stem by passing it through the framework's legal-name rule, a
 * control-character filter, a trim, a byte limit and a second trim.
 */
#include "presets/PresetFileName.h"

namespace PresetFileName
{
namespace
{
juce::String withoutControlCharacters (const juce::String& text)
{
    juce::String out;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c >= 0x20 && c != 0x7f)
            out << juce::String::charToString (c);
    }
    return out;
}

juce::String trimmed (juce::String s)
{
    // One pass is not enough, because stripping dots can uncover blanks and the reverse: ". .a"
    // becomes " .a" and only then "a".
    for (;;)
    {
        const auto before = s;
        s = s.trim().trimCharactersAtStart (".").trimCharactersAtEnd (".");
        if (s == before)
            return s;
    }
}

// The longest prefix of whole characters within maxBytes bytes of UTF-8.
juce::String truncatedToBytes (const juce::String& s, int maxBytes)
{
    if ((int) s.getNumBytesAsUTF8() <= maxBytes)
        return s;

    int bytes = 0;
    auto p = s.getCharPointer();
    const auto start = p;
    while (! p.isEmpty())
    {
        const auto next = (int) juce::CharPointer_UTF8::getBytesRequiredFor (*p);
        if (bytes + next > maxBytes)
            break;
        bytes += next;
        ++p;
    }
    return juce::String (start, p);
}
} // namespace

juce::String stem (const std::string& presetName)
{
    auto s = juce::File::createLegalFileName (juce::String::fromUTF8 (presetName.data(), (int) presetName.size()));
    s = trimmed (withoutControlCharacters (s));
    // The cut can leave a blank or a dot at the end, so trimming runs again; it only shortens, so
    // the byte limit still holds.
    s = trimmed (truncatedToBytes (s, maxStemBytes));
    return s.isEmpty() ? juce::String ("Untitled") : s;
}
} // namespace PresetFileName
