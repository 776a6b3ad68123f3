#include "presets/PresetLibrary.h"

#include <algorithm>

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
            const int source = programSources[i] < count ? programSources[i] : i % count;
            storeProgram (i / 8, i % 8, list->presets[(size_t) source]);
        }
    else
        for (int i = 0; i < numProgramSlots; ++i)
            storeProgram (i / 8, i % 8, Preset {});

    list->factoryCount = count;

    for (auto& preset : storage->readUserPresets())
    {
        preset.favorite = false; // the favourites say which entries are marked
        list->presets.push_back (std::move (preset));
    }

    list->favorites = storage->readFavorites();
    for (auto& preset : list->presets)
        preset.favorite = list->favorites.count (preset.name) > 0;

    publish (std::move (list));
}

//==============================================================================
int PresetLibrary::size() const noexcept { return view()->size(); }
bool PresetLibrary::isValidIndex (int index) const noexcept { return view()->isValidIndex (index); }
int PresetLibrary::getFactoryCount() const noexcept { return view()->factoryCount; }
std::vector<int> PresetLibrary::getFavoriteIndices() const { return view()->favoriteIndices(); }

Preset PresetLibrary::get (int index) const
{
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
void PresetLibrary::modify (Change&& change)
{
    const std::lock_guard<std::mutex> lock (changes);
    auto next = std::make_unique<PresetList> (*current.load());
    change (*next);
    publish (std::move (next));
}

// Called with the change lock held (or from the constructor).
void PresetLibrary::publish (std::unique_ptr<PresetList> next)
{
    if (const auto* old = current.exchange (next.release()))
        retired.emplace_back (old);
    if (readers.load() == 0)
        retired.clear();
}

void PresetLibrary::writeStorage (const PresetList& list, bool userPresets, bool favorites)
{
    if (userPresets)
        storage->writeUserPresets ({ list.presets.begin() + list.factoryCount, list.presets.end() });
    if (favorites)
        storage->writeFavorites (list.favorites);
}

namespace
{
void addUserPreset (PresetList& list, const Preset& preset)
{
    if (preset.name == "Default" && ! list.presets.empty())
    {
        list.presets[0] = preset;
        list.presets[0].category.clear();
    }
    else
    {
        const auto user = list.presets.begin() + list.factoryCount;
        const auto same = std::find_if (user, list.presets.end(), [&] (const Preset& p) { return p.name == preset.name; });
        if (same != list.presets.end())
            *same = preset;
        else
            list.presets.push_back (preset);
    }

    if (preset.favorite)
        list.favorites.insert (preset.name);
}
} // namespace

void PresetLibrary::saveUserPreset (const Preset& preset)
{
    saveUserPresets ({ preset });
}

void PresetLibrary::saveUserPresets (const std::vector<Preset>& presetsToSave)
{
    if (presetsToSave.empty())
        return;

    modify ([&] (PresetList& list) {
        for (const auto& preset : presetsToSave)
            addUserPreset (list, preset);
        writeStorage (list, true, true);
    });
}

void PresetLibrary::toggleFavorite (int index)
{
    if (! isValidIndex (index))
        return;

    modify ([&] (PresetList& list) {
        if (! list.isValidIndex (index))
            return;
        auto& preset = list.presets[(size_t) index];
        preset.favorite = ! preset.favorite;
        if (preset.favorite)
            list.favorites.insert (preset.name);
        else
            list.favorites.erase (preset.name);
        writeStorage (list, false, true);
    });
}

void PresetLibrary::storeProgram (int bank, int slot, const Preset& preset)
{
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
