#pragma once

#include "presets/Preset.h"
#include "presets/PresetLibraryStorage.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The library's list as one consistent whole. A published list never changes:
// a change to the library publishes a new one.
struct PresetList
{
    int factoryCount = 0;            // factory entries at the front; fixed once the library is built
    std::vector<Preset> presets;     // the factory presets ("Default" first), then the user's
    std::set<std::string> favorites; // names marked favourite, kept even when no entry carries them

    int size() const noexcept { return (int) presets.size(); }
    bool isValidIndex (int index) const noexcept { return index >= 0 && index < size(); }

    // The entries whose favourite flag is set, in ascending order.
    std::vector<int> favoriteIndices() const;
};

// The processor's store of sounds: the list of factory and user presets with
// the favourites, the sixteen program slots that travel with the saved state,
// and the templates the factory set is built from. Names compare byte for byte.
//
// The list is read by the host's program calls on any thread, by the editor
// and by the processor, while a save or an import may change it on another
// thread. Readers take a view of the published list: taking one never waits
// and the view stays whole for as long as it is held, however the library
// changes meanwhile. Changes are made one at a time on a copy that is then
// published; a list is freed once no view of it can remain.
class PresetLibrary
{
public:
    static constexpr int numProgramSlots = 16;
    static constexpr int numTemplates = 3;
    static constexpr int reservedEntries = 650;

    // Builds the factory set, then reads the user's presets and favourites from the storage.
    explicit PresetLibrary (std::unique_ptr<PresetLibraryStorage> storage = makeUserPresetStorage());
    ~PresetLibrary();

    // A view of the list as it was when the view was taken.
    class View
    {
    public:
        View (View&& other) noexcept : readers (other.readers), list (other.list) { other.readers = nullptr; }
        View (const View&) = delete;
        View& operator= (const View&) = delete;
        View& operator= (View&&) = delete;
        ~View();

        const PresetList& operator*() const noexcept { return *list; }
        const PresetList* operator->() const noexcept { return list; }

    private:
        friend class PresetLibrary;
        View (std::atomic<int>& readerCount, const std::atomic<const PresetList*>& current) noexcept;

        std::atomic<int>* readers;
        const PresetList* list;
    };

    // Never waits; any thread.
    View view() const noexcept;

    // Short reads, each through its own view.
    int size() const noexcept;
    bool isValidIndex (int index) const noexcept;
    int getFactoryCount() const noexcept;
    std::vector<int> getFavoriteIndices() const;
    Preset get (int index) const;        // a copy; a default preset for an index outside the list
    std::string nameOf (int index) const; // empty for an index outside the list

    // Adds or replaces a user preset: "Default" replaces entry 0 (with an empty
    // category); another name replaces the first user entry of that name or is
    // appended (a factory entry is never replaced). A set favourite flag adds
    // the name to the favourites. The user presets and favourites are then
    // written to the storage.
    void saveUserPreset (const Preset& preset);
    // The same for each preset in order, writing the storage once at the end.
    void saveUserPresets (const std::vector<Preset>& presetsToSave);

    // Flips one entry's favourite mark and the name's place in the favourites,
    // then writes the favourites. An index outside the list changes nothing.
    void toggleFavorite (int index);

    // Copies the preset into program slot bank * 8 + slot, named "Program A-1"
    // .. "Program B-8"; a slot outside 0..15 changes nothing. The program slots
    // are not part of the list: the processor guards them itself.
    void storeProgram (int bank, int slot, const Preset& preset);

    std::array<Preset, numProgramSlots> programs;
    std::array<Preset, numTemplates> templates;

private:
    // Builds the factory set into a list (entry 0 "Default") and hands it to finishFactorySet.
    void buildFactoryPresets();
    // Fills the program slots from the factory list, fixes the factory count,
    // reads the user's presets and favourites and publishes the whole.
    void finishFactorySet (std::vector<Preset> factory);

    // Runs change on a copy of the current list and publishes the copy.
    template <typename Change>
    void modify (Change&& change);
    void publish (std::unique_ptr<PresetList> next);
    void writeStorage (const PresetList& list, bool userPresets, bool favorites);

    std::unique_ptr<PresetLibraryStorage> storage;
    std::atomic<const PresetList*> current { nullptr };
    mutable std::atomic<int> readers { 0 };
    std::mutex changes; // one change at a time; readers never take it
    std::vector<std::unique_ptr<const PresetList>> retired;

    PresetLibrary (const PresetLibrary&) = delete;
    PresetLibrary& operator= (const PresetLibrary&) = delete;
};
