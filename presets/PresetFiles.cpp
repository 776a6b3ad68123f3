/*
 * Reads presets out of XML and JSON text and writes banks as XML. Each import fills a local
 * Contents through fromXml or fromJson and passes it to handOver, which appends to the caller's
 * list only after a successful read. A JSON object is first turned into a preset element, so
 * presetFromXml reads the fields for both formats. Before that, setsASound must find a number or
 * truth value under a key of the attribute table, which keeps unrelated data from becoming a
 * preset full of defaults.
 */
#include "presets/PresetFiles.h"

#include "presets/FileAccess.h"
#include "presets/PresetAttributes.h"
#include "presets/PresetXml.h"
#include "presets/ValidText.h"
#include "presets/XmlReading.h"

#include <string>
#include <unordered_set>

namespace PresetFiles
{
namespace
{
bool isBankElement (const juce::XmlElement& e)
{
    return FileAccess::hasTag (e, bankTag) || FileAccess::hasTag (e, olderBankTag);
}

// The framework returns the extension with its leading dot, so the candidates must be written with
// one too.
bool hasExtension (const juce::File& file, std::initializer_list<const char*> extensions)
{
    const auto extension = file.getFileExtension();
    for (const char* candidate : extensions)
        if (extension.equalsIgnoreCase (candidate))
            return true;
    return false;
}

// Whether the text looks like XML rather than JSON: its first character
// that is not blank opens an element.
bool startsLikeXml (const juce::String& text)
{
    return text.trimStart().startsWithChar ('<');
}

// The tag comes from the user's file and can be any length, so a tag of 45 characters is shown as
// its first 40 followed by "...".
juce::String describeRoot (const juce::XmlElement& root)
{
    constexpr int longestShown = 40;
    const auto tag = root.getTagName();
    return "its outermost element is <" + (tag.length() > longestShown ? tag.substring (0, longestShown) + "..." : tag) + ">";
}

// The keys of the preset element that set some part of the sound (every key
// but the name, category and tags).
const std::unordered_set<std::string>& soundKeys()
{
    // Built once, on first use, from the attribute table itself, so a row added there counts as a
    // sound key without a change here. A new row that only describes a preset, as the name does,
    // has to be added to the erased keys, or a file holding just that key with a number would pass
    // as a preset.
    static const std::unordered_set<std::string> keys = [] {
        std::unordered_set<std::string> k;
        for (auto* row = PresetAttributes::begin(); row != PresetAttributes::end(); ++row)
            k.insert (row->key);
        for (const char* identity : { "name", "category", "tags" })
            k.erase (identity);
        return k;
    }();
    return keys;
}

// Keys must match the table exactly, letter case included. A text counts only when a number can be
// read from it, so a sound key holding a word does not make an object a preset, and neither does a
// null, a list or a nested object.
bool setsASound (const juce::String& key, const juce::var& value)
{
    if (soundKeys().count (key.toStdString()) == 0)
        return false;
    if (value.isBool() || value.isInt() || value.isInt64() || value.isDouble())
        return true;
    return value.isString() && XmlReading::parseNumber (value.toString()).has_value();
}

// Whether a preset element sets any part of a sound, by the rule the JSON
// reader applies to its members (an element's values are all texts).
bool setsASound (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (setsASound (element.getAttributeName (i), element.getAttributeValue (i)))
            return true;
    return false;
}

// What one file holds: its presets, and the bank's name when it is a bank.
struct Contents
{
    std::vector<Preset> presets;
    juce::String bankName;
    bool isBank = false;
};

// An XML bank or preset document; every preset starts as `base`.
juce::Result fromXml (const juce::XmlElement& root, const juce::String& name, const Preset& base, Contents& out)
{
    // A preset element as the root is a file of one preset. isBank stays false, which is how
    // readPresetFile later tells it from a bank that happens to hold a single preset.
    if (isPresetElement (root))
    {
        if (! setsASound (root))
            return juce::Result::fail (name + " is not a preset: none of its attributes sets a sound");
        Preset preset = base;
        presetFromXml (root, preset);
        out.presets.push_back (std::move (preset));
        out.bankName = singlePresetBankName;
        return juce::Result::ok();
    }

    if (! isBankElement (root))
        return juce::Result::fail (name + " is not a preset or sound bank: " + describeRoot (root));

    // Set before any child is read, so that handOver passes the bank's name on even when the bank
    // turns out to hold no preset.
    out.isBank = true;
    // The fallback applies only when the attribute is absent; a name that is present but empty
    // stays empty.
    out.bankName = root.getStringAttribute ("name", importedBankName);
    for (const auto* child : root.getChildIterator())
    {
        if (! isPresetElement (*child) || ! setsASound (*child))
            continue;
        // Each preset starts from a fresh copy of the base, so a field that one element leaves out
        // cannot take its value from the element before it.
        Preset preset = base;
        presetFromXml (*child, preset);
        out.presets.push_back (std::move (preset));
    }
    if (out.presets.empty())
        return juce::Result::fail (name + " is a sound bank without presets");
    return juce::Result::ok();
}

juce::Result fromXmlText (const juce::String& text, const juce::String& name, const Preset& base, Contents& out)
{
    std::unique_ptr<juce::XmlElement> root;
    const auto parsed = FileAccess::parseXml (text, name, root);
    if (parsed.failed())
        return parsed;
    return fromXml (*root, name, base, out);
}

juce::Result fromJson (const juce::var& value, const juce::String& name, const Preset& base, Contents& out)
{
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return juce::Result::fail (name + " is not a preset or sound bank: a JSON "
                                   + juce::String (value.isArray() ? "list" : "value") + " where an object belongs");

    // Only a real list makes the object a bank. If "presets" is missing or holds something else,
    // the object itself is tried as a single preset below.
    const auto list = object->getProperty ("presets");
    if (const auto* entries = list.getArray())
    {
        out.isBank = true;
        out.bankName = object->hasProperty ("bankName") ? object->getProperty ("bankName").toString()
                                                        : juce::String (importedBankName);
        for (const auto& entry : *entries)
        {
            Preset preset = base;
            // An entry that is no preset is skipped rather than failing the bank: a list of three
            // entries with one unusable gives two presets.
            if (jsonObjectToPreset (entry, preset))
                out.presets.push_back (std::move (preset));
        }
        if (out.presets.empty())
            return juce::Result::fail (name + " is a bank without presets");
        return juce::Result::ok();
    }

    Preset preset = base;
    if (! jsonObjectToPreset (value, preset))
        return juce::Result::fail (name + " is not a preset or sound bank: none of its members sets a sound");
    out.bankName = object->hasProperty ("bankName") ? object->getProperty ("bankName").toString()
                                                    : juce::String (importedBankName);
    out.presets.push_back (std::move (preset));
    return juce::Result::ok();
}

juce::Result fromJsonText (const juce::String& text, const juce::String& name, const Preset& base, Contents& out)
{
    juce::var value;
    const auto parsed = FileAccess::parseJson (text, name, value);
    if (parsed.failed())
        return parsed;
    return fromJson (value, name, base, out);
}

// A bank or preset file: XML by its extension or when its text opens an
// element, else JSON.
juce::Result fromFile (const juce::File& file, const Preset& base, Contents& out)
{
    juce::String text;
    const auto read = FileAccess::readText (file, text);
    if (read.failed())
        return read;

    // One of these extensions settles the format, so JSON text in a ".xml" file goes to the XML
    // parser and fails there. The look at the text matters for other extensions, where XML is
    // still recognised.
    const bool asXml = hasExtension (file, { ".tyvbank", ".xml", ".tyvpreset" }) || startsLikeXml (text);
    return asXml ? fromXmlText (text, file.getFileName(), base, out)
                 : fromJsonText (text, file.getFileName(), base, out);
}

// Hands over what was read; nothing unless the read succeeded.
juce::Result handOver (const juce::Result& read, Contents& contents, std::vector<Preset>& presets,
                       juce::String& bankName)
{
    // A failed read can still name the bank, but only when a bank was recognised. Otherwise the
    // caller's name is left as it was, so an unreadable file does not overwrite it with an empty
    // one.
    if (contents.isBank || read.wasOk())
        bankName = contents.bankName;
    if (read.wasOk())
        for (auto& preset : contents.presets)
            presets.push_back (std::move (preset));
    return read;
}
} // namespace

bool isPresetElement (const juce::XmlElement& e)
{
    return FileAccess::hasTag (e, presetElementTag) || FileAccess::hasTag (e, olderPresetElementTag);
}

// Any import at all outranks the failure text, and the remarks follow in a fixed order. With
// imported 1 and replacedInFile 2 the line reads "Imported 1 preset (2 more gave way to a later
// preset of the same name)".
juce::String PresetImport::message() const
{
    if (imported <= 0)
        return failure.isNotEmpty() ? failure : juce::String ("No presets were found");

    auto text = "Imported " + juce::String (imported) + (imported == 1 ? " preset" : " presets");
    if (replacedInFile > 0)
        text << " (" << replacedInFile << " more gave way to a later preset of the same name)";
    if (skippedFiles > 0)
        text << " (" << skippedFiles << (skippedFiles == 1 ? " file" : " files") << " without presets skipped)";
    if (saveFailure.isNotEmpty())
        text << "; they are not saved to disk: " << saveFailure;
    return text;
}

bool isXmlBankFile (const juce::File& file)
{
    return hasExtension (file, { ".tyvbank", ".xml" });
}

juce::Result exportBank (const juce::File& file, const std::vector<Preset>& presets, const juce::String& bankName)
{
    juce::XmlElement root (bankTag);
    root.setAttribute ("name", bankName.isNotEmpty() ? ValidText::clean (bankName) : juce::String (defaultBankName));
    root.setAttribute ("version", "1.0");
    root.setAttribute ("count", (int) presets.size());
    for (const auto& preset : presets)
        root.addChildElement (presetToXml (preset).release());
    return FileAccess::writeXml (file, root);
}

// Treats the text as XML whatever the file's extension; importPresetFile is the one that chooses
// between the formats.
juce::Result importXmlBank (const juce::File& file, std::vector<Preset>& presets, juce::String& bankName)
{
    Contents contents;
    juce::String text;
    auto read = FileAccess::readText (file, text);
    if (read.wasOk())
        read = fromXmlText (text, file.getFileName(), Preset {}, contents);
    return handOver (read, contents, presets, bankName);
}

juce::Result importJsonBank (const juce::String& text, std::vector<Preset>& presets, juce::String& bankName)
{
    Contents contents;
    // The contents are passed by reference and the read is an argument, so the read has finished
    // filling them before handOver looks at them, whichever argument is evaluated first.
    return handOver (fromJsonText (text, "The text", Preset {}, contents), contents, presets, bankName);
}

bool jsonObjectToPreset (const juce::var& value, Preset& preset)
{
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return false;

    // All members are checked before the preset is touched, so an object that sets no sound leaves
    // it unchanged.
    const auto& members = object->getProperties();
    bool setsSound = false;
    for (const auto& member : members)
        setsSound = setsSound || setsASound (member.name.toString(), member.value);
    if (! setsSound)
        return false;

    // Members become attributes of a temporary element, so JSON values get the same bounds and
    // fallbacks as XML ones. A member whose name is not a valid XML name cannot be an attribute
    // and is left out.
    juce::XmlElement element (presetElementTag);
    for (const auto& member : members)
        if (juce::XmlElement::isValidXmlName (member.name.toString()))
            element.setAttribute (member.name, member.value.toString());
    return presetFromXml (element, preset);
}

juce::Result importPresetFile (const juce::File& file, std::vector<Preset>& presets, juce::String& bankName)
{
    Contents contents;
    return handOver (fromFile (file, Preset {}, contents), contents, presets, bankName);
}

juce::Result readPresetFile (const juce::File& file, Preset& preset)
{
    Contents contents;
    // The caller's preset is the base here, where the imports use a default one, so fields whose
    // attribute is absent and whose row says keep retain their present value. The work is done on
    // copies, and the caller's preset changes only in the last assignment.
    const auto read = fromFile (file, preset, contents);
    if (read.failed())
        return read;

    // Which preset of a bank would be meant is not ours to guess.
    if (contents.isBank)
        return juce::Result::fail (file.getFileName() + " is a sound bank, not a single preset");

    // A successful read that is not a bank has put exactly one preset into the contents, so
    // front() is there to take.
    preset = std::move (contents.presets.front());
    return juce::Result::ok();
}
} // namespace PresetFiles
