/*
 * Finds, reads and writes the user's chain files and the list of favourite chains. Paths are built
 * from an application-data folder passed in by the caller, with our product folder tried before
 * the older one. FileAccess does the reading and writing, FxChainXml's functions turn trees into
 * records and back, and failures travel up as juce::Result. Nothing is cached, so each call looks
 * at the disk again.
 */
#include "presets/FxChainFiles.h"

#include "presets/FileAccess.h"
#include "presets/LibraryFolder.h"
#include "presets/PresetFileName.h"
#include "presets/ValidText.h"

namespace
{
juce::File productFolder (const juce::File& applicationData)
{
    return applicationData.getChildFile (LibraryFolder::folderName);
}

juce::File olderFolder (const juce::File& applicationData)
{
    return applicationData.getChildFile (LibraryFolder::olderFolderName);
}
} // namespace

juce::File FxChainFiles::applicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

// The two folders are not merged. Once ours exists, even empty, chains in the older one are no
// longer found through this function.
juce::File fxChainsFolder (const juce::File& applicationData)
{
    const auto ours = productFolder (applicationData).getChildFile (FxChainFiles::chainsFolderName);
    if (ours.isDirectory())
        return ours;

    const auto older = olderFolder (applicationData).getChildFile (FxChainFiles::chainsFolderName);
    if (older.isDirectory())
        return older;

    ours.createDirectory();
    return ours;
}

juce::Array<juce::File> scanUserFxChains (const juce::File& chainsFolder)
{
    if (! chainsFolder.isDirectory())
        return {};
    return chainsFolder.findChildFiles (juce::File::findFiles, false, FxChainFiles::chainPattern);
}

juce::Result readFxChainFile (const juce::File& file, FxChainPreset& chain)
{
    std::unique_ptr<juce::XmlElement> root;
    const auto read = FileAccess::readXmlWithRoot (file, { FxChainXml::chainTag, FxChainXml::olderChainTag },
                                                   "an FX chain", root);
    if (read.failed())
        return read;

    // The returned bool needs no test, because the root has already matched one of the two tags
    // that readFxChainXml accepts.
    readFxChainXml (*root, chain);
    return juce::Result::ok();
}

juce::Result writeFxChainFile (const juce::File& file, const FxChainPreset& chain)
{
    // The temporary tree lives until the whole expression ends, so the reference stays good while
    // writeXml compares the written file with it.
    return FileAccess::writeXml (file, *fxChainToXml (chain));
}

juce::File userFxChainFile (const juce::File& chainsFolder, const juce::String& chainName)
{
    return chainsFolder.getChildFile (PresetFileName::stem (chainName.toStdString()) + FxChainFiles::chainExtension);
}

juce::Result loadFxFavourites (std::set<std::string>& favourites, const juce::File& applicationData)
{
    // The first file that exists decides. If ours is there but cannot be read, the call fails and
    // does not fall back to the older list.
    for (const auto& folder : { productFolder (applicationData), olderFolder (applicationData) })
    {
        const auto file = folder.getChildFile (FxChainFiles::favouritesFileName);
        if (! file.existsAsFile())
            continue;

        std::unique_ptr<juce::XmlElement> root;
        const auto read = FileAccess::readXmlWithRoot (file, { FxChainFiles::favouritesTag }, "a list of favourite FX chains", root);
        if (read.failed())
            return read;

        // Cleared only after a successful read, so a failure leaves the caller's set alone. From
        // here the file replaces the set and does not add to it.
        favourites.clear();
        for (const auto* child : root->getChildIterator())
            if (FileAccess::hasTag (*child, FxChainFiles::favouriteTag))
                favourites.insert (ValidText::clean (child->getStringAttribute ("name").toStdString()));
        return juce::Result::ok();
    }
    return juce::Result::ok();
}

juce::Result saveFxFavourites (const std::set<std::string>& favourites, const juce::File& applicationData)
{
    const auto file = productFolder (applicationData).getChildFile (FxChainFiles::favouritesFileName);

    // Only a file that does not read as a favourites list is moved aside; a good one is simply
    // replaced. If the move fails, nothing is written, so the unreadable file stays in place.
    if (file.existsAsFile())
    {
        std::unique_ptr<juce::XmlElement> existing;
        if (FileAccess::readXmlWithRoot (file, { FxChainFiles::favouritesTag }, "", existing).failed())
            if (const auto aside = FileAccess::moveAside (file); aside.failed())
                return aside;
    }

    juce::XmlElement root (FxChainFiles::favouritesTag);
    for (const auto& name : favourites) // std::set keeps byte order
    {
        // Cleaned in the same way as on loading, so names go through one rule in both directions.
        const auto valid = ValidText::clean (name);
        root.createNewChildElement (FxChainFiles::favouriteTag)->setAttribute ("name", juce::String::fromUTF8 (valid.data(), (int) valid.size()));
    }
    return FileAccess::writeXml (file, root);
}

bool isFxFavourite (const std::set<std::string>& favourites, const juce::String& name)
{
    // Letter case counts here, unlike in tag names: "Warm" and "warm" are two different
    // favourites.
    return favourites.count (name.toStdString()) > 0;
}
