#pragma once

#include "presets/Preset.h"

#include <JuceHeader.h>

#include <vector>

// Sound banks and single presets in the user's own files: XML banks and
// preset files written and read, JSON banks and presets read. Every reader
// takes only what is really a preset or a bank of them: a file with another
// root, a preset element or JSON value that carries no preset setting (no
// sound key holding a number), or a bank without one preset is a failure
// with a message that says why, never a preset made up of defaults. Reading
// a file changes nothing on disk.
namespace PresetFiles
{
constexpr const char* bankTag = "TYVESSA_SOUND_BANK";
constexpr const char* olderBankTag = "TYV_SOUND_BANK";
constexpr const char* defaultBankName = "Tyvessa Sound Pack"; // an export without a name
constexpr const char* importedBankName = "Imported Bank";     // a bank that names itself nowhere
constexpr const char* singlePresetBankName = "Single Preset";  // a file holding one preset element

// Whether the element is a preset element (today's tag or the older one, in
// any letter case).
bool isPresetElement (const juce::XmlElement& element);

// Whether the file's extension (any letter case) makes it an XML bank.
bool isXmlBankFile (const juce::File& file);

// Writes the presets as a bank (named defaultBankName when the name is
// empty), whole or not at all.
juce::Result exportBank (const juce::File& file, const std::vector<Preset>& presets, const juce::String& bankName);

// Appends the presets of an XML bank, or the one preset of a file whose root
// is a preset element (bank name "Single Preset"). Elements of other tags
// inside a bank, and preset elements that set no sound, are skipped. Fails, appending nothing, unless at least one
// preset was read; a bank root sets the bank name even then.
juce::Result importXmlBank (const juce::File& file, std::vector<Preset>& presets, juce::String& bankName);

// Appends the presets of JSON text: an object with a "presets" list (and an
// optional "bankName") is a bank, whose entries that are no preset objects
// are skipped; any other object is one preset. Fails unless a preset was read.
juce::Result importJsonBank (const juce::String& text, std::vector<Preset>& presets, juce::String& bankName);

// Reads a JSON object whose members are preset element keys into the
// preset. False, leaving the preset as it was, for anything else: a value
// that is not an object, or an object with no member that sets a sound
// (a number or a truth value, or a text holding a number, under a key of the
// element other than the name, category and tags).
bool jsonObjectToPreset (const juce::var& value, Preset& preset);

// Appends the presets of a bank or preset file: an XML bank by extension,
// otherwise JSON first and then XML.
juce::Result importPresetFile (const juce::File& file, std::vector<Preset>& presets, juce::String& bankName);

// What bringing a file, or a folder of them, into the library came to.
struct PresetImport
{
    int imported = 0;         // presets now in the library from it
    int replacedInFile = 0;   // presets that a later one of the same name replaced on the way in
    int skippedFiles = 0;     // files of a folder that held no preset
    juce::String failure;     // why nothing was imported
    juce::String saveFailure; // the presets are in the library, but not on disk

    explicit operator bool() const noexcept { return imported > 0; }

    // One line for the user: how many presets came in, or why none did.
    juce::String message() const;
};

// Reads the one preset of a single-preset file (a preset element, or a JSON
// preset object) into the preset. A bank, or anything that is not a preset,
// fails and leaves the preset as it was.
juce::Result readPresetFile (const juce::File& file, Preset& preset);
} // namespace PresetFiles
