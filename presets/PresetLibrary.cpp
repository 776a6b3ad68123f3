/*
 * Keeps the preset list as an immutable snapshot behind an atomic pointer, so readers never wait
 * for a change. A change goes through modify, which copies the current list under the change lock,
 * edits the copy and publishes it; replaced lists are retired until no view is open. User presets
 * and favourites reach the disk through the storage object, and the names changed since the last
 * successful write are remembered so that a failed save is carried into the next one. The program
 * slots are separate copies, filled from the factory set.
 */
#include "presets/PresetLibrary.h"

#include "presets/ValidText.h"

#include <algorithm>

namespace
{
// A preset of this name belongs in entry 0 of a non-empty list: loading or saving one replaces
// that entry instead of adding another, and its category is cleared.
constexpr const char* defaultName = "Default";
} // namespace

std::vector<int> PresetList::favoriteIndices() const
{
    std::vector<int> indices;
    for (int i = 0; i < size(); ++i)
        if (presets[(size_t) i].favorite)
            indices.push_back (i);
    return indices;
}

//==============================================================================
// A view counts itself among the readers before it looks at the current list,
// and a change frees old lists only when it finds no reader after publishing
// (both in one sequentially consistent order): a view that started before the
// publication keeps the count up, one that started after sees the new list.
PresetLibrary::View::View (std::atomic<int>& readerCount, const std::atomic<const PresetList*>& current) noexcept
    : readers (&readerCount)
{
    readers->fetch_add (1);
    list = current.load();
}

PresetLibrary::View::~View()
{
    // Closing the last view frees nothing by itself; retired lists wait for the next publish that
    // finds no reader.
    if (readers != nullptr)
        readers->fetch_sub (1);
}

PresetLibrary::View PresetLibrary::view() const noexcept
{
    return View (readers, current);
}

//==============================================================================
PresetLibrary::PresetLibrary (std::unique_ptr<PresetLibraryStorage> store)
    : storage (store != nullptr ? std::move (store) : makeUserPresetStorage())
{
    buildFactoryPresets();
}

PresetLibrary::~PresetLibrary()
{
    // Views point into the lists and at the reader count, so none may outlive the library.
    delete current.exchange (nullptr);
}

void PresetLibrary::finishFactorySet (std::vector<Preset> factory)
{
    // Program slot i starts as a copy of this factory entry.
    static constexpr int programSources[numProgramSlots] = { 0,   50,  52,  53,  56,  86,  87,  91,
                                                             116, 117, 118, 168, 169, 171, 198, 200 };

    auto list = std::make_unique<PresetList>();
    list->presets = std::move (factory);
    list->presets.reserve ((size_t) reservedEntries);

    const int count = list->size();
    if (count > 0)
        for (int i = 0; i < numProgramSlots; ++i)
        {
            // A factory set too short for the wanted entry falls back to the slot number, wrapped:
            // with 100 entries, slot 8 wants 116 and gets 8 % 100 = 8. With 5 entries it gets 3.
            const int source = programSources[i] < count ? programSources[i] : i % count;
            storeProgram (i / 8, i % 8, list->presets[(size_t) source]);
        }
    else
        for (int i = 0; i < numProgramSlots; ++i)
            storeProgram (i / 8, i % 8, Preset {});

    // Marks where factory entries end and user entries begin; saving and the search for a
    // same-named preset both start from here.
    list->factoryCount = count;
    publish (std::move (list));

    // Runs after the factory list is published, because modify copies the current list. Favourites
    // come last, so their marks reach factory and user presets alike.
    loadUserPresets();
    loadFavorites();
}

//==============================================================================
int PresetLibrary::size() const noexcept { return view()->size(); }
// The temporary view lives until the end of the expression, which keeps the list alive while it is
// read. The next call may see a newer list, so an index found valid here has to be checked again
// where it is used.
bool PresetLibrary::isValidIndex (int index) const noexcept { return view()->isValidIndex (index); }
int PresetLibrary::getFactoryCount() const noexcept { return view()->factoryCount; }
std::vector<int> PresetLibrary::getFavoriteIndices() const { return view()->favoriteIndices(); }

