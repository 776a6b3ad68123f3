#include "presets/LibraryFolder.h"

#include "presets/FileAccess.h"
#include "presets/PresetFileName.h"
#include "presets/PresetFiles.h"
#include "presets/PresetXml.h"
#include "presets/ValidText.h"

#include <map>
#include <mutex>

namespace
{
constexpr const char* defaultName = "Default";

// How many numbered files one file-name stem may take before giving up.
constexpr int maxFileNumbers = 100;

// How long a write waits for another program's write to end before it goes
// ahead on its own.
constexpr int sharedLockWaitMs = 2000;

// Writes hold both: the first keeps instances in this program apart (the
// second cannot, as the system grants its lock to the program, not to one
// instance), the second keeps programs apart. Failing to take the second
// (another user's lock file, say) only widens the window it closes.
class FolderLock
{
public:
    FolderLock()
        : local (programLock()),
          shared ("Tyvessa-library-" + juce::File::createLegalFileName (juce::SystemStats::getLogonName()))
    {
        entered = shared.enter (sharedLockWaitMs);
    }

    ~FolderLock()
    {
        if (entered)
            shared.exit();
    }

private:
    static std::mutex& programLock()
    {
        static std::mutex lock;
        return lock;
    }

    std::lock_guard<std::mutex> local;
    juce::InterProcessLock shared;
    bool entered = false;

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;
};

enum class Found
{
    missing,
    read,
    unreadable
};

// One of our files, when it parses and its root carries one of the tags.
Found readOurs (const juce::File& file, std::initializer_list<const char*> tags, std::unique_ptr<juce::XmlElement>& root)
{
    if (! file.exists())
        return Found::missing;

    return FileAccess::readXmlWithRoot (file, tags, "ours", root).wasOk() ? Found::read : Found::unreadable;
}

juce::Result refuseFolder (const juce::File& file)
{
    return juce::Result::fail (file.getFileName() + " cannot be written: a folder of that name is in the way");
}

// The name a reader gives the element.
std::string storedName (const juce::XmlElement& element)
{
    Preset preset;
    presetFromXml (element, preset);
    return preset.name;
}

// An element kept as it was stored, under today's tag.
juce::XmlElement* storedCopy (const juce::XmlElement& element)
{
    auto* copy = new juce::XmlElement (element);
    copy->setTagName (presetElementTag);
    return copy;
}

std::unique_ptr<juce::XmlElement> firstEntryElement (const Preset& first)
{
    auto element = presetToXml (first);
    element->setAttribute ("category", juce::String());
    return element;
}

// The first failure wins; later ones only add up.
void note (juce::Result& outcome, const juce::Result& step)
{
    if (outcome.wasOk() && step.failed())
        outcome = step;
}
} // namespace

LibraryFolder::LibraryFolder (const juce::File& applicationDataFolder, CurrentName current)
    : applicationData (applicationDataFolder), currentName (std::move (current))
{
}

juce::File LibraryFolder::folder() const
{
    return applicationData.getChildFile (folderName);
}

juce::File LibraryFolder::olderFolder() const
{
    return applicationData.getChildFile (olderFolderName);
}

//==============================================================================
std::set<std::string> LibraryFolder::favoriteNames (const juce::XmlElement& root) const
{
    std::set<std::string> names;
    for (const auto* child : root.getChildIterator())
    {
        if (! FileAccess::hasTag (*child, favoriteTag))
            continue;
        auto name = ValidText::clean (child->getStringAttribute ("name").toStdString());
        if (currentName)
            if (auto renamed = currentName (name))
                name = std::move (*renamed);
        names.insert (std::move (name));
    }
    return names;
}

std::optional<std::set<std::string>> LibraryFolder::readFavorites()
{
    for (const auto& dir : { folder(), olderFolder() })
    {
        const auto file = dir.getChildFile (favoritesFileName);
        if (! file.existsAsFile())
            continue;
        std::unique_ptr<juce::XmlElement> root;
        if (readOurs (file, { favoritesTag, olderFavoritesTag }, root) != Found::read)
            return std::nullopt;
        return favoriteNames (*root);
    }
    return std::nullopt;
}

std::optional<std::vector<Preset>> LibraryFolder::readUserPresets()
{
    // Without our folder this is a first run: what an earlier version left
    // in its folder is not taken over.
    if (! folder().isDirectory())
        return std::nullopt;

    for (const auto& dir : { folder(), olderFolder() })
    {
        const auto file = dir.getChildFile (userPresetsFileName);
        if (! file.existsAsFile())
            continue;

        std::unique_ptr<juce::XmlElement> root;
        if (readOurs (file, { userPresetsTag, olderUserPresetsTag }, root) != Found::read)
            return std::nullopt;

        std::vector<Preset> presets;
        for (const auto* child : root->getChildIterator())
        {
            if (! PresetFiles::isPresetElement (*child))
                continue;
            Preset preset;
            presetFromXml (*child, preset);
            presets.push_back (std::move (preset));
        }
        return presets;
    }
    return std::nullopt;
}

