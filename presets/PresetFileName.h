#pragma once

#include <JuceHeader.h>

#include <string>

// A preset's name as the stem of a file name inside one folder: the
// framework's legal-file-name rule, then no control characters, no leading
// dots (no hidden files, no "." or ".."), no leading or trailing blanks or
// trailing dots, at most maxStemBytes bytes of UTF-8 cut at a character
// boundary, and never empty ("Untitled"). Different names may share a stem;
// whoever writes the files decides which file each one gets.
namespace PresetFileName
{
constexpr int maxStemBytes = 120;

juce::String stem (const std::string& presetName);
} // namespace PresetFileName