Preset PresetLibrary::get (int index) const
{
    // One view serves both the check and the read, so the two cannot see different lists. The
    // preset is returned as a copy because the list may be freed once the view closes; an invalid
    // index gives a default preset.
    const auto list = view();
    return list->isValidIndex (index) ? list->presets[(size_t) index] : Preset {};
}

std::string PresetLibrary::nameOf (int index) const
{
    const auto list = view();
    return list->isValidIndex (index) ? list->presets[(size_t) index].name : std::string();
}

//==============================================================================
template <typename Change>
auto PresetLibrary::modify (Change&& change)
{
    // The lock is not recursive, so a change must not call modify, saveUserPresets or
    // saveFavorites. That is why the changes below call the write functions, which take no lock.
    const std::lock_guard<std::mutex> lock (changes);
    auto next = std::make_unique<PresetList> (*current.load());
    auto result = change (*next);
    // Published whatever the result says: when a change returns a failed save, the edit still
    // stands in memory. Storage writes made inside a change finish before readers can see the new
    // list.
    publish (std::move (next));
    return result;
}

// Called with the change lock held (or from the constructor).
void PresetLibrary::publish (std::unique_ptr<PresetList> next)
{
    // The replaced list is retired, not deleted, since a view may still be reading it. While views
    // stay open at each publication, retired lists add up.
    if (const auto* old = current.exchange (next.release()))
        retired.emplace_back (old);
    if (readers.load() == 0)
        retired.clear();
}

//==============================================================================
void PresetLibrary::loadUserPresets()
{
    auto stored = storage->readUserPresets();
    if (! stored)
        return;

    modify ([&] (PresetList& list) {
        for (auto& preset : *stored)
        {
            preset.favorite = list.favorites.count (preset.name) > 0;
            if (preset.name == defaultName && ! list.presets.empty())
            {
                list.presets[0] = std::move (preset);
                list.presets[0].category.clear();
            }
            else
                list.presets.push_back (std::move (preset));
        }
        return true;
    });
}

void PresetLibrary::loadFavorites()
{
    auto stored = storage->readFavorites();
    if (! stored)
        return;

    // The stored set replaces the one in memory, and each preset's flag is worked out again from
    // its name. The pending additions and removals are dropped, since they described changes to
    // the set that was replaced.
    modify ([&] (PresetList& list) {
        list.favorites = std::move (*stored);
        for (auto& preset : list.presets)
            preset.favorite = list.favorites.count (preset.name) > 0;
        unsavedFavoritesAdded.clear();
        unsavedFavoritesRemoved.clear();
        return true;
    });
}

juce::Result PresetLibrary::writeUserPresets (const PresetList& list)
{
    if (list.presets.empty())
        return juce::Result::ok();

    PresetLibraryStorage::UserPresets stored;
    // Entry 0 is stored apart from the user entries, because a "Default" preset may have replaced
    // it although it lies in the factory range. The loop leaves out that name so it is not written
    // among the entries as well.
    stored.first = list.presets[0];
    for (auto i = (size_t) list.factoryCount; i < list.presets.size(); ++i)
        if (list.presets[i].name != defaultName)
            stored.entries.push_back (list.presets[i]);
    stored.changedNames = unsavedPresetNames;

    auto written = storage->writeUserPresets (stored);
    // The changed names are forgotten only after a successful write; after a failure they go along
    // with the next one.
    if (written.wasOk())
        unsavedPresetNames.clear();
    return written;
}

juce::Result PresetLibrary::writeFavorites (const PresetList& list)
{
    auto written = storage->writeFavorites ({ list.favorites, unsavedFavoritesAdded, unsavedFavoritesRemoved });
    if (written.wasOk())
    {
        unsavedFavoritesAdded.clear();
        unsavedFavoritesRemoved.clear();
    }
    return written;
}