//==============================================================================
juce::Result LibraryFolder::writeFavorites (const Favorites& favorites)
{
    const FolderLock lock;
    const auto file = folder().getChildFile (favoritesFileName);
    if (file.isDirectory())
        return refuseFolder (file);

    std::unique_ptr<juce::XmlElement> stored;
    const auto found = readOurs (file, { favoritesTag, olderFavoritesTag }, stored);
    if (found == Found::unreadable)
        if (const auto aside = FileAccess::moveAside (file); aside.failed())
            return aside;

    // What others marked or unmarked stays; this library's changes go on top.
    auto names = found == Found::read ? favoriteNames (*stored) : favorites.names;
    for (const auto& name : favorites.removed)
        names.erase (name);
    names.insert (favorites.added.begin(), favorites.added.end());

    juce::XmlElement root (favoritesTag);
    for (const auto& name : names)
    {
        const auto valid = ValidText::clean (name);
        root.createNewChildElement (favoriteTag)->setAttribute ("name", juce::String::fromUTF8 (valid.data(), (int) valid.size()));
    }
    return FileAccess::writeXml (file, root);
}

juce::Result LibraryFolder::writeUserPresets (const UserPresets& userPresets)
{
    const FolderLock lock;
    const auto file = folder().getChildFile (userPresetsFileName);
    if (file.isDirectory())
        return refuseFolder (file);

    std::unique_ptr<juce::XmlElement> disk;
    const auto found = readOurs (file, { userPresetsTag, olderUserPresetsTag }, disk);
    if (found == Found::unreadable)
        if (const auto aside = FileAccess::moveAside (file); aside.failed())
            return aside;

    const auto& changed = userPresets.changedNames;
    std::map<std::string, const Preset*> firstOfName;
    for (const auto& preset : userPresets.entries)
        firstOfName.emplace (preset.name, &preset);

    // What is stored, by the name a reader gives each element.
    struct Stored
    {
        const juce::XmlElement* element;
        std::string name;
    };
    std::vector<Stored> stored;
    std::set<std::string> storedNames;
    const juce::XmlElement* storedFirst = nullptr;
    if (disk != nullptr)
        for (const auto* child : disk->getChildIterator())
        {
            if (! PresetFiles::isPresetElement (*child))
                continue;
            auto name = storedName (*child);
            if (name == defaultName)
                storedFirst = child;
            else
            {
                storedNames.insert (name);
                stored.push_back ({ child, std::move (name) });
            }
        }

    juce::XmlElement root (userPresetsTag);
    if (storedFirst != nullptr && changed.count (defaultName) == 0)
        root.addChildElement (storedCopy (*storedFirst));
    else
        root.addChildElement (firstEntryElement (userPresets.first).release());

    // Stored presets in their order, this library's saves in place of the
    // first stored preset of their name; then what only this library holds.
    std::set<std::string> replaced;
    for (const auto& s : stored)
    {
        const auto mine = firstOfName.find (s.name);
        if (changed.count (s.name) > 0 && mine != firstOfName.end() && replaced.insert (s.name).second)
            root.addChildElement (presetToXml (*mine->second).release());
        else
            root.addChildElement (storedCopy (*s.element));
    }
    for (const auto& preset : userPresets.entries)
        if (preset.name != defaultName && storedNames.count (preset.name) == 0)
            root.addChildElement (presetToXml (preset).release());

    auto outcome = FileAccess::writeXml (file, root);

    // Each preset saved since the last write also goes alone into a file of its own.
    const auto singles = folder().getChildFile (singlePresetsFolderName);
    if (! singles.isDirectory() && (singles.createDirectory().failed() || ! singles.isDirectory()))
    {
        note (outcome, juce::Result::fail ("The folder " + singles.getFullPathName() + " cannot be created"));
        return outcome;
    }

    const auto writeSingle = [&] (const std::string& name, const juce::XmlElement& element) {
        const auto target = singlePresetFile (name);
        if (target == juce::File())
            note (outcome, juce::Result::fail ("No free file name for the preset " + juce::String::fromUTF8 (name.c_str())));
        else
            note (outcome, FileAccess::writeXml (target, element));
    };

    if (changed.count (defaultName) > 0 || ! singles.getChildFile (juce::String (defaultName) + singlePresetExtension).exists())
        writeSingle (defaultName, *firstEntryElement (userPresets.first));
    for (const auto& name : changed)
        if (const auto mine = firstOfName.find (name); name != defaultName && mine != firstOfName.end())
            writeSingle (name, *presetToXml (*mine->second));

    return outcome;
}

//==============================================================================
juce::File LibraryFolder::singlePresetFile (const std::string& presetName) const
{
    const auto singles = folder().getChildFile (singlePresetsFolderName);
    const auto stem = PresetFileName::stem (presetName);

    for (int number = 1; number <= maxFileNumbers; ++number)
    {
        const auto candidate =
            singles.getChildFile (stem + (number > 1 ? " (" + juce::String (number) + ")" : juce::String()) + singlePresetExtension);
        if (! candidate.exists())
            return candidate;

        // Only a file that already holds this very preset is overwritten.
        std::unique_ptr<juce::XmlElement> root;
        if (! candidate.isDirectory() && FileAccess::readXml (candidate, root).wasOk() && PresetFiles::isPresetElement (*root)
            && storedName (*root) == presetName)
            return candidate;
    }
    return {};
}
