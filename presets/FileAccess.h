#pragma once

#include <JuceHeader.h>

#include <functional>
#include <initializer_list>
#include <memory>

// Reading and writing the library's files and the files a user hands us.
// Reading never trusts the file: its size, its encoding and how deep its
// elements nest are checked before a (recursive) parser sees it. Writing
// never leaves a half-written file: the bytes go to a temporary file beside
// the target, which is renamed over it only once everything has reached the
// disk. Every failure comes back as a message that names the file.
namespace FileAccess
{
// Far beyond any bank a person would keep; a larger file is not ours.
constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

// Our JSON banks nest three deep (bank, list, preset); a little room for
// members that hold lists of their own.
constexpr int maxJsonDepth = 16;

// The whole text of a file of at most maxFileBytes bytes: UTF-8 (a byte-order
// mark is skipped) or UTF-16 with a byte-order mark. A missing file, a folder,
// an unreadable, empty or oversized file, or bytes that are not such text fail.
juce::Result readText (const juce::File& file, juce::String& text);

// The document element of XML text whose elements nest no deeper than the
// XML reading bound; the text is parsed alone, so nothing outside it is ever
// fetched. `name` names the text in the failure message.
juce::Result parseXml (const juce::String& text, const juce::String& name, std::unique_ptr<juce::XmlElement>& root);

// readText, then parseXml.
juce::Result readXml (const juce::File& file, std::unique_ptr<juce::XmlElement>& root);

// readXml, then the root's tag must be one of `tags` (any letter case); a
// foreign root fails with a message that says the file is not `what` (such
// as "an FX chain") and names the root it has.
juce::Result readXmlWithRoot (const juce::File& file, std::initializer_list<const char*> tags, const juce::String& what,
                              std::unique_ptr<juce::XmlElement>& root);

// Whether JSON text stays within what the JSON reader takes safely: brackets
// nested no deeper than depthLimit, and no number whose digits would overflow
// the reader's integer arithmetic. Strings are skipped with the reader's own
// quoting rules.
juce::Result checkJsonLimits (const juce::String& text, int depthLimit = maxJsonDepth);

// The value of JSON text (an object or an array at the top) within those limits.
juce::Result parseJson (const juce::String& text, const juce::String& name, juce::var& value);

// Checks a written file before it takes the target's place; a failure keeps
// the old file.
using WrittenCheck = std::function<juce::Result (const juce::File& written)>;

// Replaces the target with exactly these bytes, or leaves it as it was: the
// bytes are written and flushed to a temporary file in the target's folder
// (created when missing), checked when a check is given, and then renamed
// onto the target. A target that is a folder is never replaced, and nothing
// larger than maxFileBytes (which no reader here would take back) is written.
juce::Result writeWhole (const juce::File& target, const void* data, size_t numBytes, const WrittenCheck& check = {});

// The element as an XML document (declaration, then the element tree, in the
// framework's default layout), written whole, and only once the written file
// reads back with our own reader as the very same element: a file that we
// could not read again never replaces one that we can.
juce::Result writeXml (const juce::File& target, const juce::XmlElement& root);

// Keeps a file that cannot be read (or is not ours) under a new name beside
// it ("name (unreadable).ext", numbered when taken), so that writing ours
// in its place loses nothing.
juce::Result moveAside (const juce::File& file);

// Tag names are compared without regard to letter case.
bool hasTag (const juce::XmlElement& element, const char* tag);
} // namespace FileAccess