juce::Result PresetLibrary::saveUserPresets()
{
    // The lock also guards the sets of unsaved names, which the write reads and clears.
    const std::lock_guard<std::mutex> lock (changes);
    return writeUserPresets (*current.load());
}

juce::Result PresetLibrary::saveFavorites()
{
    const std::lock_guard<std::mutex> lock (changes);
    return writeFavorites (*current.load());
}

namespace
{
// The first failure of the two.
juce::Result either (const juce::Result& first, const juce::Result& second)
{
    return first.failed() ? first : second;
}
} // namespace

void PresetLibrary::markFavorite (PresetList& list, const std::string& name, bool marked)
{
    if (marked)
    {
        // Only a real change to the set is recorded, and a name is pending in one direction at a
        // time: marking "A" and unmarking it before a save leaves it in the removed set alone.
        if (list.favorites.insert (name).second)
        {
            unsavedFavoritesAdded.insert (name);
            unsavedFavoritesRemoved.erase (name);
        }
    }
    else if (list.favorites.erase (name) > 0)
    {
        unsavedFavoritesRemoved.insert (name);
        unsavedFavoritesAdded.erase (name);
    }
}

void PresetLibrary::addUserPreset (PresetList& list, const Preset& given)
{
    // What the library holds is what its files will read back.
    Preset preset = given;
    for (auto* text : { &preset.name, &preset.category, &preset.tags })
        *text = ValidText::clean (*text);

    if (preset.name == defaultName && ! list.presets.empty())
    {
        list.presets[0] = preset;
        list.presets[0].category.clear();
    }
    else
    {
        // The search skips the factory entries, so a user preset named like a factory one is added
        // beside it, while an earlier user preset of that name is overwritten in place and keeps
        // its index.
        const auto user = list.presets.begin() + list.factoryCount;
        const auto same = std::find_if (user, list.presets.end(), [&] (const Preset& p) { return p.name == preset.name; });
        if (same != list.presets.end())
            *same = preset;
        else
            list.presets.push_back (preset);
    }
    unsavedPresetNames.insert (preset.name);

    // A cleared flag unmarks nothing: saving never takes a favourite away.
    if (preset.favorite)
        markFavorite (list, preset.name, true);
}

juce::Result PresetLibrary::saveUserPreset (const Preset& preset)
{
    return addUserPresets ({ preset });
}

juce::Result PresetLibrary::addUserPresets (const std::vector<Preset>& presetsToSave)
{
    if (presetsToSave.empty())
        return juce::Result::ok();

    return modify ([&] (PresetList& list) {
        for (const auto& preset : presetsToSave)
            addUserPreset (list, preset);
        // Both files are written even if the first write fails, and the first failure is the one
        // reported. The whole batch shares one list copy and one save.
        const auto presets = writeUserPresets (list);
        return either (presets, writeFavorites (list));
    });
}

juce::Result PresetLibrary::toggleFavorite (int index)
{
    // Spares copying the list for a bad index. The check is repeated under the lock, because the
    // list may have changed in between.
    if (! isValidIndex (index))
        return juce::Result::ok();

    return modify ([&] (PresetList& list) {
        if (! list.isValidIndex (index))
            return juce::Result::ok();
        auto& preset = list.presets[(size_t) index];
        preset.favorite = ! preset.favorite;
        markFavorite (list, preset.name, preset.favorite);
        return writeFavorites (list);
    });
}

void PresetLibrary::storeProgram (int bank, int slot, const Preset& preset)
{
    // Banks hold eight slots each, so bank 1, slot 3 is index 11 and is named "Program B-4". The
    // stored copy takes that name in place of the preset's own.
    const int index = bank * 8 + slot;
    if (index < 0 || index >= numProgramSlots)
        return;

    auto& program = programs[(size_t) index];
    program = preset;
    // Reading a slot back from a saved state resolves the inherit markers;
    // resolving them here already keeps a slot the same across save and restore.
    program.synth.resolveInheritedVoiceSettings();
    program.name = std::string ("Program ") + (bank == 0 ? "A-" : "B-") + std::to_string (slot + 1);
}
