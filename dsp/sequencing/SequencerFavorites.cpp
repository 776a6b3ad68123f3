/*
 * Finds, reads and writes the XML file of favourite pattern names, and implements the
 * StepSequencer methods that use it. Loading takes the file from the current or the older folder,
 * while saving goes to the current one, so the first save moves the list over. The favourites set
 * in memory is what queries and toggles work on, and each toggle writes it out in full.
 */
#include "dsp/sequencing/SequencerFavorites.h"

#include "dsp/sequencing/StepSequencer.h"

namespace SequencerFavorites
{
namespace
{
// Far beyond any real list of 50 names; a larger file is not ours.
constexpr juce::int64 maxFileBytes = 1 << 20;
} // namespace

juce::File locate (const juce::File& applicationDataFolder)
{
    // The order sets the priority: once the current folder has a file, the older one is no longer
    // looked at.
    for (const char* folder : { folderName, olderFolderName })
    {
        const auto file = applicationDataFolder.getChildFile (folder).getChildFile (fileName);
        if (file.existsAsFile())
            return file;
    }
    return {};
}

juce::File locate()
{
    return locate (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

bool read (const juce::File& file, std::set<std::string>& names)
{
    // The size is checked before the text is loaded into memory.
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > maxFileBytes)
        return false;

    // Parsed from text, so that the parser never follows references to
    // other files.
    const auto xml = juce::parseXML (file.loadFileAsString());
    if (xml == nullptr || ! xml->hasTagName (rootTag))
        return false;

    // Cleared only after the file has passed its checks, so a failed read keeps the previous
    // names.
    names.clear();
    for (const auto* entry : xml->getChildWithTagNameIterator (entryTag))
        names.insert (entry->getStringAttribute ("name").toStdString());

    return true;
}

bool write (const juce::File& applicationDataFolder, const std::set<std::string>& names)
{
    const auto folder = applicationDataFolder.getChildFile (folderName);
    if (! folder.createDirectory())
        return false;

    juce::XmlElement root (rootTag);
    for (const auto& name : names)
        root.createNewChildElement (entryTag)->setAttribute ("name", juce::String::fromUTF8 (name.c_str()));
    return root.writeTo (folder.getChildFile (fileName));
}
} // namespace SequencerFavorites

void StepSequencer::loadFavorites()
{
    SequencerFavorites::read (SequencerFavorites::locate(), favourites);
}

bool StepSequencer::isFavorite (int index) const
{
    if (index < 0 || index >= (int) patterns.size())
        return false;
    // Matched by name, so a favourite survives reordering of the patterns but not a renaming.
    return favourites.count (std::string (patterns[(size_t) index].name)) > 0;
}

void StepSequencer::toggleFavorite (int index)
{
    if (index < 0 || index >= (int) patterns.size())
        return;
    const std::string name (patterns[(size_t) index].name);
    // Erasing nothing means the name was not a favourite yet, so it is added.
    if (favourites.erase (name) == 0)
        favourites.insert (name);
    saveFavorites();
}

void StepSequencer::saveFavorites() const
{
    SequencerFavorites::write (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory), favourites);
}
